// The text pages: building a page from its slot, its motion and wrap, when
// codes act, what each code does, and the colour bar.
#include <gtest/gtest.h>

#include <vector>

#include "effects/text/text_effects.h"
#include "effects/text/text_pages.h"
#include "fxlib/scroller.h"
#include "shell/show_requests.h"
#include "tests/test_engine.h"
#include "tests/text_fixtures.h"

namespace kalv {
namespace {

// The tests fill the fields by position, so moving one changes the meaning of the braced lists. A
// zero char_width, char_height or advance leaves the choice to the preparation: a page of type 5
// then gets 16 for all three.
struct Page {
  int32_t type = 5, speed = 2, centre = 100, char_width = 0, char_height = 0, advance = 0, bar_speed = 0;
  std::string text = "HELLO";
};

// Writes page i into its slot in the demo's bytes: seven 4-byte integers at offsets 0 to 24, then
// the zero-terminated text at offset 28. The order of ints is the slot's layout. The text's length
// is not checked, so it has to fit in what kTextPageSize leaves after those 28 bytes.
void WritePage(DemoDescription& d, int i, const Page& p) {
  const uint32_t at = slot::TextPageTexts.offset + static_cast<uint32_t>(i) * slot::kTextPageSize;
  const int32_t ints[] = {p.type, p.speed, p.centre, p.char_width, p.char_height, p.advance, p.bar_speed};
  for (int k = 0; k < 7; ++k) d.WriteInt(at + 4 * static_cast<uint32_t>(k), ints[k]);
  PutText(d, at + 28, p.text);
}

// The three sheets have cells of 8, 16 and 32 pixels, so a page's sizes and colours tell which set
// it took. Layer10On has to be set before the pages are prepared, as no sprites are made while the
// layer is off.
struct TextPagesTest : ::testing::Test {
  Engine e;
  TextMachinery m;
  std::vector<ShowRequest> requests;

  void SetUp() override {
    ASSERT_TRUE(OpenTestScreen(e, 640, 480));
    InitEffectsLibrary(e.fxlib, e.platform);
    e.settings.Layer10On = 1;
    PutBytes(e.demo, slot::CharsetA.offset, EncodePng(CellSheet(8, 2)));
    PutBytes(e.demo, slot::CharsetB.offset, EncodePng(CellSheet(16, 4)));
    PutBytes(e.demo, slot::CharsetC.offset, EncodePng(CellSheet(32, 6)));
  }
  // Writes one page but prepares the whole part again on the same m. A second call is therefore a
  // restart, which keeps a page's pause, bounce and bar; tests that need a fresh page assign a new
  // TextMachinery first.
  void Prepare(const Page& p, int i = 0) {
    WritePage(e.demo, i, p);
    PrepareTextPagesPart(e, m);
  }
  TextPage& P(int i = 0) { return m.Pages[static_cast<size_t>(i)]; }
  void Frames(int n) {
    for (int f = 0; f < n; ++f) DrawTextPages(e, m);
  }
  // Show requests are recorded instead of acted on.
  void RecordRequests() {
    // The callback is a plain function without captures, so the fixture travels through the owner
    // pointer. Requests pile up in the vector until a test clears it.
    e.show.owner = this;
    e.show.act = [](void* owner, LayerContext&, const ShowRequest& r, char*, int) {
      static_cast<TextPagesTest*>(owner)->requests.push_back(r);
      return true;
    };
  }
};

TEST_F(TextPagesTest, PageStartsRightOfTheScreenAndWraps) {
  Prepare(Page{5, 2, 100, 0, 0, 0, 0, "HELLO"});
  TextPage& p = P();
  EXPECT_EQ(p.CharWidth, 16);
  EXPECT_EQ(p.CharHeight, 16);
  EXPECT_EQ(p.Advance, 16);
  EXPECT_EQ(p.Top, 92);
  // The start is the screen width plus two characters: 640 + 2 x 16 = 672.
  EXPECT_EQ(p.X, 672);
  EXPECT_EQ(p.SpriteWidth, 80);
  Frames(1);
  EXPECT_EQ(p.X, 670);
  // The 374 frames move the page 748 pixels, from 670 to -78, one step short of the wrap at minus
  // the sprite's width.
  Frames((670 + 80) / 2 - 1);
  EXPECT_EQ(p.X, -78);
  Frames(1);
  EXPECT_EQ(p.X, 672) << "x reached -80: back to the right";
}

TEST_F(TextPagesTest, NegativeSpeedRunsLeftToRightFromTheLeftEdge) {
  // The velocity is the negated speed, here +3. The page still starts at 672, so its first step to
  // the right already wraps it to minus its sprite width, 5 x 16 = 80.
  Prepare(Page{5, -3, 100, 0, 0, 0, 0, "HELLO"});
  Frames(1);
  EXPECT_EQ(P().X, -80);
  Frames(1);
  EXPECT_EQ(P().X, -77);
}

TEST_F(TextPagesTest, GlyphsAreStretchedToTheCharacterSize) {
  Prepare(Page{1, 0, 100, 16, 24, 20, 0, "AB"});  // set A: 8-pixel cells
  const TextPage& p = P();
  EXPECT_EQ(p.CellSize, 8);
  EXPECT_EQ(p.Top, 88);
  ASSERT_EQ(p.TextSprites.size(), 1u);
  // Each glyph takes one advance, so the sprite is 2 x 20 = 40 wide. An 8-pixel cell becomes 16 x
  // 24, twice as wide and three times as high, which turns its black corner pixel into columns 0-1
  // and rows 0-2. B starts at 20, so its colour starts at column 22.
  const Surface& s = FindSprite(e.platform, static_cast<uint32_t>(p.TextSprites[0]))->texture->surface;
  EXPECT_EQ(s.width, 40);
  EXPECT_EQ(s.height, 24);
  EXPECT_EQ(s.At(1, 2), 0u) << "the black corner pixel, doubled";
  EXPECT_EQ(s.At(2, 0), CellPixel(CellOf('A')));
  EXPECT_EQ(s.At(15, 23), CellPixel(CellOf('A')));
  EXPECT_EQ(s.At(17, 5), 0u) << "between the glyphs";
  EXPECT_EQ(s.At(22, 3), CellPixel(CellOf('B')));
}

TEST_F(TextPagesTest, CodesAreRemovedAndTheTextIsUpperCased) {
  // A code is a caret, a letter and one argument character; R takes a layer letter as well, so
  // four characters go. A code cut off by the end of the text is removed too and still counts as a
  // code.
  struct Case {
    const char* raw;
    const char* display;
    bool codes;
  } cases[] = {
      {"HELLO", "HELLO", false},
      {"AB^S3CD", "ABCD", true},
      {"AB^RC1CD", "ABCD", true},
      {"^", "", true},
      {"A^R", "A", true},
  };
  for (const Case& c : cases) {
    bool codes = false;
    EXPECT_EQ(RemoveTextCodes(c.raw, &codes), c.display) << c.raw;
    EXPECT_EQ(codes, c.codes) << c.raw;
  }
  Prepare(Page{5, 2, 100, 0, 0, 0, 0, "ab^s3cd"});
  EXPECT_EQ(P().RawText, "AB^S3CD");
  EXPECT_EQ(P().DisplayText, "ABCD");
}

TEST_F(TextPagesTest, TypesDecode) {
  struct Case {
    int type;
    bool page;
    int set, direction;
  } cases[] = {{0, false, 0, 0}, {1, true, 0, 0}, {3, true, 2, 0}, {5, true, 1, 0},
               {7, true, 0, 1}, {9, true, 2, 1}, {10, false, 0, 0}, {-1, false, 0, 0}};
  // The accepted types here fit set = (type - 1) % 3, so type 5 gives 4 % 3 = 1, the second set.
  // Direction 1 comes with types 7 and 9. For a rejected type the two outputs are not checked.
  for (const Case& c : cases) {
    int32_t set = -1, direction = 0;
    EXPECT_EQ(DecodeTextPageType(c.type, &set, &direction), c.page) << c.type;
    if (c.page) {
      EXPECT_EQ(set, c.set) << c.type;
      EXPECT_EQ(direction, c.direction) << c.type;
    }
  }
}

TEST_F(TextPagesTest, CodeActsInTheFrameItsCharacterIsReached) {
  // Caret at raw character 10, advance 16, speed 2: examined once the page
  // has moved (10 - 3) x 16 = 112 pixels, in frame 56.
  Prepare(Page{5, 2, 100, 0, 0, 0, 0, "ABCDEFGHIJ^S5KLMNOP"});
  Frames(55);
  EXPECT_EQ(P().Velocity, -2);
  Frames(1);
  EXPECT_EQ(P().Velocity, -5);
  // The page moves first and examines its codes afterwards, so the new speed of 5 has no effect on
  // x in this frame.
  EXPECT_EQ(P().X, 672 - 112);
}

TEST_F(TextPagesTest, CodesAtTheStartOfTheTextNeverAct) {
  // By the rule of three characters' lead, a caret at 0 would be due after (0 - 3) x 16 = -48
  // pixels, before the page has moved at all. The 800 pixels of these frames take it past the left
  // edge.
  Prepare(Page{5, 2, 100, 0, 0, 0, 0, "^S9ABCDEFGH"});
  Frames(400);
  EXPECT_EQ(P().Velocity, -2);
}

TEST_F(TextPagesTest, RightwardPageCodesNeverActAfterTheFirstWrap) {
  Prepare(Page{5, -3, 100, 0, 0, 0, 0, "ABCDEFGH^S9IJKLMNOP"});
  Frames(600);
  EXPECT_EQ(P().Velocity, 3);
  EXPECT_LT(P().CodeCursor, 0);
}

TEST_F(TextPagesTest, BounceRisesToEightTimesItsArgumentAndDiesAway) {
  Prepare(Page{5, 2, 100, 0, 0, 0, 0, "ABCDEFGHIJ^B5KLMNOPQRSTUVWXYZ^B0ABCDEFGHIJKLMNOPQRSTUVWXYZ"});
  Frames(56);
  EXPECT_EQ(P().BounceAmplitude, 40);
  EXPECT_EQ(P().BounceAngle, 4);
  // The angle takes its first step of 4 degrees in the code's own frame. 40 sin 4 degrees is 2.79,
  // so the offset is rounded, not cut off.
  EXPECT_EQ(P().BounceOffset, 3);  // 40 sin 4 degrees
  Frames(21);
  EXPECT_EQ(P().BounceOffset, 40) << "angle 88";
  Frames(90);
  EXPECT_EQ(P().BounceOffset, 40) << "a period of 90 frames";
  // ^B0 at raw 29 acts after (29 - 3) x 16 pixels less the first code's
  // jump of two char widths: 384 pixels, frame 192.
  Frames(192 - 167 - 1);
  EXPECT_EQ(P().BounceAmplitude, 40);
  Frames(1);
  EXPECT_EQ(P().BounceAmplitude, 39);
  // The amplitude falls by one a frame instead of dropping to zero, so a bounce of 40 needs 40
  // frames to end.
  Frames(39);
  EXPECT_EQ(P().BounceAmplitude, 0);
  EXPECT_EQ(P().BounceOffset, 0);
}

TEST_F(TextPagesTest, PauseOnlyOnceTheTextHasEntered) {
  // Caret at 4: reached at x = 656, still right of the screen.
  Prepare(Page{5, 2, 100, 0, 0, 0, 0, "ABCD^P2EFGHIJKLMNOP"});
  // The code is due after (4 - 3) x 16 = 16 pixels, in frame 8. At x = 656 the page is beyond the
  // 640-pixel screen, so the pause is dropped, not put off.
  Frames(9);
  EXPECT_EQ(P().Pause, 0);
  // Caret at 10: reached at x = 560.
  Prepare(Page{5, 2, 100, 0, 0, 0, 0, "ABCDEFGHIJ^P2KLMNOP"});
  Frames(56);
  // One unit of the argument is worth 50 frames. The count starts after the code's frame: 100
  // frames stand still and the next one moves.
  EXPECT_EQ(P().Pause, 100);
  const int32_t x = P().X;
  Frames(100);
  EXPECT_EQ(P().X, x);
  Frames(1);
  EXPECT_EQ(P().X, x - 2);
}

TEST_F(TextPagesTest, PlaceHeightAndSpeedCodes) {
  struct Case {
    const char* code;
    int32_t x, top, velocity;  // after the code's frame
  } cases[] = {
      {"^S7", 560, 92, -7},
      {"^X4", 32 - 32, 92, 0},   // x = 8 x 4 - 2 x advance, stopped
      {"^Y5", 560, 40, -2},
      {"^Q1", 560, 92, -2},      // no fade overlay in this show: nothing for the page
      {"^?1", 560, 92, -2},      // unknown letters do nothing
  };
  for (const Case& c : cases) {
    // A new machine for each case, so that nothing a restart keeps can reach the next code.
    m = TextMachinery{};
    Prepare(Page{5, 2, 100, 0, 0, 0, 0, std::string("ABCDEFGHIJ") + c.code + "KLMNOP"});
    Frames(56);
    EXPECT_EQ(P().X, c.x) << c.code;
    // The Y code sets the top edge itself, 8 x 5 = 40, without centring the text on it.
    EXPECT_EQ(P().Top, c.top) << c.code;
    EXPECT_EQ(P().Velocity, c.velocity) << c.code;
  }
  // A stopped page no longer moves nor examines codes.
  m = TextMachinery{};
  Prepare(Page{5, 2, 100, 0, 0, 0, 0, "ABCDEFGHIJ^X4^S9LMNOP"});
  Frames(300);
  EXPECT_EQ(P().X, 0);
  EXPECT_EQ(P().Velocity, 0);
}

TEST_F(TextPagesTest, CursorJumpsPastEachCode) {
  Prepare(Page{5, 2, 100, 0, 0, 0, 0, "ABCDEFGHIJ^S5K^RC1LMNOPQRSTUVWXYZ"});
  Frames(56);
  // The cursor is the start position plus the distance moved plus the jump: 672 + 112 + 32 = 816.
  // Later codes come due earlier by the jumped distance.
  EXPECT_EQ(P().CodeCursor, 672 + 112 + 32) << "two char widths";
  RecordRequests();
  // ^R at raw 14 is reached 4 characters later; the cursor jumps 3 widths.
  while (requests.empty()) {
    DrawTextPages(e, m);
    ASSERT_GT(P().X, -500);
  }
  EXPECT_EQ(requests[0].code, 'R');
}

TEST_F(TextPagesTest, WaveScrollerSpeedCodes) {
  e.settings.Layer11On = 1;
  e.settings.Layer12On = 0;
  SetLibraryText(e.fxlib, 2, "SCROLL");
  CreateScroller(e.fxlib, e.helpers, e.platform, 16, 0, 2, 0, 0, 0, 640);
  Prepare(Page{5, 2, 100, 0, 0, 0, 0, "ABCDEFGHIJ^T4^Z3KLMNOPQRS"});
  Frames(56);
  EXPECT_EQ(m.Scrollers[0].ScrollSpeed, 4);
  // The new speed has to reach the library's own scroller table as well as the copy in the
  // machinery.
  EXPECT_EQ(e.fxlib.ScrollerTable16[0].ScrollSpeed, 4);
  // The second caret is at raw 13, due after (13 - 3) x 16 - 32 = 128 pixels, 8 frames after the
  // first code; 20 frames leave room.
  Frames(20);
  EXPECT_EQ(m.Scrollers[1].ScrollSpeed, 0) << "scroller 2 is off";
  // A random choice differs from the current speed.
  for (int round = 0; round < 20; ++round) {
    // The speed is put back to 3 each round, since the code changes it. A choice that could repeat
    // the current speed would pass 20 rounds of five equal chances in about 1 run of 100.
    m.Scrollers[0].ScrollSpeed = 3;
    P().RawText = "^T ";
    ExecuteTextCode(e, m, 0, 0);
    EXPECT_NE(m.Scrollers[0].ScrollSpeed, 3);
    EXPECT_GE(m.Scrollers[0].ScrollSpeed, 1);
    EXPECT_LE(m.Scrollers[0].ScrollSpeed, 5);
  }
}

TEST_F(TextPagesTest, CodesForOtherPartsOfTheShowAreRequests) {
  RecordRequests();
  // The argument is the character less '0', so a blank gives 32 - 48 = -16, which the show takes
  // as a toggle. R's layer is its letter less 'A', C being 2; the other codes carry -1.
  struct Case {
    const char* raw;
    char code;
    int32_t layer, argument;
  } cases[] = {
      {"^RC0", 'R', 2, 0},  {"^RC1", 'R', 2, 1}, {"^RC ", 'R', 2, -16}, {"^rc1", 'R', 2, 1},
      {"^F1", 'F', -1, 1},  {"^Q0", 'Q', -1, 0}, {"^L3", 'L', -1, 3},   {"^K0", 'K', -1, 0},
      {"^H2", 'H', -1, 2},  {"^V2", 'V', -1, 2}, {"^W4", 'W', -1, 4},
  };
  Prepare(Page{5, 2, 100, 0, 0, 0, 0, "A"});
  for (const Case& c : cases) {
    requests.clear();
    bool codes = false;
    std::string raw;
    // Preparation upper-cases a page's text, but here RawText is replaced afterwards, so the test
    // has to do it.
    for (const char* r = c.raw; *r; ++r) raw += static_cast<char>(std::toupper(static_cast<unsigned char>(*r)));
    P().RawText = raw;
    P().CodeCursor = 0;
    RemoveTextCodes(raw, &codes);
    ExecuteTextCode(e, m, 0, 0);
    ASSERT_EQ(requests.size(), 1u) << c.raw;
    EXPECT_EQ(requests[0].code, c.code) << c.raw;
    EXPECT_EQ(requests[0].layer, c.layer) << c.raw;
    EXPECT_EQ(requests[0].argument, c.argument) << c.raw;
    // The jump is one character less than the code's length: 3 x 16 = 48 for R, 2 x 16 = 32 for
    // the others.
    EXPECT_EQ(P().CodeCursor, (c.code == 'R' ? 3 : 2) * 16) << c.raw;
  }
}

TEST_F(TextPagesTest, TheShellShowsHidesAndTogglesLayersInUse) {
  InstallShowControl(e);
  namespace entry = field::TimelineEntries::Entry;
  // A layer counts as in use once a timeline entry names it and takes part; this entry does so for
  // layer 2.
  e.demo.WriteInt(slot::TimelineEntries.offset + entry::Layer.OffsetIn(4), 2);
  e.demo.WriteInt(slot::TimelineEntries.offset + entry::TakesPart.OffsetIn(4), 1);
  Prepare(Page{5, 2, 100, 0, 0, 0, 0, "A"});
  struct Case {
    const char* raw;
    int32_t layer2_visible;
  } cases[] = {{"^RC1", 1}, {"^RC0", 0}, {"^RC ", 1}, {"^RC ", 0}, {"^RD1", 0}};
  // The cases build on each other: the two blanks toggle from the state the case before them left.
  for (const Case& c : cases) {
    P().RawText = c.raw;
    ExecuteTextCode(e, m, 0, 0);
    EXPECT_EQ(e.layers[2].visible, c.layer2_visible) << c.raw;
  }
  EXPECT_EQ(e.layers[3].visible, 0) << "layer 3 is not in use";
  // The fade codes act only when there is a fade overlay.
  P().RawText = "^F0";
  ExecuteTextCode(e, m, 0, 0);
  EXPECT_EQ(e.fade.fader.Speed, 0);
  e.fade.has_quad = true;
  ExecuteTextCode(e, m, 0, 0);
  EXPECT_EQ(e.fade.fader.Speed, 5);
  P().RawText = "^F1";
  ExecuteTextCode(e, m, 0, 0);
  EXPECT_EQ(e.fade.fader.Speed, -5);
  P().RawText = "^Q ";
  ExecuteTextCode(e, m, 0, 0);
  EXPECT_EQ(e.fade.fader.Speed, 5);
  EXPECT_EQ(e.fade.state, kFadeEnding);
  e.fade.has_quad = false;
  // The state is set back to running so that the last step shows: without an overlay there is
  // nothing to fade, and the same code goes straight to the end state.
  e.fade.state = kFadeRunning;
  ExecuteTextCode(e, m, 0, 0);
  EXPECT_EQ(e.fade.state, kFadeEnd);
}

TEST_F(TextPagesTest, RestartKeepsPauseBounceAndBar) {
  Prepare(Page{5, 2, 100, 0, 0, 0, 3, "ABCDEFGHIJ^B2KLMNOPQRS"});
  Frames(60);
  const int32_t bar = P().BarSprite;
  const int32_t bar_x = P().BarX;
  const int32_t amplitude = P().BounceAmplitude;
  ASSERT_NE(bar, 0);
  ASSERT_EQ(amplitude, 16);
  // The new slot differs in speed, centre, bar speed and text, so each value checked below shows
  // whether it was read again or kept. The bounce stays although the new text has no codes.
  WritePage(e.demo, 0, Page{5, 4, 200, 0, 0, 0, 9, "NEW"});
  PrepareTextPagesPart(e, m);
  EXPECT_EQ(P().BarSprite, bar);
  EXPECT_EQ(P().BarX, bar_x);
  EXPECT_EQ(P().BarMoveSpeed, 3) << "the old move speed";
  EXPECT_EQ(P().BounceAmplitude, amplitude);
  EXPECT_EQ(P().X, 672);
  EXPECT_EQ(P().DisplayText, "NEW");
  EXPECT_EQ(P().HasCodes, 0);
  EXPECT_EQ(P().Velocity, -4);
}

TEST_F(TextPagesTest, EmptyPagesAndMissingSetsStayQuiet) {
  e.demo.WriteInt(slot::CharsetC.offset, 0);  // set C empty
  Prepare(Page{5, 2, 100, 0, 0, 0, 0, ""}, 0);
  Prepare(Page{3, 2, 100, 0, 0, 0, 0, "ABCDEFGHIJ^S5XY"}, 1);
  Prepare(Page{11, 2, 100, 0, 0, 0, 0, "SKIPPED"}, 2);
  EXPECT_TRUE(P(0).TextSprites.empty()) << "an empty text makes no sprite";
  EXPECT_EQ(P(1).TextSprites.size(), 1u) << "a black sprite: it still moves and runs its codes";
  EXPECT_TRUE(P(2).TextSprites.empty()) << "types above 9 are skipped";
  // The missing set does not hold up the code: it is reached within (10 - 3) x 16 / 2 = 56 frames,
  // as with 16-pixel characters.
  Frames(56);
  EXPECT_EQ(P(1).Velocity, -5);
  e.settings.Layer10On = 0;
  TextMachinery off;
  PrepareTextPagesPart(e, off);
  EXPECT_TRUE(off.Pages[0].TextSprites.empty());
}

TEST_F(TextPagesTest, ColourBarFillsTheWhiteOfTheLetters) {
  // White letters (with the sheet's black corner) over a two-colour bar.
  Surface sheet(320, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 320; ++x) sheet.Row(y)[x] = (x % 16 == 0 && y % 16 == 0) ? 0u : PixelRGB(255, 255, 255);
  PutBytes(e.demo, slot::CharsetB.offset, EncodePng(sheet));
  Surface bar(2, 1);
  bar.Row(0)[0] = PixelRGB(255, 0, 0);
  bar.Row(0)[1] = PixelRGB(0, 0, 255);
  // The second bar image is the one this type 5 page uses. Its two pixels are stretched over the
  // screen, so red meets blue at x = 320.
  PutBytes(e.demo, slot::ColourBarImages.offset + slot::kColourBarImageSize, EncodePng(bar));
  Prepare(Page{5, 0, 100, 0, 0, 0, 0, "A"});
  P().BarOn = 0;
  Prepare(Page{5, 0, 100, 0, 0, 0, -1, "AB"});  // a bar that stands still
  EXPECT_EQ(P().BarMoveSpeed, 0);
  EXPECT_EQ(P().BarHeight, 16) << "raised to the char height";
  // A covers x 310 to 325 and B 326 to 341, on rows 92 to 107. The points read below lie in red,
  // in blue, on A's black corner and on either side of the text.
  P().X = 310;  // the letters straddle the bar's two halves
  SelectTarget(e.platform, kBackBuffer);
  ClearTarget(e.platform, 0x00FF00);
  Frames(1);
  const Surface& b = e.platform.back_buffer;
  EXPECT_EQ(b.At(312, 95), PixelRGB(255, 0, 0));
  EXPECT_EQ(b.At(327, 95), PixelRGB(0, 0, 255));
  EXPECT_EQ(b.At(310, 92), PixelFromColour(0x00FF00)) << "black stays transparent";
  EXPECT_EQ(b.At(300, 95), PixelFromColour(0x00FF00)) << "the mask blacks out left of the text";
  EXPECT_EQ(b.At(345, 95), PixelFromColour(0x00FF00)) << "and right of it";
}

TEST_F(TextPagesTest, UpwardBarMovesAnEighthOfItsSpeed) {
  Prepare(Page{8, 1, 100, 0, 0, 0, 4, "AB"});
  EXPECT_EQ(P().BarDirection, 1);
  Frames(3);
  // A speed of 4 moves the bar 4 / 8 = 0.5 pixels a frame, upwards for this type, so three frames
  // give -1.5.
  EXPECT_FLOAT_EQ(P().BarY, -1.5f);
  P().BarY = -15.8f;  // one more step passes -16: back to 0
  Frames(1);
  // The step reaches -16.3, and the overshoot of 0.3 is dropped rather than carried over.
  EXPECT_FLOAT_EQ(P().BarY, 0.0f);
}

}  // namespace
}  // namespace kalv

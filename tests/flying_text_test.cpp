#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/flying_text.h"
#include "tests/layer_test_params.h"
#include "tests/test_engine.h"
#include "tests/text_fixtures.h"

namespace kalv {
namespace {

// Lines of a flying text: each ends with a zero byte, and a byte of
// 92-127 ends the text (else the slot's zeros would go on making lines).
std::vector<uint8_t> Lines(const std::vector<std::string>& lines) {
  std::vector<uint8_t> b;
  for (const std::string& l : lines) {
    b.insert(b.end(), l.begin(), l.end());
    b.push_back(0);
  }
  b.push_back(127);
  return b;
}

struct Flying {
  float x0 = 100.0f, y0 = 50.0f;
  int32_t lines = 2, hold = 0, entry = 0, entry_flags = 0, exit = 0, exit_flags = 0, cell = 0;
};

struct FlyingTextTest : ::testing::Test {
  Engine e;
  FlyingText& s = StateOf<FlyingText>(e);

  void SetUp() override {
    ASSERT_TRUE(OpenTestScreen(e, 640, 480));
    PutBytes(e.demo, slot::Layer22Charset.offset, EncodePng(CellSheet(16, 3)));
    SetQuadFiltering(e.platform, false);
  }
  void Prepare(const Flying& f, const std::vector<uint8_t>& text) {
    SetField(e.demo, field::Layer22Params::X0, f.x0);
    SetField(e.demo, field::Layer22Params::Y0, f.y0);
    SetField(e.demo, field::Layer22Params::LinesPerGroup, f.lines);
    SetField(e.demo, field::Layer22Params::HoldTime, f.hold);
    SetField(e.demo, field::Layer22ParamsMore::EntryStyle, f.entry);
    SetField(e.demo, field::Layer22ParamsMore::EntryFlags, f.entry_flags);
    SetField(e.demo, field::Layer22ParamsLast::ExitStyle, f.exit);
    SetField(e.demo, field::Layer22ParamsLast::ExitFlags, f.exit_flags);
    SetField(e.demo, field::Layer22ParamsLast::CellSize, f.cell);
    std::span<uint8_t> t = e.demo.SlotBytes(slot::Layer22Text);
    std::fill(t.begin(), t.end(), uint8_t{0});
    std::copy(text.begin(), text.begin() + static_cast<long>(std::min(text.size(), t.size())), t.begin());
    PrepareFlyingText(e, s);
    StartLetterGroup(e, s);
  }
  void Frame() {
    SelectTarget(e.platform, kBackBuffer);
    ClearTarget(e.platform, 0);
    RenderFlyingText(e, s);
  }
  const LetterElement& El(int i) const { return s.Elements[static_cast<size_t>(i)]; }
};

TEST_F(FlyingTextTest, LetterCellsOfTheBlock) {
  Prepare({}, Lines({"AB", " C", "D", "E", "F"}));
  EXPECT_EQ(s.Cell, 16);
  EXPECT_FLOAT_EQ(s.GrowStep, 0.8f);  // 16 / 20 in floats
  EXPECT_EQ(s.Bottom, 82);
  EXPECT_EQ(s.Right, 132);
  ASSERT_EQ(s.LastElement, 5);
  EXPECT_FLOAT_EQ(El(0).HomeX, 108.0f);
  EXPECT_FLOAT_EQ(El(0).HomeY, 58.0f);
  EXPECT_FLOAT_EQ(El(1).HomeX, 124.0f);
  EXPECT_FLOAT_EQ(El(2).HomeX, 124.0f);  // after a space
  EXPECT_FLOAT_EQ(El(2).HomeY, 74.0f);
  EXPECT_FLOAT_EQ(El(3).HomeY, 58.0f);  // the next group starts at the top again
  EXPECT_EQ(s.GroupCount, 3);
  EXPECT_EQ(s.GroupFirst[0], 0);
  EXPECT_EQ(s.GroupLast[0], 2);
  EXPECT_EQ(s.GroupFirst[2], 5);
  EXPECT_EQ(s.GroupLast[2], 5);  // the partly filled last group
  // Drawn at its home with its glyph: style 0, no fade.
  Frame();
  EXPECT_EQ(e.platform.back_buffer.At(109, 59), CellPixel(CellOf('A')));
  EXPECT_EQ(e.platform.back_buffer.At(125, 75), CellPixel(CellOf('C')));
}

TEST_F(FlyingTextTest, GroupsCycleAndEmptyGroupsPassQuickly) {
  Prepare({}, Lines({"A", "B", "C", "D", "", "", "E", "F"}));
  ASSERT_EQ(s.GroupCount, 4);
  EXPECT_EQ(s.GroupFirst[2], -1);
  std::vector<int32_t> seen = {s.CurrentGroup};
  for (int f = 0; f < 400 && seen.size() < 6; ++f) {
    Frame();
    if (s.CurrentGroup != seen.back()) seen.push_back(s.CurrentGroup);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 0, 1}));
  // The empty group 2 is passed over within two frames.
  while (s.CurrentGroup != 2) Frame();
  Frame();
  Frame();
  EXPECT_EQ(s.CurrentGroup, 3);
}

TEST_F(FlyingTextTest, StylesThatStartAside) {
  Flying f;
  f.lines = 3;
  f.entry = 14;
  Prepare(f, Lines({"AB", "CD", "EF"}));
  const float right = static_cast<float>(s.Right);
  EXPECT_FLOAT_EQ(El(0).X, El(0).HomeX + right);
  EXPECT_FLOAT_EQ(El(2).X, El(2).HomeX - right);
  EXPECT_FLOAT_EQ(El(4).X, El(4).HomeX + right);
  // Style 15 on a block at the top: odd columns start a block height above
  // (y0 - (lines x c - y)), even ones below (bottom + y - 2 y0).
  f.entry = 15;
  f.y0 = 0.0f;
  Prepare(f, Lines({"ABC"}));
  EXPECT_FLOAT_EQ(El(1).Y, 8.0f - 48.0f);
  EXPECT_FLOAT_EQ(El(0).Y, 48.0f + 8.0f);
  EXPECT_FLOAT_EQ(El(2).Y, 48.0f + 8.0f);
  EXPECT_FLOAT_EQ(El(0).Vy, -16.0f * 0.166667f);  // they rise
  EXPECT_FLOAT_EQ(El(1).Vy, 16.0f * 0.166667f);   // or drop
}

TEST_F(FlyingTextTest, AFlyingLetterIsHiddenOutsideTheBlockAndArrives) {
  Flying f;
  f.lines = 1;
  f.entry = 11;  // from the right, horizontal, move delay 8
  Prepare(f, Lines({"A"}));
  for (int k = 0; k < 8; ++k) {
    Frame();
    EXPECT_EQ(El(0).Visible, 0);
  }
  int frames = 0;
  while (El(0).Speed != 0.0f && frames < 200) {
    Frame();
    ++frames;
    if (El(0).X > static_cast<float>(s.Right)) {
      EXPECT_EQ(El(0).Visible, 0);
    }
  }
  EXPECT_LT(frames, 200);
  EXPECT_FLOAT_EQ(El(0).X, El(0).HomeX);
  EXPECT_EQ(s.Phase, 0);
  Frame();  // nothing changed: the group has arrived
  EXPECT_EQ(s.Phase, 1);
  EXPECT_EQ(s.Fade, 255);
}

TEST_F(FlyingTextTest, AStartLevelEqualToHomeCountsAsArrived) {
  // Style 12 starts a letter at y0 - (lines x c - y): its home itself when
  // y0 is the block's height. The vertical rule would step it away from
  // home by (0, speed) and it would never arrive.
  Flying f;
  f.lines = 2;
  f.y0 = 32.0f;
  f.entry = 12;
  Prepare(f, Lines({"AB"}));
  ASSERT_FLOAT_EQ(El(0).Y, El(0).HomeY);
  for (int k = 0; k < 10; ++k) Frame();  // move delay 8, then it arrives
  EXPECT_FLOAT_EQ(El(0).Y, El(0).HomeY);
  EXPECT_FLOAT_EQ(El(0).Speed, 0.0f);
  EXPECT_EQ(s.Phase, 1);
}

TEST_F(FlyingTextTest, GrowInAndLeave) {
  Flying f;
  f.lines = 1;
  f.entry_flags = flying_flag::kGrow;
  f.exit = 1;
  f.exit_flags = flying_flag::kFade;
  Prepare(f, Lines({"A", "B"}));
  EXPECT_FLOAT_EQ(El(0).Size, 0.0f);
  Frame();
  EXPECT_FLOAT_EQ(El(0).Size, 0.8f);
  for (int k = 0; k < 19; ++k) Frame();
  EXPECT_FLOAT_EQ(El(0).Size, 16.0f);
  Frame();  // arrived
  ASSERT_EQ(s.Phase, 1);
  // Hold time 0: leaving begins at once, 8 levels per frame, 32 frames.
  const float x = El(0).X;
  Frame();
  EXPECT_EQ(s.Fade, 247);
  EXPECT_EQ(El(0).Alpha, 247);
  EXPECT_FLOAT_EQ(El(0).X, x - 16.0f * 0.24f);
  for (int k = 0; k < 31; ++k) Frame();
  EXPECT_EQ(s.CurrentGroup, 1);
}

TEST_F(FlyingTextTest, WalkBounds) {
  // 70 one-line groups: only 64 are made, and nothing is written past them.
  std::vector<std::string> many(70, "A");
  Flying f;
  f.lines = 0;  // counts as 1
  Prepare(f, Lines(many));
  EXPECT_EQ(s.GroupLast[63], 63);
  EXPECT_EQ(s.LinesPerGroup, 1);
  EXPECT_EQ(s.GroupCount, kMaxLetterGroups);
  EXPECT_EQ(s.LastElement, 63);
  // 3000 letters: 2048 are placed; the group cut off in its line still shows.
  f.lines = 100;
  Prepare(f, std::vector<uint8_t>(3000, 'A'));
  EXPECT_EQ(s.LastElement, kMaxFlyingLetters - 1);
  EXPECT_EQ(s.GroupCount, 1);
  EXPECT_EQ(s.GroupLast[0], kMaxFlyingLetters - 1);
  // Lower case ends the text after the first byte; blanks advance the pen only.
  Prepare({}, {'A', 5, 'B', 'c', 0, 'D', 0, 127});
  EXPECT_EQ(s.LastElement, 1);
  EXPECT_FLOAT_EQ(El(1).HomeX, 140.0f);
  EXPECT_EQ(s.Right, 100);  // the line never ended: no width counted
}

TEST_F(FlyingTextTest, QuadModeFillsWhiteLettersWithThePicture) {
  // A sheet whose 'A' cell is white, and a picture of one colour.
  Surface sheet = CellSheet(16, 3);
  const int a = CellOf('A');
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) sheet.Row((a / 20) * 16 + y)[(a % 20) * 16 + x] = PixelRGB(255, 255, 255);
  PutBytes(e.demo, slot::Layer22Charset.offset, EncodePng(sheet));
  Surface picture(8, 8);
  std::fill(picture.pixels.begin(), picture.pixels.end(), PixelRGB(10, 200, 30));
  ASSERT_TRUE(SetImageSlot(e.demo, slot::Layer22Background, picture));
  Flying f;
  f.lines = 1;
  f.entry_flags = flying_flag::kQuad;
  Prepare(f, Lines({"AB"}));
  EXPECT_EQ(s.AreaWidth, 32);
  EXPECT_EQ(s.AreaHeight, 16);
  EXPECT_FLOAT_EQ(s.BackgroundRate, -1.6f);
  Frame();  // asks for the pre-render; the quad is still empty
  EXPECT_EQ(s.PreRenderRequested, 1);
  PreRenderFlyingText(e, s);
  Frame();
  // The fade rose by 15 while arriving, or is 255 once arrived.
  ASSERT_GT(s.Fade, 0);
  s.Fade = 255;
  Frame();
  EXPECT_EQ(e.platform.back_buffer.At(108, 58), PixelRGB(10, 200, 30));  // white shows the picture
  EXPECT_EQ(e.platform.back_buffer.At(124, 58), CellPixel(CellOf('B')));  // other colours stay
  // A block left of the screen's edge has no area: nothing is drawn.
  f.x0 = 700.0f;
  Prepare(f, Lines({"AB"}));
  EXPECT_EQ(s.TextSprite, 0);
  Frame();
  PreRenderFlyingText(e, s);
}

TEST_F(FlyingTextTest, RestartBeginsWithGroupZero) {
  Prepare({}, Lines({"A", "B", "C", "D"}));
  for (int k = 0; k < 40; ++k) Frame();
  ASSERT_EQ(s.CurrentGroup, 1);
  RestartFlyingText(e, s);
  EXPECT_EQ(s.CurrentGroup, 0);
  EXPECT_EQ(s.Phase, 0);
}

TEST_F(FlyingTextTest, ScriptRestartOfAGroup) {
  // The restarted group ends on the next frame and the one after it starts;
  // a negative group, or one past the last, is group 0.
  Flying f;
  f.lines = 1;
  f.hold = 100000;
  struct Case {
    int32_t n, current, next;
  } cases[] = {{1, 1, 2}, {-4, 0, 1}, {3, 3, 0}, {4, 0, 1}, {99, 0, 1}};
  for (const Case& c : cases) {
    Prepare(f, Lines({"A", "B", "C", "D"}));
    Frame();
    RestartLetterGroup(e, s, c.n);
    EXPECT_EQ(El(0).Visible, 0);
    EXPECT_EQ(s.CurrentGroup, c.current);
    Frame();
    EXPECT_EQ(s.CurrentGroup, c.next) << c.n;
  }
}

}  // namespace
}  // namespace kalv

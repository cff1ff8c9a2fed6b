// Layer 24, the function-key display, and the function keys that run its
// entries: the marks built from a tiny character set, their places, the
// fade-in, the entries' kinds, values and exports, and the keys through a
// key script in a headless show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effects/function_key_display.h"
#include "platform/codecs/image_codec.h"
#include "shell/builtin_demo.h"
#include "shell/frame_loop.h"
#include "shell/layer_hooks.h"
#include "tests/test_engine.h"
#include "tests/text_picture.h"

namespace kalv {
namespace {

constexpr uint32_t kScreenBackground = 0x00FF00;

// A character set of `cell`-pixel cells: cell k is solid in the colour of
// the character k + 32 (so a glyph reads back as its own character).
Surface CharacterSet(int cell) {
  const int per_row = 320 / cell;
  const int rows = (60 + per_row - 1) / per_row;
  Surface s(320, std::max(rows * cell, cell == 8 ? 16 : cell == 16 ? 48 : 192));
  for (int k = 0; k < 60; ++k) {
    const Pixel colour = CharPixel(static_cast<char>(k + 32));
    for (int y = 0; y < cell; ++y)
      for (int x = 0; x < cell; ++x) s.Row((k / per_row) * cell + y)[(k % per_row) * cell + x] = colour;
  }
  return s;
}

struct Entry {
  std::string off, on, kind, value;
  int32_t starts_on = 0;
};

void WriteEntry(DemoDescription& d, int i, const Entry& en) {
  std::span<uint8_t> table = d.SlotBytes(slot::FunctionKeyTable);
  uint8_t* at = table.data() + static_cast<size_t>(i) * slot::kFunctionKeyEntrySize;
  std::memset(at, 0, slot::kFunctionKeyEntrySize);
  std::memcpy(at + slot::kFunctionKeyOffTextOffset, en.off.data(), std::min<size_t>(en.off.size(), 32));
  std::memcpy(at + slot::kFunctionKeyOnTextOffset, en.on.data(), std::min<size_t>(en.on.size(), 32));
  std::memcpy(at + slot::kFunctionKeyKindOffset, en.kind.data(), std::min<size_t>(en.kind.size(), 32));
  std::memcpy(at + slot::kFunctionKeyValueOffset, en.value.data(), std::min<size_t>(en.value.size(), 260));
  d.WriteInt(field::FunctionKeyTable::Entry::StartsOn, en.starts_on, static_cast<uint32_t>(i));
}

void PutFont(DemoDescription& d, const Surface& font) {
  const std::vector<uint8_t> png = EncodePng(font);
  std::copy(png.begin(), png.end(), d.SlotBytes(slot::FunctionKeyFont).begin());
}

// Tune requests as the music would receive them.
struct TuneLog {
  std::vector<int32_t> numbers;
  static void Select(void* owner, int32_t n) { static_cast<TuneLog*>(owner)->numbers.push_back(n); }
};

struct FunctionKeyDisplayTest : ::testing::Test {
  Engine e;
  TuneLog tunes;

  void SetUp() override {
    ASSERT_TRUE(OpenTestScreen(e, 200, 160));
    InstallLayerHooks(e);
    e.tunes = TuneSelection{&tunes, TuneLog::Select};
    e.demo.WriteInt(field::FunctionKeyParams::X, 100);
    e.demo.WriteInt(field::FunctionKeyParams::Y, 40);
    e.demo.WriteInt(field::FunctionKeyParams::LineSpacing, 20);
    PutFont(e.demo, CharacterSet(8));
  }

  FunctionKeyDisplay& D() { return StateOf<FunctionKeyDisplay>(e); }
  void Prepare() { PrepareFunctionKeyDisplay(e, D()); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      SelectTarget(e.platform, kBackBuffer);
      ClearTarget(e.platform, kScreenBackground);
      DrawFunctionKeyDisplay(e, D());
    }
  }
  std::string ScreenRow(int x, int y, int w) {
    std::string row;
    for (int i = 0; i < w; ++i) {
      const Pixel p = e.platform.back_buffer.At(x + i, y);
      row += p == PixelFromColour(kScreenBackground) ? ' ' : PixelChar(p);
    }
    return row;
  }
};

TEST_F(FunctionKeyDisplayTest, LinesAreCentredOneSpacingApart) {
  WriteEntry(e.demo, 0, {"AB", "", "", ""});
  WriteEntry(e.demo, 2, {"C", "", "", ""});
  Prepare();
  Frames(51);  // faded in
  // "AB" is 16 x 8, centred on (100, 40); F2 has no text and leaves its
  // line empty; "C" is centred on (100, 80).
  EXPECT_EQ(ScreenRow(90, 36, 20), "  AAAAAAAABBBBBBBB  ");
  EXPECT_EQ(ScreenRow(90, 43, 20), "  AAAAAAAABBBBBBBB  ");
  EXPECT_EQ(ScreenRow(90, 35, 20), std::string(20, ' '));
  EXPECT_EQ(ScreenRow(90, 44, 20), std::string(20, ' '));
  EXPECT_EQ(ScreenRow(90, 60, 20), std::string(20, ' '));
  EXPECT_EQ(ScreenRow(90, 76, 20), "      CCCCCCCC      ");
}

TEST_F(FunctionKeyDisplayTest, SpacesLowerCaseAndOtherCodesStayBlank) {
  WriteEntry(e.demo, 0, {"A a\x7E" "B", "", "", ""});
  Prepare();
  const int32_t mark = D().Entries[0].OffMark;
  EXPECT_EQ(SpriteWidth(e.platform, static_cast<uint32_t>(mark)), 40);
  Frames(51);
  // 40 x 8 centred on 100: from 80; only 'A' and 'B' have glyphs.
  EXPECT_EQ(ScreenRow(80, 40, 40), "AAAAAAAA                        BBBBBBBB");
}

TEST_F(FunctionKeyDisplayTest, MarkSizeFollowsTheCellSize) {
  PutFont(e.demo, CharacterSet(16));
  WriteEntry(e.demo, 0, {"ABCDEFGH", "ON", "", ""});
  Prepare();
  EXPECT_EQ(D().Cell, 16);
  EXPECT_EQ(SpriteWidth(e.platform, static_cast<uint32_t>(D().Entries[0].OffMark)), 128);
  EXPECT_EQ(SpriteHeight(e.platform, static_cast<uint32_t>(D().Entries[0].OffMark)), 16);
  EXPECT_EQ(SpriteWidth(e.platform, static_cast<uint32_t>(D().Entries[0].OnMark)), 32);
}

TEST_F(FunctionKeyDisplayTest, DisplayFadesInOver51Frames) {
  WriteEntry(e.demo, 0, {"A", "", "", ""});
  Prepare();
  Frames(1);
  const Pixel full = CharPixel('A');
  const Pixel dim = e.platform.back_buffer.At(100, 40);
  EXPECT_NE(dim, full);
  EXPECT_LE(PixelRed(dim), PixelRed(full) * 6 / 255 + 1);  // alpha 5 of 255
  Frames(49);
  EXPECT_NE(e.platform.back_buffer.At(100, 40), full);
  Frames(1);
  EXPECT_EQ(e.platform.back_buffer.At(100, 40), full);
}

TEST_F(FunctionKeyDisplayTest, LineSpacingZeroStacksTheLines) {
  e.demo.WriteInt(field::FunctionKeyParams::LineSpacing, 0);
  WriteEntry(e.demo, 0, {"AAA", "", "", ""});
  WriteEntry(e.demo, 5, {"B", "", "", ""});
  Prepare();
  Frames(51);
  EXPECT_EQ(ScreenRow(84, 40, 32), "    AAAAAAAABBBBBBBBAAAAAAAA    ");
}

TEST_F(FunctionKeyDisplayTest, StartsOnWithAnEmptyOnTextShowsNothingUntilPressed) {
  WriteEntry(e.demo, 0, {"A", "", "", "", 1});
  Prepare();
  EXPECT_EQ(D().Entries[0].CurrentMark, 0);
  Frames(51);
  EXPECT_EQ(ScreenRow(90, 40, 20), std::string(20, ' '));
  RunFunctionKeyEntry(e, D(), 0);
  Frames(1);
  EXPECT_EQ(ScreenRow(90, 40, 20), "      AAAAAAAA      ");
}

TEST_F(FunctionKeyDisplayTest, TextsAreReadWithinTheirFields) {
  // A kind filling its 32 bytes runs straight into the value, and a value
  // filling its 260 bytes into the starts-on word: neither is read past its
  // field.
  WriteEntry(e.demo, 3, {"", "", std::string(32, 'Z'), std::string(260, 'Y'), 0x41414141});
  Prepare();
  EXPECT_EQ(D().Entries[3].Kind, std::string(32, 'Z'));
  EXPECT_EQ(D().Entries[3].Value, std::string(260, 'Y'));
  EXPECT_EQ(D().Entries[3].CurrentMark, D().Entries[3].OnMark);
}

TEST_F(FunctionKeyDisplayTest, WithoutACharacterSetTheKeysStillWork) {
  std::fill(e.demo.SlotBytes(slot::FunctionKeyFont).begin(), e.demo.SlotBytes(slot::FunctionKeyFont).end(), 0);
  WriteEntry(e.demo, 1, {"OFF", "ON", "#SUB", "3", 1});
  Prepare();
  EXPECT_EQ(D().Entries[1].OffMark, 0);
  EXPECT_EQ(D().Entries[1].Kind, "#SUB");
  EXPECT_EQ(D().Entries[1].Value, "3");
  EXPECT_EQ(RunFunctionKeyEntry(e, D(), 1), "subsong 3");
  EXPECT_EQ(tunes.numbers, (std::vector<int32_t>{3}));
  Frames(60);  // nothing to draw, nothing fails
}

TEST_F(FunctionKeyDisplayTest, EntriesRunByTheirKind) {
  struct Case {
    Entry entry;
    int index;
    std::vector<int32_t> tunes;
    std::string what;
  };
  const Case cases[] = {
      {{"A", "B", "#SUB", "2"}, 4, {2}, "subsong 2"},
      {{"A", "B", "#SUB", "  +17xyz"}, 4, {17}, "subsong 17"},
      {{"A", "B", "#SUB", "-1"}, 4, {}, "subsong -1 ignored"},
      {{"A", "B", "#SUB", "nine"}, 4, {0}, "subsong 0"},
      {{"A", "B", "#DAT", "7"}, 5, {5}, "tune 5"},  // the key's own number
      {{"A", "B", "#sub", "2"}, 4, {}, "nothing to call"},  // kinds are matched exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.kind + " " + c.entry.value);
    tunes.numbers.clear();
    WriteEntry(e.demo, c.index, c.entry);
    WriteEntry(e.demo, 0, {"X", "Y", "", "", 1});  // another entry, on
    Prepare();
    EXPECT_EQ(RunFunctionKeyEntry(e, D(), c.index), c.what);
    EXPECT_EQ(tunes.numbers, c.tunes);
    const FunctionKeyEntry& run = D().Entries[c.index];
    EXPECT_EQ(run.CurrentMark, run.OnMark);  // toggled on
    // Selecting a tune turns every other entry off first.
    const bool selects = c.entry.kind == "#SUB" || c.entry.kind == "#DAT";
    EXPECT_EQ(D().Entries[0].CurrentMark, selects ? D().Entries[0].OffMark : D().Entries[0].OnMark);
    // Pressed again: off again, unless every entry was turned off first.
    RunFunctionKeyEntry(e, D(), c.index);
    EXPECT_EQ(run.CurrentMark, selects ? run.OnMark : run.OffMark);
  }
}

// An export as the plugin module would have one.
std::vector<std::string> g_export_calls;
void FakeExport(const char* argument) { g_export_calls.push_back(argument); }

TEST_F(FunctionKeyDisplayTest, OtherKindsCallTheirPluginExportWithTheValue) {
  struct FakePlugin {
    static void* Find(void*, const char* name) {
      return std::string(name) == "Flash" ? reinterpret_cast<void*>(&FakeExport) : nullptr;
    }
    static void Call(void*, void* address, const char* argument) {
      reinterpret_cast<void (*)(const char*)>(address)(argument);
    }
  };
  e.plugin_exports = PluginExports{nullptr, FakePlugin::Find, FakePlugin::Call};
  WriteEntry(e.demo, 0, {"A", "B", "Flash", "red"});
  WriteEntry(e.demo, 1, {"A", "B", "Missing", "x"});
  Prepare();
  g_export_calls.clear();
  EXPECT_EQ(RunFunctionKeyEntry(e, D(), 0), "plugin export Flash");
  EXPECT_EQ(RunFunctionKeyEntry(e, D(), 1), "nothing to call");
  EXPECT_EQ(g_export_calls, (std::vector<std::string>{"red"}));
  EXPECT_EQ(RunFunctionKeyEntry(e, D(), 12), "no entry");
}

TEST_F(FunctionKeyDisplayTest, WithoutAPluginModuleNoExportIsFound) {
  InstallLayerHooks(e);  // the shell's own: this engine loaded no plugin module
  WriteEntry(e.demo, 0, {"A", "B", "Flash", "red"});
  Prepare();
  EXPECT_EQ(D().Entries[0].Export, nullptr);
  EXPECT_EQ(RunFunctionKeyEntry(e, D(), 0), "nothing to call");
}

// --- The keys in a show ---------------------------------------------------------

std::unique_ptr<Engine> StartShow(const std::string& keys) {
  auto e = std::make_unique<Engine>();
  e->demo = DemoDescription::FromBytes(BuiltinDemoBlock());
  e->demo.WriteInt(setting::LateEffectOn, 0);
  e->demo.WriteInt(setting::FunctionKeysOn, 1);
  PutFont(e->demo, CharacterSet(8));
  WriteEntry(e->demo, 2, {"F3", "F3 ON", "#SUB", "4"});
  WriteEntry(e->demo, 11, {"F12", "F12 ON", "#DAT", ""});
  HeadlessOptions h;
  h.keys = KeysOf(keys);
  EXPECT_TRUE(StartHeadlessShow(*e, h));
  return e;
}

TEST(FunctionKeys, KeysRunTheirEntriesWith250MsRepeat) {
  // F3 (scan code 61) held for frames 1-40, F12 (88) on frame 60.
  auto e = StartShow("1-40:61,60:88");
  TuneLog tunes;
  e->tunes = TuneSelection{&tunes, TuneLog::Select};
  std::FILE* log = std::tmpfile();
  ASSERT_NE(log, nullptr);
  e->trace.kinds = {"keys"};
  e->trace.out = log;
  for (int i = 0; i < 70; ++i) RunFrame(*e);
  std::rewind(log);
  std::string text;
  char line[256];
  while (std::fgets(line, sizeof line, log)) text += line;
  std::fclose(log);
  // Held for 656 ms: frames 1, 17 and 33 act; then F12 selects tune 11.
  EXPECT_EQ(tunes.numbers, (std::vector<int32_t>{4, 4, 4, 11}));
  EXPECT_NE(text.find("function key entry 2: subsong 4"), std::string::npos) << text;
  EXPECT_NE(text.find("function key entry 11: tune 11"), std::string::npos) << text;
  // F3 toggled three times (on), then F12 turned every entry off before
  // toggling its own on.
  const FunctionKeyDisplay& d = e->layer_states.Get<FunctionKeyDisplay>();
  EXPECT_EQ(d.Entries[2].CurrentMark, d.Entries[2].OffMark);
  EXPECT_EQ(d.Entries[11].CurrentMark, d.Entries[11].OnMark);
  EXPECT_NE(d.Entries[11].OnMark, 0);
}

TEST(FunctionKeys, DisplayIsDrawnAsLayer24OverTheShow) {
  auto e = std::make_unique<Engine>();
  e->demo = DemoDescription::FromBytes(BuiltinDemoBlock());
  e->demo.WriteInt(setting::LateEffectOn, 0);
  e->demo.WriteInt(setting::FunctionKeysOn, 1);
  PutFont(e->demo, CharacterSet(8));
  WriteEntry(e->demo, 2, {"F3", "", "#SUB", "4"});
  e->demo.WriteInt(field::FunctionKeyParams::X, 320);
  e->demo.WriteInt(field::FunctionKeyParams::Y, 400);
  e->demo.WriteInt(field::FunctionKeyParams::LineSpacing, 20);
  // The last timeline entry draws layer 24, in front of everything.
  e->demo.WriteInt(field::TimelineEntries::Entry::Layer, 24, 24);
  e->demo.WriteInt(field::TimelineEntries::Entry::TakesPart, 1, 24);
  ASSERT_TRUE(StartHeadlessShow(*e));
  for (int i = 0; i < 60; ++i) RunFrame(*e);
  // "F3" (16 x 8) centred on (320, 440): 'F' from x 312, '3' from 320.
  EXPECT_EQ(e->platform.back_buffer.At(312, 436), CharPixel('F'));
  EXPECT_EQ(e->platform.back_buffer.At(319, 443), CharPixel('F'));
  EXPECT_EQ(e->platform.back_buffer.At(327, 443), CharPixel('3'));
  EXPECT_NE(e->platform.back_buffer.At(328, 443), CharPixel('3'));
}

}  // namespace
}  // namespace kalv

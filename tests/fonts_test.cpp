// The library's character sets: where each code's cell lies, and how texts
// and strips are drawn from the font tables.
#include <gtest/gtest.h>

#include "fxlib/fonts.h"
#include "tests/test_engine.h"
#include "tests/text_fixtures.h"

namespace kalv {
namespace {

constexpr Pixel kGround = 0x123456;  // the target's colour before drawing

TEST(GlyphCell, RowsAreTestedFromTheLastOneDown) {
  struct Case {
    int c;
    int code;
    Rect cell;  // x >= 320 or x < 0: outside the sheet
  } cases[] = {
      {16, ' ', {0, 0, 16, 16}},
      {16, 'A', {208, 16, 16, 16}},     // cell 33: row 1, column 13
      {16, 'a', {208, 16, 16, 16}},     // upper-cased first
      {16, 'Z', {288, 32, 16, 16}},     // cell 58: row 2, column 18
      {16, '`', {64, 48, 16, 16}},      // row 3, column 4
      {16, '~', {544, 48, 16, 16}},     // past row 3: outside
      {16, 233, {1744, 48, 16, 16}},    // upper-cased to 201: outside
      {16, 31, {-16, 0, 16, 16}},       // below the space: outside
      {8, 'O', {56, 8, 8, 8}},          // cell 47: row 1, column 7
      {8, '{', {408, 8, 8, 8}},         // 8-pixel sets have two rows
      {32, '[', {288, 160, 32, 32}},    // cell 59: row 5, column 9
      {32, '\\', {320, 160, 32, 32}},   // past the 60 cells of a 32-pixel set
  };
  for (const Case& t : cases) {
    const Rect r = GlyphCell(t.c, static_cast<uint8_t>(t.code));
    EXPECT_EQ(r.x, t.cell.x) << t.c << " " << t.code;
    EXPECT_EQ(r.y, t.cell.y) << t.c << " " << t.code;
    EXPECT_EQ(r.w, t.c);
  }
  EXPECT_EQ(UpperCaseCode('z'), 'Z');
  EXPECT_EQ(UpperCaseCode(224), 192);
  EXPECT_EQ(UpperCaseCode(223), 223);
  EXPECT_EQ(UpperCaseCode('{'), '{');
}

struct FontsTest : ::testing::Test {
  Engine e;
  void SetUp() override {
    ASSERT_TRUE(OpenTestScreen(e, 160, 80));
    InitEffectsLibrary(e.fxlib, e.platform);
  }
  void Load(int c, int rows) { LoadFont(e.fxlib, e.helpers, e.platform, c, 0, EncodePng(CellSheet(c, rows))); }
  void Ground() {
    SelectTarget(e.platform, kBackBuffer);
    ClearTarget(e.platform, ColourFromPixel(kGround));
  }
  Pixel At(int x, int y) const { return e.platform.back_buffer.At(x, y); }
};

TEST_F(FontsTest, AlignmentOffsetsTheText) {
  Load(16, 4);
  struct Case {
    int alignment;
    int first_x;
  } cases[] = {{0, 100}, {1, 84}, {2, 68}};
  for (const Case& t : cases) {
    Ground();
    DrawFontText(e.fxlib, e.platform, 16, 0, 100, 50, "AB", t.alignment);
    EXPECT_EQ(At(t.first_x + 1, 51), CellPixel(CellOf('A'))) << t.alignment;
    EXPECT_EQ(At(t.first_x + 17, 51), CellPixel(CellOf('B'))) << t.alignment;
    EXPECT_EQ(At(t.first_x, 50), kGround) << "black is transparent";
    EXPECT_EQ(At(t.first_x - 1, 51), kGround);
    EXPECT_EQ(At(t.first_x + 32, 51), kGround);
  }
}

TEST_F(FontsTest, LowerCaseDrawsTheUpperCaseCellsAndCellessCodesKeepTheirPlace) {
  Load(16, 4);
  Ground();
  const std::string text = std::string("a") + static_cast<char>(233) + "~b";
  DrawFontText(e.fxlib, e.platform, 16, 0, 0, 0, text, 0);
  EXPECT_EQ(At(1, 1), CellPixel(CellOf('A')));
  EXPECT_EQ(At(17, 1), kGround) << "233 has no cell";
  EXPECT_EQ(At(33, 1), kGround) << "~ lies past row 3";
  EXPECT_EQ(At(49, 1), CellPixel(CellOf('B')));
}

TEST_F(FontsTest, MissingRowsDrawNothing) {
  Load(16, 3);  // 320 x 48: codes 92 and up have no cell
  Ground();
  DrawFontText(e.fxlib, e.platform, 16, 0, 0, 0, "\\_Z", 0);
  EXPECT_EQ(At(1, 1), kGround);
  EXPECT_EQ(At(17, 1), kGround);
  EXPECT_EQ(At(33, 1), CellPixel(CellOf('Z')));
}

TEST_F(FontsTest, StripIsOpaqueAlongRowZeroAndClippedOnTheLeft) {
  Load(32, 6);
  Ground();
  DrawFontStrip(e.fxlib, e.platform, 32, 0, -10, "AB");
  EXPECT_EQ(At(0, 0), CellPixel(CellOf('A'))) << "column 10 of the first cell";
  EXPECT_EQ(At(21, 5), CellPixel(CellOf('A')));
  EXPECT_EQ(At(22, 0), 0u) << "the second cell's black corner is copied";
  EXPECT_EQ(At(23, 31), CellPixel(CellOf('B')));
  EXPECT_EQ(At(54, 0), kGround);
  EXPECT_EQ(At(0, 32), kGround);
  // Strips exist only for 16- and 32-pixel sets.
  Load(8, 2);
  Ground();
  DrawFontStrip(e.fxlib, e.platform, 8, 0, 0, "AB");
  EXPECT_EQ(At(1, 1), kGround);
}

TEST_F(FontsTest, EmptyTextsAndEmptyTablesDrawNothing) {
  Ground();
  DrawFontText(e.fxlib, e.platform, 16, 0, 10, 10, "AB", 0);  // nothing loaded
  Load(16, 4);
  DrawFontText(e.fxlib, e.platform, 16, 0, 10, 10, "", 1);
  DrawFontText(e.fxlib, e.platform, 16, 7, 10, 10, "AB", 0);     // font 7 is empty
  DrawFontText(e.fxlib, e.platform, 16, 101, 10, 10, "AB", 0);   // no such font
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 160; ++x) ASSERT_EQ(At(x, y), kGround) << x << "," << y;
}

TEST_F(FontsTest, LoadingAgainReplacesTheSheetAndBadDataEmptiesTheEntry) {
  Load(16, 4);
  const int32_t first = e.fxlib.FontTable16[0];
  ASSERT_NE(first, 0);
  Load(16, 4);
  EXPECT_NE(e.fxlib.FontTable16[0], first);
  EXPECT_FALSE(SpriteExists(e.platform, static_cast<uint32_t>(first)));
  const std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6};
  LoadFont(e.fxlib, e.helpers, e.platform, 16, 0, junk);
  EXPECT_EQ(e.fxlib.FontTable16[0], 0);
  LoadFont(e.fxlib, e.helpers, e.platform, 12, 0, junk);  // no table of that size: ignored
}

}  // namespace
}  // namespace kalv

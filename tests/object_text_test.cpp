/*
 * Feeds small object texts to the line splitter, the field reader, the vector and bob loaders and
 * the entry chain reader, and compares the results with values worked out by hand. The tests
 * follow the way of the data: a text becomes lines, lines become numbered fields, and fields fill
 * the tables of an effects library. Vector tests run on an opened layer screen because colour
 * lines create sprites, while bob tests need only a bare library. Loads within one test share that
 * library, so what an earlier load left in the tables can matter to a later one. The last tests
 * read whole example objects from disk.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include "fxlib/effects_library.h"
#include "fxlib/object_text.h"
#include "layer_screen.h"
#include "platform/jcalg1/jcalg1.h"

namespace kalv {
namespace {

// The span only points into the string, so the string must outlive it. Its length comes from the
// string object, so a zero byte inside the text is passed on and doesn't end it here.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// --- Lines and fields -------------------------------------------------------------

TEST(ObjectText, LinesAreCutAtLineFeedsTrimmedAndEndAtZeroOrTheEnd) {
  // Only spaces are trimmed: the carriage return of the first line stays, and so does the space
  // before it, which is no longer at the line's end.
  const std::string text = "  FX   = Vector \r\n\nData 1, 2 \n  last  ";
  EXPECT_EQ(SplitObjectLines(Bytes(text)),
            (std::vector<std::string>{"FX   = Vector \r", "", "Data 1, 2", "last"}));
  // The length 14 is given explicitly because a string built from the bare literal would end at
  // the zero byte, and the text after it would never reach the splitter.
  const std::string zero("one\ntwo\0three\n", 14);
  EXPECT_EQ(SplitObjectLines(Bytes(zero)), (std::vector<std::string>{"one", "two"}));
  // No zero byte: the end bounds the text.
  const std::string cut = "abc\ndefgh";
  // The first 6 bytes are "abc", the line feed and "de", so the last line is cut in mid-word and
  // nothing behind the span may be read.
  EXPECT_EQ(SplitObjectLines(Bytes(cut).first(6)), (std::vector<std::string>{"abc", "de"}));
  // Even an empty input gives one empty line, not an empty list.
  EXPECT_EQ(SplitObjectLines({}), (std::vector<std::string>{""}));
}

// Fields count from 1 and are split at the given separator. A field without a digit where the
// number should start reads as 0, so a missing field, a word and a real 0 give the same result.
TEST(ObjectText, FieldReaderSkipsSpacesTakesASignAndStopsAtTheFirstOtherCharacter) {
  struct Case {
    const char* text;
    int32_t index;
    char separator;
    int32_t value;
  };
  // In "a=1=2" field 3 is the text after the second "=", hence 2. In "- 5" the space after the
  // sign ends the number before any digit, hence 0. Numbers too large for 32 bits stop at the
  // nearest limit instead of wrapping.
  const Case cases[] = {
      {" 10, -20,30", 1, ',', 10},  {" 10, -20,30", 2, ',', -20},   {" 10, -20,30", 3, ',', 30},
      {" 10, -20,30", 4, ',', 0},   // missing field
      {"+7", 1, ',', 7},            {"12.5", 1, ',', 12},            {"30\r", 1, ',', 30},
      {"abc", 1, ',', 0},           {"", 1, ',', 0},                 {"- 5", 1, ',', 0},
      {"  \t5", 1, ',', 0},          // only spaces are skipped
      {"Points = 8", 2, '=', 8},    {"Points 8", 2, '=', 0},         {"a=1=2", 3, '=', 2},
      {"2147483647", 1, ',', INT32_MAX}, {"99999999999999999999", 1, ',', INT32_MAX},
      {"-2147483648", 1, ',', INT32_MIN}, {"-99999999999", 1, ',', INT32_MIN},
      {"5", 0, ',', 0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(ObjectField(k.text, k.index, k.separator), k.value) << k.text << " field " << k.index;
  }
}

// --- Vector texts -------------------------------------------------------------------

struct VectorText : ::testing::Test {
  // googletest builds a new fixture for each test, so tables and sprites carry over between loads
  // of one test but not from test to test.
  LayerContext c;
  void SetUp() override { ASSERT_TRUE(OpenLayerScreen(c, 64, 48)); }
  int32_t Load(const std::string& text) { return LoadVectorObject(c.fxlib, c.platform, c.helpers, Bytes(text)); }
  // at() throws on an index past the table, so a table that is too short shows up as a failed test
  // instead of a stray read.
  const VectorPointRecord& Point(size_t k) { return c.fxlib.VectorPoints.at(k); }
  const VectorSurfaceRecord& Surface(size_t k) { return c.fxlib.VectorSurfaces.at(k); }
};

// The return value is the current point count, not the number of data lines read: one data line
// gives 8 here, and so does the later text that has no "Points" line.
TEST_F(VectorText, PointsAndSurfacesReplaceTheTablesWithRoomForTwoMore) {
  EXPECT_EQ(Load("FX   = Vector\nName = box\nPoints = 8\nSurfaces = 6\nData 1,2,3\n"), 8);
  EXPECT_EQ(c.fxlib.Vector.VectorPointCount, 8);
  EXPECT_EQ(c.fxlib.Vector.VectorSurfaceCount, 6);
  EXPECT_EQ(c.fxlib.VectorPoints.size(), 10u);
  EXPECT_EQ(c.fxlib.VectorSurfaces.size(), 8u);
  EXPECT_EQ(Point(0).Z, 3.0f);
  EXPECT_EQ(Point(8).X, 0.0f);  // no "data" line: stays at the origin
  // The line table is released after parsing.
  EXPECT_EQ(c.fxlib.LibraryLines, (std::vector<std::string>{"", ""}));
  // A text without those lines keeps the tables.
  EXPECT_EQ(Load("Data 9,9,9\n"), 8);
  // Data lines are numbered afresh in each load, so the first one of the second text overwrites
  // point 0.
  EXPECT_EQ(Point(0).X, 9.0f);
  EXPECT_EQ(c.fxlib.VectorPoints.size(), 10u);
}

// The fourth number in the last spelling is ignored, as a point takes three fields.
TEST_F(VectorText, DataLinesInAnyCaseAndSpacingGiveTheSamePoint) {
  for (const char* line : {"Data 10, -20, 30", "data 10,-20,30", "DATA10,-20,30", "dAtA   10 ,  -20 ,30\r",
                           "  Data 10, -20, 30, 99  "}) {
    SCOPED_TRACE(line);
    Load(std::string("Points = 1\r\n") + line + "\r\n");
    EXPECT_EQ(Point(0).X, 10.0f);
    EXPECT_EQ(Point(0).Y, -20.0f);
    EXPECT_EQ(Point(0).Z, 30.0f);
  }
}

// The table holds the count plus 2 entries. Counts are first limited to -1 up to kMaxVectorPoints,
// so the smallest table has -1 + 2 = 1 entry and the sum cannot overflow.
TEST_F(VectorText, CountsAreBoundedAndLinesBeyondTheTablesIgnored) {
  struct Case {
    const char* line;
    int32_t count;
    size_t entries;
  };
  const Case cases[] = {{"Points = 0", 0, 2},
                        {"Points = -1", -1, 1},
                        {"Points = -2147483648", -1, 1},
                        {"Points = 2147483647", kMaxVectorPoints, kMaxVectorPoints + 2},
                        {"Points = 99999999999", kMaxVectorPoints, kMaxVectorPoints + 2},
                        {"Points 8", 0, 2}};  // no "=": the count reads as 0
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    // "Points =" is 8 characters long, so k.line + 8 is the number alone and the surface count
    // gets the same value. For "Points 8" it points at the closing zero, which leaves "Surfaces =
    // " without a number.
    Load(std::string(k.line) + "\nSurfaces = " + (k.line + 8) + "\n");
    EXPECT_EQ(c.fxlib.Vector.VectorPointCount, k.count);
    EXPECT_EQ(c.fxlib.VectorPoints.size(), k.entries);
  }
  // Points 0..1 exist for "Points = 0"; a third "data" line has no entry.
  Load("Points = 0\nData 1,1,1\nData 2,2,2\nData 3,3,3\n");
  EXPECT_EQ(c.fxlib.VectorPoints.size(), 2u);
  EXPECT_EQ(Point(1).X, 2.0f);
}

// Each S is the sum of the four corners' absolute coordinates on one axis: for the first surface
// Sx is 4 x 10 = 40 and Sz is 4 x 5 = 20. Spread is the z sum unless x or y is strictly the
// largest, so a tie of x and y gives 20 although both are 40. The fourth surface fits a count of 3
// because of the spare entries.
TEST_F(VectorText, PolyLinesGiveCornersColourAlphaShadeFactorAndSpread) {
  Load(
      "Points = 5\n"
      "Data -10, 0, 5\nData 10, 0, 5\nData 10, 20, 5\nData -10, 20, 5\n"
      "Data 0, 0, 50\nData 0, 0, -50\n"
      "Surfaces = 3\n"
      "Poly 0, 1, 2, 3, 4, 200, 3\n"   // Sx 40, Sy 40, Sz 20: the tie keeps Sz
      "Poly 0, 1, 4, 5, 7, 255, 1\n"   // Sx 20, Sy 0, Sz 110: Sz
      "Poly 0, 1, 1, 0, 1, 9, 0\n"     // Sx 40, Sy 0, Sz 20: Sx
      "Poly 2, 3, 2, 3, 1, 9, -2\n");  // Sx 40, Sy 80, Sz 20: Sy
  EXPECT_EQ(Surface(0).A, 0);
  EXPECT_EQ(Surface(0).D, 3);
  EXPECT_EQ(Surface(0).Colour, 4);
  EXPECT_EQ(Surface(0).Alpha, 200);
  struct Expect {
    int32_t shade_factor, spread;
  };
  // shade factor = round(2.5 x shade), halves to even.
  const Expect expected[] = {{8, 20}, {2, 110}, {0, 40}, {-5, 80}};
  // The halves show the rounding: shade 3 gives 7.5 and becomes 8, while shade 1 gives 2.5 and
  // becomes 2.
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(Surface(k).ShadeFactor, expected[k].shade_factor) << k;
    EXPECT_EQ(Surface(k).Spread, expected[k].spread) << k;
  }
}

// A refused line still uses up its place in the surface table, so the second line fills surface 1
// and the fourth fills surface 3. Without that, later surfaces would move up when one line is bad.
TEST_F(VectorText, PolyLinesWithPointsOutsideTheTableAreIgnoredButCounted) {
  Load("Points = 2\nSurfaces = 2\nPoly 0,1,2,4,1,255,0\nPoly 0,1,2,3,1,255,0\nPoly -1,0,0,0,1,1,1\n"
       "Poly 1,1,1,1,2,3,1000000000\n");
  EXPECT_EQ(Surface(0).Colour, 0);  // point 4 lies outside 0..3: ignored
  EXPECT_EQ(Surface(1).Colour, 1);  // point 3 is the spare entry: accepted
  EXPECT_EQ(Surface(2).Colour, 0);
  EXPECT_EQ(Surface(3).Colour, 2);
  EXPECT_EQ(Surface(3).ShadeFactor, INT32_MAX);  // 2.5 x 10^9 saturates
}

TEST_F(VectorText, ColourLinesMakeSolidColoursAndColorsEqualsDefinesBlack) {
  Load("Colors = 3\nColor 5, 255, 128, 1\nColor 200, 1, 2, 3\n");
  const VectorColourRecord& black = c.fxlib.VectorColours[0];
  EXPECT_NE(black.Sprite, 0);
  EXPECT_EQ(black.Red + black.Green + black.Blue, 0);
  const VectorColourRecord& five = c.fxlib.VectorColours[5];
  EXPECT_EQ(five.Red, 255);
  EXPECT_EQ(five.Green, 128);
  EXPECT_EQ(five.Blue, 1);
  // Stops the test if the quad is missing, before the next line follows the sprite pointer.
  ASSERT_TRUE(QuadExists(c.platform, static_cast<uint32_t>(five.Quad)));
  EXPECT_EQ(FindSprite(c.platform, static_cast<uint32_t>(five.Sprite))->texture->surface.At(31, 31),
            PixelRGB(255, 128, 1));
  EXPECT_EQ(c.fxlib.VectorColours[99].Red, 1);  // 200 is clamped to 99
  // A later line for colour 0 replaces it (and frees the old sprite).
  const int32_t old_sprite = black.Sprite;
  // black refers to the live record, which this load overwrites, so the old sprite number had to
  // be copied beforehand.
  Load("Color 0, 9, 9, 9\n");
  EXPECT_EQ(c.fxlib.VectorColours[0].Red, 9);
  EXPECT_FALSE(SpriteExists(c.platform, static_cast<uint32_t>(old_sprite)));
  // Channels beyond 0..255 wrap in unsigned arithmetic, never overflow.
  Load("Color 1, 2147483647, 2147483647, 2147483647\nColor 2, 256, 0, 0\n");
  // 0x7FFFFFFF + 0xFFFFFF00 + 0xFFFF0000 = 0x7FFEFEFF (mod 2^32).
  EXPECT_EQ(c.fxlib.VectorColours[1].Red, 0xFF);
  // The channels are summed as red + 256 x green + 65536 x blue and read back byte by byte from
  // the lowest, so 0x7FFEFEFF gives red FF, green FE and blue FE, and the top byte 7F is dropped.
  EXPECT_EQ(c.fxlib.VectorColours[1].Green, 0xFE);
  EXPECT_EQ(c.fxlib.VectorColours[1].Blue, 0xFE);
  EXPECT_EQ(c.fxlib.VectorColours[2].Green, 1);  // 256 red carries into green
}

// The fields are point, amplitude, speed, start and mode, and the phase begins at the start value.
TEST_F(VectorText, AnimationLinesSetPointMotionsInRange) {
  Load("Points = 2\nAnimPoints = 2\nAnimZ 1, 30, 5, 90, 1\nanimx 2, 10, -3, 0, 0\nAnimY 3, 10, 1, 0, 0\n"
       "AnimY -1, 10, 1, 0, 0\nAnimZ 0, 0, 5, 40, 0\n");
  const VectorPointRecord& one = Point(1);
  EXPECT_EQ(one.MotionZ.On, 1);
  EXPECT_EQ(one.MotionZ.Amplitude, 30);
  EXPECT_EQ(one.MotionZ.Speed, 5.0f);
  EXPECT_EQ(one.MotionZ.Start, 90);
  EXPECT_EQ(one.MotionZ.Mode, 1);
  EXPECT_EQ(one.MotionZ.Phase, 90.0f);
  EXPECT_EQ(Point(2).MotionX.Speed, -3.0f);
  // The table has 4 entries here, so point 3 exists, yet animation lines stop at the count itself.
  // Surface lines are wider and accept that spare entry.
  EXPECT_EQ(Point(3).MotionY.On, 0);  // point 3 is outside 0..n
  EXPECT_EQ(Point(0).MotionY.On, 0);
  EXPECT_EQ(Point(0).MotionZ.On, 0);  // amplitude 0: off
  // An amplitude of 0 only switches the motion off; its start is still stored as the phase.
  EXPECT_EQ(Point(0).MotionZ.Phase, 40.0f);
}

TEST_F(VectorText, AMatchedKeywordIsDroppedBeforeTheNextTest) {
  // After "points" is dropped the rest is a data line for point 0.
  Load("PointsData 4, 5, 6\n");
  // No "=" follows the keyword, so the count reads as 0, which still leaves two entries and
  // therefore a point 0 for the data.
  EXPECT_EQ(c.fxlib.Vector.VectorPointCount, 0);
  EXPECT_EQ(Point(0).X, 4.0f);
}

// --- Bob texts -----------------------------------------------------------------------

std::vector<int32_t> BobOrder(const EffectsLibrary& lib) {
  // Number tells in which order the bobs were created, whereas the place in records is the list
  // order; the two differ once a bob is inserted in the middle.
  std::vector<int32_t> order;
  for (const BobRecord& b : lib.BobList.records) order.push_back(b.Number);
  return order;
}

// A new bob goes in behind the current one and becomes current itself, so plain data lines keep
// their order. An animation line also moves the current position, and its index counts places in
// the list, not bob numbers.
TEST(BobText, DataLinesAddBobsAfterTheCurrentOne) {
  EffectsLibrary lib;
  const std::string text =
      "FX   = 3DBobs\nData 1, 2, 3, 4, 145, 0\ndata 5,6,7,1,100,128\nAnimZ 0, 20, 4, 0, 0\n"
      "DATA -1, -2, -3, 2, 145, 255\nAnimX 2, 9, 1, 0, 0\n";
  EXPECT_EQ(LoadBobObject(lib, Bytes(text)), 3);
  // The animation line made bob 0 current, so the third bob follows it.
  EXPECT_EQ(BobOrder(lib), (std::vector<int32_t>{0, 2, 1}));
  const BobRecord& first = lib.BobList.records[0];
  EXPECT_EQ(first.X, 1.0f);
  EXPECT_EQ(first.Z, 3.0f);
  EXPECT_EQ(first.Texture, 4);
  EXPECT_EQ(first.Size, 145);
  EXPECT_EQ(first.MotionZ.On, 1);
  EXPECT_EQ(lib.BobList.records[2].Transparency, 128);
  // Position 2 in list order is the bob of the second "data" line.
  EXPECT_EQ(lib.BobList.records[2].MotionX.Amplitude, 9);
  EXPECT_EQ(lib.BobList.records[1].MotionX.On, 0);
  // A new text starts from an empty list.
  EXPECT_EQ(LoadBobObject(lib, Bytes("Data 0,0,0,0,0,0\n")), 1);
  EXPECT_EQ(lib.BobList.Size(), 1);
  EXPECT_EQ(LoadBobObject(lib, {}), 0);
  EXPECT_TRUE(lib.BobList.Empty());
}

TEST(BobText, AnimationStartsAreClampedByMode) {
  struct Case {
    int32_t start, mode;
    int32_t expected;
  };
  // Mode 0 allows 0 to 720 and mode 2 allows 320 to 720, while mode 1 has an upper limit of 320.
  // So a start of -5 becomes 0 in mode 0 but 320 in mode 2.
  const Case cases[] = {{500, 1, 320}, {100, 2, 320}, {800, 0, 720}, {-5, 0, 0},
                        {300, 1, 300}, {400, 2, 400}, {-5, 2, 320}, {900, 2, 720}};
  for (const Case& k : cases) {
    EffectsLibrary lib;
    const std::string text = "Data 0,0,0,0,145,0\nAnimY 0, 10, 2, " + std::to_string(k.start) + ", " +
                             std::to_string(k.mode) + "\n";
    LoadBobObject(lib, Bytes(text));
    EXPECT_EQ(lib.BobList.records[0].MotionY.Start, k.expected) << k.start << " mode " << k.mode;
    EXPECT_EQ(lib.BobList.records[0].MotionY.Phase, static_cast<float>(k.expected));
  }
}

TEST(BobText, AnimationOfAMissingBobIsIgnoredAndTheListIsCapped) {
  EffectsLibrary lib;
  LoadBobObject(lib, Bytes("Data 0,0,0,0,145,0\nAnimZ 1, 10, 2, 0, 0\nAnimZ -1, 10, 2, 0, 0\nAnimZ 0, 0, 2, 0, 0\n"));
  EXPECT_EQ(lib.BobList.records[0].MotionZ.On, 0);
  std::string many;
  // Ten lines more than the limit: the surplus is dropped and the load still succeeds. The bob of
  // the text above doesn't count, since each load begins with an empty list.
  for (int i = 0; i < kMaxBobs + 10; ++i) many += "Data 1,1,1,0,145,0\n";
  EXPECT_EQ(LoadBobObject(lib, Bytes(many)), kMaxBobs);
  EXPECT_EQ(lib.BobList.Size(), kMaxBobs);
}

// --- Entry chains ---------------------------------------------------------------------

std::vector<uint8_t> Chain(const std::vector<std::string>& entries, size_t capacity = 64) {
  // Each entry is a 4-byte length followed by its bytes, with no padding. The zeros left behind
  // the last entry read as entries of length 0. The capacity must hold all entries, because the
  // copies below don't check it.
  std::vector<uint8_t> chain(capacity, 0);
  size_t pos = 0;
  for (const std::string& e : entries) {
    const auto len = static_cast<uint32_t>(e.size());
    std::memcpy(chain.data() + pos, &len, 4);
    std::memcpy(chain.data() + pos + 4, e.data(), e.size());
    pos += 4 + e.size();
  }
  return chain;
}

std::string Text(std::span<const uint8_t> b) { return std::string(b.begin(), b.end()); }

TEST(ObjectChain, EntriesAreWalkedByLengthAndStopAtTheChainsEnd) {
  const std::vector<uint8_t> chain = Chain({"first", "second one", "3"});
  struct Case {
    int32_t n;
    const char* text;
  };
  // The entries start at bytes 0, 9 and 23, and byte 28 begins the zero fill, so entries 3 and 4
  // are empty. A negative number reads the first entry.
  const Case cases[] = {{0, "first"}, {1, "second one"}, {2, "3"}, {3, ""}, {4, ""}, {-7, "first"}, {INT32_MAX, ""}};
  for (const Case& k : cases) EXPECT_EQ(Text(ObjectTextEntry(chain, k.n)), k.text) << k.n;
  // A length past the end is cut there; a negative one too.
  std::vector<uint8_t> bad = Chain({"ab"}, 16);
  const uint32_t huge = 0xFFFFFFF0u;
  std::memcpy(bad.data(), &huge, 4);
  // Of the 16 bytes 4 hold the length, which leaves 12 for the text.
  EXPECT_EQ(ObjectTextEntry(bad, 0).size(), 12u);
  EXPECT_TRUE(ObjectTextEntry(bad, 1).empty());
  EXPECT_TRUE(ObjectTextEntry(std::span<const uint8_t>(bad).first(3), 0).empty());
}

TEST(ObjectChain, PackedEntriesAreUnpackedAndOversizedOnesRefused) {
  SharedHelpers h;
  const std::string text = "Points = 3\nData 1,2,3\n";
  const std::vector<uint8_t> packed = Jcalg1Encode(Bytes(text));
  std::vector<uint8_t> chain = Chain({"plain", std::string(packed.begin(), packed.end())}, 256);
  EXPECT_EQ(Text(ObjectDefinition(h, chain, 0).bytes), "plain");
  EXPECT_EQ(Text(ObjectDefinition(h, chain, 1).bytes), text);
  EXPECT_TRUE(ObjectDefinition(h, chain, 2).Empty());
  // A header claiming more than an object text may hold loads nothing.
  const uint32_t claimed = kMaxObjectTextSize + 1;
  // 4 + 5 passes the "plain" entry, 4 the second length and 2 the start of the packed data, so the
  // claimed size is overwritten at byte 15.
  std::memcpy(chain.data() + 4 + 5 + 4 + 2, &claimed, 4);
  EXPECT_TRUE(ObjectDefinition(h, chain, 1).Empty());
}

}  // namespace
}  // namespace kalv

namespace kalv {
namespace {

// --- The worked examples of docs/objects.md (copied to tests/data/objects) ------------

std::vector<uint8_t> ReadData(const char* name) {
  // A file that can't be opened gives an empty vector and no error, so callers have to check for
  // it. Binary mode keeps the line ends as stored.
  std::ifstream in(std::filesystem::path(KALV_SOURCE_DIR) / "tests" / "data" / "objects" / name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(ObjectTextExamples, PyramidHasTheDocumentedPointsSurfacesSpreadsAndMotion) {
  LayerContext c;
  ASSERT_TRUE(OpenLayerScreen(c, 64, 48));
  const std::vector<uint8_t> text = ReadData("pyramid.vec");
  ASSERT_FALSE(text.empty());
  // The count is the highest point number, not the number of points: 4 covers points 0 to 4, the
  // last being the apex. Surfaces work the same way, so the loop below runs to 4 inclusive.
  EXPECT_EQ(LoadVectorObject(c.fxlib, c.platform, c.helpers, text), 4);
  EXPECT_EQ(c.fxlib.VectorPoints[4].Y, -90.0f);
  EXPECT_EQ(c.fxlib.Vector.VectorSurfaceCount, 4);
  EXPECT_EQ(c.fxlib.VectorSurfaces[0].Spread, 320);  // the base: |x| and |z| tie, |z| kept
  EXPECT_EQ(c.fxlib.VectorSurfaces[1].Spread, 300);  // the first side: |y|
  // A factor of 20 is 2.5 x a shade of 8.
  for (size_t k = 0; k <= 4; ++k) EXPECT_EQ(c.fxlib.VectorSurfaces[k].ShadeFactor, 20);
  EXPECT_EQ(c.fxlib.VectorSurfaces[1].D, 4);
  EXPECT_EQ(c.fxlib.VectorPoints[4].MotionY.Amplitude, 20);
  EXPECT_EQ(c.fxlib.VectorPoints[4].MotionY.Speed, 8.0f);
  EXPECT_EQ(c.fxlib.VectorColours[0].Sprite != 0, true);  // "Colors = 3": colour 0 black
  EXPECT_EQ(c.fxlib.VectorColours[3].Blue, 230);
}

TEST(ObjectTextExamples, RingHasTwelveBobsTheLastThreeHalfSeeThrough) {
  EffectsLibrary lib;
  const std::vector<uint8_t> text = ReadData("ring.bob");
  ASSERT_EQ(LoadBobObject(lib, text), 12);
  EXPECT_EQ(lib.BobList.records[0].MotionY.Amplitude, 30);
  for (size_t k = 0; k < 12; ++k) {
    // Number equals place only if no bob was inserted ahead of an earlier one, so this also checks
    // that the ring keeps the order of its data lines.
    EXPECT_EQ(lib.BobList.records[k].Number, static_cast<int32_t>(k));
    EXPECT_EQ(lib.BobList.records[k].Transparency, k >= 9 ? 128 : 0);
    EXPECT_EQ(lib.BobList.records[k].Texture, static_cast<int32_t>(k % 2));
  }
}

}  // namespace
}  // namespace kalv

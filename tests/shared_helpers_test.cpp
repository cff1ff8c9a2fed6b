/*
 * Checks the helpers that effects share, from clamping and fading to loading resources, cutting
 * glyphs and frames, and turning quads and sprites. Most tests run a table of cases against a new
 * platform and helper state, and compare what the helper returned as well as what it left behind.
 * That state matters because the last object number and the current resource's pointer and size
 * carry over from call to call. The cutting tests paint a sheet in which no two pixels are alike,
 * let the helper grab from it, then compare the new sprite pixel by pixel with the expected
 * rectangle.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/load_resource.h"
#include "base/object_numbers.h"
#include "base/quad_helpers.h"
#include "base/shared_helpers.h"
#include "base/sprite_helpers.h"
#include "base/value_helpers.h"
#include "effects/common/fader.h"
#include "effects/common/frames.h"
#include "effects/common/glyphs.h"
#include "platform/backend/backend.h"
#include "platform/jcalg1/jcalg1.h"
#include "platform/platform.h"
#include "platform/system/system.h"

namespace kalv {
namespace {

// Every pixel of a test sheet has its own engine colour, so a grabbed
// rectangle that is off by one pixel anywhere shows.
uint32_t SheetColour(int x, int y) { return static_cast<uint32_t>(y * 1024 + x + 1); }

// Sheets must be less than 1024 pixels wide, or colours of neighbouring rows would coincide; the
// tests use 320 and 256. Callers reuse one number with different heights, so they rely on
// CreateSprite replacing the old sprite. A failed ASSERT here leaves only this function, not the
// calling test.
void MakeSheet(Platform& p, uint32_t n, int w, int h) {
  ASSERT_TRUE(CreateSprite(p, n, w, h, kSpritePlain));
  Surface& s = FindSprite(p, n)->texture->surface;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.Row(y)[x] = PixelFromColour(SheetColour(x, y));
}

// Sprite n must be exactly the rect of the sheet (black where the rect lies
// outside the sheet).
void ExpectCutFrom(Platform& p, int32_t n, int sheet_w, int sheet_h, Rect r) {
  Sprite* s = FindSprite(p, static_cast<uint32_t>(n));
  ASSERT_NE(s, nullptr);
  const Surface& got = s->texture->surface;
  // The size must match before the loop below, which reads got at every position of r.
  ASSERT_EQ(got.width, r.w);
  ASSERT_EQ(got.height, r.h);
  for (int y = 0; y < r.h; ++y) {
    for (int x = 0; x < r.w; ++x) {
      const int sx = r.x + x, sy = r.y + y;
      // Sheet colours start at 1, so the 0 wanted outside the sheet can't be mistaken for a sheet
      // pixel. For the rectangle {0, 64, 256, 64} on a sheet 64 high, every sy is 64 or more and
      // the whole sprite must be black.
      const bool inside = sx >= 0 && sy >= 0 && sx < sheet_w && sy < sheet_h;
      const uint32_t want = inside ? SheetColour(sx, sy) : 0u;
      ASSERT_EQ(ColourFromPixel(got.At(x, y)), want) << "at " << x << "," << y;
    }
  }
}

// GoogleTest builds a new fixture for each test, so object numbers and resource state start afresh
// and the tests may reuse the same sprite numbers.
struct SharedHelpersTest : ::testing::Test {
  Platform p;
  SharedHelpers h;
  void SetUp() override { InitPlatform(p, nullptr, 1); }
};

// --- Value helpers --------------------------------------------------------

TEST(SharedHelpersValues, ClampAndWrapTable) {
  // Wrapping jumps to the opposite bound and does not carry the excess over: 300 in 0..255 becomes
  // 0, not 44, and -4 becomes 255. Both bounds belong to the range, so 255 stays 255.
  struct Case {
    float value, lower, upper, clamped, wrapped;
  };
  // The bounds come in std::clamp's order: lower, then upper.
  const Case cases[] = {
      {300, 0, 255, 255, 0},        {-4, 0, 255, 0, 255},       {255, 0, 255, 255, 255},
      {0, 0, 255, 0, 0},            {801, -100, 800, 800, -100}, {-101, -100, 800, -100, 800},
      {800, -100, 800, 800, 800},   {12.5f, -100, 800, 12.5f, 12.5f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClampValue(c.value, c.lower, c.upper), c.clamped) << c.value;
    EXPECT_EQ(ClampValue(c.value, c.lower, c.upper), std::clamp(c.value, c.lower, c.upper)) << c.value;
    EXPECT_EQ(WrapValue(c.value, c.lower, c.upper), c.wrapped) << c.value;
  }
}

// --- Fader ------------------------------------------------------------------

TEST(SharedHelpersFader, StepTable) {
  // Going past a bound stops the fader there and sets its speed to 0: 253 + 5 gives 258, so the
  // level is 255. Reaching the bound exactly, as 250 + 5 does, keeps the speed, and only a further
  // step would end the fade.
  struct Case {
    Fader before;
    int32_t level, speed;
  };
  // With this speed and maximum, 10 + kMax does not fit in 32 bits, so the step has to find the
  // overshoot without a plain 32-bit sum.
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const Case cases[] = {
      {{5, 253, 255}, 255, 0},    // overshoot stops at the maximum
      {{-5, 3, 255}, 0, 0},       // undershoot stops at 0
      {{0, 100, 255}, 100, 0},    // at rest: unchanged
      {{5, 100, 255}, 105, 5},    {{-5, 250, 255}, 245, -5},
      {{5, 250, 255}, 255, 5},    // landing exactly on the maximum keeps moving
      {{-5, 5, 255}, 0, -5},      // landing exactly on 0 keeps moving
      {{kMax, 10, kMax}, kMax, 0},  // no overflow
  };
  for (const Case& c : cases) {
    // StepFader changes its argument, so it works on a copy and c.before stays available for
    // comparison.
    Fader f = c.before;
    EXPECT_EQ(StepFader(f), c.level) << c.before.Speed << " " << c.before.Level;
    EXPECT_EQ(f.Level, c.level);
    EXPECT_EQ(f.Speed, c.speed);
    EXPECT_EQ(f.Maximum, c.before.Maximum);
  }
}

// --- Object numbers -------------------------------------------------------

TEST_F(SharedHelpersTest, NewObjectNumberSkipsNumbersInAnyTableAndNeverReuses) {
  ASSERT_TRUE(CreateSprite(p, 1, 4, 4, kSpritePlain));
  // Sprite 10 serves as the texture of quad 2 below, which is why it is not a plain sprite. With
  // image 3, the numbers 1, 2 and 3 are each taken in a different table.
  ASSERT_TRUE(CreateSprite(p, 10, 4, 4, kSpriteTexture));
  ASSERT_TRUE(CreateQuad(p, 2, 10));
  ASSERT_TRUE(CreateImage(p, 3, 4, 4));
  EXPECT_EQ(NewObjectNumber(h, p), 4);
  EXPECT_EQ(h.LastObjectNumber, 4);
  FreeSprite(p, 1);
  // Sprite 1 is free again, but the search goes on from LastObjectNumber, so the next number is 5
  // and not 1.
  EXPECT_EQ(NewObjectNumber(h, p), 5);
  for (int i = 6; i < 10; ++i) EXPECT_EQ(NewObjectNumber(h, p), i);
  EXPECT_EQ(NewObjectNumber(h, p), 11);  // 10 is a sprite
}

// Past the bound there is no number: 0, under which nothing can be created,
// so a live object is never handed out again.
TEST_F(SharedHelpersTest, NewObjectNumberStopsAtTheBound) {
  // Starts two below the last usable number, 0xFFFFF, so that the bound is reached within a few
  // calls.
  h.LastObjectNumber = 0xFFFFD;
  EXPECT_EQ(NewObjectNumber(h, p), 0xFFFFE);
  ASSERT_TRUE(CreateSprite(p, 0xFFFFF, 1, 1, kSpritePlain));
  EXPECT_EQ(NewObjectNumber(h, p), kNoObjectNumber);  // the only number left is taken
  // A failed search must not move LastObjectNumber. Had it advanced to 0xFFFFF, that number could
  // not be given out below once its sprite is freed.
  EXPECT_EQ(h.LastObjectNumber, 0xFFFFE);
  FreeSprite(p, 0xFFFFF);
  EXPECT_EQ(NewObjectNumber(h, p), 0xFFFFF);
  EXPECT_EQ(NewObjectNumber(h, p), kNoObjectNumber);  // past the bound
  EXPECT_EQ(h.LastObjectNumber, 0xFFFFF);
  EXPECT_FALSE(CreateSprite(p, kNoObjectNumber, 1, 1, kSpritePlain));
  EXPECT_FALSE(CreateImage(p, kNoObjectNumber, 1, 1));
  EXPECT_FALSE(GrabSprite(p, kNoObjectNumber, 0, 0, 1, 1, kSpritePlain));
}

// --- LoadResource -------------------------------------------------------------

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  // The i / 13 term breaks the period of 256 that i * 7 alone would have, so blocks copied from a
  // wrong distance are more likely to show.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 7 + i / 13) & 0xFF);
  return v;
}

// Pads with 0 bytes up to the slot's capacity. Data longer than the capacity would be cut off, so
// callers choose one with room to spare.
std::vector<uint8_t> Slot(std::vector<uint8_t> data, size_t capacity) {
  data.resize(capacity, 0);
  return data;
}

// The name must be shorter than the capacity, since the 0 byte that ends it comes from the
// padding.
std::vector<uint8_t> NameSlot(const std::string& name, size_t capacity) {
  return Slot(std::vector<uint8_t>(name.begin(), name.end()), capacity);
}

std::string TempPath(const std::string& leaf) { return ::testing::TempDir() + "kalv_shared_helpers_" + leaf; }

TEST_F(SharedHelpersTest, LoadResourcePlainDataStaysInPlace) {
  // The slot does not begin with 'J', 'C', the mark of packed data, so its bytes are used as they
  // are. The result only points into the slot, which must therefore outlive it.
  const std::vector<uint8_t> slot = {'P', 'N', 1, 2, 3, 4};
  struct Case {
    int32_t size;
    size_t usable;
  };
  // The usable bytes never reach past the slot, whatever size is claimed.
  for (const Case c : {Case{0, 6}, Case{3, 3}, Case{100, 6}}) {
    // Cleared on each pass, so that a pointer left by the previous case can't satisfy the check
    // below. ResourceSize keeps the size as claimed, even 100 for a slot of 6 bytes, while a size
    // of 0 makes the whole slot usable.
    h.ResourcePointer = nullptr;
    LoadedResource r = LoadResource(h, slot, c.size);
    EXPECT_EQ(h.ResourcePointer, slot.data());
    EXPECT_EQ(h.ResourceSize, c.size);
    EXPECT_EQ(r.bytes.data(), slot.data());
    EXPECT_EQ(r.bytes.size(), c.usable);
    EXPECT_FALSE(r.Owned());
  }
}

TEST_F(SharedHelpersTest, LoadResourceUnpacksPackedData) {
  const std::vector<uint8_t> original = Pattern(3000);
  // The packed stream is followed by padding up to 8192 bytes, and the size passed is 0. The 3000
  // reported afterwards must come from the packed data itself.
  const std::vector<uint8_t> slot = Slot(Jcalg1Encode(original), 8192);
  LoadedResource r = LoadResource(h, slot, 0);
  ASSERT_TRUE(r.Owned());
  EXPECT_EQ(std::vector<uint8_t>(r.bytes.begin(), r.bytes.end()), original);
  EXPECT_EQ(h.ResourceSize, 3000);
  EXPECT_EQ(h.ResourcePointer, r.bytes.data());
  EXPECT_NE(h.ResourcePointer, slot.data());
  // Moving the result keeps the bytes where ResourcePointer points.
  LoadedResource moved = std::move(r);
  EXPECT_EQ(moved.bytes.data(), h.ResourcePointer);
}

TEST_F(SharedHelpersTest, LoadResourceCorruptPackedDataGivesNothing) {
  const std::vector<uint8_t> good = Jcalg1Encode(Pattern(500));
  // Each kind of damage starts from valid data: one altered byte in the middle, a missing second
  // half, a bare mark without a header, and a size field filled with 0xFF.
  std::vector<uint8_t> flipped = good;
  flipped[flipped.size() / 2] ^= 0x5A;
  std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  const std::vector<uint8_t> header_only = {'J', 'C'};
  std::vector<uint8_t> huge = good;  // claims 4 GiB of output
  huge[2] = huge[3] = huge[4] = huge[5] = 0xFF;
  for (const auto& bad : {flipped, truncated, header_only, huge}) {
    // Values from an earlier load are put in first, so the null pointer and the size 0 expected
    // below show that a failed unpack clears both.
    h.ResourcePointer = bad.data();
    h.ResourceSize = 77;
    LoadedResource r = LoadResource(h, bad, 0);
    EXPECT_TRUE(r.Empty());
    EXPECT_EQ(h.ResourcePointer, nullptr);
    EXPECT_EQ(h.ResourceSize, 0);
  }
}

// The caller's bound: packed data claiming more is refused like corrupt data,
// from a slot or a named file, and a named file larger than the bound is not
// read at all.
TEST_F(SharedHelpersTest, LoadResourceKeepsToTheCallersBound) {
  const std::vector<uint8_t> original = Pattern(3000);
  const std::vector<uint8_t> packed = Jcalg1Encode(original);
  const std::string packed_path = TempPath("bound_packed.bin");
  const std::string plain_path = TempPath("bound_plain.bin");
  ASSERT_TRUE(WriteWholeFile(packed_path, packed));
  ASSERT_TRUE(WriteWholeFile(plain_path, original));
  struct Case {
    uint32_t bound;
    bool unpacked;  // the packed slot and the packed file
    bool plain_file;
  };
  // The bound is inclusive: 3000 bytes pass at 3000 and fail at 2999. A bound of 0 admits none of
  // this data and does not mean unlimited.
  for (const Case c : {Case{2999, false, false}, Case{3000, true, true}, Case{0, false, false}}) {
    SCOPED_TRACE(c.bound);
    EXPECT_EQ(LoadResource(h, packed, 0, c.bound).Owned(), c.unpacked);
    EXPECT_EQ(h.ResourceSize, c.unpacked ? 3000 : 0);
    // A packed file has to pass twice, first with its size on disk and then with its unpacked
    // size, hence the two conditions.
    EXPECT_EQ(LoadResource(h, packed_path, c.bound).Owned(), c.unpacked && packed.size() <= c.bound);
    EXPECT_EQ(LoadResource(h, plain_path, c.bound).Owned(), c.plain_file);
  }
}

TEST_F(SharedHelpersTest, LoadResourceReadsANamedFile) {
  const std::vector<uint8_t> plain = Pattern(700);
  const std::string plain_path = TempPath("plain.bin");
  const std::string packed_path = TempPath("packed.bin");
  ASSERT_TRUE(WriteWholeFile(plain_path, plain));
  ASSERT_TRUE(WriteWholeFile(packed_path, Jcalg1Encode(plain)));
  // A packed file must give the same bytes and the same ResourceSize as the plain one, whether its
  // name comes from a slot or is passed as a string.
  for (const std::string& path : {plain_path, packed_path}) {
    // The slot holds the name, ended by a 0 byte.
    const std::vector<uint8_t> slot = NameSlot(path, 512);
    // A negative size says that the slot holds a file name instead of data.
    LoadedResource r = LoadResource(h, slot, -1);
    ASSERT_TRUE(r.Owned()) << path;
    EXPECT_EQ(std::vector<uint8_t>(r.bytes.begin(), r.bytes.end()), plain);
    EXPECT_EQ(h.ResourceSize, 700);
    EXPECT_EQ(h.ResourcePointer, r.bytes.data());

    LoadedResource by_name = LoadResource(h, path);
    EXPECT_EQ(std::vector<uint8_t>(by_name.bytes.begin(), by_name.bytes.end()), plain);
    EXPECT_EQ(h.ResourceSize, 700);
  }
  // A name filling the whole slot without a 0 byte still ends at the slot.
  const std::vector<uint8_t> exact(plain_path.begin(), plain_path.end());
  EXPECT_EQ(LoadResource(h, exact, -1).bytes.size(), 700u);
}

// Unlike corrupt packed data, a file that can't be read leaves the pointer at the slot and the
// negative size as passed. Code that looks only at ResourcePointer would take the name for data,
// so callers should test Empty().
TEST_F(SharedHelpersTest, LoadResourceMissingFileLeavesSourceAndSize) {
  const std::vector<uint8_t> slot = NameSlot(TempPath("does_not_exist.bin"), 256);
  LoadedResource r = LoadResource(h, slot, -1);
  EXPECT_TRUE(r.Empty());
  EXPECT_EQ(h.ResourcePointer, slot.data());
  EXPECT_EQ(h.ResourceSize, -1);
  const std::vector<uint8_t> empty_name(16, 0);
  EXPECT_TRUE(LoadResource(h, empty_name, -3).Empty());
  EXPECT_EQ(h.ResourceSize, -3);
}

// --- FontCellSize and GrabGlyph ---------------------------------------------------

TEST_F(SharedHelpersTest, FontCellSizeFromSpriteOrImageHeight) {
  struct Case {
    int sprite_h, image_h, cell;  // 0 = no such object
  };
  // The heights lie on both sides of the two limits: 47 gives 8 and 48 gives 16, 191 gives 16 and
  // 192 gives 32. With neither a sprite nor an image the cell is 8.
  const Case cases[] = {
      {191, 0, 16}, {192, 0, 32}, {47, 0, 8}, {48, 0, 16}, {0, 192, 32},
      {0, 47, 8},   {0, 0, 8},    {16, 192, 8},  // the sprite wins over the image
  };
  for (const Case& c : cases) {
    // Both objects of the previous case go first, because a leftover sprite would hide the image
    // of an image-only case.
    FreeSprite(p, 5);
    FreeImage(p, 5);
    if (c.sprite_h) {
      ASSERT_TRUE(CreateSprite(p, 5, 320, c.sprite_h, kSpritePlain));
    }
    if (c.image_h) {
      ASSERT_TRUE(CreateImage(p, 5, 320, c.image_h));
    }
    EXPECT_EQ(FontCellSize(p, 5), c.cell) << c.sprite_h << " " << c.image_h;
  }
  EXPECT_EQ(FontCellSize(p, -1), 8);
}

TEST_F(SharedHelpersTest, GrabGlyphCutsTheCellOfTheFirstCharacter) {
  struct Case {
    int sheet_h;  // 16: 8-pixel cells, 48: 16, 192: 32
    std::string text;
    int column, row;
  };
  // The character code less 32 counts cells from left to right, with 320 / cell columns in a row.
  // 'Z' is 90 - 32 = 58: with 16-pixel cells there are 20 columns, so it lies in column 18 of row
  // 2. With 8-pixel cells there are 40 columns (column 18, row 1), and with 32-pixel cells 10
  // (column 8, row 5).
  const Case cases[] = {
      {48, "Z", 18, 2},    // code 58 on a 16-pixel sheet
      {48, "A", 13, 1},    {48, "a", 13, 1},  // lower case is upper case
      {48, "", 0, 0},      {48, "~", 0, 0},   // outside the set: the space
      {48, "\x80", 0, 0},  {48, " ", 0, 0},   {48, "!", 1, 0},
      {48, "[", 19, 2},    {48, "hello", 0, 2},  // 'H' = code 40
      {16, "A", 33, 0},    {16, "Z", 18, 1},  {192, "Z", 8, 5},
  };
  constexpr uint32_t kSheet = 500;
  for (const Case& c : cases) {
    MakeSheet(p, kSheet, 320, c.sheet_h);
    ASSERT_TRUE(CreateSprite(p, 900, 4, 4, kSpritePlain));
    // Another target is selected first, so the check below shows that GrabGlyph itself ends on the
    // back buffer.
    SelectTarget(p, 900);
    const int32_t last = h.LastObjectNumber;
    const int32_t n = GrabGlyph(h, p, kSheet, c.text);
    EXPECT_EQ(n, last + 1);
    EXPECT_EQ(p.target, kBackBuffer);
    const int cell = FontCellSize(p, kSheet);
    SCOPED_TRACE(c.text);
    ExpectCutFrom(p, n, 320, c.sheet_h, Rect{c.column * cell, c.row * cell, cell, cell});
    EXPECT_TRUE(FindSprite(p, static_cast<uint32_t>(n))->texture_capable);
  }
}

TEST_F(SharedHelpersTest, GrabGlyphWithoutSheetSpriteGivesABlackCell) {
  p.back_buffer.Resize(64, 64);
  // The back buffer is made white, so a grab that took its pixels from there for want of a sheet
  // sprite would not come out black.
  for (Pixel& px : p.back_buffer.pixels) px = 0xFFFFFF;
  ASSERT_TRUE(CreateImage(p, 7, 320, 48));  // cell size from the image
  const int32_t n = GrabGlyph(h, p, 7, "A");
  const Sprite* s = FindSprite(p, static_cast<uint32_t>(n));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->texture->surface.width, 16);
  for (Pixel px : s->texture->surface.pixels) ASSERT_EQ(px, 0u);
  EXPECT_EQ(p.target, kBackBuffer);
}

// --- GrabFrame ------------------------------------------------------------------------

TEST_F(SharedHelpersTest, GrabFrameCutsFramesInRowsOfEight) {
  struct Case {
    int sheet_h, count, index;
    Rect rect;
  };
  // A row holds the smaller of count and 8 frames, and the rows divide the sheet's height. Frame
  // 10 of 20 is column 2 of row 1: each frame is 256 / 8 = 32 wide and 64 / 3, rounded to 21,
  // high, so it starts at 64, 21.
  const Case cases[] = {
      {64, 12, 9, {32, 32, 32, 32}},  // 2 rows of 8, frames 32 x 32
      {64, 12, 0, {0, 0, 32, 32}},
      {64, 8, 7, {224, 0, 32, 64}},   // exactly one row
      {64, 3, 2, {170, 0, 85, 64}},   // fewer than 8: one row, 256 div 3
      {64, 20, 10, {64, 21, 32, 21}},  // 3 rows: 64 / 3 rounds to 21
      {42, 32, 8, {0, 10, 32, 10}},   // 42 / 4 = 10.5 rounds to even
      {54, 32, 8, {0, 14, 32, 14}},   // 54 / 4 = 13.5 rounds to even
      {64, 0, 0, {0, 0, 256, 64}},    // a count below 1 counts as 1
      {64, -5, 1, {0, 64, 256, 64}},  // ... so index 1 is below the sheet
  };
  constexpr uint32_t kSheet = 600;
  for (const Case& c : cases) {
    MakeSheet(p, kSheet, 256, c.sheet_h);
    SelectTarget(p, kSheet);
    const int32_t n = GrabFrame(h, p, kSheet, c.index, c.count, kSpritePlain);
    SCOPED_TRACE(testing::Message() << "count " << c.count << " index " << c.index);
    EXPECT_EQ(p.target, kBackBuffer);
    ExpectCutFrom(p, n, 256, c.sheet_h, c.rect);
    EXPECT_FALSE(QuadExists(p, static_cast<uint32_t>(n)));
  }
}

TEST_F(SharedHelpersTest, GrabFrameTextureModeAlsoMakesACentredQuad) {
  // The quad gets the sprite's number and shares its texture, with black as the transparent key. A
  // frame of 32 x 32 centred on the origin has its first corner at -16, -16.
  MakeSheet(p, 600, 256, 64);
  const int32_t n = GrabFrame(h, p, 600, 9, 12, kSpriteTexture);
  const Quad* q = FindQuad(p, static_cast<uint32_t>(n));
  ASSERT_NE(q, nullptr);
  const Sprite* s = FindSprite(p, static_cast<uint32_t>(n));
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->texture_capable);
  EXPECT_EQ(q->texture, s->texture);
  EXPECT_TRUE(s->texture->has_key);
  EXPECT_EQ(s->texture->key, 0u);
  EXPECT_NEAR(q->corners.x[0], -16.0f, 1e-4f);
  EXPECT_NEAR(q->corners.y[0], -16.0f, 1e-4f);
}

TEST_F(SharedHelpersTest, GrabFrameOfMissingOrNarrowSheetMakesNoSprite) {
  ASSERT_TRUE(CreateSprite(p, 600, 4, 4, kSpritePlain));
  // Six frames on a sheet 4 pixels wide would be 4 / 6 = 0 pixels wide. A number is still returned
  // in both cases, but no sprite or quad exists under it, so callers can't take the number as
  // proof of success.
  for (int32_t sheet : {601, 600}) {  // missing; narrower than the count
    const int32_t n = GrabFrame(h, p, sheet, 0, 6, kSpriteTexture);
    EXPECT_FALSE(SpriteExists(p, static_cast<uint32_t>(n)));
    EXPECT_FALSE(QuadExists(p, static_cast<uint32_t>(n)));
  }
  // Huge indices stay clear of coordinate overflow and copy black.
  MakeSheet(p, 602, 256, 64);
  // Row 268435455 times a height of 32 would not fit in 32 bits. The rectangle expected below lies
  // wholly off the sheet, so what is really checked is the 32 x 32 size and that every pixel is
  // black.
  const int32_t n = GrabFrame(h, p, 602, std::numeric_limits<int32_t>::max(), 12, kSpritePlain);
  ExpectCutFrom(p, n, 256, 64, Rect{1 << 20, 1 << 20, 32, 32});
}

// --- Quads --------------------------------------------------------------------------------

void ExpectCorners(const Quad& q, const float (&want)[8]) {
  // want holds x and y in turn for each corner, in the quad's own corner order. The tolerance
  // allows for rounding in the rotation.
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(q.corners.x[i], want[2 * i], 1e-4f) << "corner " << i;
    EXPECT_NEAR(q.corners.y[i], want[2 * i + 1], 1e-4f) << "corner " << i;
  }
}

TEST_F(SharedHelpersTest, SetQuadRotationTurnsClockwiseAroundTheCentre) {
  ASSERT_TRUE(CreateSprite(p, 1, 40, 20, kSpriteTexture));
  ASSERT_TRUE(CreateQuad(p, 1, 1));
  struct Case {
    float w, h, angle;
    float corners[8];  // top-left, top-right, bottom-right, bottom-left
  };
  // With y pointing down, a clockwise quarter turn takes x, y to -y, x, so the top-left corner
  // -20, -10 moves to 10, -20.
  const Case cases[] = {
      {40, 20, 0, {-20, -10, 20, -10, 20, 10, -20, 10}},
      {40, 20, 90, {10, -20, 10, 20, -10, 20, -10, -20}},
      {40, 20, 180, {20, 10, -20, 10, -20, -10, 20, -10}},
      {40, 0, 0, {-20, 0, 20, 0, 20, 0, -20, 0}},  // flat: no division by zero
      {0, 0, 45, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SetQuadRotation(p, 1, c.w, c.h, c.angle);
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.angle);
    ExpectCorners(*FindQuad(p, 1), c.corners);
  }
}

TEST_F(SharedHelpersTest, SetQuadCornersFirstMatchingFlagWins) {
  ASSERT_TRUE(CreateSprite(p, 1, 40, 20, kSpriteTexture));
  ASSERT_TRUE(CreateQuad(p, 1, 1));
  const float plain[8] = {0, 0, 40, 0, 40, 20, 0, 20};
  const float flipped_v[8] = {0, 20, 40, 20, 40, 0, 0, 0};
  const float flipped_h[8] = {40, 0, 0, 0, 0, 20, 40, 20};
  const float turned[8] = {40, 20, 0, 20, 0, 0, 40, 0};
  const float sentinel[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    int32_t flags;
    const float (*want)[8];
  };
  // Flag 2 is tested before 1, and 1 before 4, so 3 and 6 act like 2, and 5 acts like 1. Flags are
  // not combined here, unlike in MirrorSprite. A value without these bits, such as 8 or 16, leaves
  // the corners as they were, while 12 still contains 4.
  const Case cases[] = {{0, &plain},     {2, &flipped_v}, {1, &flipped_h}, {4, &turned},    {3, &flipped_v},
                        {6, &flipped_v}, {5, &flipped_h}, {8, &sentinel},  {16, &sentinel}, {12, &turned}};
  for (const Case& c : cases) {
    // Restores the sentinel corners before each case, since only then does an untouched quad
    // differ from one set by the previous case.
    SetQuadCornerPoints(p, 1, QuadCorners{{1, 3, 5, 7}, {2, 4, 6, 8}});
    SetQuadCorners(p, 1, 40, 20, c.flags);
    SCOPED_TRACE(c.flags);
    ExpectCorners(*FindQuad(p, 1), *c.want);
  }
}

TEST_F(SharedHelpersTest, MakeQuadKeysAndCentres) {
  ASSERT_TRUE(CreateSprite(p, 3, 40, 20, kSpriteTexture));
  // The quad's number and the sprite's may differ, here 4 and 3. Engine colours keep red in the
  // lowest byte, and the key is set on the texture that the quad uses.
  MakeQuad(p, 4, 3, 0x0000FF);  // engine red
  const Quad* q = FindQuad(p, 4);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->texture->key, PixelRGB(255, 0, 0));
  EXPECT_TRUE(q->texture->has_key);
  ExpectCorners(*q, {-20, -10, 20, -10, 20, 10, -20, 10});
  ASSERT_TRUE(CreateSprite(p, 5, 8, 8, kSpritePlain));
  MakeQuad(p, 5, 5, 0);  // a plain sprite cannot be a quad
  EXPECT_FALSE(QuadExists(p, 5));
}

TEST_F(SharedHelpersTest, SetQuadModeFlagsTable) {
  struct Case {
    bool additive_before, bilinear_before;
    int32_t flags, value;
    bool additive, bilinear;
  };
  // Bit 1 selects additive blending and bit 2 bilinear filtering. A nonzero value such as 7
  // switches the selected modes on and 0 switches them off. A mode whose bit is missing keeps its
  // state, so both start states are set before each call.
  const Case cases[] = {
      {false, false, 1, 1, true, false}, {false, false, 2, 7, false, true}, {false, false, 3, 1, true, true},
      {true, true, 1, 0, false, true},   {true, true, 2, 0, true, false},   {true, true, 3, 0, false, false},
      {false, false, 4, 1, false, false}, {true, false, 0, 0, true, false},
  };
  for (const Case& c : cases) {
    SetQuadBlending(p, c.additive_before);
    SetQuadFiltering(p, c.bilinear_before);
    SetQuadMode(p, c.flags, c.value);
    EXPECT_EQ(p.quad_additive, c.additive) << c.flags << " " << c.value;
    EXPECT_EQ(p.quad_bilinear, c.bilinear) << c.flags << " " << c.value;
  }
}

// --- Sprites ------------------------------------------------------------------------------

TEST_F(SharedHelpersTest, MirrorSpriteFlagsOnThreeByTwo) {
  // a b c / d e f as 1..6.
  struct Case {
    int32_t flags;
    uint32_t want[6];
  };
  // All flags that are set apply, one after another: for 5, left-right gives 3 2 1 6 5 4, and the
  // half turn reverses that to 4 5 6 1 2 3.
  const Case cases[] = {
      {0, {1, 2, 3, 4, 5, 6}}, {1, {3, 2, 1, 6, 5, 4}}, {2, {4, 5, 6, 1, 2, 3}},
      {4, {6, 5, 4, 3, 2, 1}}, {3, {6, 5, 4, 3, 2, 1}},  // top-bottom, then left-right
      {5, {4, 5, 6, 1, 2, 3}},                           // left-right, then 180
      {7, {1, 2, 3, 4, 5, 6}},                           // all three cancel out
  };
  for (const Case& c : cases) {
    // Made anew for each case, so that mirrorings don't add up. The reference s is taken before
    // the call and read after it, so MirrorSprite has to write its result into the same surface.
    ASSERT_TRUE(CreateSprite(p, 8, 3, 2, kSpritePlain));
    Surface& s = FindSprite(p, 8)->texture->surface;
    for (uint32_t i = 0; i < 6; ++i) s.pixels[i] = PixelFromColour(i + 1);
    MirrorSprite(p, 8, c.flags);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ColourFromPixel(s.pixels[static_cast<size_t>(i)]), c.want[i]) << c.flags << " at " << i;
    EXPECT_EQ(p.draw_kind, DrawOutputKind::None);
  }
  MirrorSprite(p, 99, 7);  // no such sprite: nothing happens
  EXPECT_EQ(p.draw_kind, DrawOutputKind::None);
}

TEST_F(SharedHelpersTest, SetKeyColourZeroKeepsTheKey) {
  ASSERT_TRUE(CreateSprite(p, 2, 4, 4, kSpritePlain));
  SetKeyColour(p, 2, 0x00332211);
  const Texture& t = *FindSprite(p, 2)->texture;
  EXPECT_TRUE(t.has_key);
  EXPECT_EQ(t.key, PixelRGB(0x11, 0x22, 0x33));
  // Here 0 means no change and not black: the key from the first call, with red 0x11 from the
  // lowest byte, must remain.
  SetKeyColour(p, 2, 0);
  EXPECT_EQ(t.key, PixelRGB(0x11, 0x22, 0x33));
}

}  // namespace
}  // namespace kalv

// Image decoding and encoding: PNG of every colour type and depth, JPEG
// through a real compressor, hand-built BMP files of each layout, and
// truncated or damaged files of each kind.
#include "platform/codecs/image_codec.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "tests/image_bombs.h"

namespace kalv {
namespace {

using Bytes = std::vector<uint8_t>;

// Tests that compare decoded pixels exactly keep to at most 7 x 5, where no channel leaves the
// byte range: red reaches 6 * 40 + 3 = 243 and green 4 * 50 + 7 = 207. Red depends on x alone and
// green on y alone, so a mirrored or transposed picture shows up as a mismatch.
Surface Fixture(int w, int h) {
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.Row(y)[x] = PixelRGB(x * 40 + 3, y * 50 + 7, (x * 13 + y * 29) & 0xFF);
  return s;
}

// A surface that a failed decode must leave as it was.
Surface Marker() {
  Surface s(1, 1);
  s.pixels[0] = 0x123456;
  return s;
}

// The sizes are asserted first, so the loop never reads got outside its bounds. An ASSERT in a
// void helper leaves only the helper: the calling test goes on after a mismatch, and the first
// differing pixel is the one reported.
void ExpectSame(const Surface& got, const Surface& want) {
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x)
      ASSERT_EQ(got.At(x, y), want.At(x, y)) << "at " << x << "," << y;
}

// Decodes and checks that failure leaves the output untouched and says why.
bool DecodeChecked(const Bytes& bytes, Surface& out) {
  // Resetting out on each call keeps an earlier success from passing for the result of this one.
  // It also gives the failure branch a known 1 x 1 picture to look for.
  out = Marker();
  std::string error;
  const bool ok = DecodeImageBytes(bytes, out, &error);
  if (!ok) {
    EXPECT_FALSE(error.empty());
    // The reason has to fit on one line, whichever decoder it came from. These checks are EXPECTs,
    // so the function still reaches its return and the caller can judge the result.
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(out.width, 1);
    EXPECT_EQ(out.pixels.at(0), 0x123456u);
  } else {
    EXPECT_FALSE(out.Empty());
    EXPECT_EQ(out.pixels.size(), static_cast<size_t>(out.width) * out.height);
  }
  return ok;
}

// The length n must not exceed b.size(), since the end iterator is formed without a check. The
// truncation loops keep n below the file's size.
Bytes Cut(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + n); }

// --- Detection ---------------------------------------------------------------

TEST(ImageCodecDetect, MagicBytes) {
  // Each format is tried just below the number of bytes it needs: eight for PNG, three for JPEG
  // and two for BMP. The lower-case "bm" shows that letters are compared exactly, and the empty
  // input must give Unknown rather than be read.
  struct Case {
    Bytes bytes;
    ImageFormat want;
  } cases[] = {
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, ImageFormat::Png},
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0}, ImageFormat::Png},
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}, ImageFormat::Unknown},
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x00}, ImageFormat::Unknown},
      {{0xFF, 0xD8, 0xFF, 0xE0}, ImageFormat::Jpeg},
      {{0xFF, 0xD8, 0xFF}, ImageFormat::Jpeg},
      {{0xFF, 0xD8}, ImageFormat::Unknown},
      {{'B', 'M', 0, 0}, ImageFormat::Bmp},
      {{'B', 'A', 0, 0}, ImageFormat::Unknown},
      {{'b', 'm'}, ImageFormat::Unknown},
      {{'B'}, ImageFormat::Unknown},
      {{}, ImageFormat::Unknown},
      {{'G', 'I', 'F', '8', '9', 'a'}, ImageFormat::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectImageFormat(c.bytes), c.want) << "size " << c.bytes.size();
}

TEST(ImageCodecDetect, UnknownBytesFailWithReason) {
  Surface out = Marker();
  std::string error;
  EXPECT_FALSE(DecodeImageBytes(Bytes{'G', 'I', 'F', '8'}, out, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(out.pixels.at(0), 0x123456u);
  EXPECT_FALSE(DecodeImageBytes(Bytes{}, out));  // no error string wanted
}

// --- PNG -------------------------------------------------------------------

struct PngSink {
  Bytes bytes;
};

// libpng passes the encoded file in pieces. png_get_io_ptr returns the sink pointer that
// WritePngRaw registered, and appending in call order rebuilds the file.
void PngWriteFn(png_structp png, png_bytep data, size_t n) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  sink->bytes.insert(sink->bytes.end(), data, data + n);
}
// The bytes are already in memory, so there is nothing to flush.
void PngFlushFn(png_structp) {}

// Writes a PNG with libpng from raw samples: sample(x, y, channel) gives the
// stored value at the file's bit depth.
Bytes WritePngRaw(int w, int h, int colour_type, int depth, bool interlace, const std::vector<png_color>& palette,
                  const std::vector<png_byte>& trans_alpha, const png_color_16* trans_colour,
                  const std::function<unsigned(int, int, int)>& sample) {
  PngSink sink;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports a write error by jumping back to this point. The structs are then freed, the
  // running test is marked as failed and an empty file is returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng failed to write the fixture";
    return {};
  }
  png_set_write_fn(png, &sink, PngWriteFn, PngFlushFn);
  // The header comes first because libpng checks the palette and the transparency data against the
  // colour type and depth set here.
  png_set_IHDR(png, info, w, h, depth, colour_type, interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  // Palette files pass a list of alphas, one for each leading palette entry. Other colour types
  // pass no alphas and a single key colour instead, so just one of the two arguments is filled in.
  if (!trans_alpha.empty() || trans_colour)
    png_set_tRNS(png, info, trans_alpha.empty() ? nullptr : trans_alpha.data(), static_cast<int>(trans_alpha.size()),
                 trans_colour);
  png_write_info(png, info);
  // This is the number of samples per pixel that sample() is asked for. A palette pixel counts as
  // one sample, its index.
  const int channels = colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_PALETTE ? 1
                       : colour_type == PNG_COLOR_TYPE_GRAY_ALPHA                                  ? 2
                       : colour_type == PNG_COLOR_TYPE_RGB                                         ? 3
                                                                                                   : 4;
  std::vector<std::vector<png_byte>> rows(h);
  for (int y = 0; y < h; ++y) {
    std::vector<png_byte>& row = rows[y];
    // The row length is rounded up to whole bytes: 11 pixels of 1-bit grey take (11 + 7) / 8 = 2
    // bytes. The bytes must start at zero because samples below 16 bits are ORed into them.
    row.assign((static_cast<size_t>(w) * channels * depth + 7) / 8, 0);
    size_t bit = 0;
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        const unsigned v = sample(x, y, c);
        if (depth == 16) {
          // PNG stores 16-bit samples with the high byte first.
          row[bit / 8] = static_cast<png_byte>(v >> 8);
          row[bit / 8 + 1] = static_cast<png_byte>(v);
        } else {
          // Within a byte the leftmost pixel takes the highest bits. At depth 2 the second sample
          // has bit = 2, so it is shifted by 8 - 2 - 2 = 4 into bits 5 and 4. At depth 8 the shift
          // is 0.
          row[bit / 8] |= static_cast<png_byte>(v << (8 - depth - bit % 8));
        }
        bit += depth;
      }
  }
  std::vector<png_bytep> pointers(h);
  for (int y = 0; y < h; ++y) pointers[y] = rows[y].data();
  // png_write_image gets all rows at once because an interlaced file goes through the picture in
  // several passes. The row buffers therefore have to outlive this call.
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return sink.bytes;
}

// The same function feeds the written file and the expected picture. For x = 2, y = 1, c = 1 the
// sum is 74 + 91 + 53 = 218, which gives 218 % 16 = 10 at depth 4 and 218 * 331 & 0xFFFF = 6622 at
// depth 16. The multiplier spreads 16-bit samples over both bytes, so a decoder keeping the wrong
// byte is noticed.
unsigned Sample(int x, int y, int c, int depth) {
  const unsigned v = static_cast<unsigned>(x * 37 + y * 91 + c * 53);
  return depth == 16 ? (v * 331) & 0xFFFF : v % (1u << depth);
}

// The 8-bit value a sample of `depth` bits becomes: the high byte of 16-bit
// samples, lower depths scaled up to the full range.
unsigned Level(unsigned v, int depth) {
  // The 16-bit sample 6622 becomes 25, and the 4-bit sample 10 becomes 10 * 255 / 15 = 170. The
  // division leaves no remainder at depths 1, 2, 4 and 8, because 1, 3, 15 and 255 all divide 255,
  // so no rounding rule enters the comparison.
  if (depth == 16) return v >> 8;
  return v * 255 / ((1u << depth) - 1);
}

TEST(ImageCodecPng, EncodedSurfaceDecodesExactly) {
  const Surface s = Fixture(7, 5);
  const Bytes png = EncodePng(s);
  ASSERT_EQ(DetectImageFormat(png), ImageFormat::Png);
  Surface out;
  ASSERT_TRUE(DecodeChecked(png, out));
  ExpectSame(out, s);
}

TEST(ImageCodecPng, EncodingIsDeterministicAndHasNoTimeChunk) {
  const Surface s = Fixture(16, 9);
  const Bytes a = EncodePng(s), b = EncodePng(s);
  EXPECT_EQ(a, b);
  const std::string text(a.begin(), a.end());
  // A tIME chunk holds a modification time, which would make two encodings of one picture differ
  // between runs even if the two calls above happened to agree.
  EXPECT_EQ(text.find("tIME"), std::string::npos);
  // The chunk type follows the 8 signature bytes and the 4-byte chunk length, hence offset 12.
  // Type, width and height take 12 bytes more, which puts the bit depth at 24 and the colour type
  // at 25.
  EXPECT_EQ(text.find("IHDR"), 12u);
  EXPECT_EQ(a[24], 8);  // bit depth
  EXPECT_EQ(a[25], PNG_COLOR_TYPE_RGB);
  EXPECT_TRUE(EncodePng(Surface()).empty());
}

TEST(ImageCodecPng, EveryColourTypeAndDepthGivesItsRgb) {
  struct Case {
    const char* name;
    int colour_type;
    int depth;
    bool interlace;
    bool trans;  // a tRNS chunk, which must not change the colours
  } cases[] = {
      {"grey1", PNG_COLOR_TYPE_GRAY, 1, false, false},     {"grey2", PNG_COLOR_TYPE_GRAY, 2, false, false},
      {"grey4", PNG_COLOR_TYPE_GRAY, 4, false, false},     {"grey8", PNG_COLOR_TYPE_GRAY, 8, false, false},
      {"grey8 tRNS", PNG_COLOR_TYPE_GRAY, 8, false, true}, {"grey16", PNG_COLOR_TYPE_GRAY, 16, false, false},
      {"greyA8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false}, {"greyA16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false},
      {"rgb8", PNG_COLOR_TYPE_RGB, 8, false, false},       {"rgb8 tRNS", PNG_COLOR_TYPE_RGB, 8, false, true},
      {"rgb16", PNG_COLOR_TYPE_RGB, 16, false, false},     {"rgba8", PNG_COLOR_TYPE_RGBA, 8, false, false},
      {"rgba16", PNG_COLOR_TYPE_RGBA, 16, false, false},   {"pal1", PNG_COLOR_TYPE_PALETTE, 1, false, false},
      {"pal2", PNG_COLOR_TYPE_PALETTE, 2, false, true},    {"pal4", PNG_COLOR_TYPE_PALETTE, 4, false, false},
      {"pal8 tRNS", PNG_COLOR_TYPE_PALETTE, 8, false, true}, {"rgb8 interlaced", PNG_COLOR_TYPE_RGB, 8, true, false},
      {"pal4 interlaced", PNG_COLOR_TYPE_PALETTE, 4, true, true},
      {"rgba16 interlaced", PNG_COLOR_TYPE_RGBA, 16, true, false},
      {"grey1 interlaced", PNG_COLOR_TYPE_GRAY, 1, true, false},
  };
  const int w = 11, h = 9;  // odd sizes: partial bytes per row and every Adam7 pass
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<png_color> palette;
    std::vector<png_byte> trans_alpha;
    png_color_16 trans_colour{};
    if (c.colour_type == PNG_COLOR_TYPE_PALETTE) {
      // The palette has an entry for each index the depth can express, so Sample never points past
      // it. Green is 255 - i and so differs in each entry, which lets a wrong index show even
      // where the red value wraps round at higher indices.
      for (unsigned i = 0; i < (1u << c.depth); ++i)
        palette.push_back({static_cast<png_byte>(i * 10 + 5), static_cast<png_byte>(255 - i), static_cast<png_byte>(i * 3)});
      // Entry 0 becomes fully transparent and entry 1 half transparent. The expected picture still
      // uses their plain palette colours, so a decoder that blends or blanks transparent pixels
      // fails here.
      if (c.trans) trans_alpha = {0, 128};
    } else if (c.trans) {
      // The key colour is taken from the pixel at (1, 1), so at least one pixel matches it: grey
      // 128 for the 8-bit grey case, and 128, 181, 234 for 8-bit RGB. Grey and red are set
      // together so that one struct serves both colour types.
      trans_colour.gray = trans_colour.red = static_cast<png_uint_16>(Sample(1, 1, 0, c.depth));
      trans_colour.green = static_cast<png_uint_16>(Sample(1, 1, 1, c.depth));
      trans_colour.blue = static_cast<png_uint_16>(Sample(1, 1, 2, c.depth));
    }
    const Bytes png =
        WritePngRaw(w, h, c.colour_type, c.depth, c.interlace, palette, trans_alpha,
                    c.trans && c.colour_type != PNG_COLOR_TYPE_PALETTE ? &trans_colour : nullptr,
                    [&](int x, int y, int ch) { return Sample(x, y, ch, c.depth); });
    Surface want(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const auto level = [&](int ch) { return Level(Sample(x, y, ch, c.depth), c.depth); };
        switch (c.colour_type) {
          case PNG_COLOR_TYPE_PALETTE: {
            const png_color& p = palette[Sample(x, y, 0, c.depth)];
            want.Row(y)[x] = PixelRGB(p.red, p.green, p.blue);
            break;
          }
          case PNG_COLOR_TYPE_GRAY:
          // For grey with alpha only channel 0 counts, and the default branch below likewise
          // leaves channel 3 out. Alpha is dropped, not multiplied into the colour.
          case PNG_COLOR_TYPE_GRAY_ALPHA: want.Row(y)[x] = PixelRGB(level(0), level(0), level(0)); break;
          default: want.Row(y)[x] = PixelRGB(level(0), level(1), level(2)); break;
        }
      }
    Surface out;
    ASSERT_TRUE(DecodeChecked(png, out));
    ExpectSame(out, want);
  }
}

TEST(ImageCodecPng, InterlacedFilesDecodeLikeTheirPlainTwins) {
  // Sizes where Adam7 passes are empty, have one row or column, or end
  // part-way through a block of eight.
  const std::pair<int, int> sizes[] = {{1, 1}, {1, 2}, {2, 1}, {1, 9}, {9, 1}, {3, 5}, {5, 3},
                                       {8, 8}, {9, 9}, {16, 3}, {3, 16}, {33, 17}};
  for (const auto& [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const auto sample = [](int x, int y, int c) { return Sample(x, y, c, 8); };
    Surface plain, interlaced;
    ASSERT_TRUE(DecodeChecked(WritePngRaw(w, h, PNG_COLOR_TYPE_RGB, 8, false, {}, {}, nullptr, sample), plain));
    ASSERT_TRUE(DecodeChecked(WritePngRaw(w, h, PNG_COLOR_TYPE_RGB, 8, true, {}, {}, nullptr, sample), interlaced));
    ExpectSame(interlaced, plain);
  }
}

TEST(ImageCodecPng, TruncatedFilesFail) {
  const Bytes plain = EncodePng(Fixture(8, 8));
  // The interlaced 16-bit file complements the plain 8-bit one: its last pass still fills in
  // pixels across the picture, so a cut near the end must fail although earlier passes are
  // complete.
  const Bytes interlaced = WritePngRaw(8, 8, PNG_COLOR_TYPE_RGBA, 16, true, {}, {}, nullptr,
                                       [](int x, int y, int c) { return Sample(x, y, c, 16); });
  for (const Bytes* png : {&plain, &interlaced}) {
    // Only the closing IEND chunk (12 bytes) is not needed for the picture.
    const size_t needed = png->size() - 12;
    for (size_t n = 0; n < png->size(); ++n) {
      Surface out;
      // This checks both directions: a shorter cut must fail, and a cut that loses only part or
      // all of IEND must still decode.
      EXPECT_EQ(DecodeChecked(Cut(*png, n), out), n >= needed) << "length " << n;
    }
  }
}

TEST(ImageCodecPng, DamagedBytesFail) {
  const Bytes png = EncodePng(Fixture(8, 8));
  // Every byte up to the end of the image data is covered by the signature
  // or a chunk checksum, so any change there is caught.
  for (size_t i = 0; i + 12 < png.size(); ++i) {
    Bytes bad = png;
    // The flipped bit moves with the position, so over eight neighbouring bytes each bit position
    // is tried once.
    bad[i] ^= static_cast<uint8_t>(1u << (i % 8));
    Surface out;
    EXPECT_FALSE(DecodeChecked(bad, out)) << "byte " << i;
  }
}

// A PNG signature and a well-formed IHDR of the given size, then nothing.
Bytes PngHeaderOnly(uint32_t w, uint32_t h) {
  Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  // PNG numbers are stored with the high byte first, width before height.
  for (uint32_t v : {w, h}) b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  b.insert(b.end(), {8, 2, 0, 0, 0});
  // The checksum covers the chunk type and its 13 data bytes, 17 bytes from offset 12, but not the
  // length field. It has to be right, or the file would be refused for its checksum before its
  // size mattered.
  const uint32_t crc = static_cast<uint32_t>(crc32(0, b.data() + 12, 17));
  b.insert(b.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
  return b;
}

TEST(ImageCodecPng, AbsurdSizesAreRefused) {
  for (uint32_t side : {0u, 16385u, 20000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    Surface out;
    EXPECT_FALSE(DecodeChecked(PngHeaderOnly(side, 4), out)) << side;
    EXPECT_FALSE(DecodeChecked(PngHeaderOnly(4, side), out)) << side;
  }
  Surface out;
  // Even a sensible size fails with this helper, so the loop above shows that absurd sizes are
  // refused but not why. The budget test further down looks at the error text for that.
  EXPECT_FALSE(DecodeChecked(PngHeaderOnly(4, 4), out));  // sane size, no image data
}

// --- JPEG --------------------------------------------------------------------

struct JpegOptions {
  // The space describes the rows handed to libjpeg, and components must agree with it. With RGB
  // input the library's defaults store the file as YCbCr.
  J_COLOR_SPACE space = JCS_RGB;
  int components = 3;
  bool progressive = false;
};

// Compresses `s` at quality 100 with libjpeg; grey files take the green
// channel, CMYK files a made-up fourth channel.
Bytes CompressJpeg(const Surface& s, JpegOptions o = {}) {
  const auto set_up = [&](jpeg_compress_struct& c) {
    jpeg_set_quality(&c, 100, TRUE);
    if (o.progressive) jpeg_simple_progression(&c);
  };
  const auto fill = [&](int y, JSAMPLE* row) {
    const Pixel* src = s.Row(y);
    for (int x = 0; x < s.width; ++x) {
      JSAMPLE* d = &row[static_cast<size_t>(x) * o.components];
      if (o.components == 1) {
        d[0] = static_cast<JSAMPLE>(PixelGreen(src[x]));
      } else {
        d[0] = static_cast<JSAMPLE>(PixelRed(src[x]));
        d[1] = static_cast<JSAMPLE>(PixelGreen(src[x]));
        d[2] = static_cast<JSAMPLE>(PixelBlue(src[x]));
        if (o.components == 4) d[3] = 200;
      }
    }
  };
  return image_bombs::CompressWithLibjpeg(s.width, s.height, o.components, o.space, set_up, fill);
}

// A smooth picture, so quality-100 JPEG stays within a few levels of it.
Surface SmoothFixture(int w, int h) {
  // At the largest size used here, 24 x 16, the channels stay within a byte: red rises to 40 + 23
  // * 8 = 224, green falls to 200 - 15 * 6 = 110 and blue rises to 100 + 38 * 2 = 176.
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.Row(y)[x] = PixelRGB(40 + x * 8, 200 - y * 6, 100 + (x + y) * 2);
  return s;
}

void ExpectClose(const Surface& got, const Surface& want, bool grey, int tolerance) {
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x) {
      const Pixel g = got.At(x, y), w = want.At(x, y);
      // Pixels hold colour in the low 24 bits, and the decoder must leave the top byte zero.
      ASSERT_EQ(g >> 24, 0u);
      if (grey) {
        // A grey file decodes to three equal channels. They are compared with the source's green,
        // because that is the channel CompressJpeg stored.
        ASSERT_EQ(PixelRed(g), PixelGreen(g));
        ASSERT_EQ(PixelBlue(g), PixelGreen(g));
        ASSERT_NEAR(static_cast<int>(PixelGreen(g)), static_cast<int>(PixelGreen(w)), tolerance) << x << "," << y;
      } else {
        ASSERT_NEAR(static_cast<int>(PixelRed(g)), static_cast<int>(PixelRed(w)), tolerance) << x << "," << y;
        ASSERT_NEAR(static_cast<int>(PixelGreen(g)), static_cast<int>(PixelGreen(w)), tolerance) << x << "," << y;
        ASSERT_NEAR(static_cast<int>(PixelBlue(g)), static_cast<int>(PixelBlue(w)), tolerance) << x << "," << y;
      }
    }
}

TEST(ImageCodecJpeg, ColourGreyAndProgressiveDecodeCloseToTheSource) {
  const Surface s = SmoothFixture(21, 13);
  struct Case {
    const char* name;
    JpegOptions options;
    bool grey;
  } cases[] = {
      {"ycbcr", {}, false},
      {"progressive", {JCS_RGB, 3, true}, false},
      {"grey", {JCS_GRAYSCALE, 1, false}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes jpeg = CompressJpeg(s, c.options);
    ASSERT_EQ(DetectImageFormat(jpeg), ImageFormat::Jpeg);
    Surface out;
    ASSERT_TRUE(DecodeChecked(jpeg, out));
    ExpectClose(out, s, c.grey, 6);
    Surface again;
    ASSERT_TRUE(DecodeChecked(jpeg, again));
    EXPECT_EQ(again.pixels, out.pixels);  // decoding is deterministic
  }
}

TEST(ImageCodecJpeg, CmykFailsCleanly) {
  Surface out;
  // The fixture is a complete JPEG whose colour space the decoder does not accept. DecodeChecked
  // also makes sure that the refusal gives a reason and leaves the output alone.
  EXPECT_FALSE(DecodeChecked(CompressJpeg(SmoothFixture(8, 8), {JCS_CMYK, 4, false}), out));
}

TEST(ImageCodecJpeg, TruncatedFilesFail) {
  // The progressive file matters most here: its early scans already describe a coarse version of
  // the whole picture, and a cut in a later scan must still count as a failure.
  for (bool progressive : {false, true}) {
    const Bytes jpeg = CompressJpeg(SmoothFixture(24, 16), {JCS_RGB, 3, progressive});
    // The closing end-of-image marker is the only part the picture does not need.
    for (size_t n = 0; n + 2 < jpeg.size(); ++n) {
      Surface out;
      EXPECT_FALSE(DecodeChecked(Cut(jpeg, n), out)) << "length " << n << " progressive " << progressive;
    }
  }
}

// Offset of the first byte after the SOFn marker and its length field.
size_t FrameHeader(const Bytes& jpeg) {
  // The search starts behind the two-byte start-of-image marker. C0 marks a baseline frame and C2
  // a progressive one, and adding 4 skips the marker and its length field. A result of 0 means
  // that no frame header was found, as no real one can lie there.
  for (size_t i = 2; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) return i + 4;
  return 0;
}

TEST(ImageCodecJpeg, AbsurdSizesAreRefused) {
  const Bytes jpeg = CompressJpeg(SmoothFixture(8, 8));
  const size_t sof = FrameHeader(jpeg);
  ASSERT_GT(sof, 0u);
  // Frame header: precision, height (2 bytes), width (2 bytes).
  for (const auto& [height, width] : {std::pair{20000, 8}, std::pair{8, 20000}, std::pair{0, 8}, std::pair{8, 0}}) {
    Bytes bad = jpeg;
    // The sizes are stored with the high byte first: 20000 is 0x4E20, so 0x4E goes to the first
    // byte and 0x20 to the second. The compressed data stays as it was for 8 x 8.
    bad[sof + 1] = static_cast<uint8_t>(height >> 8);
    bad[sof + 2] = static_cast<uint8_t>(height);
    bad[sof + 3] = static_cast<uint8_t>(width >> 8);
    bad[sof + 4] = static_cast<uint8_t>(width);
    Surface out;
    EXPECT_FALSE(DecodeChecked(bad, out)) << height << "x" << width;
  }
  // Taller than its data: the decoder runs out before the last row.
  Bytes taller = jpeg;
  // This is the low byte of the height, whose high byte is already 0, so the file now claims 64
  // rows while carrying data for 8.
  taller[sof + 2] = 64;
  Surface out;
  EXPECT_FALSE(DecodeChecked(taller, out));
}

TEST(ImageCodecJpeg, DamagedBytesNeverEscapeTheBuffer) {
  // Damage anywhere may or may not stop decoding; either way the decoder
  // stays inside the buffer (checked by the sanitizer build) and a success
  // gives a whole surface.
  const Bytes jpeg = CompressJpeg(SmoothFixture(16, 16), {JCS_RGB, 3, true});
  int failures = 0;
  // The first two bytes are left alone, as they mark the file as a JPEG. The mask is not zero, so
  // each pass really changes its byte, and the count afterwards confirms that some of the damage
  // was noticed.
  for (size_t i = 2; i < jpeg.size(); ++i) {
    Bytes bad = jpeg;
    bad[i] ^= 0xA5;
    Surface out;
    if (!DecodeChecked(bad, out)) ++failures;
  }
  EXPECT_GT(failures, 0);
}

// --- BMP -------------------------------------------------------------------

TEST(ImageCodecBmp, Encode24IsBottomUpWithPaddedRows) {
  const Surface s = Fixture(3, 2);  // 9 bytes of pixels per row, padded to 12
  const Bytes bmp = EncodeBmp24(s);
  // The headers take 14 + 40 = 54 bytes and the two padded rows 24, which makes the 78 checked as
  // file size below.
  ASSERT_EQ(bmp.size(), 54u + 12 * 2);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(bmp[2] | bmp[3] << 8, 78);  // file size
  EXPECT_EQ(bmp[10], 54);               // pixel data offset
  EXPECT_EQ(bmp[14], 40);               // info header
  EXPECT_EQ(bmp[28], 24);               // bits per pixel
  // First stored row is the bottom one, blue first.
  const Pixel bottom_left = s.At(0, 1);
  EXPECT_EQ(bmp[54], PixelBlue(bottom_left));
  EXPECT_EQ(bmp[55], PixelGreen(bottom_left));
  EXPECT_EQ(bmp[56], PixelRed(bottom_left));
  // Offset 63 is 54 + 9, the first byte after the bottom row's three pixels.
  EXPECT_EQ(bmp[63], 0);  // padding
  Surface out;
  ASSERT_TRUE(DecodeChecked(bmp, out));
  ExpectSame(out, s);
  EXPECT_EQ(EncodeBmp24(s), bmp);
  EXPECT_TRUE(EncodeBmp24(Surface()).empty());
}

// BMP numbers are stored with the low byte first. The bytes are overwritten in place, so b must
// already reach past at + 1, and bits above the sixteenth are dropped.
void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

struct BmpLayout {
  // The sizes used here are 12 for the core header, 40 for the info header, 108 for V4 and 124 for
  // V5. BuildBmp derives the offsets of palette and pixels from this value.
  uint32_t header_size = 40;
  int32_t width = 0;
  int32_t height = 0;  // negative: top-down
  uint16_t bpp = 24;
  // The BMP codes are 0 for plain rows, 1 for 8-bit runs, 2 for 4-bit runs and 3 for colour masks.
  uint32_t compression = 0;
  std::vector<uint32_t> masks = {};    // written after a 40-byte header or inside a larger one
  std::vector<uint32_t> palette = {};  // 0xRRGGBB
  // This is written as given and not taken from the palette's length, so a case can claim more
  // colours than it stores, such as 256 with two present.
  uint32_t colours_used = 0;
  Bytes pixels = {};  // exactly as stored
};

Bytes BuildBmp(const BmpLayout& s) {
  const bool core = s.header_size == 12;
  // Masks behind a 40-byte header take room of their own and push the palette and pixels back, for
  // example by 12 bytes for three masks. In a larger header they lie inside its own size and add
  // nothing.
  const size_t masks_after = s.header_size == 40 ? s.masks.size() * 4 : 0;
  const size_t palette_at = 14 + s.header_size + masks_after;
  const size_t entry = core ? 3 : 4;
  const size_t pixels_at = palette_at + s.palette.size() * entry;
  // The buffer starts at its full header and palette size, filled with zeros. The writes below
  // therefore have room, and fields that are not set read as zero.
  Bytes b(pixels_at, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(pixels_at + s.pixels.size()));
  Put32(b, 10, static_cast<uint32_t>(pixels_at));
  Put32(b, 14, s.header_size);
  if (core) {
    // The core header has 16-bit width and height, no compression or colour-count fields, and
    // palette entries of three bytes instead of four.
    Put16(b, 18, static_cast<uint32_t>(s.width));
    Put16(b, 20, static_cast<uint32_t>(s.height));
    Put16(b, 22, 1);
    Put16(b, 24, s.bpp);
  } else {
    Put32(b, 18, static_cast<uint32_t>(s.width));
    Put32(b, 22, static_cast<uint32_t>(s.height));
    Put16(b, 26, 1);
    Put16(b, 28, s.bpp);
    Put32(b, 30, s.compression);
    Put32(b, 34, static_cast<uint32_t>(s.pixels.size()));
    Put32(b, 46, s.colours_used);
    // Offset 54 is 14 + 40, which suits both forms: directly behind a 40-byte header, and the
    // place of the mask fields inside a V4 or V5 header.
    for (size_t i = 0; i < s.masks.size(); ++i) Put32(b, 54 + 4 * i, s.masks[i]);
  }
  for (size_t i = 0; i < s.palette.size(); ++i) {
    // Palette entries are stored blue, green, red. The fourth byte of the longer entries keeps its
    // zero.
    b[palette_at + i * entry] = static_cast<uint8_t>(s.palette[i]);
    b[palette_at + i * entry + 1] = static_cast<uint8_t>(s.palette[i] >> 8);
    b[palette_at + i * entry + 2] = static_cast<uint8_t>(s.palette[i] >> 16);
  }
  b.insert(b.end(), s.pixels.begin(), s.pixels.end());
  return b;
}

// Packs stored values, file row by file row, each row padded to 4 bytes.
Bytes PackRows(int w, int rows, int bpp, const std::function<uint32_t(int x, int file_row)>& value) {
  // The stride rounds the row's bits up to a multiple of 32: nine 1-bit pixels take 4 bytes, and
  // three 24-bit pixels take (72 + 31) / 32 * 4 = 12. The padding stays zero.
  const size_t stride = (static_cast<size_t>(w) * bpp + 31) / 32 * 4;
  Bytes b(stride * rows, 0);
  for (int r = 0; r < rows; ++r)
    for (int x = 0; x < w; ++x) {
      const uint32_t v = value(x, r);
      const size_t bit = static_cast<size_t>(x) * bpp;
      uint8_t* p = &b[stride * r + bit / 8];
      if (bpp < 8) {
        // The leftmost pixel takes the highest bits, so at 4 bits x = 0 is shifted by 4 and x = 1
        // by 0. The value must fit in bpp bits, or it would spill into its neighbour.
        p[0] |= static_cast<uint8_t>(v << (8 - bpp - bit % 8));
      } else {
        // The low byte goes first, so a 24-bit 0xRRGGBB pixel is stored blue, green, red and
        // anything in its top byte is left out.
        for (int i = 0; i < bpp / 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
      }
    }
  return b;
}

// Rounds to the nearest level, where Level in the PNG tests cuts off: 17 of 31 gives (4335 + 15) /
// 31 = 140, while plain division would give 139.
uint32_t Scale(uint32_t v, uint32_t max) { return (v * 255 + max / 2) / max; }

struct BmpCase {
  const char* name;
  BmpLayout layout;
  std::function<Pixel(int x, int y)> want;  // y counts from the top
};

std::vector<BmpCase> BmpCases() {
  std::vector<BmpCase> cases;
  const std::vector<uint32_t> pal16 = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x112233, 0x445566, 0x778899, 0xAABBCC,
                                       0xDDEEFF, 0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x0F1F2F, 0xFEDCBA};
  // The coefficients differ for x and y, so swapped axes give another picture in the 4-bit cases.
  // With only the lowest bit kept the pattern is a chequerboard.
  auto index = [](int x, int y) { return static_cast<uint32_t>(x * 3 + y * 5); };
  {
    BmpLayout s{.width = 9, .height = 3, .bpp = 1, .palette = {0x102030, 0xF0E0D0}};
    // Rows are stored from the bottom up, so file row r shows picture row 2 - r. The ninth pixel
    // falls into a second byte, which tests the step across a byte boundary.
    s.pixels = PackRows(9, 3, 1, [&](int x, int r) { return index(x, 2 - r) & 1; });
    // The expected-colour functions run after this block has ended, so they capture by value. The
    // lambda given to PackRows may capture by reference because it is used up during that call.
    cases.push_back({"1-bit bottom-up", s, [=](int x, int y) { return (index(x, y) & 1) ? 0xF0E0D0u : 0x102030u; }});
  }
  {
    BmpLayout s{.width = 5, .height = 3, .bpp = 4, .palette = pal16};
    s.pixels = PackRows(5, 3, 4, [&](int x, int r) { return index(x, 2 - r) & 15; });
    cases.push_back({"4-bit", s, [=](int x, int y) { return pal16[index(x, y) & 15]; }});
  }
  {
    // Three colours in the palette; indices past them show black.
    BmpLayout s{.width = 6, .height = -2, .bpp = 8, .palette = {0xAA0000, 0x00BB00, 0x0000CC}, .colours_used = 3};
    // The negative height makes file rows run from the top, so r is the picture row itself. The
    // indices reach 5 + 1 = 6, while only 0 to 2 have a colour.
    s.pixels = PackRows(6, 2, 8, [&](int x, int r) { return static_cast<uint32_t>(x + r); });
    const std::vector<uint32_t> p = s.palette;
    cases.push_back({"8-bit top-down short palette", s, [=](int x, int y) { return x + y < 3 ? p[x + y] : 0u; }});
  }
  {
    BmpLayout s{.width = 3, .height = 2, .bpp = 16};
    // Without masks a 16-bit pixel holds five bits per channel, red highest. At x = 2, r = 1 the
    // fields are 18, 31 and 19, which must appear in picture row 0 as red 148, green 255 and blue
    // 156.
    s.pixels = PackRows(3, 2, 16, [](int x, int r) { return static_cast<uint32_t>((x * 9) << 10 | (r * 31) << 5 | (x + 17)); });
    cases.push_back({"16-bit 555", s, [](int x, int y) {
                       return PixelRGB(Scale(x * 9, 31), Scale((1 - y) * 31, 31), Scale(x + 17, 31));
                     }});
  }
  {
    BmpLayout s{.width = 3, .height = 2, .bpp = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F}};
    // Green has six bits here, so its full value is 63: in file row 1 it is 43, which becomes (43
    // * 255 + 31) / 63 = 174. A decoder that ignored the masks and read five bits per channel
    // would give other colours.
    s.pixels = PackRows(3, 2, 16, [](int x, int r) { return static_cast<uint32_t>((x * 11) << 11 | (r * 40 + 3) << 5 | (x * 7)); });
    cases.push_back({"16-bit 565 masks", s, [](int x, int y) {
                       return PixelRGB(Scale(x * 11, 31), Scale((1 - y) * 40 + 3, 63), Scale(x * 7, 31));
                     }});
  }
  {
    const Surface f = Fixture(5, 3);
    BmpLayout s{.width = 5, .height = -3, .bpp = 24};
    s.pixels = PackRows(5, 3, 24, [&](int x, int r) { return f.At(x, r); });
    cases.push_back({"24-bit top-down", s, [=](int x, int y) { return f.At(x, y); }});
  }
  {
    const Surface f = Fixture(4, 3);
    BmpLayout s{.width = 4, .height = 3, .bpp = 32};
    s.pixels = PackRows(4, 3, 32, [&](int x, int r) { return f.At(x, 2 - r) | 0x7F000000u; });  // top byte ignored
    cases.push_back({"32-bit", s, [=](int x, int y) { return f.At(x, y); }});
  }
  {
    // V5 header with the masks inside it, channels in an unusual order.
    const Surface f = Fixture(3, 3);
    BmpLayout s{.header_size = 124, .width = 3, .height = 3, .bpp = 32, .compression = 3,
              .masks = {0x000000FF, 0x0000FF00, 0x00FF0000}};
    // The masks put red in the lowest byte, the reverse of the usual order, so the pixels are
    // converted to that order before packing. The header's 124 bytes already include the masks, so
    // the pixels start at 14 + 124 = 138.
    s.pixels = PackRows(3, 3, 32, [&](int x, int r) { return ColourFromPixel(f.At(x, 2 - r)); });
    cases.push_back({"32-bit V5 masks", s, [=](int x, int y) { return f.At(x, y); }});
  }
  {
    const Surface f = Fixture(3, 2);
    BmpLayout s{.header_size = 108, .width = 3, .height = 2, .bpp = 24};
    s.pixels = PackRows(3, 2, 24, [&](int x, int r) { return f.At(x, 1 - r); });
    cases.push_back({"24-bit V4", s, [=](int x, int y) { return f.At(x, y); }});
  }
  {
    BmpLayout s{.header_size = 12, .width = 4, .height = 2, .bpp = 8, .palette = {0x010203, 0x040506, 0x070809}};
    s.pixels = PackRows(4, 2, 8, [](int x, int r) { return static_cast<uint32_t>((x + r) % 3); });
    const std::vector<uint32_t> p = s.palette;
    cases.push_back({"core header 8-bit", s, [=](int x, int y) { return p[(x + 1 - y) % 3]; }});
  }
  {
    // 8-bit runs: a run, an absolute run (odd length, padded), end of line,
    // a delta, end of bitmap; undrawn pixels stay black.
    BmpLayout s{.width = 6, .height = 3, .bpp = 8, .compression = 1, .palette = {0x000000, 0x111111, 0x222222, 0x333333}};
    // A first byte above 0 repeats the next index that many times. After a 0, the values 0, 1 and
    // 2 mean end of line, end of bitmap and delta, and 3 or more announces that many literal
    // indices. Here 3, 1 draws 1 1 1, then 0, 3 copies 2 3 1 and one filler byte. The delta starts
    // at column 0 of the middle row, so that row stays undrawn.
    s.pixels = {3, 1, 0, 3, 2, 3, 1, 0, 0, 0,  // bottom row: 1 1 1 2 3 1
                0, 2, 2, 1,                    // delta: right 2, up 1 (top row)
                2, 3, 0, 1};                   // top row: . . 3 3
    cases.push_back({"RLE8", s, [](int x, int y) {
                       static const uint32_t rows[3][6] = {{0, 0, 0x333333, 0x333333, 0, 0},
                                                           {0, 0, 0, 0, 0, 0},
                                                           {0x111111, 0x111111, 0x111111, 0x222222, 0x333333, 0x111111}};
                       return rows[y][x];
                     }});
  }
  {
    BmpLayout s{.width = 5, .height = 2, .bpp = 4, .compression = 2, .palette = pal16};
    // In 4-bit runs the two halves of a byte alternate, so 5, 0x12 draws 1 2 1 2 1. The three
    // literal indices fill one and a half bytes; the last half of 0x50 is filler and must not be
    // drawn as a fourth pixel.
    s.pixels = {5, 0x12, 0, 0,         // bottom row: 1 2 1 2 1
                0, 3, 0x34, 0x50, 0, 1};  // top row: absolute 3 4 5, then end
    cases.push_back({"RLE4", s, [=](int x, int y) {
                       static const int rows[2][5] = {{3, 4, 5, -1, -1}, {1, 2, 1, 2, 1}};
                       return rows[y][x] < 0 ? 0u : pal16[rows[y][x]];
                     }});
  }
  return cases;
}

TEST(ImageCodecBmp, EveryLayoutDecodesExactly) {
  for (const BmpCase& c : BmpCases()) {
    SCOPED_TRACE(c.name);
    Surface out;
    ASSERT_TRUE(DecodeChecked(BuildBmp(c.layout), out));
    // The sign of the height only gives the row order, so the expected picture uses its absolute
    // value and want() counts from the top in both orders.
    const int h = c.layout.height < 0 ? -c.layout.height : c.layout.height;
    Surface want(c.layout.width, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < c.layout.width; ++x) want.Row(y)[x] = c.want(x, y);
    ExpectSame(out, want);
  }
}

TEST(ImageCodecBmp, TruncatedFilesFail) {
  for (const BmpCase& c : BmpCases()) {
    SCOPED_TRACE(c.name);
    const Bytes bmp = BuildBmp(c.layout);
    // The last row's padding (at most 3 bytes) may be missing.
    for (size_t n = 0; n + 3 < bmp.size(); ++n) {
      Surface out;
      EXPECT_FALSE(DecodeChecked(Cut(bmp, n), out)) << "length " << n;
    }
  }
}

TEST(ImageCodecBmp, BadHeadersFail) {
  // The names and offsets below rely on the first case staying the 1-bit one with a 40-byte
  // header: run-length coding and masks are invalid precisely because of that depth.
  const BmpCase base = BmpCases()[0];  // 1-bit with a two-colour palette
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
    int size;  // 2 or 4 bytes
  } cases[] = {
      {"header size 20", 14, 20, 4},          {"header size huge", 14, 0xFFFFFFF0u, 4},
      {"width 0", 18, 0, 4},                  {"width negative", 18, 0xFFFFFFFBu, 4},
      {"width too large", 18, 20000, 4},      {"height 0", 22, 0, 4},
      {"height too large", 22, 16385, 4},     {"top-down too tall", 22, static_cast<uint32_t>(-20000), 4},
      {"height most negative", 22, 0x80000000u, 4}, {"bit depth 7", 28, 7, 2},
      {"bit depth 0", 28, 0, 2},              {"embedded JPEG", 30, 4, 4},
      {"run-length with 1 bit", 30, 1, 4},    {"masks with 1 bit", 30, 3, 4},
      {"pixel offset past end", 10, 5000, 4}, {"pixel offset huge", 10, 0xFFFFFFFFu, 4},
  };
  for (const Case& c : cases) {
    Bytes bad = BuildBmp(base.layout);
    // The depth is a two-byte field at 28 with the compression code right behind it at 30, so
    // writing four bytes here would change both and blur which one was refused.
    if (c.size == 2) Put16(bad, c.at, c.value);
    else Put32(bad, c.at, c.value);
    Surface out;
    EXPECT_FALSE(DecodeChecked(bad, out)) << c.name;
  }
  // A palette said to hold 256 colours where the pixels start after two:
  // the two are used, other indices show black.
  BmpLayout short_palette{.width = 3, .height = 1, .bpp = 8, .palette = {0x0000FF, 0xFFFFFF}, .colours_used = 256};
  // These are three indices and one byte of row padding. A palette of 256 entries would take 1024
  // bytes, but the pixels start only 8 bytes after the palette does, so the claimed count cannot
  // be followed.
  short_palette.pixels = {0, 1, 5, 0};
  Surface palette_out;
  ASSERT_TRUE(DecodeChecked(BuildBmp(short_palette), palette_out));
  EXPECT_EQ(palette_out.pixels, (std::vector<Pixel>{0x0000FF, 0xFFFFFF, 0}));
  // Colour masks whose bits are not in one run.
  BmpLayout s{.width = 2, .height = 1, .bpp = 16, .compression = 3, .masks = {0xF00F, 0x07E0, 0x0010}};
  // The first mask, 0xF00F, has a gap between its two groups of bits. The three masks do not
  // overlap, and the pixel data is complete, so neither of those accounts for the refusal.
  s.pixels = PackRows(2, 1, 16, [](int, int) { return 0u; });
  Surface out;
  EXPECT_FALSE(DecodeChecked(BuildBmp(s), out));
}

TEST(ImageCodecBmp, RunLengthDataEndingEarlyFails) {
  BmpLayout s{.width = 4, .height = 2, .bpp = 8, .compression = 1, .palette = {0, 0xFFFFFF}};
  s.pixels = {4, 1, 0, 0};  // one row, then the data stops
  Surface out;
  EXPECT_FALSE(DecodeChecked(BuildBmp(s), out));
  s.pixels = {4, 1, 0, 0, 0, 7, 1, 1};  // absolute run of 7 with 2 bytes left
  EXPECT_FALSE(DecodeChecked(BuildBmp(s), out));
  // The run of 200 fills the four pixels of the bottom row and must not carry on into the row
  // above, which is why (3, 1) is white and (0, 0) black. The delta then leaves the picture, so
  // the data may end without an end-of-bitmap code.
  s.pixels = {200, 1, 0, 2, 255, 255};  // run and delta past the edges: clipped, then done
  ASSERT_TRUE(DecodeChecked(BuildBmp(s), out));
  EXPECT_EQ(out.At(3, 1), 0xFFFFFFu);
  EXPECT_EQ(out.At(0, 0), 0u);
}

TEST(ImageCodecBmp, DamagedBytesNeverEscapeTheBuffer) {
  // Bit flips anywhere in every layout: decoding may succeed or fail but
  // stays inside the buffer (checked by the sanitizer build); header flips
  // that break the layout are refused.
  int failures = 0;
  for (const BmpCase& c : BmpCases()) {
    const Bytes bmp = BuildBmp(c.layout);
    for (size_t i = 0; i < bmp.size(); ++i)
      for (int bit : {0, 5, 7}) {
        Bytes bad = bmp;
        // Three bits of each byte are tried: flipping bit 0 changes a value by 1, bit 5 by 32 and
        // bit 7 by 128, so fields meet both slight and large errors.
        bad[i] ^= static_cast<uint8_t>(1u << bit);
        Surface out;
        if (!DecodeChecked(bad, out)) ++failures;
      }
  }
  EXPECT_GT(failures, 100);
}


// --- Memory budget -------------------------------------------------------------

// Files whose header claims w x h, for each format: a PNG with its header
// only, a JPEG whose frame header is rewritten, and an 8-bit run-length BMP
// that ends at once (all black), which a decoder may accept at any size.
Bytes ClaimingSize(ImageFormat format, uint32_t w, uint32_t h) {
  if (format == ImageFormat::Png) return PngHeaderOnly(w, h);
  if (format == ImageFormat::Jpeg) {
    Bytes jpeg = CompressJpeg(SmoothFixture(8, 8));
    // The frame header is patched in place and its size fields have 16 bits, which is enough for
    // the largest side used, 16384. The compressed data still describes 8 x 8 pixels.
    const size_t sof = FrameHeader(jpeg);
    jpeg[sof + 1] = static_cast<uint8_t>(h >> 8);
    jpeg[sof + 2] = static_cast<uint8_t>(h);
    jpeg[sof + 3] = static_cast<uint8_t>(w >> 8);
    jpeg[sof + 4] = static_cast<uint8_t>(w);
    return jpeg;
  }
  BmpLayout rle{.width = int32_t(w), .height = int32_t(h), .bpp = 8, .compression = 1, .palette = {0xFFFFFF}};
  rle.pixels = {0, 1};  // end of bitmap
  return BuildBmp(rle);
}

bool RefusedForItsSize(const std::string& error) {
  // Either wording counts as a refusal for size. Other failures, such as a PNG without image data,
  // do not match, and that lets the budget test tell the two apart.
  return error.find("out of range") != std::string::npos || error.find("user limit") != std::string::npos;
}

TEST(ImageCodecBudget, HeaderSizesAreCheckedBeforeAnyPixelIsAllocated) {
  // The cases separate two limits. 8193 x 1 has few pixels but too long a side, while 4097 x 4096
  // has acceptable sides but 4096 pixels more than the accepted 4096 x 4096. The 4 x 4 cases show
  // that a caller's own budget is inclusive: 16 pixels pass with 16 and fail with 15.
  struct Case {
    uint32_t w, h;
    int64_t max_pixels;
    bool refused;
  } cases[] = {
      {8193, 1, kMaxPicturePixels, true},       {1, 8193, kMaxPicturePixels, true},
      {16384, 16384, kMaxPicturePixels, true},  {4097, 4096, kMaxPicturePixels, true},
      {4096, 4096, kMaxPicturePixels, false},   {8192, 2, kMaxPicturePixels, false},
      {4, 4, 15, true},                         {4, 4, 16, false},
      {4, 4, 0, true},
  };
  for (ImageFormat format : {ImageFormat::Png, ImageFormat::Jpeg, ImageFormat::Bmp}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(int(format)) + ": " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                   " within " + std::to_string(c.max_pixels));
      Surface out;
      std::string error;
      const bool ok = DecodeImageBytes(ClaimingSize(format, c.w, c.h), out, &error, c.max_pixels);
      // Only the reason is compared for all three formats, because a PNG or JPEG with an accepted
      // size may still fail later for lack of matching picture data. The run-length BMP needs no
      // such data, so it alone must succeed.
      EXPECT_EQ(RefusedForItsSize(error), c.refused) << error;
      if (c.refused) {
        EXPECT_FALSE(ok);
      }
      if (format == ImageFormat::Bmp && !c.refused) {
        EXPECT_TRUE(ok) << error;
        EXPECT_EQ(out.width, int(c.w));
      }
    }
  }
}

// Inserts a chunk of the given type and claimed length (with `data` as the
// bytes actually present) after the IHDR chunk of a PNG.
Bytes WithChunkAfterHeader(const Bytes& png, const char* type, uint32_t length, const Bytes& data) {
  Bytes chunk = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  // The checksum covers the type and the bytes present but not the length field, so a chunk with a
  // false length still carries a matching checksum for its data.
  const uint32_t crc = static_cast<uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(4 + data.size())));
  chunk.insert(chunk.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
  // The signature has 8 bytes, and IHDR has 4 for its length, 4 for its type, 13 of data and 4 of
  // checksum, 33 in all. The new chunk goes there because IHDR must come first.
  constexpr size_t kAfterHeader = 33;  // signature and IHDR
  Bytes out(png.size() + chunk.size());
  std::copy(png.begin(), png.begin() + kAfterHeader, out.begin());
  std::copy(chunk.begin(), chunk.end(), out.begin() + kAfterHeader);
  std::copy(png.begin() + kAfterHeader, png.end(), out.begin() + kAfterHeader + chunk.size());
  return out;
}

TEST(ImageCodecBudget, PngChunkLengthsBeyondTheDataAreRefused) {
  const Bytes png = EncodePng(Fixture(4, 4));
  // A suggested palette of 16 bytes that are really there still decodes.
  const Bytes palette = {'p', 0, 8, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6};
  Surface out;
  ASSERT_TRUE(DecodeChecked(WithChunkAfterHeader(png, "sPLT", 16, palette), out));
  ExpectSame(out, Fixture(4, 4));
  // The same chunk claiming 1.9 GB, and an unknown chunk claiming more than
  // remains, are refused before libpng sees them.
  for (const auto& [type, length] : {std::pair{"sPLT", 0x71000000u}, std::pair{"zzZz", 5000u}}) {
    SCOPED_TRACE(type);
    std::string error;
    // The decoder is called directly here because DecodeChecked keeps the error text to itself,
    // and the point is which check refused the file, not just that it failed.
    EXPECT_FALSE(DecodeImageBytes(WithChunkAfterHeader(png, type, length, palette), out, &error));
    EXPECT_NE(error.find("chunk longer than the data"), std::string::npos) << error;
  }
  // A chunk length with the top bit set is not a length.
  std::string error;
  // Without its top bit this length would be 16, the true size of the data, so that bit is the
  // only thing wrong. PNG limits chunk lengths to 31 bits, hence a different message from the one
  // for chunks that are merely too long.
  EXPECT_FALSE(DecodeImageBytes(WithChunkAfterHeader(png, "sPLT", 0x80000010u, palette), out, &error));
  EXPECT_NE(error.find("chunk length out of range"), std::string::npos) << error;
}

}  // namespace
}  // namespace kalv

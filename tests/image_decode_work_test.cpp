// The work a picture may make the decoder do is bounded by the picture's
// size, whatever its file says: PNG image data far beyond the rows, data
// that inflates on past the last row, JPEG scans over too many blocks, and
// a stop request during a decode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codecs/image_codec.h"
#include "tests/image_bombs.h"

namespace kalv {
namespace {

using image_bombs::BuildPngBomb;
using image_bombs::Bytes;
using image_bombs::PngBomb;

struct Decoded {
  bool ok = false;
  std::string error;
  Surface picture;
};

Decoded Decode(const Bytes& bytes, const StopRequested& stop = {}) {
  Decoded d;
  d.ok = DecodeImageBytes(bytes, d.picture, &d.error, kMaxPicturePixels, stop);
  return d;
}

bool AllPixels(const Surface& s, Pixel p) {
  for (Pixel q : s.pixels)
    if (q != p) return false;
  return true;
}

TEST(PngImageData, FarMoreThanTheRowsCanNeedIsRefusedBeforeDecoding) {
  struct Case {
    const char* name;
    PngBomb png;
    bool refused;
  } cases[] = {
      {"1x1 inflating to 128 MiB", {.extra_bytes = 128u << 20}, true},
      {"1x1 after 20000 empty stored blocks", {.empty_blocks = 20000}, true},
      {"64x64 inflating to 128 MiB", {.width = 64, .height = 64, .extra_bytes = 128u << 20}, true},
      {"1x1", {}, false},
      {"64x64 and 1 KiB more", {.width = 64, .height = 64, .extra_bytes = 1024}, false},
      // The most a real encoder writes: noise stored without compression,
      // in chunks of a few bytes.
      {"noise stored", {.width = 300, .height = 200, .noise = true, .compression = 0, .chunk_bytes = 7}, false},
      {"noise compressed", {.width = 300, .height = 200, .noise = true, .compression = 1}, false},
      {"8192x2 after 500 empty blocks", {.width = 8192, .height = 2, .empty_blocks = 500}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = Decode(BuildPngBomb(c.png));
    EXPECT_EQ(d.ok, !c.refused) << d.error;
    if (c.refused) {
      EXPECT_NE(d.error.find("image data far larger than the picture needs"), std::string::npos) << d.error;
    } else {
      EXPECT_EQ(d.picture.width, int(c.png.width));
    }
  }
}

TEST(PngImageData, DataGoingOnPastTheLastRowStillGivesThePicture) {
  // Within the bound for its rows, the stream inflates to 64 times the
  // picture after the last row; the decoder stops at the last row.
  const Bytes png = BuildPngBomb({.width = 512, .height = 512, .level = 77, .extra_bytes = 16u << 20});
  ASSERT_LT(png.size(), 512u * 513u);
  const Decoded d = Decode(png);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.picture.width, 512);
  EXPECT_TRUE(AllPixels(d.picture, PixelRGB(77, 77, 77)));
}

TEST(PngImageData, AStreamCutOffAfterTheLastRowIsStillRefused) {
  // The rows are all there but the stream never ends: the data is cut.
  const Decoded d = Decode(BuildPngBomb({.width = 40, .height = 30, .finish_stream = false}));
  EXPECT_FALSE(d.ok);
}

// --- JPEG scans -----------------------------------------------------------------

TEST(JpegScans, TheBlocksOfAllScansTogetherAreBounded) {
  using image_bombs::BuildJpeg;
  using image_bombs::ManyScans;
  struct Case {
    const char* name;
    int side, components;
    std::vector<jpeg_scan_info> scans;  // empty: the standard progression
    bool refused;
  } cases[] = {
      // The largest picture in the standard progression: ten scans.
      {"4096 colour, standard", 4096, 3, {}, false},
      // 4 M blocks of grey: 127 scans fit, 190 do not.
      {"2048 grey, 127 scans", 2048, 1, ManyScans(2, 1), false},
      {"2048 grey, 190 scans", 2048, 1, ManyScans(3, 1), true},
      // A small picture may have many scans.
      {"256 grey, 253 scans", 256, 1, ManyScans(4, 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = Decode(BuildJpeg(c.side, c.side, c.components, true, c.scans));
    EXPECT_EQ(d.ok, !c.refused) << d.error;
    if (c.refused) {
      EXPECT_NE(d.error.find("scans cover more blocks"), std::string::npos) << d.error;
    } else {
      EXPECT_EQ(d.picture.width, c.side);
    }
  }
}

// --- Stopping -----------------------------------------------------------------

TEST(DecodeStop, AStopRequestEndsADecodeBetweenItsPieces) {
  const Bytes png = BuildPngBomb({.width = 1024, .height = 1024, .noise = true, .compression = 0});
  const Bytes jpeg = image_bombs::BuildJpeg(1024, 1024, 3, true);
  struct Case {
    const char* name;
    const Bytes* bytes;
    int stop_at_call;  // the call of the stop check that answers true; 0: never
    bool decoded;
  } cases[] = {
      {"png, stop at once", &png, 1, false},
      {"png, stop midway", &png, 3, false},
      {"png, no stop", &png, 0, true},
      {"jpeg, stop at once", &jpeg, 1, false},
      {"jpeg, stop midway", &jpeg, 3, false},
      {"jpeg, no stop", &jpeg, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    const Decoded d = Decode(*c.bytes, [&] { return ++calls == c.stop_at_call; });
    EXPECT_EQ(d.ok, c.decoded) << d.error;
    if (c.decoded) {
      // A large picture is looked at more than once on its way.
      EXPECT_GT(calls, 3);
    } else {
      EXPECT_NE(d.error.find("stopped"), std::string::npos) << d.error;
      EXPECT_EQ(calls, c.stop_at_call);
    }
  }
}

}  // namespace
}  // namespace kalv

// Packing of pixel art: runs of one colour and flat-shaded pictures, where
// long matches meet at every run start.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/jcalg1/jcalg1.h"
#include "tests/pixel_art.h"

namespace kalv {
namespace {

using Bytes = std::vector<uint8_t>;

void ExpectRoundTrip(const Bytes& packed, const Bytes& original) {
  const Jcalg1Result r = Jcalg1Decode(packed);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.data == original);
}

size_t DeflatedSize(const Bytes& data) {
  uLongf size = compressBound(uLong(data.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, data.data(), uLong(data.size()), 9) != Z_OK) return 0;
  return size;
}

// Forty runs of distinct colours, a long stretch without them, then the
// colours again in shorter runs. At each later run start the nearest match
// of the whole run is its colour's first run, some 40 KiB back (about 24
// bits of distance); one literal and a repeat of distance 1 cost 13. The
// later runs must cost no more than those: literal, repeat code and the
// gamma length (at most 16 bits below 512) per run.
TEST(Jcalg1Pictures, RunStartTakesALiteralAndARepeatOverAFarCopy) {
  constexpr int kRuns = 40;
  Bytes first;
  for (int c = 0; c < kRuns; ++c) first.insert(first.end(), 400, uint8_t(1 + c));
  for (int i = 0; i < 10000; ++i) first.insert(first.end(), {'A', 'B', 'C'});
  Bytes all = first;
  for (int c = 0; c < kRuns; ++c) all.insert(all.end(), 250 + 3 * c, uint8_t(1 + c));
  for (uint32_t window : {65536u, 1u << 20}) {
    SCOPED_TRACE("window " + std::to_string(window));
    const Bytes before = Jcalg1Encode(first, window);
    const Bytes packed = Jcalg1Encode(all, window);
    const size_t later_bits = kRuns * (9 + 4 + 16);
    EXPECT_LE(packed.size(), before.size() + later_bits / 8 + 4);
    ExpectRoundTrip(packed, all);
  }
}

// Flat-shaded pictures are rows of long runs that mostly repeat the row
// above. At windows that reach a row back they pack below zlib's best;
// nearest-first cuts at the first long match made them twice its size.
TEST(Jcalg1Pictures, FlatShadedPicturesPackBelowDeflate) {
  const pixel_art::Picture picture = pixel_art::GenerateFlat(640, 400, 5);
  struct Case {
    const char* form;
    Bytes data;
  };
  const Case cases[] = {
      {"palette indices", picture.index},
      {"24-bit BMP", pixel_art::Bmp24(picture)},
      {"32-bit pixels", pixel_art::Pixels32(picture)},
  };
  for (const Case& c : cases) {
    for (uint32_t window : {65536u, 262144u, 1u << 20}) {
      SCOPED_TRACE(std::string(c.form) + " window " + std::to_string(window));
      const Bytes packed = Jcalg1Encode(c.data, window);
      EXPECT_LE(packed.size(), DeflatedSize(c.data));
      ExpectRoundTrip(packed, c.data);
    }
  }
}

}  // namespace
}  // namespace kalv

// The blits' row loops: every loop the processor has gives the bytes of the
// plain per-texel loop, forwards and backwards, with and without a key, at
// every length around the vector steps and at every start offset.
#include "platform/render/pixel_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kalv {
namespace {

constexpr Pixel kKeyColour = 0x102030u;

TEST(PixelRowsTest, EveryLoopGivesThePerTexelResult) {
  std::mt19937 rng(21);
  std::vector<Pixel> texels(80), before(80);
  for (Pixel& t : texels) {
    // A third key texels, some with a top byte; other texels with top bytes too.
    t = rng() % 3 == 0 ? (kKeyColour | (rng() % 2 == 0 ? 0xEE000000u : 0u)) : static_cast<Pixel>(rng());
  }
  // Runs of key texels long enough for whole vector steps of them.
  for (int i = 40; i < 56; ++i) texels[static_cast<size_t>(i)] = kKeyColour;
  for (Pixel& b : before) b = static_cast<Pixel>(rng()) & 0xFFFFFFu;
  for (RowLoop loop : {RowLoop::kScalar, RowLoop::kSse2, RowLoop::kAvx2, RowLoop::kSimd128}) {
    if (!RowLoopAvailable(loop)) continue;
    for (bool reversed : {false, true}) {
      for (bool has_key : {false, true}) {
        for (int start = 0; start < 8; ++start) {
          for (int n = 0; n <= 70; ++n) {
            // Reversed rows read from in[0] down to in[-(n - 1)].
            const Pixel* in = texels.data() + (reversed ? start + n - 1 + 2 : start);
            std::vector<Pixel> expected = before, got = before;
            for (int i = 0; i < n; ++i) {
              const Pixel t = (reversed ? in[-i] : in[i]) & 0xFFFFFFu;
              if (!has_key || t != kKeyColour) expected[static_cast<size_t>(i + 3)] = t;
            }
            // The key's own top byte does not count either.
            CopyTexelRowWith(loop, reversed, got.data() + 3, in, n, has_key, 0x77000000u | kKeyColour);
            ASSERT_EQ(got, expected) << "loop " << static_cast<int>(loop) << " reversed " << reversed << " key "
                                     << has_key << " start " << start << " n " << n;
          }
        }
      }
    }
  }
}

TEST(PixelRowsTest, TheChosenLoopIsOneOfThem) {
  std::vector<Pixel> texels(33);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<Pixel>(i % 4 == 0 ? kKeyColour : i * 0x01030507u);
  std::vector<Pixel> a(33, 0x55u), b(33, 0x55u), c(33, 0x55u), d(33, 0x55u);
  CopyTexelRow(a.data(), texels.data(), 33, true, kKeyColour);
  CopyTexelRowWith(RowLoop::kScalar, false, b.data(), texels.data(), 33, true, kKeyColour);
  CopyTexelRowReversed(c.data(), texels.data() + 32, 33, true, kKeyColour);
  CopyTexelRowWith(RowLoop::kScalar, true, d.data(), texels.data() + 32, 33, true, kKeyColour);
  EXPECT_EQ(a, b);
  EXPECT_EQ(c, d);
  EXPECT_EQ(a[0], 0x55u);  // a key texel
  EXPECT_EQ(a[1], texels[1] & 0xFFFFFFu);
}

}  // namespace
}  // namespace kalv

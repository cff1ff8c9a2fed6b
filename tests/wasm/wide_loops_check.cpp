// The WebAssembly build's wide pixel loops (SIMD) against the portable
// ones, run under node's WASI by scripts/web-test.sh: the triangle span
// loops over random spans of every mode (power-of-two and other texture
// sides, steps inside and beyond 32 bits, every length up to 40) and the
// blit row loops at every length and offset. Prints what differs and exits 1
// when anything does, or when the build has no wide loops to hold against
// the portable ones.
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/device3d/tri_span.h"
#include "platform/render/pixel_rows.h"

namespace kalv {
namespace {

int CheckSpans() {
  std::mt19937_64 rng(3);
  struct Side {
    int w, h;
  };
  const Side sides[] = {{64, 32}, {100, 37}, {1, 64}, {256, 256}, {7, 256}, {128, 3}};
  int differing = 0, runs = 0;
  for (const Side& side : sides) {
    std::vector<Pixel> texels(static_cast<size_t>(side.w * side.h));
    for (Pixel& p : texels) p = rng() % 6 == 0 ? (0x123456u | 0x5A000000u) : static_cast<Pixel>(rng());
    tri::SpanTexels t;
    t.texels = texels.data();
    t.width = side.w;
    t.height = side.h;
    t.mask_x = side.w > 1 && (side.w & (side.w - 1)) == 0 ? side.w - 1 : 0;
    t.mask_y = side.h > 1 && (side.h & (side.h - 1)) == 0 ? side.h - 1 : 0;
    t.key = 0x123456u;
    for (unsigned mode = 0; mode < tri::kSpanModes; ++mode) {
      t.keyed = (mode & tri::kSpanKeyed) != 0;
      for (int r = 0; r < 2000; ++r) {
        // Steps of about a texel, of many texels, beyond 32 bits, and tiny.
        const int64_t ranges[] = {1 << 16, 1 << 20, int64_t{1} << 34, 300};
        const int64_t range = ranges[r % 4];
        const auto pick = [&](int64_t half) { return static_cast<int64_t>(rng() % (2 * half + 1)) - half; };
        tri::SpanSteps s;
        s.base_u = pick(1000000);
        s.base_v = pick(1000);
        s.pu = pick(1 << 19);
        s.pv = pick(1 << 19);
        s.du = pick(range);
        s.dv = pick(range);
        s.pf = r % 4 == 2 ? pick(int64_t{1} << 35) : pick(int64_t{1} << 24);
        s.df = pick(1 << 21);
        const int64_t n = 1 + static_cast<int64_t>(rng() % 40);
        std::vector<Pixel> portable(48), wide(48);
        for (size_t i = 0; i < portable.size(); ++i) portable[i] = wide[i] = static_cast<Pixel>(rng());
        tri::PortableSpan(mode)(portable.data(), n, t, s, 0x0A0B0Cu);
        tri::Simd128Span(mode)(wide.data(), n, t, s, 0x0A0B0Cu);
        ++runs;
        if (portable != wide) {
          if (differing < 5) {
            std::printf("span differs: %dx%d mode %u n %lld du %lld dv %lld\n", side.w, side.h, mode,
                        static_cast<long long>(n), static_cast<long long>(s.du), static_cast<long long>(s.dv));
          }
          ++differing;
        }
      }
    }
  }
  std::printf("triangle spans: %d of %d differ\n", differing, runs);
  return differing;
}

int CheckRows() {
  constexpr Pixel kKey = 0x102030u;
  std::mt19937 rng(21);
  std::vector<Pixel> texels(80), before(80);
  for (Pixel& t : texels) t = rng() % 3 == 0 ? (kKey | (rng() % 2 == 0 ? 0xEE000000u : 0u)) : static_cast<Pixel>(rng());
  for (int i = 40; i < 56; ++i) texels[static_cast<size_t>(i)] = kKey;  // whole steps of key texels
  for (Pixel& b : before) b = static_cast<Pixel>(rng()) & 0xFFFFFFu;
  int differing = 0, runs = 0;
  for (const bool reversed : {false, true}) {
    for (const bool has_key : {false, true}) {
      for (int start = 0; start < 8; ++start) {
        for (int n = 0; n <= 70; ++n) {
          const Pixel* in = texels.data() + (reversed ? start + n - 1 + 2 : start);
          std::vector<Pixel> portable = before, wide = before;
          CopyTexelRowWith(RowLoop::kScalar, reversed, portable.data() + 3, in, n, has_key, 0x77000000u | kKey);
          CopyTexelRowWith(RowLoop::kSimd128, reversed, wide.data() + 3, in, n, has_key, 0x77000000u | kKey);
          ++runs;
          differing += portable != wide;
        }
      }
    }
  }
  std::printf("blit rows: %d of %d differ\n", differing, runs);
  return differing;
}

}  // namespace
}  // namespace kalv

int main() {
  using namespace kalv;
  if (tri::Simd128Span(0) == nullptr || !RowLoopAvailable(RowLoop::kSimd128)) {
    std::printf("wide_loops_check: this build has no SIMD loops\n");
    return 1;
  }
  const int differing = CheckSpans() + CheckRows();
  return differing == 0 ? 0 : 1;
}

// The WebAssembly build's wide pixel loops (SIMD) against the portable
// ones, run under node's WASI by scripts/web-test.sh: the triangle span
// loops over random spans of every mode (power-of-two and other texture
// sides, steps inside and beyond 32 bits, every length up to 40), the blit
// row loops at every length and offset, and the textured quad row loops over
// random placements (magnified, minified, at their own size, mirrored,
// turned, clipped; every blend, both filters, with and without a key
// colour). Prints what differs and exits 1
// when anything does, or when the build has no wide loops to hold against
// the portable ones.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/device3d/tri_span.h"
#include "platform/render/pixel_rows.h"
#include "platform/render/quad_raster.h"
#include "platform/render/quad_rows.h"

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


// Random texels with top bytes, key texels alone and in blocks (whole groups
// of them take shortcuts in the wide loops).
Surface RandomTexture(std::mt19937& rng, int w, int h, Pixel key) {
  Surface t(w, h);
  for (Pixel& p : t.pixels) p = rng() % 6 == 0 ? (key | 0x33000000u) : static_cast<Pixel>(rng());
  for (int y = h / 3; y < h / 3 + h / 4; ++y) {
    for (int x = w / 4; x < w / 2; ++x) t.Row(y)[x] = key;
  }
  return t;
}

// Corners of a w x h quad scaled by (sx, sy) (negative: mirrored) and turned
// by `angle` about its top-left corner.
QuadCorners Placed(float w, float h, float sx, float sy, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float xs[4] = {0, w * sx, w * sx, 0}, ys[4] = {0, 0, h * sy, h * sy};
  QuadCorners q;
  for (int i = 0; i < 4; ++i) {
    q.x[i] = xs[i] * c - ys[i] * s;
    q.y[i] = xs[i] * s + ys[i] * c;
  }
  return q;
}

int CheckQuads() {
  constexpr Pixel kKey = 0x203040u;
  std::mt19937 rng(23);
  const auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(rng() % 100001) / 100000.0f; };
  Surface untouched(131, 97);
  for (size_t i = 0; i < untouched.pixels.size(); ++i) {
    untouched.pixels[i] = static_cast<Pixel>(i * 2654435761u) & 0xFFFFFFu;
  }
  const int alphas[] = {255, 131, 1, 200};
  int differing = 0, runs = 0, drawn = 0;
  for (int r = 0; r < 2000; ++r) {
    // Sides from one texel to wider than the row cache holds.
    const int sides[] = {1, 3, 7, 13, 37, 64, 300, 2000};
    const int tw = sides[rng() % 8], th = sides[rng() % 6];
    const Surface texture = RandomTexture(rng, tw, th, kKey);
    float sx = 1, sy = 1, angle = 0;
    switch (r % 5) {
      case 0:  // magnified
        sx = uniform(1.0f, 12.0f), sy = uniform(1.0f, 12.0f);
        break;
      case 1:  // minified
        sx = uniform(0.02f, 1.0f), sy = uniform(0.05f, 1.0f);
        break;
      case 2:  // turned, at any scale
        sx = uniform(0.1f, 4.0f), sy = uniform(0.1f, 4.0f), angle = uniform(-3.2f, 3.2f);
        break;
      default:  // at its own size, often on whole or half pixels
        break;
    }
    if (rng() % 3 == 0) sx = -sx;  // mirrored
    if (rng() % 4 == 0) sy = -sy;
    const QuadCorners corners = Placed(static_cast<float>(tw), static_cast<float>(th), sx, sy, angle);
    const float x = r % 2 == 0 ? static_cast<float>(rng() % 100) - 20.0f : uniform(-40.0f, 120.0f);
    const float y = r % 2 == 0 ? static_cast<float>(rng() % 80) - 15.0f : uniform(-30.0f, 90.0f);
    QuadDrawState state;
    state.clip = rng() % 2 == 0 ? Rect{0, 0, untouched.width, untouched.height}
                                : Rect{static_cast<int>(rng() % 40), static_cast<int>(rng() % 30), 70, 50};
    state.key = kKey | 0x77000000u;  // the key's top byte does not count
    for (int blend = 0; blend < 3; ++blend) {
      for (const bool bilinear : {false, true}) {
        for (const bool keyed : {false, true}) {
          state.additive = blend == 2;
          state.bilinear = bilinear;
          state.has_key = keyed;
          const int alpha = blend == 0 ? 255 : alphas[rng() % 4];
          Surface portable = untouched, wide = untouched;
          DrawTexturedQuad(portable, texture, x, y, corners, alpha, state, QuadLoops::kPortable);
          DrawTexturedQuad(wide, texture, x, y, corners, alpha, state, QuadLoops::kWidest);
          ++runs;
          drawn += portable.pixels != untouched.pixels;
          if (portable.pixels != wide.pixels) {
            if (differing < 5) {
              std::printf("quad differs: %dx%d scale %g %g angle %g at %g %g blend %d%s%s\n", tw, th, sx, sy, angle, x,
                          y, blend, bilinear ? " bilinear" : "", keyed ? " keyed" : "");
            }
            ++differing;
          }
        }
      }
    }
  }
  std::printf("quad rows: %d of %d differ (%d drew)\n", differing, runs, drawn);
  // Most placements must draw, or the comparison means little.
  return differing + (drawn * 2 < runs ? 1 : 0);
}

}  // namespace
}  // namespace kalv

int main() {
  using namespace kalv;
  if (tri::Simd128Span(0) == nullptr || !RowLoopAvailable(RowLoop::kSimd128) ||
      quad::WideRowLoops(quad::Blend::kCopy, quad::KeyTest::kNone, false).run == nullptr) {
    std::printf("wide_loops_check: this build has no SIMD loops\n");
    return 1;
  }
  const int differing = CheckSpans() + CheckRows() + CheckQuads();
  return differing == 0 ? 0 : 1;
}

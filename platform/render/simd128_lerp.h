// The blend the bilinear filters and the fog share, four pixels (16 16-bit
// channels) at a time with WebAssembly SIMD: the same rounding as
// raster::Lerp, so the same bytes. Only for builds with KALV_HAVE_SIMD128.
#pragma once

#include "platform/render/simd128_target.h"

#if KALV_HAVE_SIMD128
namespace kalv::simd128 {

// Weights of 0..256 are held as 64 w (at most 16384), the form Lerp16 takes.
constexpr int kWeightShift = 6;

// (a * (256 - w) + b * w + 128) >> 8 per 16-bit channel, from w64 = 64 w:
// a + floor(((b - a) w + 128) / 256). i16x8.q15mulr_sat_s gives
// floor((x y + 2^14) / 2^15), which for x = 2 (b - a) and y = 64 w is that
// floor; |x| <= 510 and y <= 16384 never saturate.
inline v128_t Lerp16(v128_t a, v128_t b, v128_t w64) {
  const v128_t d = wasm_i16x8_sub(b, a);
  return wasm_i16x8_add(a, wasm_i16x8_q15mulr_sat(wasm_i16x8_add(d, d), w64));
}

// The weights of four pixels (0..256 in 32-bit lanes) in Lerp16's form,
// spread over the channels of pixels 0 1 (lo) and 2 3 (hi), the order
// u16x8.extend_{low,high}_u8x16 gives the channels.
struct Weights16 {
  v128_t lo, hi;
};
inline Weights16 Spread(v128_t w) {
  const v128_t w64 = wasm_i32x4_shl(w, kWeightShift);
  return Weights16{wasm_i8x16_shuffle(w64, w64, 0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5),
                   wasm_i8x16_shuffle(w64, w64, 8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13)};
}

// Four pixels' channels, 16 bits each: pixels 0 1 and pixels 2 3.
struct Channels16 {
  v128_t lo, hi;
};
inline Channels16 Widen(v128_t pixels) {
  return Channels16{wasm_u16x8_extend_low_u8x16(pixels), wasm_u16x8_extend_high_u8x16(pixels)};
}
inline v128_t Narrow(const Channels16& c) { return wasm_u8x16_narrow_i16x8(c.lo, c.hi); }
inline Channels16 Lerp(const Channels16& a, const Channels16& b, const Weights16& w) {
  return Channels16{Lerp16(a.lo, b.lo, w.lo), Lerp16(a.hi, b.hi, w.hi)};
}

}  // namespace kalv::simd128
#endif

#include "base/exact_maths.h"

#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>

// Every operation below is a single IEEE-754 double operation whose result
// the standard fixes; fused multiply-adds would change the roundings, so
// the build turns contraction off (-ffp-contract=off) and so does this file
// for compilers that honour the pragma.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif
// Extended-precision intermediates (x87) would round differently too.
#if FLT_EVAL_METHOD != 0
#error "the engine's maths needs float and double arithmetic without extended precision"
#endif

namespace kalv {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kHalfPi = 0x1.921fb54442d18p+0;
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// pi/2 as three parts: the first two have 33 significant bits, so that
// n times either is exact for n < 2^20.
constexpr double kHalfPi1 = 0x1.921fb544p+0;
constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
constexpr double kCodyWaiteLimit = 0x1p20;

// Adding and taking away 1.5 * 2^52 rounds a double below 2^51 to the
// nearest integer (ties to even) in the default rounding mode.
constexpr double kRoundingShift = 0x1.8p52;
double RoundToIntegral(double v) { return (v + kRoundingShift) - kRoundingShift; }

bool IsFinite(double v) { return v - v == 0.0; }
double Abs(double v) { return std::bit_cast<double>(std::bit_cast<uint64_t>(v) & ~(uint64_t{1} << 63)); }
bool SignBit(double v) { return (std::bit_cast<uint64_t>(v) >> 63) != 0; }
double WithSignOf(double magnitude, double sign) { return SignBit(sign) ? -Abs(magnitude) : Abs(magnitude); }

// The bits of 2/pi after the binary point, 32 to a word, most significant
// first: enough for the largest double.
constexpr uint32_t kTwoOverPiBits[] = {
    0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561,
    0xB7246E3A, 0x424DD2E0, 0x06492EEA, 0x09D1921C, 0xFE1DEB1C, 0xB129A73E, 0xE88235F5, 0x2EBB4484,
    0xE99C7026, 0xB45F7E41, 0x3991D639, 0x835339F4, 0x9C845F8B, 0xBDF9283B, 0x1FF897FF, 0xDE05980F,
    0xEF2F118B, 0x5A0A6D1F, 0x6D367ECF, 0x27CB09B7, 0x4F463F66, 0x9E5FEA2D, 0x7527BAC7, 0xEBE5F17B,
    0x3D0739F7, 0x8A5292EA, 0x6BFB5FB1, 0x1F8D5D08, 0x56033046, 0xFC7B6BAB, 0xF0CFBC20, 0x9AF4361D};

// 32 bits of 2/pi starting with bit `first` after the binary point (1-based).
uint32_t TwoOverPiWord(int first) {
  const int word = (first - 1) / 32, shift = (first - 1) % 32;
  const uint64_t pair = (uint64_t{kTwoOverPiBits[word]} << 32) | kTwoOverPiBits[word + 1];
  return static_cast<uint32_t>(pair >> (32 - shift));
}

// 64 bits [low, low + 64) of a little-endian number of 32-bit limbs.
uint64_t LimbBits(const uint32_t* limbs, int low) {
  const int limb = low / 32, shift = low % 32;
  const uint64_t a = limbs[limb], b = limbs[limb + 1], c = limbs[limb + 2];
  const uint64_t lowPart = (a | (b << 32)) >> shift;
  return shift == 0 ? lowPart : lowPart | (c << (64 - shift));
}

// An angle as n quarter turns plus a remainder in [-pi/4, pi/4].
struct Reduced {
  int64_t quarters;
  double rest;
};

// Angles beyond 2^20: x times 2/pi taken modulo 4 with integers, from as
// many bits of 2/pi as the size of x needs (x = m * 2^e, m an integer of 53
// bits; the bits of 2/pi whose product with x is a multiple of 4 are left
// out, the 192 that follow are kept).
Reduced ReduceLarge(double ax) {
  const uint64_t bits = std::bit_cast<uint64_t>(ax);
  const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int e = static_cast<int>(bits >> 52) - 1075;
  const int skipped = e >= 2 ? e - 2 : 0;
  constexpr int kKept = 192, kKeptLimbs = kKept / 32;
  uint32_t g[kKeptLimbs];  // little-endian
  for (int i = 0; i < kKeptLimbs; ++i) g[i] = TwoOverPiWord(skipped + 1 + 32 * (kKeptLimbs - 1 - i));
  const uint32_t mLimbs[2] = {static_cast<uint32_t>(m), static_cast<uint32_t>(m >> 32)};
  uint32_t product[kKeptLimbs + 4] = {};
  for (int i = 0; i < 2; ++i) {
    uint64_t carry = 0;
    for (int j = 0; j < kKeptLimbs; ++j) {
      const uint64_t t = uint64_t{mLimbs[i]} * g[j] + product[i + j] + carry;
      product[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    product[i + kKeptLimbs] = static_cast<uint32_t>(carry);
  }
  // Bit `one` of the product has the weight of a whole quarter turn.
  const int one = kKept + skipped - e;
  int64_t quarters = static_cast<int64_t>((LimbBits(product, one) & 3));
  uint64_t high = LimbBits(product, one - 64), low = LimbBits(product, one - 128);
  bool negative = false;
  if (high >> 63) {  // past half a quarter turn: count it, keep 1 - fraction
    ++quarters;
    negative = true;
    high = ~high;
    low = ~low + 1;
    if (low == 0) ++high;
  }
  const double fraction = static_cast<double>(high) * 0x1p-64 + static_cast<double>(low) * 0x1p-128;
  return {quarters, (negative ? -fraction : fraction) * kHalfPi};
}

Reduced Reduce(double x) {
  if (Abs(x) <= kQuarterPi) return {0, x};
  if (Abs(x) < kCodyWaiteLimit) {
    const double n = RoundToIntegral(x * kTwoOverPi);
    return {static_cast<int64_t>(n), ((x - n * kHalfPi1) - n * kHalfPi2) - n * kHalfPi3};
  }
  const Reduced r = ReduceLarge(Abs(x));
  return SignBit(x) ? Reduced{-r.quarters, -r.rest} : r;
}

// Taylor series on [-pi/4, pi/4]; the first term left out is below 2^-60.
double SinKernel(double r) {
  if (Abs(r) < 0x1p-27) return r;  // r^3 / 6 is below half an ulp; keeps -0
  const double z = r * r;
  const double p =
      -1.0 / 6 +
      z * (1.0 / 120 +
           z * (-1.0 / 5040 +
                z * (1.0 / 362880 +
                     z * (-1.0 / 39916800 +
                          z * (1.0 / 6227020800 + z * (-1.0 / 1307674368000 + z * (1.0 / 355687428096000)))))));
  return r + r * z * p;
}

double CosKernel(double r) {
  const double z = r * r;
  const double p =
      1.0 / 24 +
      z * (-1.0 / 720 +
           z * (1.0 / 40320 +
                z * (-1.0 / 3628800 +
                     z * (1.0 / 479001600 +
                          z * (-1.0 / 87178291200 +
                               z * (1.0 / 20922789888000 + z * (-1.0 / 6402373705728000)))))));
  return (1.0 - 0.5 * z) + z * z * p;
}

// sin(x + quarter * pi/2) from the reduced angle.
double SinOfReduced(const Reduced& r, int64_t extra) {
  switch ((r.quarters + extra) & 3) {
    case 0: return SinKernel(r.rest);
    case 1: return CosKernel(r.rest);
    case 2: return -SinKernel(r.rest);
    default: return -CosKernel(r.rest);
  }
}

// atan(k / 8) for k = 0 ... 8.
constexpr double kAtanEighths[] = {0.0,
                                   0x1.fd5ba9aac2f6ep-4,
                                   0x1.f5b75f92c80ddp-3,
                                   0x1.6f61941e4def1p-2,
                                   0x1.dac670561bb4fp-2,
                                   0x1.1e00babdefeb4p-1,
                                   0x1.4978fa3269ee1p-1,
                                   0x1.700a7c5784634p-1,
                                   kQuarterPi};

// atan(t) for 0 <= t <= 1: atan(c) + atan((t - c) / (1 + t c)) with c the
// nearest eighth, leaving a series in |u| <= 1/16.
double AtanUnit(double t) {
  const double k = RoundToIntegral(t * 8);
  const double c = k * 0.125;
  const double u = (t - c) / (1.0 + t * c);
  const double z = u * u;
  const double p =
      -1.0 / 3 + z * (1.0 / 5 + z * (-1.0 / 7 + z * (1.0 / 9 + z * (-1.0 / 11 + z * (1.0 / 13 + z * (-1.0 / 15))))));
  return kAtanEighths[static_cast<int>(k)] + (u + u * z * p);
}

// atan(t) for t >= 0 (also infinite).
double AtanNonNegative(double t) { return t > 1.0 ? kHalfPi - AtanUnit(1.0 / t) : AtanUnit(t); }

}  // namespace

double SinD(double radians) {
  if (!IsFinite(radians)) return kNaN;
  return SinOfReduced(Reduce(radians), 0);
}

double CosD(double radians) {
  if (!IsFinite(radians)) return kNaN;
  return SinOfReduced(Reduce(radians), 1);
}

float SinF(float radians) { return static_cast<float>(SinD(radians)); }
float CosF(float radians) { return static_cast<float>(CosD(radians)); }

float AtanF(float v) {
  if (v != v) return v;
  return static_cast<float>(WithSignOf(AtanNonNegative(Abs(v)), v));
}

float Atan2F(float y, float x) {
  if (y != y || x != x) return static_cast<float>(kNaN);
  const double ay = Abs(y), ax = Abs(x);
  double a;
  if (ay == 0.0)
    a = 0.0;
  else if (ax == kInfinity)
    a = ay == kInfinity ? kQuarterPi : 0.0;
  else if (ay == kInfinity || ax == 0.0)
    a = kHalfPi;
  else
    a = AtanNonNegative(ay / ax);
  if (SignBit(x)) a = kPi - a;
  return static_cast<float>(WithSignOf(a, y));
}

float Log10F(float v) {
  if (v != v) return v;
  if (v < 0) return static_cast<float>(kNaN);
  if (v == 0) return -std::numeric_limits<float>::infinity();
  if (v == std::numeric_limits<float>::infinity()) return v;
  // v = m * 2^e with m in [sqrt(1/2), sqrt(2)); every float is a normal double.
  const uint64_t bits = std::bit_cast<uint64_t>(static_cast<double>(v));
  int e = static_cast<int>(bits >> 52) - 1023;
  double m = std::bit_cast<double>((bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1023} << 52));
  if (m > 0x1.6a09e667f3bcdp+0) {
    m *= 0.5;
    ++e;
  }
  // ln m = 2 atanh(s) with s = (m - 1) / (m + 1), |s| < 0.172.
  const double s = (m - 1.0) / (m + 1.0);
  const double z = s * s;
  const double series =
      1.0 + z * (1.0 / 3 +
                 z * (1.0 / 5 +
                      z * (1.0 / 7 +
                           z * (1.0 / 9 +
                                z * (1.0 / 11 +
                                     z * (1.0 / 13 +
                                          z * (1.0 / 15 + z * (1.0 / 17 + z * (1.0 / 19 + z * (1.0 / 21 + z * (1.0 / 23)))))))))));
  const double lnM = 2.0 * s * series;
  constexpr double kLog10Of2 = 0x1.34413509f79ffp-2, kOneOverLn10 = 0x1.bcb7b1526e50ep-2;
  return static_cast<float>(e * kLog10Of2 + lnM * kOneOverLn10);
}

double Exp2D(double v) {
  if (v != v) return v;
  if (v >= 1024) return kInfinity;
  if (v < -1080) return 0.0;
  const double n = RoundToIntegral(v);
  const double y = (v - n) * 0x1.62e42fefa39efp-1;  // |y| <= ln(2) / 2
  // e^y = 1 + y (1 + y/2 (1 + y/3 (...))), to the term y^13 / 13!.
  double series = 1.0;
  for (int k = 13; k >= 1; --k) series = 1.0 + y * series / k;
  // Scaled by 2^n in two exact powers of two, so that a result beyond the
  // normal range is rounded once.
  const int ni = static_cast<int>(n);
  const int split = ni > 1000 ? 1000 : ni < -1000 ? -1000 : 0;
  const auto power = [](int p) { return std::bit_cast<double>(static_cast<uint64_t>(p + 1023) << 52); };
  return series * power(ni - split) * power(split);
}

}  // namespace kalv

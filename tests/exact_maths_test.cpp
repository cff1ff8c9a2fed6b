#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "base/exact_maths.h"

namespace kalv {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Error of a float result in units in the last place of the float nearest
// to the exact value `exact`.
double FloatUlps(float got, double exact) {
  const float near = static_cast<float>(exact);
  const int e = near == 0 ? -149 : std::max(std::ilogb(near) - 23, -149);
  return std::fabs(static_cast<double>(got) - exact) / std::ldexp(1.0, e);
}

double DoubleUlps(double got, double exact) {
  const int e = exact == 0 ? -1074 : std::max(std::ilogb(exact) - 52, -1074);
  return std::fabs(got - exact) / std::ldexp(1.0, e);
}

// Every `step`-th float from `from` up to `to` (both positive).
std::vector<float> FloatSweep(float from, float to, uint32_t step) {
  std::vector<float> v;
  for (uint32_t b = std::bit_cast<uint32_t>(from); b <= std::bit_cast<uint32_t>(to); b += step)
    v.push_back(std::bit_cast<float>(b));
  return v;
}

// --- Exact values --------------------------------------------------------------

TEST(ExactMaths, ExactValues) {
  const float pi = std::numbers::pi_v<float>;
  struct Case {
    const char* what;
    float got, want;
  };
  const Case cases[] = {
      {"sin 0", SinF(0.0f), 0.0f},           {"cos 0", CosF(0.0f), 1.0f},
      {"sin pi/2", SinF(pi / 2), 1.0f},      {"cos pi", CosF(pi), -1.0f},
      {"sin -pi/2", SinF(-pi / 2), -1.0f},   {"sin 2^-30", SinF(0x1p-30f), 0x1p-30f},
      {"cos 2^-30", CosF(0x1p-30f), 1.0f},   {"atan 0", AtanF(0.0f), 0.0f},
      {"atan 1", AtanF(1.0f), pi / 4},       {"atan inf", AtanF(kInf), pi / 2},
      {"atan -inf", AtanF(-kInf), -pi / 2},  {"atan2 0 1", Atan2F(0.0f, 1.0f), 0.0f},
      {"atan2 0 -1", Atan2F(0.0f, -1.0f), pi}, {"atan2 -0 -1", Atan2F(-0.0f, -1.0f), -pi},
      {"atan2 0 -0", Atan2F(0.0f, -0.0f), pi}, {"atan2 1 0", Atan2F(1.0f, 0.0f), pi / 2},
      {"atan2 -1 0", Atan2F(-1.0f, 0.0f), -pi / 2}, {"atan2 1 1", Atan2F(1.0f, 1.0f), pi / 4},
      {"atan2 -1 -1", Atan2F(-1.0f, -1.0f), -3 * pi / 4}, {"atan2 inf inf", Atan2F(kInf, kInf), pi / 4},
      {"atan2 inf -inf", Atan2F(kInf, -kInf), 3 * pi / 4}, {"atan2 1 inf", Atan2F(1.0f, kInf), 0.0f},
      {"atan2 1 -inf", Atan2F(1.0f, -kInf), pi}, {"atan2 inf 5", Atan2F(kInf, 5.0f), pi / 2},
      {"log10 1", Log10F(1.0f), 0.0f},       {"log10 0", Log10F(0.0f), -kInf},
      {"log10 inf", Log10F(kInf), kInf},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // Zeros keep their sign.
  EXPECT_TRUE(std::signbit(SinF(-0.0f)));
  EXPECT_TRUE(std::signbit(AtanF(-0.0f)));
  EXPECT_TRUE(std::signbit(Atan2F(-0.0f, 1.0f)));
  EXPECT_EQ(SinD(0.0), 0.0);
  EXPECT_EQ(CosD(0.0), 1.0);
  // Powers of ten and of two come out whole.
  float ten = 1.0f;
  for (int k = 0; k <= 10; ++k, ten *= 10) EXPECT_EQ(Log10F(ten), static_cast<float>(k)) << "log10 1e" << k;
  for (int k = -1074; k <= 1023; ++k) ASSERT_EQ(Exp2D(k), std::ldexp(1.0, k)) << "2^" << k;
  EXPECT_EQ(Exp2D(1024), std::numeric_limits<double>::infinity());
  EXPECT_EQ(Exp2D(-1100), 0.0);
  EXPECT_LT(DoubleUlps(Exp2D(1023.75), std::exp2(1023.75)), 2.0);
}

TEST(ExactMaths, NoValueGivesNaN) {
  for (float v : {kInf, -kInf, kNaN}) {
    EXPECT_TRUE(std::isnan(SinF(v))) << v;
    EXPECT_TRUE(std::isnan(CosF(v))) << v;
    EXPECT_TRUE(std::isnan(SinD(v))) << v;
    EXPECT_TRUE(std::isnan(CosD(v))) << v;
  }
  EXPECT_TRUE(std::isnan(AtanF(kNaN)));
  EXPECT_TRUE(std::isnan(Atan2F(kNaN, 1.0f)));
  EXPECT_TRUE(std::isnan(Atan2F(1.0f, kNaN)));
  EXPECT_TRUE(std::isnan(Log10F(-1.0f)));
  EXPECT_TRUE(std::isnan(Log10F(kNaN)));
  EXPECT_TRUE(std::isnan(Exp2D(std::nan(""))));
}

// --- Identities ----------------------------------------------------------------

TEST(ExactMaths, SymmetriesHoldBitForBit) {
  for (float x : FloatSweep(0x1p-20f, 3.0e38f, 40009)) {
    ASSERT_EQ(SinF(-x), -SinF(x)) << x;
    ASSERT_EQ(CosF(-x), CosF(x)) << x;
    ASSERT_EQ(AtanF(-x), -AtanF(x)) << x;
    ASSERT_EQ(Atan2F(-x, 1.0f), -Atan2F(x, 1.0f)) << x;
  }
}

TEST(ExactMaths, QuarterTurnsSwapSineAndCosine) {
  // sin(x + pi/2) = cos x, taken in double where x + pi/2 is exact enough.
  for (double x = -50; x < 50; x += 0.0137) {
    ASSERT_NEAR(SinD(x + std::numbers::pi / 2), CosD(x), 1e-14) << x;
    ASSERT_NEAR(SinD(x) * SinD(x) + CosD(x) * CosD(x), 1.0, 4e-16) << x;
  }
}

// --- Accuracy against the C library's double functions --------------------------

TEST(ExactMaths, SineAndCosineAreCorrectlyRoundedFloats) {
  // Every 997th float up to a million radians, then the large angles up to
  // the largest float, whose reduction needs hundreds of bits of 2/pi.
  const std::vector<float> sweeps[] = {FloatSweep(0x1p-126f, 1.0e6f, 997), FloatSweep(1.0e6f, 3.4e38f, 4099)};
  for (const std::vector<float>& sweep : sweeps) {
    double worstSin = 0, worstCos = 0;
    for (float x : sweep) {
      worstSin = std::max(worstSin, FloatUlps(SinF(x), std::sin(static_cast<double>(x))));
      worstCos = std::max(worstCos, FloatUlps(CosF(x), std::cos(static_cast<double>(x))));
    }
    EXPECT_LT(worstSin, 0.501) << "up to " << sweep.back();
    EXPECT_LT(worstCos, 0.501) << "up to " << sweep.back();
  }
}

TEST(ExactMaths, SineAndCosineNearMultiplesOfHalfPi) {
  // The floats nearest to k pi/2 leave the smallest remainders, where a
  // short reduction loses all its digits.
  for (int k = 1; k < 200000; k += 7) {
    const float x = static_cast<float>(k * (std::numbers::pi / 2));
    for (float y : {std::nextafter(x, 0.0f), x, std::nextafter(x, kInf)}) {
      ASSERT_LT(FloatUlps(SinF(y), std::sin(static_cast<double>(y))), 0.501) << y;
      ASSERT_LT(FloatUlps(CosF(y), std::cos(static_cast<double>(y))), 0.501) << y;
    }
  }
}

TEST(ExactMaths, DoubleSineAndCosineAreWithinAFewUlps) {
  double worst = 0;
  for (double x = -700; x < 700; x += 0.000731) {
    worst = std::max(worst, DoubleUlps(SinD(x), std::sin(x)));
    worst = std::max(worst, DoubleUlps(CosD(x), std::cos(x)));
  }
  for (double x : {1.0e7, 123456789.125, 1.0e22, 0x1p1000, 1.7e308}) {
    worst = std::max(worst, DoubleUlps(SinD(x), std::sin(x)));
    worst = std::max(worst, DoubleUlps(CosD(x), std::cos(x)));
  }
  EXPECT_LT(worst, 3.0);
  // A double very near a multiple of pi/2 (2^-61 away): its cosine is the
  // remainder, -0x1.14ae72e6ba22fp-61 rounded from the exact value (where
  // glibc's cos is 8 units off).
  EXPECT_LT(DoubleUlps(CosD(6381956970095103.0 * 0x1p797), -0x1.14ae72e6ba22fp-61), 2.0);
}

TEST(ExactMaths, ArcTangentsAreCorrectlyRoundedFloats) {
  double worst = 0;
  for (float v : FloatSweep(0x1p-126f, 3.0e38f, 20011)) worst = std::max(worst, FloatUlps(AtanF(v), std::atan(double(v))));
  EXPECT_LT(worst, 0.501);
  worst = 0;
  for (float y = -20; y <= 20; y += 0.173f)
    for (float x = -20; x <= 20; x += 0.191f)
      worst = std::max(worst, FloatUlps(Atan2F(y, x), std::atan2(double(y), double(x))));
  EXPECT_LT(worst, 0.501);
}

TEST(ExactMaths, LogarithmAndPowerAreAccurate) {
  double worst = 0;
  for (float v : FloatSweep(0x1p-149f, 3.4e38f, 3001)) worst = std::max(worst, FloatUlps(Log10F(v), std::log10(double(v))));
  EXPECT_LT(worst, 0.501);
  worst = 0;
  for (double v = -1070; v < 1023; v += 0.0173) worst = std::max(worst, DoubleUlps(Exp2D(v), std::exp2(v)));
  EXPECT_LT(worst, 2.0);
}

// --- The same bits everywhere ---------------------------------------------------

// A checksum over the bits of many results. The functions use only
// operations whose results IEEE-754 fixes, so this sum is the same for every
// compiler, processor and C library; it changes when contraction into fused
// multiply-adds, extended precision or a change of the arithmetic creeps in.
TEST(ExactMaths, ResultsHaveTheRecordedBits) {
  uint64_t sum = 14695981039346656037ull;
  const auto add = [&sum](uint64_t bits) { sum = (sum ^ bits) * 1099511628211ull; };
  for (float x : FloatSweep(0x1p-30f, 1.0e30f, 1000003)) {
    add(std::bit_cast<uint32_t>(SinF(x)));
    add(std::bit_cast<uint32_t>(CosF(x)));
    add(std::bit_cast<uint32_t>(AtanF(x)));
    add(std::bit_cast<uint32_t>(Atan2F(x, 0.37f)));
    add(std::bit_cast<uint32_t>(Log10F(x)));
    add(std::bit_cast<uint64_t>(SinD(x * 1.000000001)));
    add(std::bit_cast<uint64_t>(CosD(x * 1.000000001)));
  }
  for (double v = -1070; v < 1023; v += 0.37) add(std::bit_cast<uint64_t>(Exp2D(v)));
  EXPECT_EQ(sum, 0xcd9d2dc3c2a7d520u) << std::hex << sum;
}

}  // namespace
}  // namespace kalv

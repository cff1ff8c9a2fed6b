// The engine's own trigonometric, logarithm and power functions. They use
// only IEEE-754 double additions, multiplications and divisions (no lookups
// in the C library, no extended precision), so a frame or a sample computed
// from them has the same bits on every platform and C library: the C
// libraries' sinf, cosf, atan2f, log10f ... are accurate but round a few
// results differently from each other.
//
// The float functions work in double and round once at the end, so they are
// correctly rounded but for a few arguments in a billion; the double ones
// are good to a few units in the last place of a double. Infinite and NaN
// arguments give NaN where the mathematical function has no value.
#pragma once

namespace kalv {

// Sine and cosine of an angle in radians, with the argument reduced
// correctly for every finite angle (also far beyond 2 pi).
float SinF(float radians);
float CosF(float radians);
double SinD(double radians);
double CosD(double radians);

// Arc tangent in radians: AtanF in (-pi/2, pi/2), Atan2F(y, x) the angle of
// the point (x, y) in [-pi, pi] with the C library's rules for zeros and
// infinities.
float AtanF(float v);
float Atan2F(float y, float x);

// Base-10 logarithm: -infinity at 0, NaN below 0.
float Log10F(float v);

// 2 to the power v; exact where v is an integer.
double Exp2D(double v);

}  // namespace kalv

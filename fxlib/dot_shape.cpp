#include "fxlib/dot_shape.h"

#include <cmath>
#include <cstring>

#include "base/exact_maths.h"
#include "base/value_helpers.h"
#include "fxlib/effects_library.h"

namespace kalv {
namespace {

constexpr int32_t kFrameCentreX = 400;
constexpr int32_t kFrameCentreY = 300;
constexpr int32_t kFrameRight = 800;
constexpr int32_t kFrameBottom = 600;
constexpr float kProjection = 512.0f;

// The sines and cosines of one point's random angle r and its place t.
struct Angles {
  float cr, sr, ct, st;
  int32_t r;
};

// Nearest, halves to even; a spin of inf or NaN makes the turned values
// NaN, which count as 0 instead of being converted.
int32_t Round(float v) { return RoundToInt32(v); }
// "10 a x 10 b": each factor scaled in single precision, rounded once.
int32_t Product(float a, float b) { return Round((a * 10.0f) * (b * 10.0f)); }
int32_t Hundred(float a) { return Round(a * 100.0f); }

struct Point {
  int32_t x, y, z;
};

using Formula = Point (*)(const Angles&);

struct NamedFormula {
  const char* name;
  Formula formula;
};

Point Sphere(const Angles& a) { return {Product(a.cr, a.ct), Product(a.cr, a.st), Hundred(a.sr)}; }

// Every shape but "3dstars" (which draws its own random numbers).
const NamedFormula kFormulas[] = {
    {"sphere", Sphere},
    {"cone", [](const Angles& a) { return Point{Product(a.cr, a.ct), Product(a.cr, a.st), Hundred(a.st)}; }},
    {"twist",
     [](const Angles& a) { return Point{Product(a.sr, a.cr), Round((a.sr * 20.0f) * (a.sr * 10.0f)), Hundred(a.sr)}; }},
    {"cylinder", [](const Angles& a) { return Point{Product(a.cr, a.cr), Product(a.cr, a.sr), Hundred(a.st)}; }},
    {"hat", [](const Angles& a) { return Point{Product(a.cr, a.cr), Product(a.ct, a.sr), Hundred(a.st)}; }},
    {"bendplain", [](const Angles& a) { return Point{Product(a.ct, a.ct), Product(a.ct, a.sr), Hundred(a.st)}; }},
    {"curl", [](const Angles& a) { return Point{Product(a.ct, a.ct), Product(a.ct, a.st), Hundred(a.st)}; }},
    {"torus2",
     [](const Angles& a) {
       // z takes the random angle as radians.
       const float s = static_cast<float>(SinD(static_cast<double>(a.r)));
       return Point{Product(a.cr, a.ct), Product(a.ct, a.st), Round(100.0f * s)};
     }},
    {"waveyplain", [](const Angles& a) { return Point{Product(a.cr, a.ct), Product(a.ct, a.sr), Hundred(a.sr)}; }},
    {"torus", [](const Angles& a) { return Point{Round((a.ct * 10.0f) * 10.0f), Product(a.cr, a.sr), Hundred(a.st)}; }},
    {"pillow", [](const Angles& a) { return Point{Product(a.cr, a.ct), Product(a.sr, a.st), Hundred(a.sr)}; }},
    {"plain1", [](const Angles& a) { return Point{Product(a.cr, a.cr), Product(a.sr, a.sr), Hundred(a.st)}; }},
    {"hmm", [](const Angles& a) { return Point{Product(a.cr, a.cr), Product(a.st, a.sr), Hundred(a.st)}; }},
    {"cool", [](const Angles& a) { return Point{Product(a.sr, a.cr), Product(a.sr, a.st), Hundred(a.st)}; }},
    {"yo", [](const Angles& a) { return Point{Product(a.ct, a.ct), Product(a.st, a.sr), Hundred(a.st)}; }},
    {"plain", [](const Angles& a) { return Point{Product(a.cr, a.ct), Product(a.st, a.sr), Hundred(a.cr)}; }},
    {"bo-tie", [](const Angles& a) { return Point{Product(a.cr, a.cr), Product(a.ct, a.st), Hundred(a.st)}; }},
};

Formula FormulaOf(const std::string& name) {
  for (const NamedFormula& f : kFormulas) {
    if (name == f.name) return f.formula;
  }
  return Sphere;
}

// The grey of a point at depth z2: the bands are tested from near to far so
// that a later match wins at the shared bounds; outside -100..100 the grey
// of the point before stays.
int32_t GreyForDepth(int32_t z2, int32_t grey) {
  if (z2 >= 75 && z2 <= 100) grey = 250;
  if (z2 >= 50 && z2 <= 75) grey = 225;
  if (z2 >= 25 && z2 <= 50) grey = 200;
  if (z2 >= 0 && z2 <= 25) grey = 175;
  if (z2 >= -25 && z2 <= 0) grey = 150;
  if (z2 >= -50 && z2 <= -25) grey = 125;
  if (z2 >= -75 && z2 <= -50) grey = 100;
  if (z2 >= -100 && z2 <= -75) grey = 50;
  return grey;
}

// trunc(v x 512 / d) with the quotient first rounded to single precision.
// Coordinates are at most a few thousand, so the quotient always fits.
int64_t Project(int32_t v, int32_t d) {
  const float q = static_cast<float>(v) * kProjection / static_cast<float>(d);
  return static_cast<int64_t>(std::trunc(q));
}

int64_t ClampToFrame(int64_t v, int64_t high) { return v > high ? high : (v < 0 ? 0 : v); }

}  // namespace

void MakeDotShape(EffectsLibrary& lib, Platform& p, const std::string& name) {
  DotShape& s = lib.Dots;
  s.DotCount = kDotCount;
  s.DotViewDistance = kDotViewDistance;
  const size_t entries = static_cast<size_t>(kDotCount) + 2;
  s.DotX.assign(entries, 0);
  s.DotY.assign(entries, 0);
  s.DotZ.assign(entries, 0);
  const bool stars = name == "3dstars";
  const Formula formula = FormulaOf(name);
  for (int32_t i = 1; i <= kDotCount; ++i) {
    const auto k = static_cast<size_t>(i);
    if (stars) {
      s.DotX[k] = RandomInt(p, 1000) - 500;
      s.DotY[k] = RandomInt(p, 1000) - 500;
      s.DotZ[k] = RandomInt(p, 1000) - 500;
      continue;
    }
    const int32_t r = RandomRange(p, -90, 90);
    const float t = static_cast<float>(i * 360) / 1000.0f;
    const float rf = static_cast<float>(r);
    const Point pt = formula(Angles{CosDeg(rf), SinDeg(rf), CosDeg(t), SinDeg(t), r});
    s.DotX[k] = pt.x;
    s.DotY[k] = pt.y;
    s.DotZ[k] = pt.z;
  }
}

int32_t DrawDotShape(EffectsLibrary& lib, Platform& p, int32_t offset_x, int32_t offset_y, float step_x,
                     float step_y, float step_z, int32_t shaded) {
  DotShape& s = lib.Dots;
  s.DotAngleX += step_x;
  s.DotAngleY += step_y;
  s.DotAngleZ += step_z;
  const auto count = static_cast<size_t>(s.DotCount);
  if (s.DotCount <= 0 || s.DotX.size() < count + 1 || s.DotY.size() < count + 1 || s.DotZ.size() < count + 1) {
    return 0;
  }
  const float cx = CosDeg(s.DotAngleX), sx = SinDeg(s.DotAngleX);
  const float cy = CosDeg(s.DotAngleY), sy = SinDeg(s.DotAngleY);
  const float cz = CosDeg(s.DotAngleZ), sz = SinDeg(s.DotAngleZ);
  if (!StartDrawing(p, DrawOutputKind::BackBuffer)) return 0;
  int32_t grey = 0;
  for (size_t i = 1; i <= count; ++i) {
    const auto X = static_cast<float>(s.DotX[i]);
    const auto Y = static_cast<float>(s.DotY[i]);
    const auto Z = static_cast<float>(s.DotZ[i]);
    // Each axis is rounded to whole units before the next turns it.
    const int32_t y1 = Round(Y * cx - Z * sx);
    const int32_t z1 = Round(Y * sx + Z * cx);
    const int32_t x2 = Round(X * cy - static_cast<float>(z1) * sy);
    const int32_t z2 = Round(X * sy + static_cast<float>(z1) * cy);
    const int32_t x3 = Round(static_cast<float>(x2) * cz - static_cast<float>(y1) * sz);
    const int32_t y3 = Round(static_cast<float>(x2) * sz + static_cast<float>(y1) * cz);
    const int32_t d = s.DotViewDistance - z2;
    uint32_t colour = 0xFFFFFF;
    if (shaded != 0) {
      grey = GreyForDepth(z2, grey);
      const auto g = static_cast<uint32_t>(grey);
      colour = g | (g << 8) | (g << 16);
    }
    // A point at the eye (d = 0) has no projection; it is left out.
    if (d == 0) continue;
    int64_t px = Project(x3, d) + kFrameCentreX + offset_x;
    const float vy = static_cast<float>(kFrameCentreY) - static_cast<float>(y3) * kProjection / static_cast<float>(d);
    int64_t py = static_cast<int64_t>(std::trunc(vy)) + offset_y;
    px = ClampToFrame(px, kFrameRight);
    py = ClampToFrame(py, kFrameBottom);
    DrawPlot(p, static_cast<int>(px), static_cast<int>(py), colour);
  }
  StopDrawing(p);
  return 0;
}

}  // namespace kalv

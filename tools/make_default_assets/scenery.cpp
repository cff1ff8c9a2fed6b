// The layer-1 picture: sky, sun, hills and a chequered floor. The scroller
// shows it next to its own mirror image, so its left and right edges meet
// their mirror images and any content tiles without a seam.
#include <cmath>

#include "tools/make_default_assets/draw.h"
#include "tools/make_default_assets/pictures.h"

namespace kalv::assets {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 460;
constexpr int kHorizon = 292;  // first row of the floor
constexpr double kPi = 3.14159265358979323846;

// The sky changes colour in steps of a few rows, as a copper list would.
constexpr int kCopperStep = 4;

Rgb SkyAt(int y) {
  const int stepped = y / kCopperStep * kCopperStep;
  const double t = static_cast<double>(stepped) / kHorizon;
  return Gradient({{0.00, {6, 4, 30}},
                   {0.40, {34, 12, 86}},
                   {0.70, {120, 28, 124}},
                   {0.88, {220, 70, 110}},
                   {1.00, {255, 150, 80}}},
                  t);
}

// Two raster bars at the top of the sky: bright in the middle, dark at the
// edges, like bars made by changing the colour register on every line.
void DrawCopperBars(Surface& s) {
  struct Bar {
    int top, height;
    Rgb colour;
  };
  const Bar bars[] = {{6, 16, {90, 160, 255}}, {26, 12, {200, 120, 255}}};
  for (const Bar& bar : bars) {
    for (int i = 0; i < bar.height; ++i) {
      const double light = std::sin((i + 0.5) / bar.height * kPi);
      const int y = bar.top + i;
      const Rgb under = FromPixel(s.Row(y)[0]);
      const Pixel c = ToPixel(Mix(under, bar.colour * (0.35 + 0.65 * light) + Rgb{255, 255, 255} * (0.25 * light * light * light), light));
      for (int x = 0; x < kWidth; ++x) s.Row(y)[x] = c;
    }
  }
}

void DrawStars(Surface& s) {
  Scatter scatter{0x4B414C56u};  // "KALV"
  for (int i = 0; i < 150; ++i) {
    const int x = static_cast<int>(scatter.Next(kWidth));
    const int y = 44 + static_cast<int>(scatter.Next(130));
    const double bright = 0.35 + 0.65 * scatter.Next(1000) / 1000.0;
    const Rgb c = Mix(FromPixel(s.Row(y)[x]), {255, 255, 230}, bright);
    s.Row(y)[x] = ToPixel(c);
  }
}

// A sun sinking behind the hills, its lower half cut by widening gaps.
void DrawSun(Surface& s) {
  constexpr double cx = kWidth / 2.0, cy = 206, r = 104;
  for (int y = static_cast<int>(cy - r); y < kHorizon; ++y) {
    const int k = y - 190;
    if (k >= 0 && k % 14 < 2 + k / 14) continue;  // a gap shows the sky
    const double t = (y - (cy - r)) / (2 * r);
    const Rgb c = Gradient({{0.0, {255, 244, 140}}, {0.5, {255, 150, 90}}, {1.0, {255, 60, 150}}}, t);
    for (int x = 0; x < kWidth; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      if (dx * dx + dy * dy <= r * r) s.Row(y)[x] = ToPixel(c);
    }
  }
}

double HillTop(int x) {
  return kHorizon - (30 + 12 * std::sin(x * 0.019) + 8 * std::sin(x * 0.047 + 1.3) + 4 * std::sin(x * 0.113 + 0.4));
}

void DrawHills(Surface& s) {
  for (int x = 0; x < kWidth; ++x) {
    const double top = HillTop(x);
    for (int y = static_cast<int>(std::ceil(top)); y < kHorizon; ++y) {
      const double depth = y - top;
      const Rgb rim{150, 60, 150}, body{30, 10, 52};
      s.Row(y)[x] = ToPixel(depth < 2 ? rim : Mix(body, Rgb{70, 20, 70}, (y - top) / (kHorizon - top)));
    }
  }
}

// A chequered floor seen from above its surface, sampled 4 x 4 times per
// pixel so the squares near the horizon blend instead of flickering.
void DrawFloor(Surface& s) {
  constexpr double kEyeHeight = 2.1;   // in squares
  constexpr double kFocal = 320;       // pixels
  constexpr int kSamples = 4;
  const Rgb light{225, 60, 175}, dark{22, 10, 62}, haze{200, 90, 120};
  for (int y = kHorizon; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      Rgb sum;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double py = y + (sy + 0.5) / kSamples - kHorizon;
          const double px = x + (sx + 0.5) / kSamples - kWidth / 2.0;
          const double z = kFocal * kEyeHeight / py;  // distance of the floor point
          const double u = px * kEyeHeight / py;      // its sideways position
          const bool odd = (static_cast<long>(std::floor(u)) + static_cast<long>(std::floor(z))) & 1;
          sum = sum + Mix(odd ? light : dark, haze, 1.0 - std::exp(-z / 70.0));
        }
      }
      s.Row(y)[x] = ToPixel(sum * (1.0 / (kSamples * kSamples)));
    }
  }
  // A bright line where the floor meets the sky.
  for (int x = 0; x < kWidth; ++x) s.Row(kHorizon)[x] = ToPixel({255, 190, 220});
}

}  // namespace

Surface DrawScenery() {
  Surface s(kWidth, kHeight);
  for (int y = 0; y < kHorizon; ++y) FillRect(s, 0, y, kWidth, 1, ToPixel(SkyAt(y)));
  DrawCopperBars(s);
  DrawStars(s);
  DrawSun(s);
  DrawHills(s);
  DrawFloor(s);
  return s;
}

}  // namespace kalv::assets

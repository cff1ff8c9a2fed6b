// Small per-pixel drawing helpers for the default intro's generated pictures:
// colours as floating-point RGB, gradients through colour stops, filled
// rectangles and polygons. Everything is plain arithmetic on a Surface, so the
// same program always draws the same pixels.
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/render/surface.h"

namespace kalv::assets {

struct Rgb {
  double r = 0, g = 0, b = 0;
};

Rgb operator+(Rgb a, Rgb b);
Rgb operator*(Rgb a, double k);
Rgb Mix(Rgb a, Rgb b, double t);  // a at t = 0, b at t = 1

// Rounds and clamps each channel to 0-255.
Pixel ToPixel(Rgb c);
Rgb FromPixel(Pixel p);

// The picture objects treat pure black as transparent: a colour meant to be
// seen is lifted just above black so it never turns into a hole.
Pixel Visible(Rgb c);

struct ColourStop {
  double at;  // 0-1, ascending
  Rgb colour;
};
// The colour at t along the stops (clamped to the first and last stop).
Rgb Gradient(std::initializer_list<ColourStop> stops, double t);

void FillRect(Surface& s, int x, int y, int w, int h, Pixel colour);

struct Point {
  double x = 0, y = 0;
};
// Even-odd test of whether (x, y) lies inside the closed polygon.
bool InsidePolygon(const std::vector<Point>& polygon, double x, double y);

// A fixed linear congruential sequence for scattering stars: the same seed
// always gives the same numbers.
struct Scatter {
  unsigned state;
  unsigned Next(unsigned range);  // 0 .. range - 1
};

}  // namespace kalv::assets

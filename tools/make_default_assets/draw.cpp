/*
 * Computes colours in unclamped doubles and converts them to packed pixels at the end, so
 * intermediate sums may leave 0-255. Gradient blends through Mix, and Visible tests for black
 * after ToPixel has rounded. The fill and polygon helpers work on coordinates alone. Only Scatter
 * carries state between calls, and its caller owns it.
 */
#include "tools/make_default_assets/draw.h"

#include <algorithm>
#include <cmath>

namespace kalv::assets {
namespace {

uint32_t Channel(double v) { return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }
Rgb Mix(Rgb a, Rgb b, double t) { return a * (1.0 - t) + b * t; }

Pixel ToPixel(Rgb c) { return PixelRGB(Channel(c.r), Channel(c.g), Channel(c.b)); }

Rgb FromPixel(Pixel p) {
  return {static_cast<double>(PixelRed(p)), static_cast<double>(PixelGreen(p)), static_cast<double>(PixelBlue(p))};
}

Pixel Visible(Rgb c) {
  const Pixel p = ToPixel(c);
  return p == 0 ? PixelRGB(0, 0, 1) : p;
}

Rgb Gradient(std::initializer_list<ColourStop> stops, double t) {
  const ColourStop* first = stops.begin();
  const ColourStop* last = stops.end() - 1;
  if (t <= first->at) return first->colour;
  // Finds the first segment ending at or after t: with stops at 0.2 and 0.4, t = 0.3 mixes them
  // half and half.
  for (const ColourStop* s = first; s < last; ++s) {
    const ColourStop* n = s + 1;
    if (t <= n->at) return Mix(s->colour, n->colour, (t - s->at) / (n->at - s->at));
  }
  return last->colour;
}

void FillRect(Surface& s, int x, int y, int w, int h, Pixel colour) {
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, s.width), y1 = std::min(y + h, s.height);
  // A rectangle wholly off one side gives x1 < x0; the max turns that into an empty range.
  for (int yy = y0; yy < y1; ++yy) std::fill(s.Row(yy) + x0, s.Row(yy) + std::max(x0, x1), colour);
}

bool InsidePolygon(const std::vector<Point>& polygon, double x, double y) {
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Point& a = polygon[i];
    const Point& b = polygon[j];
    // Horizontal edges fail the first test, so the division never meets b.y == a.y.
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

unsigned Scatter::Next(unsigned range) {
  state = state * 1664525u + 1013904223u;
  // Drops the low bits, which repeat soonest in such a sequence; range must not be zero.
  return (state >> 8) % range;
}

}  // namespace kalv::assets

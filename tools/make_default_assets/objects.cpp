// The layer-23 pictures: the logo, a star, a spinning ball and its shadow.
// They are drawn with hard edges on black, the colour the picture objects
// leave transparent, so no pixel of a shape turns into a hole or a fringe.
#include <algorithm>
#include <array>
#include <cmath>

#include "tools/make_default_assets/draw.h"
#include "tools/make_default_assets/pictures.h"

namespace kalv::assets {
namespace {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------
// Logo: letters on a 6 x 7 grid with strokes two cells wide, so diagonal
// strokes stay joined; each set cell is part of a bevelled block.

constexpr int kGridW = 6, kGridH = 7;
using Glyph = std::array<const char*, kGridH>;
constexpr Glyph kK = {"XX..XX", "XX.XX.", "XXXX..", "XXX...", "XXXX..", "XX.XX.", "XX..XX"};
constexpr Glyph kA = {".XXXX.", "XX..XX", "XX..XX", "XXXXXX", "XX..XX", "XX..XX", "XX..XX"};
constexpr Glyph kL = {"XX....", "XX....", "XX....", "XX....", "XX....", "XXXXXX", "XXXXXX"};
constexpr Glyph kV = {"XX..XX", "XX..XX", "XX..XX", "XX..XX", ".XXXX.", ".XXXX.", "..XX.."};
constexpr std::array<const Glyph*, 4> kWord = {&kK, &kA, &kL, &kV};

constexpr int kCell = 14;     // pixels per grid cell
constexpr int kBevel = 3;     // width of the lit and shaded edges
constexpr int kShadow = 6;    // drop-shadow offset
constexpr int kGapCells = 1;  // space between letters

constexpr int kLogoCellsW = static_cast<int>(kWord.size()) * (kGridW + kGapCells) - kGapCells;
constexpr int kLogoW = kLogoCellsW * kCell + kShadow;
constexpr int kLogoH = kGridH * kCell + kShadow;

// Whether logo grid cell (cx, cy) is set; cells outside the word are not.
bool CellSet(int cx, int cy) {
  if (cy < 0 || cy >= kGridH || cx < 0 || cx >= kLogoCellsW) return false;
  const int letter = cx / (kGridW + kGapCells);
  const int column = cx % (kGridW + kGapCells);
  return column < kGridW && (*kWord[static_cast<size_t>(letter)])[static_cast<size_t>(cy)][column] == 'X';
}

// Chrome: a pale sky above a sharp horizon, warm ground below.
Rgb ChromeAt(double t) {
  return Gradient({{0.00, {250, 252, 255}},
                   {0.30, {120, 200, 255}},
                   {0.49, {30, 70, 190}},
                   {0.51, {90, 40, 30}},
                   {0.75, {230, 140, 60}},
                   {1.00, {255, 230, 160}}},
                  t);
}

// ---------------------------------------------------------------------------
// Ball: a chequered sphere spinning about an axis tilted to the right.

constexpr int kLongitudeSquares = 12;  // around the ball
constexpr int kLatitudeSquares = 8;    // pole to pole
constexpr double kTilt = 0.35;         // radians

struct Vec {
  double x, y, z;  // x right, y down, z towards the viewer
};
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Normalised(Vec v) {
  const double l = std::sqrt(Dot(v, v));
  return {v.x / l, v.y / l, v.z / l};
}

void DrawBallFrame(Surface& s, int left, double spin) {
  const double r = kBallFrameSize / 2.0 - 2;
  const double c = kBallFrameSize / 2.0;
  const Vec light = Normalised({-0.45, -0.65, 0.65});
  const Vec half = Normalised({light.x, light.y, light.z + 1.0});
  const double ct = std::cos(kTilt), st = std::sin(kTilt);
  for (int y = 0; y < kBallFrameSize; ++y) {
    for (int x = 0; x < kBallFrameSize; ++x) {
      const double nx = (x + 0.5 - c) / r, ny = (y + 0.5 - c) / r;
      const double d2 = nx * nx + ny * ny;
      if (d2 > 1.0) continue;
      const Vec n{nx, ny, std::sqrt(1.0 - d2)};
      // Into the ball's own frame: undo the tilt, then read longitude and latitude.
      const Vec b{n.x * ct + n.y * st, -n.x * st + n.y * ct, n.z};
      const double longitude = std::atan2(b.x, b.z) + spin + kPi;
      const double latitude = std::asin(std::clamp(b.y, -1.0, 1.0)) + kPi / 2;
      const int lo = static_cast<int>(std::floor(longitude / (2 * kPi / kLongitudeSquares)));
      const int la = static_cast<int>(std::floor(latitude / (kPi / kLatitudeSquares)));
      const Rgb base = ((lo + la) & 1) ? Rgb{225, 24, 36} : Rgb{240, 240, 236};
      const double diffuse = 0.22 + 0.85 * std::max(0.0, Dot(n, light));
      const double specular = std::pow(std::max(0.0, Dot(n, half)), 40) * 0.7;
      s.Row(y)[left + x] = Visible(base * diffuse + Rgb{255, 255, 255} * specular);
    }
  }
}

}  // namespace

Surface DrawLogo() {
  Surface s(kLogoW, kLogoH);
  const Pixel shadow = ToPixel({14, 6, 30});
  for (int y = 0; y < kLogoH; ++y) {
    for (int x = 0; x < kLogoW; ++x) {
      const int cx = x / kCell, cy = y / kCell;
      if (!CellSet(cx, cy)) {
        const int sx = x - kShadow, sy = y - kShadow;
        if (sx >= 0 && sy >= 0 && CellSet(sx / kCell, sy / kCell)) s.Row(y)[x] = shadow;
        continue;
      }
      // Edges of a block count only where the neighbouring cell is empty,
      // so joined cells read as one solid letter.
      const int ix = x % kCell, iy = y % kCell;
      const bool open_left = !CellSet(cx - 1, cy) && ix < kBevel;
      const bool open_top = !CellSet(cx, cy - 1) && iy < kBevel;
      const bool open_right = !CellSet(cx + 1, cy) && ix >= kCell - kBevel;
      const bool open_bottom = !CellSet(cx, cy + 1) && iy >= kCell - kBevel;
      const bool outline = (open_left && ix == 0) || (open_top && iy == 0) ||
                           (open_right && ix == kCell - 1) || (open_bottom && iy == kCell - 1);
      Rgb c = ChromeAt((y + 0.5) / (kGridH * kCell));
      if (outline) c = {24, 16, 60};
      else if (open_top || open_left) c = Mix(c, {255, 255, 255}, 0.6);
      else if (open_bottom || open_right) c = c * 0.45;
      s.Row(y)[x] = Visible(c);
    }
  }
  return s;
}

Surface DrawStar() {
  constexpr int kSize = 72;
  constexpr double c = kSize / 2.0, outer = 34, inner = 14;
  std::vector<Point> star;
  for (int i = 0; i < 10; ++i) {
    const double a = -kPi / 2 + i * kPi / 5;  // first point straight up
    const double r = i % 2 == 0 ? outer : inner;
    star.push_back({c + r * std::cos(a), c + r * std::sin(a)});
  }
  Surface s(kSize, kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      if (!InsidePolygon(star, px, py)) continue;
      // A rim where a point two pixels away lies outside the star.
      bool rim = false;
      for (int d = 0; d < 8 && !rim; ++d) {
        const double a = d * kPi / 4;
        rim = !InsidePolygon(star, px + 2 * std::cos(a), py + 2 * std::sin(a));
      }
      const double t = std::hypot(px - c, py - c) / outer;
      const Rgb fill = Gradient({{0.0, {255, 255, 215}}, {0.45, {255, 215, 60}}, {1.0, {255, 130, 20}}}, t);
      s.Row(y)[x] = Visible(rim ? Rgb{170, 60, 10} : fill);
    }
  }
  return s;
}

Surface DrawBallSheet() {
  Surface s(kBallFrameSize * kBallFrames, kBallFrameSize);
  // The pattern repeats every two squares of longitude, so eight frames over
  // that angle loop without a jump.
  const double period = 2 * (2 * kPi / kLongitudeSquares);
  for (int f = 0; f < kBallFrames; ++f) DrawBallFrame(s, f * kBallFrameSize, -period * f / kBallFrames);
  return s;
}

Surface DrawBallShadow() {
  constexpr int kHeight = 24;
  constexpr double rx = 34, ry = 8;
  Surface s(kBallFrameSize, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kBallFrameSize; ++x) {
      const double dx = (x + 0.5 - kBallFrameSize / 2.0) / rx, dy = (y + 0.5 - kHeight / 2.0) / ry;
      if (dx * dx + dy * dy <= 1.0) s.Row(y)[x] = ToPixel({16, 4, 30});
    }
  }
  return s;
}

}  // namespace kalv::assets

#include "fxlib/starfield.h"

#include <algorithm>
#include <cmath>

#include "base/exact_maths.h"
#include "base/object_numbers.h"
#include "base/value_helpers.h"

namespace kalv {
namespace {

constexpr float kCubeHalf = 5000.0f;
constexpr float kFullTurn = 6.2831855f;
constexpr float kStartAngleY = 4.6f;
// Screen positions are worked out in double and drawn only when they lie
// within this range, so that no far-off or broken star reaches an integer.
constexpr double kMaxScreenPosition = 1073741824.0;  // 2^30

// Clamped before the casts to size_t, where a negative count would become an enormous size.
int32_t StarCount(int32_t count) { return std::clamp(count, 0, kMaxStars); }

float RandomUpTo(Platform& p, int32_t n) { return static_cast<float>(RandomRange(p, 0, n)); }

// Nearest integer of a position already known to be in range.
int32_t Round(double v) { return RoundToInt32(v); }

// A position that is not a number fails this comparison too.
bool InScreenRange(double v) { return std::fabs(v) <= kMaxScreenPosition; }

// One frame's motion of a flat star: along the direction at layer x factor
// pixels, then the four wrap tests in order on the updated values.
struct FlatMotion {
  float dx = 0.0f, dy = 0.0f;  // per unit of speed
  float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
};

FlatMotion FlatMotionOf(const EffectsLibrary& lib) {
  const StarfieldState& s = lib.Stars;
  FlatMotion m;
  const float a = s.Direction * lib.LibraryPi / 360.0f;
  m.dx = CosF(a);
  m.dy = SinF(a);
  m.left = static_cast<float>(s.RectX);
  m.right = static_cast<float>(int64_t{s.RectX} + s.RectWidth);
  m.top = static_cast<float>(s.RectY);
  m.bottom = static_cast<float>(int64_t{s.RectY} + s.RectHeight);
  return m;
}

void MoveFlatStar(const EffectsLibrary& lib, Platform& p, const FlatMotion& m, StarRecord& star) {
  const StarfieldState& s = lib.Stars;
  const float w = static_cast<float>(s.RectWidth), h = static_cast<float>(s.RectHeight);
  const float speed = star.Layer * s.Factor;
  star.X += m.dx * speed;
  star.Y += m.dy * speed;
  // A whole width is subtracted so the overshoot survives: with left 0, width 320 and X 322.5 the
  // star returns at 2.5. The new random row keeps the same pattern from coming round again.
  if (star.X > m.right) {
    star.X -= w;
    star.Y = m.top + RandomUpTo(p, s.RectHeight);
  }
  if (star.X < m.left) {
    star.X += w;
    star.Y = m.top + RandomUpTo(p, s.RectHeight);
  }
  if (star.Y > m.bottom) {
    star.Y -= h;
    star.X = m.left + RandomUpTo(p, s.RectWidth);
  }
  if (star.Y < m.top) {
    star.Y += h;
    star.X = m.left + RandomUpTo(p, s.RectWidth);
  }
}

// The colour of a star's layer: floor(layer), kept inside the table (a
// speed factor below 0 or of 11 and more can make a layer outside it).
uint32_t LayerColour(const EffectsLibrary& lib, float layer) {
  const float f = std::floor(layer);
  const int32_t last = static_cast<int32_t>(lib.StarLayerColours.size()) - 1;
  if (last < 0) return 0;
  // The limit is applied while the value is still a float, because converting one too large for
  // int32_t is undefined. A layer that is not a number fails the first test and takes entry 0.
  const int32_t index = f >= 0.0f ? static_cast<int32_t>(std::min(f, static_cast<float>(last))) : 0;
  return lib.StarLayerColours[static_cast<size_t>(index)];
}

// A 3D star after this frame's move and turn, projected.
struct Projected {
  bool visible = false;
  int32_t sx = 0, sy = 0;
  int32_t grey = 0;
};

struct Turn {
  float cx, sx, cy, sy, cz, sz;
};

Turn AdvanceAngles(StarfieldState& s) {
  const auto advance = [](float& angle, float spin) {
    angle += spin;
    if (angle >= kFullTurn) angle = 0.0f;
  };
  advance(s.AngleX, s.SpinX);
  advance(s.AngleY, s.SpinY);
  advance(s.AngleZ, s.SpinZ);
  return Turn{CosF(s.AngleX), SinF(s.AngleX), CosF(s.AngleY),
              SinF(s.AngleY), CosF(s.AngleZ), SinF(s.AngleZ)};
}

Projected MoveStar3D(const StarfieldState& s, const Turn& t, Star3DRecord& star) {
  // Only X changes for good. The turned position is worked out afresh from X, Y and Z, so rounding
  // errors of the rotation do not build up over the frames.
  star.X -= s.Speed;
  if (star.X < -kCubeHalf) star.X = kCubeHalf;
  // Turns about X, then Y, then Z; the order matters, as the later steps use T1, T2 and T3 from
  // the earlier ones.
  star.T1 = t.cx * star.Y - t.sx * star.Z;
  star.T2 = t.sx * star.Y + t.cx * star.Z;
  star.T3 = t.cy * star.X + t.sy * star.T2;
  const float zf = -t.sy * star.X + t.cy * star.T2;
  const float xf = t.cz * star.T3 - t.sz * star.T1;
  const float yf = t.sz * star.T3 + t.cz * star.T1;
  star.Depth = zf;
  Projected out;
  // A star that is no longer a number, or at or behind the eye (the
  // rounded distance is 0), has no place on screen.
  if (!std::isfinite(zf) || !std::isfinite(xf) || !std::isfinite(yf)) return out;
  const double v = std::nearbyint(zf + 1000.0f);
  // Larger depth means darker: depth 100 gives 1100 / 22 = 50 and grey 205, and from 4610 on the
  // grey is 0. Drawn stars reach about 223 at most, because nearer ones fail the distance test
  // below.
  out.grey = static_cast<int32_t>(std::clamp(255.0 - std::trunc(v / 22.0), 0.0, 255.0));
  const float d = std::nearbyint(zf + 278.0f);
  if (!(d > 0.0f)) return out;
  const auto cx = static_cast<float>(s.X1 + (int64_t{s.X2} - s.X1) / 2);
  const auto cy = static_cast<float>(s.Y1 + (int64_t{s.Y2} - s.Y1) / 2);
  // Perspective about the window's centre: with xf = 100 and d = 512 the star lies 50 pixels to
  // the right of it.
  const double px = std::nearbyint(xf * 256.0f / d + cx);
  const double py = std::nearbyint(yf * 256.0f / d + cy);
  // Tested in double before the casts, so only values inside the window become integers. X2 and Y2
  // themselves lie outside.
  if (!(px >= s.X1 && px < s.X2 && py >= s.Y1 && py < s.Y2)) return out;
  out.visible = true;
  out.sx = static_cast<int32_t>(px);
  out.sy = static_cast<int32_t>(py);
  return out;
}

}  // namespace

int32_t MakeStars2D(EffectsLibrary& lib, Platform& p, int32_t count, int32_t layers, float factor, int32_t x,
                    int32_t y, int32_t w, int32_t h) {
  QueryScreenSize(lib, p);
  StarfieldState& s = lib.Stars;
  s.RectX = x;
  s.RectY = y;
  s.RectWidth = w;
  s.RectHeight = h;
  s.Factor = factor;
  // At least 1, because the grey step below divides by it.
  layers = std::clamp(layers, 1, kMaxStarLayers);
  LibraryList<StarRecord>& list = lib.StarList;
  list.Clear();
  list.records.resize(static_cast<size_t>(StarCount(count)));
  for (StarRecord& star : list.records) {
    star.X = RandomUpTo(p, w);
    star.Y = RandomUpTo(p, h);
    star.Layer = RandomUpTo(p, layers);
    // Layer 0 would give speed 0 and a star that stands still.
    if (star.Layer == 0.0f) star.Layer = factor;
  }
  // With 3 layers the step is 80 and the greys are 95, 175 and 255. This overwrites colours from
  // SetStarLayerColour, so set those afterwards.
  const int32_t step = 240 / layers;
  for (int32_t k = 1; k <= layers && k < static_cast<int32_t>(lib.StarLayerColours.size()); ++k) {
    const auto grey = static_cast<uint32_t>(k * step + 15);
    lib.StarLayerColours[static_cast<size_t>(k)] = grey | grey << 8 | grey << 16;
  }
  // Far layers first; a layer that is not a number sorts last.
  std::stable_sort(list.records.begin(), list.records.end(), [](const StarRecord& a, const StarRecord& b) {
    // A plain comparison with a value that is not a number would break the strict order
    // stable_sort needs. Sorting once is enough, as layers do not change while the stars move.
    if (std::isnan(b.Layer)) return !std::isnan(a.Layer);
    return a.Layer < b.Layer;
  });
  list.Reset();
  return 0;
}

int32_t LoadStarSprite(EffectsLibrary& lib, SharedHelpers& h, Platform& p, int32_t n,
                       std::span<const uint8_t> image) {
  if (n < 0 || n >= static_cast<int32_t>(lib.StarSprites.size())) return 0;
  StarSpriteRecord& r = lib.StarSprites[static_cast<size_t>(n)];
  if (r.Sprite != 0 && SpriteExists(p, static_cast<uint32_t>(r.Sprite))) FreeSprite(p, static_cast<uint32_t>(r.Sprite));
  // Emptied before loading, so that a failed decode leaves Sprite 0, which the drawing skips.
  r = StarSpriteRecord{};
  const int32_t number = NewObjectNumber(h, p);
  if (!CreateSpriteFromImageBytes(p, static_cast<uint32_t>(number), image, kSpritePlain)) return 0;
  r.Sprite = number;
  r.FrameSize = SpriteHeight(p, static_cast<uint32_t>(number));
  // Whole frames only: a strip of 330 x 32 holds 10. The test avoids dividing by a height of 0.
  r.FrameCount = r.FrameSize > 0 ? SpriteWidth(p, static_cast<uint32_t>(number)) / r.FrameSize : 0;
  return 0;
}

int32_t SetStarLayerColour(EffectsLibrary& lib, int32_t layer, uint32_t colour) {
  if (layer >= 1 && layer <= kMaxStarLayers && layer < static_cast<int32_t>(lib.StarLayerColours.size())) {
    lib.StarLayerColours[static_cast<size_t>(layer)] = colour;
  }
  return 0;
}

int32_t SetStarDirection(EffectsLibrary& lib, float direction) {
  lib.Stars.Direction = direction;
  return 0;
}

void DrawStars2DDots(EffectsLibrary& lib, Platform& p) {
  const FlatMotion m = FlatMotionOf(lib);
  const float right = static_cast<float>(lib.LibScreenWidth - 1);
  const float bottom = static_cast<float>(lib.LibScreenHeight - 1);
  // The stars move on even when there is no back buffer to plot them on.
  (void)StartDrawing(p, DrawOutputKind::BackBuffer);
  for (StarRecord& star : lib.StarList.records) {
    MoveFlatStar(lib, p, m, star);
    if (star.X > 1.0f && star.X < right && star.Y > 1.0f && star.Y < bottom) {
      DrawPlot(p, Round(star.X), Round(star.Y), LayerColour(lib, star.Layer));
    }
  }
  StopDrawing(p);
}

void DrawStars2DSprites(EffectsLibrary& lib, Platform& p, int32_t n) {
  // A number out of range returns before the motion, so the field stands still; an empty record
  // still moves the stars.
  if (n < 0 || n >= static_cast<int32_t>(lib.StarSprites.size())) return;
  const StarSpriteRecord& r = lib.StarSprites[static_cast<size_t>(n)];
  const FlatMotion m = FlatMotionOf(lib);
  const int32_t f = r.FrameSize;
  const int32_t width = SpriteWidth(p, static_cast<uint32_t>(r.Sprite));
  for (StarRecord& star : lib.StarList.records) {
    MoveFlatStar(lib, p, m, star);
    // Frames past the strip's end (or before it) would show nothing.
    const double frame = std::floor(static_cast<double>(star.Layer));
    // With 32-pixel frames in a strip 320 wide, layer 9 is the last one shown; layer 10 would
    // start at 320.
    if (r.Sprite == 0 || !(frame >= 0.0) || frame * f >= width) continue;
    const double x = std::nearbyint(static_cast<double>(star.X - static_cast<float>(f / 2)));
    const double y = std::nearbyint(static_cast<double>(star.Y - static_cast<float>(f / 2)));
    if (!InScreenRange(x) || !InScreenRange(y)) continue;
    SetSpriteSource(p, static_cast<uint32_t>(r.Sprite), static_cast<int32_t>(frame) * f, 0, f, f);
    DrawSpriteKeyed(p, static_cast<uint32_t>(r.Sprite), static_cast<int32_t>(x), static_cast<int32_t>(y));
  }
}

int32_t MakeStars3D(EffectsLibrary& lib, Platform& p, int32_t count, float speed, int32_t x1, int32_t y1,
                    int32_t x2, int32_t y2) {
  QueryScreenSize(lib, p);
  StarfieldState& s = lib.Stars;
  s.X1 = x1;
  s.Y1 = y1;
  s.X2 = x2;
  s.Y2 = y2;
  s.Speed = speed;
  // Spins and angles start over here, so the SetStar3D functions have to be called after this one.
  s.SpinX = s.SpinY = s.SpinZ = 0.0f;
  s.AngleX = s.AngleZ = 0.0f;
  s.AngleY = kStartAngleY;
  s.Red = s.Green = s.Blue = 1;
  LibraryList<Star3DRecord>& list = lib.StarList3D;
  list.Clear();
  list.records.resize(static_cast<size_t>(StarCount(count)));
  for (Star3DRecord& star : list.records) {
    star.X = RandomUpTo(p, 10000) - kCubeHalf;
    star.Y = RandomUpTo(p, 10000) - kCubeHalf;
    star.Z = RandomUpTo(p, 10000) - kCubeHalf;
  }
  return 0;
}

void SetStar3DAngle(EffectsLibrary& lib, Axis a, float v) {
  StarfieldState& s = lib.Stars;
  OnAxis(a, s.AngleX, s.AngleY, s.AngleZ) = v / 60.0f;
}

void SetStar3DSpin(EffectsLibrary& lib, Axis a, float v) {
  StarfieldState& s = lib.Stars;
  OnAxis(a, s.SpinX, s.SpinY, s.SpinZ) = v / 100.0f;
}

void DrawStars3DQuads(EffectsLibrary& lib, Platform& p, int32_t q, int32_t bright) {
  const bool known = q >= 0 && q < static_cast<int32_t>(lib.BobQuads.size());
  const uint32_t quad = known ? static_cast<uint32_t>(lib.BobQuads[static_cast<size_t>(q)]) : 0u;
  const Turn t = AdvanceAngles(lib.Stars);
  // Without a usable quad the stars still move and turn, but nothing is drawn.
  const bool drawable = known && quad != 0 && QuadExists(p, quad);
  for (Star3DRecord& star : lib.StarList3D.records) {
    const Projected s = MoveStar3D(lib.Stars, t, star);
    if (!s.visible || !drawable) continue;
    // A tenth of the grey: 205 gives about 20 pixels, and the darkest stars keep 2.
    const int32_t size = std::max(2, RoundToInt32(static_cast<float>(s.grey) * 0.1f));
    // Near stars are the brightest: the alpha stops at opaque rather than
    // wrapping round to transparent.
    const int32_t alpha = bright != 0 ? std::min(s.grey + 70, 255) : 255;
    // One quad serves the whole field, so it is resized before each draw and keeps the last star's
    // size.
    SetQuadSize(p, quad, static_cast<float>(size), static_cast<float>(size));
    DrawQuad(p, quad, static_cast<float>(int64_t{s.sx} - size / 2), static_cast<float>(int64_t{s.sy} - size / 2),
             alpha);
  }
}

void DrawStars3DDots(EffectsLibrary& lib, Platform& p) {
  StarfieldState& st = lib.Stars;
  const Turn t = AdvanceAngles(st);
  // The stars move on even when there is no back buffer to plot them on.
  (void)StartDrawing(p, DrawOutputKind::BackBuffer);
  for (Star3DRecord& star : lib.StarList3D.records) {
    const Projected s = MoveStar3D(st, t, star);
    if (!s.visible) continue;
    // The grey is lifted by 50 and stops at full brightness instead of
    // carrying into the next channel.
    const auto c = static_cast<uint32_t>(std::min(s.grey + 50, 255));
    const uint32_t colour = (st.Red != 0 ? c : 0u) | (st.Green != 0 ? c : 0u) << 8 | (st.Blue != 0 ? c : 0u) << 16;
    const int32_t radius = RoundToInt32(static_cast<float>(s.grey) * 0.01f);
    if (radius > 0) {
      DrawCircleAt(p, s.sx, s.sy, radius, colour, true);
    } else {
      DrawPlot(p, s.sx, s.sy, colour);
    }
  }
  StopDrawing(p);
}

}  // namespace kalv

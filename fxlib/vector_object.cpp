/*
 * Animates and draws a solid built from four-cornered surfaces. Each DrawVectorObject call updates
 * the pose, moves and projects the points, gathers the surfaces whose corners all have a screen
 * position into a face list, sorts it by depth and draws it as outlines or filled quads. The
 * projected flags carry a point's failure from the point loop to the surface loop. Filled faces
 * need the quads made beforehand by SetVectorColour, and shading needs those of MakeShadeQuads; a
 * quad number of 0 is skipped when drawing.
 */
#include "fxlib/vector_object.h"

#include <algorithm>
#include <cmath>

#include "base/exact_maths.h"
#include "base/object_numbers.h"
#include "base/value_helpers.h"
#include "fxlib/effects_library.h"

namespace kalv {
namespace {

constexpr float kEyeDistance = 485.0f;
constexpr float kProjection = 256.0f;
constexpr int kShadeSpriteSide = 32;

// A solid 32 x 32 sprite of `colour` and a quad of the same number. The
// sprite keeps its default key colour, black, as every quad made from a
// sprite does: a black colour draws nothing (which is why the dark shade is
// 5, 5, 5 and not black).
int32_t MakeSolidQuad(Platform& p, SharedHelpers& h, uint32_t colour) {
  // One number serves both the sprite and the quad, so a single stored value is enough to free the
  // pair.
  const int32_t n = NewObjectNumber(h, p);
  const auto u = static_cast<uint32_t>(n);
  if (!CreateSprite(p, u, kShadeSpriteSide, kShadeSpriteSide, kSpriteTexture)) return 0;
  SelectTarget(p, n);
  ClearTarget(p, colour);
  // Later drawing expects the back buffer, so the target is put back as soon as the sprite is
  // filled.
  SelectTarget(p, kBackBuffer);
  (void)CreateQuad(p, u, u);
  return n;
}

// 0 stands for no quad, which lets MakeShadeQuads call this before any pair exists.
void FreeSolidQuad(Platform& p, int32_t n) {
  if (n == 0) return;
  FreeQuad(p, static_cast<uint32_t>(n));
  FreeSprite(p, static_cast<uint32_t>(n));
}

QuadCorners FaceCorners(const VectorFaceRecord& f) {
  QuadCorners c;
  const int32_t xs[4] = {f.XA, f.XB, f.XC, f.XD}, ys[4] = {f.YA, f.YB, f.YC, f.YD};
  for (int i = 0; i < 4; ++i) {
    c.x[i] = static_cast<float>(xs[i]);
    c.y[i] = static_cast<float>(ys[i]);
  }
  return c;
}

void DrawFaceQuad(Platform& p, int32_t quad, const QuadCorners& corners, int32_t alpha) {
  if (quad == 0 || !QuadExists(p, static_cast<uint32_t>(quad))) return;
  // The corners are already screen positions, which is why the quad is then drawn at 0, 0.
  SetQuadCornerPoints(p, static_cast<uint32_t>(quad), corners);
  DrawQuad(p, static_cast<uint32_t>(quad), 0.0f, 0.0f, alpha);
}

void DrawOutline(Platform& p, const VectorFaceRecord& f, const VectorColourRecord& colour) {
  if (!StartDrawing(p, DrawOutputKind::BackBuffer)) return;
  // Red sits in the lowest byte: 255, 128, 0 packs to 0x0080FF. The masks keep a channel from
  // spilling into its neighbour.
  const uint32_t c = (static_cast<uint32_t>(colour.Red) & 0xFF) | ((static_cast<uint32_t>(colour.Green) & 0xFF) << 8) |
                     ((static_cast<uint32_t>(colour.Blue) & 0xFF) << 16);
  DrawLineTo(p, f.XA, f.YA, f.XB, f.YB, c);
  DrawLineTo(p, f.XB, f.YB, f.XC, f.YC, c);
  DrawLineTo(p, f.XC, f.YC, f.XD, f.YD, c);
  DrawLineTo(p, f.XD, f.YD, f.XA, f.YA, c);
  StopDrawing(p);
}

}  // namespace

void SetVectorColour(EffectsLibrary& lib, Platform& p, SharedHelpers& h, int32_t number, uint32_t colour) {
  if (number < 0 || number >= kVectorColourEntries || static_cast<size_t>(number) >= lib.VectorColours.size()) return;
  QueryScreenSize(lib, p);
  VectorColourRecord& c = lib.VectorColours[static_cast<size_t>(number)];
  // The old pair is released before its numbers are overwritten, since the record is what holds
  // them.
  if (c.Sprite != 0 && SpriteExists(p, static_cast<uint32_t>(c.Sprite))) {
    FreeQuad(p, static_cast<uint32_t>(c.Quad));
    FreeSprite(p, static_cast<uint32_t>(c.Sprite));
  }
  const int32_t n = MakeSolidQuad(p, h, colour);
  c.Sprite = n;
  c.Quad = n;
  // The channels are stored even when no quad could be made, because the wireframe draws from them
  // and not from the quad.
  c.Red = static_cast<int32_t>(colour & 0xFF);
  c.Green = static_cast<int32_t>((colour >> 8) & 0xFF);
  c.Blue = static_cast<int32_t>((colour >> 16) & 0xFF);
}

void MakeShadeQuads(EffectsLibrary& lib, Platform& p, SharedHelpers& h) {
  VectorObjectState& v = lib.Vector;
  FreeSolidQuad(p, v.LightQuad);
  FreeSolidQuad(p, v.DarkQuad);
  v.LightQuad = MakeSolidQuad(p, h, 0xFFFFFF);
  v.DarkQuad = MakeSolidQuad(p, h, 0x050505);
}

void SetVectorWireframe(EffectsLibrary& lib, int32_t on) { lib.Vector.VectorWireframe = on; }

void SetPointMotion(EffectsLibrary& lib, Axis axis, int32_t point, int32_t amplitude, int32_t speed, int32_t start,
                    int32_t mode) {
  // The count is itself a valid point number: with a count of 7 the points are 0 to 7, and the
  // drawing loop runs over eight.
  if (point < 0 || point > lib.Vector.VectorPointCount || static_cast<size_t>(point) >= lib.VectorPoints.size()) {
    return;
  }
  VectorPointRecord& pt = lib.VectorPoints[static_cast<size_t>(point)];
  StartSineOscillator(OnAxis(axis, pt.MotionX, pt.MotionY, pt.MotionZ), amplitude, speed, start, mode);
}

void DrawVectorObject(EffectsLibrary& lib, Platform& p, Scene3D& scene) {
  VectorObjectState& v = lib.Vector;
  const float pi = lib.LibraryPi;
  TurnObject(v.Pose);
  // A non-zero sway amplitude overrides the fixed offset; phases never wrap.
  const struct {
    float amplitude, speed;
    float* phase;
    float* offset;
  } sways[] = {{v.Pose.WobbleAmplitude.X, v.Pose.WobbleSpeed.X, &v.Pose.WobblePhase.X, &v.Pose.Offset.X},
               {v.Pose.WobbleAmplitude.Y, v.Pose.WobbleSpeed.Y, &v.Pose.WobblePhase.Y, &v.Pose.Offset.Y},
               {v.Pose.WobbleAmplitude.Z, v.Pose.WobbleSpeed.Z, &v.Pose.WobblePhase.Z, &v.Pose.Offset.Z}};
  // This runs before projection, which reads the offsets written here. An axis with amplitude 0
  // keeps the offset last stored and its phase stands still.
  for (const auto& s : sways) {
    if (s.amplitude == 0.0f) continue;
    *s.offset = SinF(*s.phase * pi / 360.0f) * s.amplitude;
    *s.phase += s.speed;
  }

  const ObjectTurn turn = TurnOf(v.Pose);
  // Projected about the centre of the drawing screen, whatever the desktop.
  const float centre_x = static_cast<float>(p.back_buffer.width) / 2.0f;
  const float centre_y = static_cast<float>(p.back_buffer.height) / 2.0f;

  const size_t table = lib.VectorPoints.size();
  // A count of -1 or less gives no points, and one beyond the table stops at the table's end.
  const size_t turned = std::min<size_t>(table, static_cast<size_t>(std::max(v.VectorPointCount + 1, 0)));
  // The flags cover the whole table, so a surface that names a point above the count passes the
  // test below and uses that point's stored screen position and depth.
  v.projected.assign(table, 1);
  for (size_t k = 0; k < turned; ++k) {
    VectorPointRecord& pt = lib.VectorPoints[k];
    const float mz = StepSineOscillator(pt.MotionZ, pi);
    const float mx = StepSineOscillator(pt.MotionX, pi);
    const float my = StepSineOscillator(pt.MotionY, pi);
    // The motion is added to copies; the stored X, Y and Z stay the rest position, so swings do
    // not pile up from frame to frame.
    const float X = pt.X + mx, Y = pt.Y + my, Z = pt.Z + mz;
    const TurnedPoint q = TurnPoint(turn, X, Y, Z);
    pt.T1 = q.t1;
    pt.T2 = q.t2;
    pt.T3 = q.t3;
    // The depth offset is added after the turn, so it moves the object along the line of sight
    // whichever way it faces.
    const float zf = q.z + v.Pose.Offset.Z;
    const float xf = q.x;
    const float yf = q.y;
    pt.Depth = zf;
    // At or behind the eye (or not a number) there is no projection: the
    // point's faces are left out instead of dividing by zero.
    const float d = std::nearbyint(zf + kEyeDistance);
    // The distance is rounded first, so a depth of -484.75 leaves 0.25, becomes 0 and is dropped
    // as well.
    if (!(d > 0.0f)) {
      // The point still holds an earlier frame's screen position; the cleared flag keeps surfaces
      // from using it.
      v.projected[k] = 0;
      continue;
    }
    // At depth 0 the distance is 485, so x = 100 lands 100 * 256 / 485, about 53 pixels, right of
    // the centre. The X and Y offsets come after the division and are therefore plain pixels,
    // unaffected by depth.
    pt.ScreenX = RoundToInt32(xf * kProjection / d + centre_x + v.Pose.Offset.X);
    pt.ScreenY = RoundToInt32(yf * kProjection / d + centre_y + v.Pose.Offset.Y);
  }

  LibraryList<VectorFaceRecord>& faces = lib.VectorFaces;
  faces.records.clear();
  faces.Reset();
  const size_t surfaces =
      std::min<size_t>(lib.VectorSurfaces.size(), static_cast<size_t>(std::max(v.VectorSurfaceCount + 1, 0)));
  const auto usable = [&](int32_t k) { return k >= 0 && static_cast<size_t>(k) < table && v.projected[k] != 0; };
  for (size_t s = 0; s < surfaces; ++s) {
    const VectorSurfaceRecord& sf = lib.VectorSurfaces[s];
    // One corner without a projection drops the whole face, as a quad cannot be drawn from three.
    if (!usable(sf.A) || !usable(sf.B) || !usable(sf.C) || !usable(sf.D)) continue;
    const VectorPointRecord& a = lib.VectorPoints[static_cast<size_t>(sf.A)];
    const VectorPointRecord& b = lib.VectorPoints[static_cast<size_t>(sf.B)];
    const VectorPointRecord& c = lib.VectorPoints[static_cast<size_t>(sf.C)];
    const VectorPointRecord& d = lib.VectorPoints[static_cast<size_t>(sf.D)];
    faces.records.push_back(VectorFaceRecord{a.ScreenX, a.ScreenY, b.ScreenX, b.ScreenY, c.ScreenX, c.ScreenY,
                                             d.ScreenX, d.ScreenY, a.Depth + b.Depth + c.Depth + d.Depth, sf.Colour,
                                             sf.Alpha, sf.ShadeFactor, sf.Spread});
  }
  // Greater depth is further away, so far faces are painted first and nearer ones cover them.
  faces.SortDescending(&VectorFaceRecord::DepthSum);

  float amount = 0.0f;
  int32_t shade_quad = 0;
  // A face's depth is the sum of four corners, so the object's own depth is taken four times to
  // compare with it.
  const int32_t u = RoundToInt32(static_cast<double>(v.Pose.Offset.Z) * 4.0);
  for (const VectorFaceRecord& f : faces.records) {
    // A face with spread 0 is flat towards the viewer: it gets no shading
    // (its shade amount would be infinite).
    const bool shaded = f.ShadeFactor > 0 && f.Spread != 0;
    if (shaded) {
      // With spread 200 and factor 50, t is 4. If the object's depth is 100, u is 400: a face with
      // sum 600 gets dark shade 200 / 4 = 50, and one with sum 360 gets light shade 40 / 4 = 10.
      const float t = static_cast<float>(f.Spread) / static_cast<float>(f.ShadeFactor);
      const int64_t w = RoundToInt32(static_cast<double>(f.DepthSum));
      if (w > u) {
        amount = static_cast<float>(w - u) / t;
        shade_quad = v.DarkQuad;
      } else if (w < u) {
        amount = static_cast<float>(u - w) / t;
        shade_quad = v.LightQuad;
      }
      // The amount becomes an alpha, so it is held to 0-255; a negative spread gives a negative
      // amount, which ends as 0.
      amount = std::clamp(amount, 0.0f, 255.0f);
    }
    if (f.Colour < 0 || f.Colour >= kVectorColourEntries || static_cast<size_t>(f.Colour) >= lib.VectorColours.size()) {
      continue;
    }
    const VectorColourRecord& colour = lib.VectorColours[static_cast<size_t>(f.Colour)];
    // Outlines skip both fill and shade but keep the depth order, so nearer lines are drawn over
    // further ones.
    if (v.VectorWireframe != 0) {
      DrawOutline(p, f, colour);
      continue;
    }
    // A turning face can show its corners in either winding, so both sides are painted and the
    // sort alone hides the far ones.
    SetCullModeIfDevice(scene, p, kCullNone);
    const QuadCorners corners = FaceCorners(f);
    DrawFaceQuad(p, colour.Quad, corners, f.Alpha);
    // The shade goes over the colour on the same corners, so it must be drawn second; its alpha
    // sets how far the face is lightened or darkened.
    if (shaded && shade_quad != 0) DrawFaceQuad(p, shade_quad, corners, static_cast<int32_t>(std::nearbyint(amount)));
  }
}

}  // namespace kalv

/*
 * Tiles one picture over its area by drawing it as a textured quad together with copies that lie
 * exactly one picture width or height away. Preparing loads the image into a sprite, sizes and
 * places it, and makes those copies that the x and y modes call for; drawing then moves the
 * position, derives the copy positions from it and draws the quads that exist. The position X0, Y0
 * is the shared state: the sequence script writes and reads it between frames, and the next draw
 * carries on from there. Drawing does nothing until preparing has run to its end.
 */
#include "effects/mirrored_picture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/exact_maths.h"
#include "base/load_resource.h"
#include "base/object_numbers.h"
#include "base/quad_helpers.h"
#include "base/sprite_helpers.h"
#include "base/value_helpers.h"
#include "layer/script_target.h"

namespace kalv {
namespace {

constexpr float kDegreesToRadians = 0.0174533f;


// Nearest integer, ties to even; NaN counts as 0 and the result is kept
// inside the 32-bit range.
int64_t RoundStep(float v) {
  // NaN has to go first: std::clamp would let it through, and converting it to an integer is
  // undefined.
  if (std::isnan(v)) return 0;
  // Worked out in double because 2147483647 has no exact float, so the upper bound would not hold
  // in single precision.
  const double r = std::nearbyint(static_cast<double>(v));
  return static_cast<int64_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

// One degree further, back to 0 after 359.
int32_t NextAngle(int32_t angle) { return (angle >= 359 || angle < 0) ? 0 : angle + 1; }

// Works from the numbers stored in the state, so it has to run before the state is reset. Entries
// of 0 stand for objects that were not made and are skipped.
void FreeObjects(Platform& p, MirroredPicture& m) {
  for (int32_t q : m.Quads)
    if (q > 0) FreeQuad(p, static_cast<uint32_t>(q));
  if (m.Sprite > 0) FreeSprite(p, static_cast<uint32_t>(m.Sprite));
}

// A new quad textured with the layer's sprite; 0 when it cannot be made.
int32_t NewCopyQuad(LayerContext& c, int32_t sprite) {
  const int32_t q = NewObjectNumber(c.helpers, c.platform);
  if (q == sprite) return 0;  // the numbers ran out: never overwrite quad 0
  return CreateQuad(c.platform, static_cast<uint32_t>(q), static_cast<uint32_t>(sprite)) ? q : 0;
}

// Calculates in 64 bits, so that doubling the border cannot overflow, and saturates at the end.
// Both halves are cut to whole numbers separately: a picture 201 high on a screen 600 high starts
// at 300 - 100 = 200.
void Place(MirroredPicture& m, int64_t screen_w, int64_t screen_h, int64_t border, int64_t nw, int64_t nh) {
  int64_t x0, y0, w, h;
  switch (m.Placement) {
    case 1:  // full screen
      x0 = 0;
      y0 = 0;
      w = screen_w;
      h = screen_h;
      break;
    case 2:  // full width between the borders
      x0 = 0;
      y0 = border;
      w = screen_w;
      h = screen_h - 2 * border;
      break;
    case 3:  // full width, natural height, centred vertically
      w = screen_w;
      h = nh;
      x0 = 0;
      y0 = screen_h / 2 - h / 2;
      break;
    case 4:  // natural width, height between the borders, centred
      w = nw;
      h = screen_h - 2 * border;
      x0 = screen_w / 2 - w / 2;
      y0 = screen_h / 2 - h / 2;
      break;
    default:  // natural size, centred
      w = nw;
      h = nh;
      x0 = screen_w / 2 - w / 2;
      y0 = screen_h / 2 - h / 2;
      break;
  }
  m.Width = SaturateToInt32(w);
  m.Height = SaturateToInt32(h);
  m.X0 = SaturateToInt32(x0);
  m.Y0 = SaturateToInt32(y0);
}

}  // namespace

void PrepareMirroredPicture(LayerContext& c, MirroredPicture& m) {
  Platform& p = c.platform;
  // Objects of an earlier preparation are released while their numbers are still known; the reset
  // on the next line forgets them.
  FreeObjects(p, m);
  m = MirroredPicture{};

  m.XSpeedParam = c.demo.ReadInt(field::Layer1Params::XSpeed);
  m.XMode = c.demo.ReadInt(field::Layer1Params::XMode);
  m.YSpeedParam = c.demo.ReadInt(field::Layer1Params::YSpeed);
  m.YMode = c.demo.ReadInt(field::Layer1Params::YMode);
  m.Mirror = c.demo.ReadInt(field::Layer1Params::Mirror);
  m.Placement = c.demo.ReadInt(field::Layer1Params::Placement);

  if (c.demo.SlotEmpty(slot::Layer1Image)) return;
  const LoadedResource image = LoadResource(c.helpers, c.demo.SlotBytes(slot::Layer1Image), 0, kMaxPictureFileBytes);
  if (image.Empty()) return;
  const int32_t sprite = NewObjectNumber(c.helpers, p);
  if (!CreateSpriteFromImageBytes(p, static_cast<uint32_t>(sprite), image.bytes, kSpriteTexture)) return;
  // Stored at once, so that the sprite is released by the next preparation even if making its quad
  // fails below.
  m.Sprite = sprite;
  SetKeyColour(p, sprite, static_cast<uint32_t>(c.settings.KeyColour));
  const int64_t nw = SpriteWidth(p, static_cast<uint32_t>(sprite));
  const int64_t nh = SpriteHeight(p, static_cast<uint32_t>(sprite));

  Place(m, c.settings.ScreenWidth, c.settings.ScreenHeight, c.settings.BorderHeight, nw, nh);
  const int64_t w = m.Width, h = m.Height;

  if (!CreateQuad(p, static_cast<uint32_t>(sprite), static_cast<uint32_t>(sprite))) return;
  m.Quads[kMirrorQuadPicture] = sprite;
  m.CopyX[kMirrorQuadPicture] = m.X0;
  m.CopyY[kMirrorQuadPicture] = m.Y0;

  if (m.XMode != 0) {
    m.Quads[kMirrorQuadHorizontal] = NewCopyQuad(c, sprite);
    const bool reversed = m.XMode == 2 || m.XMode == 4;
    // Modes 2 and 4 turn the direction round, so a speed of 3 becomes -3. Negating in 64 bits
    // keeps the lowest 32-bit value from overflowing; it saturates to 2147483647.
    m.XSpeed = SaturateToInt32(reversed ? -static_cast<int64_t>(m.XSpeedParam) : m.XSpeedParam);
    m.CopyX[kMirrorQuadHorizontal] = SaturateToInt32(m.X0 - w);
    m.CopyY[kMirrorQuadHorizontal] = m.Y0;
  }
  if (m.YMode != 0) {
    m.Quads[kMirrorQuadVertical] = NewCopyQuad(c, sprite);
    const bool reversed = m.YMode == 2 || m.YMode == 4;
    m.YSpeed = SaturateToInt32(reversed ? -static_cast<int64_t>(m.YSpeedParam) : m.YSpeedParam);
    m.CopyX[kMirrorQuadVertical] = m.X0;
    m.CopyY[kMirrorQuadVertical] = SaturateToInt32(m.Y0 - h);
    // The diagonal copy covers the corner left open when the picture is shifted both ways. It
    // depends on the signed x speed, so a non-zero x mode with speed 0 makes no diagonal quad.
    if (m.XSpeed != 0) {
      m.Quads[kMirrorQuadDiagonal] = NewCopyQuad(c, sprite);
      m.CopyX[kMirrorQuadDiagonal] = SaturateToInt32(m.X0 - w);
      m.CopyY[kMirrorQuadDiagonal] = SaturateToInt32(m.Y0 - h);
    }
  }

  // Mirrored copies meet the picture edge to edge with the same pixels on
  // both sides of the seam: left-right, top-bottom and turned by 180 degrees.
  static constexpr int32_t kMirrorFlags[4] = {0, 1, 2, 4};
  for (int i = 0; i < 4; ++i) {
    if (m.Quads[i] == 0) continue;
    // The picture itself keeps flags 0; the table is indexed by the copy constants, so its order
    // has to match theirs.
    const int32_t flags = (i > 0 && m.Mirror != 0) ? kMirrorFlags[i] : 0;
    SetQuadCorners(p, m.Quads[i], m.Width, m.Height, flags);
  }
  m.Prepared = 1;
}

void DrawMirroredPicture(LayerContext& c, MirroredPicture& m) {
  if (!m.Prepared) return;
  Platform& p = c.platform;
  const int64_t w = m.Width, h = m.Height;
  const int64_t screen_h = c.settings.ScreenHeight;

  if (m.XSpeed != 0) {
    int64_t dx = m.XSpeed;
    // From mode 3 on, the speed is the peak of a swing that takes 360 frames. At 60 degrees in
    // mode 3, a speed of 10 gives cos 60 x 10 = 5 pixels for this frame.
    if (m.XMode >= 3) {
      m.XAngle = NextAngle(m.XAngle);
      const float a = static_cast<float>(m.XAngle) * kDegreesToRadians;
      const float swing = m.XMode > 3 ? SinF(a) : CosF(a);
      dx = RoundStep(swing * static_cast<float>(m.XSpeed));
    }
    int64_t x0 = static_cast<int64_t>(m.X0) + dx;
    // At w and at -w the horizontal copy lies at 0 either way, so the jump shows the same image.
    // With a width of 800, a step from 798 to 803 continues at -800; the 3 pixels of overshoot are
    // dropped.
    if (x0 > w) x0 = -w;
    if (x0 < -w) x0 = w;
    m.X0 = SaturateToInt32(x0);
  }
  if (m.YSpeed != 0) {
    int64_t dy = m.YSpeed;
    if (m.YMode >= 3) {
      m.YAngle = NextAngle(m.YAngle);
      const float a = static_cast<float>(m.YAngle) * kDegreesToRadians;
      // Sine and cosine are swapped against the x axis, so with both axes in the same swinging
      // mode the two movements run a quarter turn apart.
      const float swing = m.YMode > 3 ? CosF(a) : SinF(a);
      dy = RoundStep(swing * static_cast<float>(m.YSpeed));
    }
    int64_t y0 = static_cast<int64_t>(m.Y0) + dy;
    // The lower limit of travel is the screen height here, not the picture's own: a picture 200
    // high on a screen 600 high moves on past 600 and then restarts at -200.
    if (y0 > screen_h) y0 = -h;
    if (y0 < -h) y0 = screen_h;
    m.Y0 = SaturateToInt32(y0);
  }

  const int32_t flags = m.QuadFlags;
  if (flags != 0) SetQuadMode(p, flags, 1);

  const int64_t x0 = m.X0, y0 = m.Y0;
  // The copy goes to the side where the gap opens. With a width of 800, a picture at 100 gets its
  // copy at -700, and one at -100 gets it at 700.
  const int32_t copy_x = SaturateToInt32(x0 > 0 ? x0 - w : x0 + w);
  const int32_t copy_y = SaturateToInt32(y0 > 0 ? y0 - h : y0 + h);
  m.CopyX[kMirrorQuadPicture] = m.X0;
  m.CopyY[kMirrorQuadPicture] = m.Y0;
  m.CopyX[kMirrorQuadHorizontal] = copy_x;
  m.CopyY[kMirrorQuadHorizontal] = m.Y0;
  m.CopyX[kMirrorQuadVertical] = m.X0;
  m.CopyY[kMirrorQuadVertical] = copy_y;
  m.CopyX[kMirrorQuadDiagonal] = copy_x;
  m.CopyY[kMirrorQuadDiagonal] = copy_y;
  for (int i = 0; i < 4; ++i) {
    // Positions are set for all four entries, but those without a quad are passed over here.
    if (m.Quads[i] == 0) continue;
    DrawQuad(p, static_cast<uint32_t>(m.Quads[i]), static_cast<float>(m.CopyX[i]), static_cast<float>(m.CopyY[i]),
             255);
  }

  // Switched back with the same flags as before the drawing, so that the mode does not carry over
  // to what is drawn next.
  if (flags != 0) SetQuadMode(p, flags, 0);
}

namespace {

MirroredPicture& Picture(const ScriptTargetCall& t) { return TargetState<MirroredPicture>(t); }

// Writes go straight to the position and show at the next draw. The wrap-round is applied along an
// axis that has a speed; on an axis without one, a scripted position stays as it was set.
constexpr ScriptPropertyRow kMirroredPictureProperties[] = {
    {op::SetX, [](const ScriptTargetCall& t) { Picture(t).X0 = t.a; }},
    {op::SetY, [](const ScriptTargetCall& t) { Picture(t).Y0 = t.a; }},
    {op::AddX, [](const ScriptTargetCall& t) { Picture(t).X0 = SaturateToInt32(int64_t{Picture(t).X0} + t.a); }},
    {op::AddY, [](const ScriptTargetCall& t) { Picture(t).Y0 = SaturateToInt32(int64_t{Picture(t).Y0} + t.a); }},
    {op::QuadFlags, [](const ScriptTargetCall& t) { Picture(t).QuadFlags = t.a; }},
};

constexpr ScriptReadoutRow kMirroredPictureReadouts[] = {
    {ScriptReadout::X, [](const ScriptTargetCall& t) -> double { return Picture(t).X0; }},
    {ScriptReadout::Y, [](const ScriptTargetCall& t) -> double { return Picture(t).Y0; }},
};

}  // namespace

const ScriptTarget kMirroredPictureTarget{0, kMirroredPictureProperties, kMirroredPictureReadouts, nullptr};

}  // namespace kalv

/*
 * Turns one image, or a sheet cut into frames, into a quad that is redrawn, animated and moved
 * frame by frame. PrepareLogo must succeed before DrawLogo does anything: it makes the sprites and
 * the off-screen quad whose numbers the Logo holds. DrawLogo first advances fade, swings and
 * animation, then lets the current style paint the off-screen picture, and last draws that
 * picture's quad on the back buffer. The quad keeps its corners between frames, so a style that
 * changes them for one draw puts them back. The timeline hooks, text codes and script table steer
 * the logo by changing fields of the same Logo, which the next DrawLogo picks up.
 */
#include "effects/logo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "base/exact_maths.h"
#include "base/load_resource.h"
#include "base/object_numbers.h"
#include "base/quad_helpers.h"
#include "base/sprite_helpers.h"
#include "base/value_helpers.h"
#include "effects/common/frames.h"
#include "layer/logo_control.h"
#include "layer/script_target.h"

namespace kalv {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr uint32_t kWhite = 0xFFFFFF;

// Callers pass degrees, the unit in which the wave, pulse and swing angles are kept.
float Sin(float degrees) { return SinF(degrees * kDegreesToRadians); }
float Cos(float degrees) { return CosF(degrees * kDegreesToRadians); }

// a(i) = i x 1.5 + phase, in degrees: the wave's angle at row or column i.
float WaveAngle(const Logo& l, int32_t i) { return static_cast<float>(i) * 1.5f + l.Phase; }

int32_t Round(float v) { return RoundToInt32(v); }

// Leaves the numbers in l unchanged, so the caller must reset them afterwards or a later call
// would free the same numbers again.
void FreeLogoObjects(Platform& p, Logo& l) {
  for (int32_t f : l.Frames) FreeSprite(p, static_cast<uint32_t>(f));
  for (int32_t n : {l.Sprite, l.OffScreen, l.Composite, l.PictureSprite}) {
    // A number of 0 or below means that the object was never made.
    if (n <= 0) continue;
    FreeQuad(p, static_cast<uint32_t>(n));
    FreeSprite(p, static_cast<uint32_t>(n));
  }
}

// The sprite the logo is drawn from this frame.
int32_t CurrentSprite(const Logo& l) {
  if (l.Frames.empty()) return l.Sprite;
  // The clamp is needed because the script's SetFirstFrame accepts a value equal to the frame
  // count: with 8 frames, CurrentFrame can be 8, and frame 7 is then shown.
  const size_t i = static_cast<size_t>(std::clamp<int32_t>(l.CurrentFrame, 0, static_cast<int32_t>(l.Frames.size()) - 1));
  return l.Frames[i];
}

// Draws the rectangle (sx, sy, sw, sh) of a sprite at (x, y) of the target:
// one row or column of the logo.
void DrawPart(Platform& p, int32_t sprite, int sx, int sy, int sw, int sh, int64_t x, int64_t y, bool keyed) {
  const auto n = static_cast<uint32_t>(sprite);
  // Positions arrive in 64 bits so that sums such as at + 1 cannot overflow before they are
  // limited here.
  const int32_t dx = SaturateToInt32(x);
  const int32_t dy = SaturateToInt32(y);
  SetSpriteSource(p, n, sx, sy, sw, sh);
  if (keyed) {
    DrawSpriteKeyed(p, n, dx, dy);
  } else {
    DrawSprite(p, n, dx, dy);
  }
  // The source rectangle stays with the sprite, so it is set back to the whole picture; otherwise
  // the next plain draw of this sprite would show only the last row or column.
  SetSpriteSource(p, n, 0, 0, SpriteWidth(p, n), SpriteHeight(p, n));
}

// Binds the current sprite and its size for one frame's drawing, so that the styles name only a
// line and its place.
struct Parts {
  Platform& p;
  int32_t sprite;
  int32_t w, h;
  void Row(int32_t y, int64_t at_x, int64_t at_y, bool keyed = false) const {
    DrawPart(p, sprite, 0, y, w, 1, at_x, at_y, keyed);
  }
  void Column(int32_t x, int64_t at_x, int64_t at_y) const { DrawPart(p, sprite, x, 0, 1, h, at_x, at_y, false); }
  // Style 7 draws rows and style 8 columns: line i at offset `at` across.
  void Line(bool columns, int32_t i, int64_t at) const {
    if (columns) {
      Column(i, at + kLogoMargin, kLogoMargin);
    } else {
      Row(i, kLogoMargin, at + kLogoMargin);
    }
  }
};

// The off-screen picture stays the target until the caller selects kBackBuffer again, which must
// happen before the quad is drawn.
void BeginOffScreen(Platform& p, const Logo& l, bool clear) {
  SelectTarget(p, l.OffScreen);
  if (clear) ClearTarget(p, 0);
}

void DrawQuadOf(Platform& p, const Logo& l, int32_t alpha) {
  // Summed in 64 bits, since the script can set X and Y to any integer.
  const int64_t x = int64_t{l.X} + l.SwingX;
  const int64_t y = int64_t{l.Y} + l.SwingY;
  DrawQuad(p, static_cast<uint32_t>(l.OffScreen), static_cast<float>(x), static_cast<float>(y),
           std::clamp<int32_t>(alpha, 0, 255));
}

// The quad's corners for a w x h rectangle turned by the angle parameter.
void SetCorners(Platform& p, const Logo& l, float w, float h, float angle) { SetQuadRotation(p, l.OffScreen, w, h, angle); }

// Styles 7 and 8: the logo grows line by line from its bottom (right) edge,
// stands whole for 2c frames, shrinks back to that edge and stays away for
// c / 2 frames.
void DrawRoll(const Parts& parts, Logo& l, bool columns) {
  LogoRoll& r = l.Roll;
  const int32_t n = columns ? parts.w : parts.h;
  if (!r.Building) {
    if (r.Wait > 0) {
      --r.Wait;
    } else if (r.Position <= 0) {
      r.Position = n;
    } else {
      r.Position = std::min(r.Position, n) - 1;
      // The edge line stretched over the space before it.
      for (int32_t i = 0; i < r.Position; ++i) parts.Line(columns, r.Position, i);
      if (r.Position == 0) {
        r.Building = 1;
        r.Wait = SaturateToInt32(2 * int64_t{l.Cycle});
      }
    }
    for (int32_t i = std::max(r.Position, 0); i < n; ++i) parts.Line(columns, i, i);
    return;
  }
  if (r.Wait > 0) {
    --r.Wait;
  } else {
    // Shrinking runs the growth backwards: line Position now covers the places of the lines
    // already gone.
    r.Position = std::max(r.Position, 0) + 1;
    // Line n lies one past the logo: the last step draws no edge line.
    if (r.Position < n) {
      for (int32_t i = r.Position - 1; i >= 0; --i) parts.Line(columns, r.Position, i);
    }
    if (r.Position >= n) {
      r.Building = 0;
      r.Wait = Round(0.5f * static_cast<float>(l.Cycle));
      r.Position = n;
    }
  }
  // Building was cleared above if the last step was just taken, so that frame and the wait after
  // it leave the off-screen picture empty.
  if (r.Building) {
    for (int32_t i = r.Position; i < n; ++i) parts.Line(columns, i, i);
  }
}

// Styles 1-9: the current frame's rows or columns into the cleared
// off-screen picture.
void DrawLines(Platform& p, Logo& l) {
  const Parts parts{p, CurrentSprite(l), l.Width, l.Height};
  const int32_t w = l.Width, h = l.Height;
  const float phase = l.Phase;
  switch (l.Style) {
    case 1:
      for (int32_t y = 0; y < h; ++y) {
        const int32_t at = Round(static_cast<float>(y + kLogoMargin) + 20.0f * Cos(WaveAngle(l, y)));
        // Each row is drawn twice, one pixel apart. The wave shifts neighbouring rows by up to
        // about half a pixel against each other (20 x 1.5 degrees in radians), so after rounding
        // they can lie two pixels apart, and the second copy fills the gap.
        parts.Row(y, kLogoMargin, at);
        parts.Row(y, kLogoMargin, int64_t{at} + 1);
      }
      break;
    case 2:
      for (int32_t x = 0; x < w; ++x) {
        // The angle moves one degree per column here, not the 1.5 of WaveAngle. Columns can still
        // round to two pixels apart, hence the second copy.
        const int32_t at = Round(static_cast<float>(x + kLogoMargin) + 20.0f * Sin(static_cast<float>(x) + phase));
        parts.Column(x, at, kLogoMargin);
        parts.Column(x, int64_t{at} + 1, kLogoMargin);
      }
      break;
    case 3:
      for (int32_t x = 0; x < w; ++x) {
        // The offset runs from 20 to 60, which is the 40-pixel margin plus or minus 20, so the
        // bent logo stays inside the off-screen picture.
        parts.Column(x, int64_t{x} + kLogoMargin, Round(40.0f + 20.0f * Sin(WaveAngle(l, x))));
      }
      break;
    case 4:
      for (int32_t y = 0; y < h; ++y) {
        parts.Row(y, Round(40.0f + 20.0f * Sin(WaveAngle(l, y))), int64_t{y} + kLogoMargin);
      }
      break;
    case 5:
      for (int32_t y = 0; y < h; ++y) {
        const float a = WaveAngle(l, y);
        // Cosine across and sine down with the same angle move each row around a circle of radius
        // 20.
        const int32_t at_x = Round(40.0f + 20.0f * Cos(a));
        const int32_t at_y = Round(static_cast<float>(y + kLogoMargin) + 20.0f * Sin(a));
        parts.Row(y, at_x, at_y);
        parts.Row(y, at_x, int64_t{at_y} + 1);
      }
      break;
    case 6:
      for (int32_t x = 0; x < w; ++x) {
        const int32_t at_x = Round(static_cast<float>(x + kLogoMargin) + 20.0f * Sin(static_cast<float>(x) + phase));
        const int32_t at_y = Round(40.0f + 20.0f * Sin(WaveAngle(l, x)));
        parts.Column(x, at_x, at_y);
        parts.Column(x, int64_t{at_x} + 1, at_y);
      }
      break;
    case 7:
      DrawRoll(parts, l, false);
      break;
    case 8:
      DrawRoll(parts, l, true);
      break;
    case 9:
      for (int32_t y = 0; y < h; ++y) {
        // The row number sets only the angle, not the base position, so all rows gather in a band
        // around the middle, from h / 2 to h / 2 + 80. They cover one another, which is why they
        // are drawn keyed: earlier rows show through the key-coloured parts of later ones.
        const int32_t at = Round(static_cast<float>(h / 2 + kLogoMargin) + 40.0f * Sin(WaveAngle(l, y)));
        parts.Row(y, kLogoMargin, at, true);
        parts.Row(y, kLogoMargin, int64_t{at} + 1, true);
      }
      break;
    default:
      break;
  }
}

// Style 0's picture: the current frame opaque on black.
void DrawPlain(Platform& p, const Logo& l) {
  BeginOffScreen(p, l, true);
  DrawSprite(p, static_cast<uint32_t>(CurrentSprite(l)), kLogoMargin, kLogoMargin);
  SelectTarget(p, kBackBuffer);
}

void DrawPulse(Platform& p, Logo& l) {
  // The step is in degrees, so one full pulse takes about 115 frames.
  l.PulseAngle += 3.14159f;
  if (l.PulseAngle >= 360.0f) l.PulseAngle -= 360.0f;
  // The longer side changes by up to 100 pixels either way and the shorter one in proportion: for
  // an off-screen picture of 400 x 280, AspectY is 0.7 and the height changes by up to 70.
  const float zx = Cos(l.PulseAngle) * l.AspectX * 100.0f;
  const float zy = Cos(l.PulseAngle) * l.AspectY * 100.0f;
  DrawPlain(p, l);
  const float angle = static_cast<float>(l.Angle);
  SetCorners(p, l, l.QuadWidth + zx, l.QuadHeight + zy, angle);
  DrawQuadOf(p, l, l.Alpha);
  // QuadWidth and QuadHeight were not touched, so this restores the resting corners that styles
  // without corner changes rely on.
  SetCorners(p, l, l.QuadWidth, l.QuadHeight, angle);
}

void DrawEcho(Platform& p, Logo& l) {
  DrawPlain(p, l);
  DrawQuadOf(p, l, l.Alpha);
  // Counts frames up to the cycle before an echo starts, keeping the echo's alpha equal to the
  // logo's meanwhile. A cycle of 0 or less never gives an echo: a negative one is never matched,
  // and at 0 the echo's alpha is never loaded.
  if (l.EchoCount != l.Cycle) {
    l.EchoAlpha = l.Alpha;
    if (l.EchoCount < INT32_MAX) ++l.EchoCount;
    return;
  }
  l.EchoGrowX += l.AspectX * 3.0f;
  l.EchoGrowY += l.AspectY * 3.0f;
  // The echo loses 4 alpha a frame and is never stronger than the logo itself. From 255 it is
  // drawn for 63 frames, down to alpha 3 and 189 pixels of growth on the longer side; the next
  // step ends it and restarts the count.
  l.EchoAlpha = std::min(SaturateToInt32(int64_t{l.EchoAlpha} - 4), l.Alpha);
  if (l.EchoAlpha <= 0) {
    l.EchoGrowX = l.EchoGrowY = 0.0f;
    l.EchoCount = 0;
    return;
  }
  const float angle = static_cast<float>(l.Angle);
  SetCorners(p, l, l.QuadWidth + l.EchoGrowX, l.QuadHeight + l.EchoGrowY, angle);
  DrawQuadOf(p, l, l.EchoAlpha);
  SetCorners(p, l, l.QuadWidth, l.QuadHeight, angle);
}

void DrawSpin(Platform& p, Logo& l) {
  // Style 12 turns one degree a frame the opposite way to style 13. SpinAngle replaces the angle
  // parameter for this draw only; the last SetCorners brings the parameter back.
  l.SpinAngle += l.Style == 12 ? -1.0f : 1.0f;
  if (l.SpinAngle >= 360.0f) l.SpinAngle -= 360.0f;
  if (l.SpinAngle <= -360.0f) l.SpinAngle += 360.0f;
  DrawPlain(p, l);
  SetCorners(p, l, l.QuadWidth, l.QuadHeight, l.SpinAngle);
  DrawQuadOf(p, l, l.Alpha);
  SetCorners(p, l, l.QuadWidth, l.QuadHeight, static_cast<float>(l.Angle));
}

// Styles 14 and 15: the picture scrolls behind the white-keyed logo.
void DrawThroughWhite(Platform& p, Logo& l) {
  const float h = static_cast<float>(l.Height);
  // Position 0 and position h give the same view, because the picture is drawn twice, one height
  // apart. Leaving the range at one end can therefore continue from the other.
  l.ScrollPosition += l.ScrollRate;
  if (l.ScrollPosition < 0.0f) {
    l.ScrollPosition = h;
  } else if (l.ScrollPosition > h) {
    l.ScrollPosition = 0.0f;
  }
  SelectTarget(p, l.Composite);
  const auto picture = static_cast<uint32_t>(l.PictureSprite);
  // Together the two copies cover the whole height: with h = 100 and position 30, the first fills
  // from row 30 down and the second rows 0 to 29.
  DrawSprite(p, picture, 0, Round(l.ScrollPosition));
  DrawSprite(p, picture, 0, Round(l.ScrollPosition - h));
  DrawSpriteKeyed(p, static_cast<uint32_t>(CurrentSprite(l)), 0, 0);
  // Not cleared: the composite replaces just the logo's area, and the margin keeps what it held.
  BeginOffScreen(p, l, false);
  DrawSprite(p, static_cast<uint32_t>(l.Composite), kLogoMargin, kLogoMargin);
  SelectTarget(p, kBackBuffer);
  DrawQuadOf(p, l, l.Alpha);
}

void StepFade(LayerContext& c, Logo& l) {
  if (!l.FadeOn) return;
  if (l.Direction == 1) {
    const int64_t next = int64_t{l.Alpha} + l.FadeStep;
    // Also brings an alpha above MaxAlpha down to it.
    l.Alpha = next >= l.MaxAlpha ? l.MaxAlpha : SaturateToInt32(next);
  } else if (l.Direction == -1) {
    // Leaving takes one more than FadeStep, so a logo with a step of 0 still fades out. With a
    // step of 5, alpha 255 drops by 6 a frame and goes below 0 on the 43rd.
    const int64_t next = int64_t{l.Alpha} - l.FadeStep - 1;
    if (next < 0) {
      l.Alpha = 0;
      ClearLogoCounters(l);
      l.Direction = 0;
      // The layer is switched off only now, at the end of the fade; EndLogoByTimeline and
      // SwitchLogo keep it visible until then.
      SetLogoVisible(c.logo, 0);
    } else {
      l.Alpha = SaturateToInt32(next);
    }
  }
}

// One degree further for the sideways swing, five for the vertical one,
// back to 0 once past 360.
int32_t NextSwingAngle(int32_t angle, int32_t step) { return angle + step > 360 || angle < 0 ? 0 : angle + step; }

// The sideways swing starts from the middle (sine) and repeats after 361 frames; the vertical one
// starts at its full offset (cosine) and repeats after 73. A swing of 0 skips its update, so the
// logo rests at its last offset and does not return to the centre.
void StepSwings(Logo& l) {
  if (l.HorizontalSwing != 0) {
    l.SwingAngleX = NextSwingAngle(l.SwingAngleX, 1);
    l.SwingX = Round(Sin(static_cast<float>(l.SwingAngleX)) * static_cast<float>(l.HorizontalSwing));
  }
  if (l.VerticalSwing != 0) {
    l.SwingAngleY = NextSwingAngle(l.SwingAngleY, 5);
    l.SwingY = Round(Cos(static_cast<float>(l.SwingAngleY)) * static_cast<float>(l.VerticalSwing));
  }
}

void StepAnimation(Logo& l) {
  if (l.FrameCount <= 0) return;
  const int64_t counter = int64_t{l.DelayCounter} + 1;
  l.DelayCounter = SaturateToInt32(counter);
  // Each picture stays for FrameDelay + 1 frames: with a delay of 4, the fifth count moves on.
  // Code that sets DelayCounter to FrameDelay makes the very next step advance.
  if (counter > l.FrameDelay || counter < 0) {
    l.DelayCounter = 0;
    const int64_t next = int64_t{l.CurrentFrame} + 1;
    // LastFrame is exclusive: with FirstFrame 2 and LastFrame 6 the order is 2, 3, 4, 5, 2.
    l.CurrentFrame = next > int64_t{l.LastFrame} - 1 ? l.FirstFrame : static_cast<int32_t>(next);
  }
}

}  // namespace

// The wave phase, the scroll position and the last swing offsets are not reset here and carry on
// from where they were.
void ClearLogoCounters(Logo& l) {
  l.Roll = LogoRoll{};
  l.EchoCount = 0;
  l.EchoAlpha = 0;
  l.EchoGrowX = l.EchoGrowY = 0.0f;
  l.PulseAngle = 0.0f;
  l.SpinAngle = 0.0f;
  l.SwingAngleX = 0;
  l.SwingAngleY = 0;
}

void PrepareLogo(LayerContext& c, Logo& l) {
  Platform& p = c.platform;
  // Must come before the reset below, which forgets the numbers of the objects made by an earlier
  // call.
  FreeLogoObjects(p, l);
  l = Logo{};
  namespace f = field::Layer9Params;
  const DemoDescription& d = c.demo;
  l.Style = d.ReadInt(f::Style);
  l.KeyColour = d.ReadInt(f::KeyColour);
  l.X = d.ReadInt(f::X);
  l.Y = d.ReadInt(f::Y);
  l.FadeOn = d.ReadInt(f::FadeOn);
  l.FadeStep = d.ReadInt(f::FadeStep);
  l.MaxAlpha = d.ReadInt(f::MaxAlpha);
  l.HorizontalSwing = d.ReadInt(f::HorizontalSwing);
  l.VerticalSwing = d.ReadInt(f::VerticalSwing);
  l.Tempo = d.ReadInt(f::Tempo);
  l.FrameCount = std::clamp(d.ReadInt(f::FrameCount), 0, kMaxLogoFrames);
  l.FrameDelay = d.ReadInt(f::FrameDelay);
  l.Zoom = d.ReadInt(f::Zoom);
  l.Angle = d.ReadInt(f::Angle);
  l.QuadFlags = d.ReadInt(f::QuadFlags);

  // This and the other early returns leave Prepared at 0, which is what keeps DrawLogo from
  // touching sprites that do not exist.
  if (d.SlotEmpty(slot::Layer9Image)) return;
  const LoadedResource image = LoadResource(c.helpers, d.SlotBytes(slot::Layer9Image), 0);
  if (image.Empty()) return;
  const int32_t sheet = NewObjectNumber(c.helpers, p);
  if (!CreateSpriteFromImageBytes(p, static_cast<uint32_t>(sheet), image.bytes, kSpriteTexture)) return;
  l.Sprite = sheet;
  if (l.FrameCount > 0) {
    for (int32_t i = 0; i < l.FrameCount; ++i) {
      const int32_t frame = GrabFrame(c.helpers, p, sheet, i, l.FrameCount, kSpritePlain);
      if (!SpriteExists(p, static_cast<uint32_t>(frame))) break;  // frames of no width
      l.Frames.push_back(frame);
    }
    // The frames are sprites of their own, so the sheet is no longer needed.
    FreeSprite(p, static_cast<uint32_t>(sheet));
    l.Sprite = 0;
    // All frames or none: the animation takes its bounds from FrameCount, so a shorter list is
    // thrown away.
    if (static_cast<int32_t>(l.Frames.size()) != l.FrameCount) {
      FreeLogoObjects(p, l);
      l.Frames.clear();
      return;
    }
    // Sprite is a second name for frame 0 here, not a separate object.
    l.Sprite = l.Frames[0];
    l.LastFrame = l.FrameCount;
  }
  l.Width = SpriteWidth(p, static_cast<uint32_t>(l.Sprite));
  l.Height = SpriteHeight(p, static_cast<uint32_t>(l.Sprite));

  l.WaveRate = 1.5f;
  // A tempo of 2 gives 60 frames; the product is taken in 64 bits so that a huge tempo is limited
  // and does not overflow.
  l.Cycle = SaturateToInt32(30 * int64_t{l.Tempo});
  // A tempo of 17 would divide by zero: the picture then stands still.
  l.ScrollRate = l.Tempo == 17 ? 0.0f : 8.0f / static_cast<float>(17 - int64_t{l.Tempo});
  if (l.Style == 14 || l.Style == 15) {
    l.Composite = NewObjectNumber(c.helpers, p);
    (void)CreateSprite(p, static_cast<uint32_t>(l.Composite), l.Width, l.Height, kSpriteTexture);
    MakeQuad(p, l.Composite, l.Composite, static_cast<uint32_t>(l.KeyColour));
    l.PictureSprite = NewObjectNumber(c.helpers, p);
    (void)CreateSprite(p, static_cast<uint32_t>(l.PictureSprite), l.Width, l.Height, kSpritePlain);
    // Without a usable picture the preparation goes on and nothing is drawn into PictureSprite.
    if (!d.SlotEmpty(slot::Layer9Picture)) {
      const LoadedResource picture = LoadResource(c.helpers, d.SlotBytes(slot::Layer9Picture), 0);
      const int32_t decoded = NewObjectNumber(c.helpers, p);
      if (!picture.Empty() && DecodeImage(p, static_cast<uint32_t>(decoded), picture.bytes)) {
        if (StartDrawing(p, DrawOutputKind::Sprite, static_cast<uint32_t>(l.PictureSprite))) {
          DrawImageStretched(p, static_cast<uint32_t>(decoded), 0, 0, l.Width, l.Height);
          StopDrawing(p);
        }
      }
      // The decoded image is only a source for the stretched copy, so it is freed whether or not
      // decoding worked.
      FreeImage(p, static_cast<uint32_t>(decoded));
    }
    // The two styles differ only in direction. A tempo of 9 gives 8 / (17 - 9) = 1 pixel a frame,
    // downwards for style 15 and upwards for style 14; a tempo above 17 makes the rate negative
    // and swaps them.
    if (l.Style == 14) l.ScrollRate = -l.ScrollRate;
    // Every sprite that CurrentSprite can return needs the white key, or the picture would be
    // hidden behind it.
    if (l.Frames.empty()) {
      SetKeyColour(p, l.Sprite, kWhite);
    } else {
      for (int32_t frame : l.Frames) SetKeyColour(p, frame, kWhite);
    }
  }

  // A negative coordinate asks for the middle of the screen. This is done only here: a negative
  // value set later by the script is used as it is.
  if (l.X < 0) l.X = c.settings.ScreenWidth / 2;
  if (l.Y < 0) l.Y = c.settings.ScreenHeight / 2;

  const int32_t off_w = l.Width + 2 * kLogoMargin;
  const int32_t off_h = l.Height + 2 * kLogoMargin;
  l.OffScreen = NewObjectNumber(c.helpers, p);
  if (!CreateSprite(p, static_cast<uint32_t>(l.OffScreen), off_w, off_h, kSpriteTexture)) {
    // The numbers are zeroed after freeing so that the next PrepareLogo does not free them a
    // second time.
    FreeLogoObjects(p, l);
    l.Frames.clear();
    l.Sprite = l.OffScreen = l.Composite = l.PictureSprite = 0;
    return;
  }
  MakeQuad(p, l.OffScreen, l.OffScreen, static_cast<uint32_t>(l.KeyColour));
  const float fw = static_cast<float>(off_w);
  const float fh = static_cast<float>(off_h);
  // The ratios include the margins: a logo of 320 x 200 has an off-screen picture of 400 x 280, so
  // AspectY is 0.7 and AspectX stays 1.
  if (off_h < off_w) {
    l.AspectY = fh / fw;
  } else if (off_w < off_h) {
    l.AspectX = fw / fh;
  }
  l.QuadWidth = fw;
  l.QuadHeight = fh;
  if (l.Zoom != 100 || l.Angle != 0) {
    // Zoom is in per cent: 150 draws the 400 x 280 picture at 600 x 420.
    l.QuadWidth = fw * 0.01f * static_cast<float>(l.Zoom);
    l.QuadHeight = fh * 0.01f * static_cast<float>(l.Zoom);
    SetCorners(p, l, l.QuadWidth, l.QuadHeight, static_cast<float>(l.Angle));
  }
  // A prepared logo enters: it fades in from alpha 0 when it fades.
  l.Direction = 1;
  l.Prepared = 1;
}

// Alpha is 0 after PrepareLogo and only a fade raises it, so a logo that does not fade would
// otherwise be drawn fully transparent.
void SetUpLogoBeforeFirstFrame(LayerContext&, Logo& l) {
  if (!l.FadeOn) l.Alpha = 255;
}

void DrawLogo(LayerContext& c, Logo& l) {
  if (!l.Prepared) return;
  Platform& p = c.platform;
  // The three steps come before any drawing, so the frame already shows this frame's alpha, place
  // and picture.
  StepFade(c, l);
  StepSwings(l);
  StepAnimation(l);
  // The roll's counters belong to one style: another style (or the switch
  // between rows and columns) starts the roll afresh.
  if (l.Style != l.RollStyle) {
    l.Roll = LogoRoll{};
    l.RollStyle = l.Style;
  }
  // Switched on for this logo's drawing and off again at the end, so that the flags do not carry
  // over to what is drawn next.
  if (l.QuadFlags != 0) SetQuadMode(p, l.QuadFlags, 1);

  if (l.Style != 0) {
    // Back to 0 after 359 (and to 359 below 0, for a rate the script made
    // negative).
    l.Phase = WrapValue(l.Phase + l.WaveRate, 0.0f, 359.0f);
    // A NaN would survive every later addition and leave the waves without a position for good.
    if (std::isnan(l.Phase)) l.Phase = 0.0f;
  }
  switch (l.Style) {
    case 0:
      DrawPlain(p, l);
      DrawQuadOf(p, l, l.Alpha);
      break;
    case 10: DrawPulse(p, l); break;
    case 11: DrawEcho(p, l); break;
    case 12:
    case 13: DrawSpin(p, l); break;
    case 14:
    case 15:
      if (l.Composite != 0) DrawThroughWhite(p, l);
      break;
    default:
      if (l.Style >= 1 && l.Style <= 9) {
        BeginOffScreen(p, l, true);
        DrawLines(p, l);
        SelectTarget(p, kBackBuffer);
        DrawQuadOf(p, l, l.Alpha);
      }
      break;
  }

  if (l.QuadFlags != 0) SetQuadMode(p, l.QuadFlags, 0);
}

// The result says whether the layer stays visible. After true, StepFade lowers the alpha frame by
// frame and switches the layer off itself.
bool EndLogoByTimeline(LayerContext&, Logo& l) {
  if (!l.FadeOn) {
    l.Direction = 0;
    return false;
  }
  l.Direction = -1;
  return l.Prepared && l.Alpha > 0;
}

// A logo that does not fade keeps its alpha and direction; only its counters start again.
void RestartLogoAfterRound(LayerContext&, Logo& l) {
  if (l.FadeOn) {
    l.Direction = 1;
    l.Alpha = 0;
  }
  ClearLogoCounters(l);
}

int32_t SwitchLogo(LayerContext&, Logo& l, int32_t mode, int32_t direction) {
  if (l.FadeOn) {
    l.Direction = direction;
    // Visible even when asked to leave, because DrawLogo has to go on running for the fade to be
    // seen.
    return 1;
  }
  l.Direction = mode > 0 ? 1 : 0;
  return mode;
}

bool ApplyLogoCode(LayerContext& c, Logo& l, char letter, int32_t a) {
  Platform& p = c.platform;
  switch (letter) {
    case 'L': {
      // Styles 14 and 15 need sprites made when the logo was prepared, so
      // only the styles 0-13 can be chosen, and only while the style is one
      // of 1-13.
      if (l.Style <= 0 || l.Style >= 14) return false;
      if (a < 0) {
        a = RandomInt(p, 10) + 1;
        // Draws again until the style differs from the current one and from 9. The limit on tries
        // guarantees an end; if it is reached, the style stays as it was.
        for (int tries = 0; (a == l.Style || a == 9) && tries < 1000; ++tries) a = RandomInt(p, 10) + 1;
        if (a == l.Style || a == 9) return false;
      }
      if (a > 13) return false;
      // Style 0 is accepted, but the test above then refuses every later ^L, since the current
      // style is no longer one of 1-13.
      l.Style = a;
      return true;
    }
    case 'K':
      if (!l.Prepared || !l.FadeOn) return false;
      if (a != 0) {
        l.Direction = 1;
        // A completed fade-out has switched the layer off, so fading in must switch it on again.
        // Fading out leaves that to StepFade.
        SetLogoVisible(c.logo, 1);
      } else {
        l.Direction = -1;
      }
      return true;
    case 'H':
      if (a < 0) a = RandomInt(p, 15) + 1;
      // An argument of 5 swings the logo 40 pixels to either side; 0 stops the swing at its last
      // offset.
      l.HorizontalSwing = SaturateToInt32(8 * int64_t{a});
      return true;
    case 'V':
      if (a < 0) a = RandomInt(p, 13) + 1;
      l.VerticalSwing = SaturateToInt32(8 * int64_t{a});
      return true;
    default:
      return false;
  }
}

// The note is written after the code has acted, so it reports the values actually chosen, random
// ones included.
bool ApplyLogoRequest(LayerContext& c, Logo& l, const ShowRequest& r, char* note, int note_size) {
  const bool acted = ApplyLogoCode(c, l, r.code, r.argument);
  if (note != nullptr && note_size > 0) {
    if (!acted) {
      std::snprintf(note, static_cast<size_t>(note_size), "the logo ignores it");
    } else if (r.code == 'L') {
      std::snprintf(note, static_cast<size_t>(note_size), "logo style %d", l.Style);
    } else if (r.code == 'K') {
      std::snprintf(note, static_cast<size_t>(note_size), l.Direction > 0 ? "logo fades in" : "logo fades out");
    } else {
      std::snprintf(note, static_cast<size_t>(note_size), "logo swings %d, %d", l.HorizontalSwing, l.VerticalSwing);
    }
  }
  return acted;
}

void SetLogoFirstFrame(Logo& l, float frame) {
  if (l.FrameCount <= 0) return;
  const float upper = static_cast<float>(l.FrameCount - 1);
  l.FirstFrame = RoundToInt32(ClampValue(frame, 0.0f, upper));
  l.CurrentFrame = l.FirstFrame;
  // A full delay counter makes the next StepAnimation move straight on to the following frame.
  l.DelayCounter = l.FrameDelay;
}

void SetLogoLastFrame(Logo& l, float frame) {
  if (l.FrameCount <= 0) return;
  // The frame given is the last one shown, while LastFrame is exclusive: asking for 5 stores 6.
  l.LastFrame = RoundToInt32(ClampValue(frame + 1.0f, 0.0f, static_cast<float>(l.FrameCount)));
}

namespace {

Logo& TheLogo(const ScriptTargetCall& t) { return TargetState<Logo>(t); }
int32_t Added(int32_t v, int32_t a) { return SaturateToInt32(int64_t{v} + a); }
int32_t Clamped(int64_t v, float upper) {
  return RoundToInt32(ClampValue(static_cast<float>(v), 0.0f, upper));
}

// The quad's corners for its size and turn.
void Corners(const ScriptTargetCall& t) {
  const Logo& l = TheLogo(t);
  // Without an off-screen quad only the fields change.
  if (l.OffScreen > 0) SetQuadRotation(t.c.platform, l.OffScreen, l.QuadWidth, l.QuadHeight, static_cast<float>(l.Angle));
}

// The zoom sizes the quad from the off-screen picture (the logo and its
// margins).
void Zoomed(const ScriptTargetCall& t) {
  Logo& l = TheLogo(t);
  // The same sizes as in PrepareLogo, taken afresh from the logo, so a zoom command replaces any
  // width or height set before it.
  const float w = static_cast<float>(int64_t{l.Width} + 2 * kLogoMargin);
  const float h = static_cast<float>(int64_t{l.Height} + 2 * kLogoMargin);
  l.QuadWidth = w * 0.01f * static_cast<float>(l.Zoom);
  l.QuadHeight = h * 0.01f * static_cast<float>(l.Zoom);
  Corners(t);
}

// STYLE and RANDOM_STYLE act only for a logo with a style of its own, a
// style of 13 or less asked for, and a current style below 14 (the picture
// styles keep theirs).
bool StyleMayChange(const ScriptTargetCall& t) {
  // The first test reads the style from the demo's parameters, not the current one, so a logo that
  // the script put into style 0 can leave it again.
  return t.c.demo.ReadInt(field::Layer9Params::Style) != 0 && t.a <= 13 && TheLogo(t).Style < 14;
}

void Alpha(const ScriptTargetCall& t, int64_t v) {
  Logo& l = TheLogo(t);
  // With FadeOn cleared below, StepFade stops, and EndLogoByTimeline and SwitchLogo treat the logo
  // as one that does not fade, until it is prepared again.
  l.Alpha = Clamped(v, 255.0f);
  l.FadeOn = 0;  // the logo keeps this alpha
}

// An item command shows frame item (wrapped into the frames) and ends the
// step; the item becomes that frame.
ScriptItemOutcome ShowFrame(const ScriptTargetCall& t) {
  Logo& l = TheLogo(t);
  l.DelayCounter = l.FrameDelay;
  const int32_t last = std::max(0, l.FrameCount - 1);
  // Without frames the range would be 0 to -1; the clamp that follows then gives frame 0.
  const float f = WrapValue(static_cast<float>(t.item), 0.0f, static_cast<float>(l.FrameCount - 1));
  l.CurrentFrame = std::clamp(RoundToInt32(f), 0, last);
  t.item = l.CurrentFrame;
  return ScriptItemOutcome::EndStepAndYield;
}

using Call = const ScriptTargetCall&;

// Commands that change size or turn must also set the quad's corners, because the quad stores
// them. Place, alpha, rate and delay are read afresh in each DrawLogo, so storing them is enough.
// A rate counts in fifths of a degree: 5 moves the wave phase one degree a frame.
constexpr ScriptPropertyRow kLogoProperties[] = {
    {op::Style, [](Call t) { if (StyleMayChange(t)) TheLogo(t).Style = t.a; }},
    {op::RandomStyle,
     [](Call t) {
       if (StyleMayChange(t)) TheLogo(t).Style = RandomOtherStyle(t.c.platform, 1, t.a, TheLogo(t).Style, 9);
     }},
    {op::SetX, [](Call t) { TheLogo(t).X = t.a; }},
    {op::SetY, [](Call t) { TheLogo(t).Y = t.a; }},
    {op::SetZoom,
     [](Call t) {
       TheLogo(t).Zoom = t.a;
       Zoomed(t);
     }},
    {op::SetWidth,
     [](Call t) {
       TheLogo(t).QuadWidth = static_cast<float>(t.a);
       Corners(t);
     }},
    {op::SetHeight,
     [](Call t) {
       TheLogo(t).QuadHeight = static_cast<float>(t.a);
       Corners(t);
     }},
    {op::SetSpeed, [](Call t) { TheLogo(t).FrameDelay = t.a; }},
    {op::SetRate, [](Call t) { TheLogo(t).WaveRate = static_cast<float>(t.a) * 0.2f; }},
    {op::SetAlpha, [](Call t) { Alpha(t, t.a); }},
    {op::SetAngleZ,
     [](Call t) {
       TheLogo(t).Angle = t.a;
       Corners(t);
     }},
    {op::SetFirstFrame,
     [](Call t) {
       Logo& l = TheLogo(t);
       // The upper limit is the frame count itself, one more than SetLogoFirstFrame allows;
       // CurrentSprite limits the index when drawing.
       l.FirstFrame = Clamped(t.a, static_cast<float>(l.FrameCount));
       l.CurrentFrame = l.FirstFrame;
       l.DelayCounter = l.FrameDelay;
     }},
    {op::SetLastFrame,
     [](Call t) { TheLogo(t).LastFrame = Clamped(int64_t{t.a} + 1, static_cast<float>(TheLogo(t).FrameCount)); }},
    {op::AddX, [](Call t) { TheLogo(t).X = Added(TheLogo(t).X, t.a); }},
    {op::AddY, [](Call t) { TheLogo(t).Y = Added(TheLogo(t).Y, t.a); }},
    {op::AddZoom,
     [](Call t) {
       TheLogo(t).Zoom = Added(TheLogo(t).Zoom, t.a);
       Zoomed(t);
     }},
    {op::AddSpeed, [](Call t) { TheLogo(t).FrameDelay = Added(TheLogo(t).FrameDelay, t.a); }},
    {op::AddRate, [](Call t) { TheLogo(t).WaveRate = TheLogo(t).WaveRate + static_cast<float>(t.a) * 0.2f; }},
    {op::AddAlpha, [](Call t) { Alpha(t, int64_t{TheLogo(t).Alpha} + t.a); }},
    {op::AddWidth,
     [](Call t) {
       TheLogo(t).QuadWidth = TheLogo(t).QuadWidth + static_cast<float>(t.a);
       Corners(t);
     }},
    {op::AddHeight,
     [](Call t) {
       TheLogo(t).QuadHeight = TheLogo(t).QuadHeight + static_cast<float>(t.a);
       Corners(t);
     }},
    {op::AddAngleZ,
     [](Call t) {
       TheLogo(t).Angle = Added(TheLogo(t).Angle, t.a);
       Corners(t);
     }},
    {op::QuadFlags, [](Call t) { TheLogo(t).QuadFlags = t.a; }},
};

// X and Y are given without the swing offsets, and Zoom keeps the last zoom value even after a
// width or height command has resized the quad.
constexpr ScriptReadoutRow kLogoReadouts[] = {
    {ScriptReadout::X, [](Call t) -> double { return TheLogo(t).X; }},
    {ScriptReadout::Y, [](Call t) -> double { return TheLogo(t).Y; }},
    {ScriptReadout::Zoom, [](Call t) -> double { return TheLogo(t).Zoom; }},
    {ScriptReadout::Alpha, [](Call t) -> double { return TheLogo(t).Alpha; }},
    {ScriptReadout::Speed, [](Call t) -> double { return TheLogo(t).FrameDelay; }},
};

}  // namespace

// The extern declaration in the header gives this constant external linkage; a namespace-level
// const would otherwise be private to its source file, and kLogoModule could not refer to it.
const ScriptTarget kLogoTarget{0, kLogoProperties, kLogoReadouts, ShowFrame};

}  // namespace kalv

/*
 * Paints a sprite when the layer is prepared and puts it on the back buffer each visible frame, as
 * a quad with the fader's level or, for the desktop and letterbox modes, as a plain blit.
 * PrepareBackdrop comes first: it sets Prepared, without which DrawBackdrop returns at once. The
 * moving modes keep their progress in BackdropState and advance one step per visible frame. The
 * timeline's actions work through the fader and the drop-in, while the sequence script writes
 * straight into the X, Y, level and quad flags that drawing reads.
 */
#include "effects/backdrop.h"

#include <algorithm>
#include <cmath>

#include "base/load_resource.h"
#include "base/object_numbers.h"
#include "base/quad_helpers.h"
#include "base/sprite_helpers.h"
#include "base/value_helpers.h"
#include "layer/script_target.h"

namespace kalv {
namespace {

// Key colour of the openings and the letterbox: an area painted in it becomes a hole when the
// sprite is drawn keyed.
constexpr uint32_t kMagenta = 0xFF00FF;
constexpr int kStaticPoints = 100001;

int Round(float v) { return static_cast<int>(std::nearbyint(v)); }

// Where the window lies on the desktop: as placed, or centred.
void WindowPlace(LayerContext& c, int& x, int& y) {
  // Coordinates that add up to 0, such as 0 and 0, count as not placed. A 640 by 480 window on a
  // 1920 by 1080 desktop then lies at (1920 - 640) / 2 = 640 and (1080 - 480) / 2 = 300.
  const EngineSettings& s = c.settings;
  const bool centred = !(s.DisplayMode == 0 && s.WindowX + s.WindowY != 0);
  if (!centred) {
    x = s.WindowX;
    y = s.WindowY;
    return;
  }
  const DisplayModeInfo desktop = DesktopDisplayMode(c.platform);
  x = (desktop.width - s.Width) / 2;
  y = (desktop.height - s.Height) / 2;
}

// Needs the picture already painted into s.Sprite, because that number moves to s.Picture here and
// s.Sprite gets a new one.
void BuildOpenings(LayerContext& c, BackdropState& s) {
  Platform& p = c.platform;
  for (int s_row = 0; s_row < kOpeningRows; ++s_row) {
    // Each row starts one step further on, so the pulse runs diagonally over the grid. Row 0 gets
    // 1, 2 and so on up to 15 in column 14, then falls to 10 in column 19. The values stay within
    // 0 to 15, the valid indexes of Openings.
    int32_t value = s_row, direction = 1;
    for (int col = 0; col < kOpeningColumns; ++col) {
      if (value >= 15) {
        direction = -1;
      } else if (value <= 0) {
        direction = 1;
      }
      value = value + direction;
      s.Cells[static_cast<size_t>(s_row)][static_cast<size_t>(col)] = OpeningCell{value, direction};
    }
  }
  for (int k = 0; k < kOpeningCount; ++k) {
    const int32_t n = NewObjectNumber(c.helpers, p);
    s.Openings[static_cast<size_t>(k)] = n;
    if (!CreateSprite(p, static_cast<uint32_t>(n), kOpeningSide, kOpeningSide, kSpritePlain)) continue;
    SetKeyColour(p, n, kMagenta);
    if (k > 0 && StartDrawing(p, DrawOutputKind::Sprite, static_cast<uint32_t>(n))) {
      // Opening k has a centred square hole of side 2k: k = 15 gives a box at 1, 1 with side 30,
      // and opening 0 gets no hole.
      DrawBox(p, 16 - k, 16 - k, 2 * k, 2 * k, kMagenta);
      StopDrawing(p);
    }
  }
  // The picture keeps its sprite; the backdrop is a new one the openings
  // are drawn over every frame.
  s.Picture = s.Sprite;
  s.Sprite = NewObjectNumber(c.helpers, p);
  const auto n = static_cast<uint32_t>(s.Sprite);
  if (CreateSprite(p, n, c.settings.ScreenWidth, c.settings.ScreenHeight, kSpriteTexture)) {
    SetKeyColour(p, s.Sprite, static_cast<uint32_t>(c.settings.KeyColour));
    (void)CreateQuad(p, n, n);
  }
}

// One frame of the drop-in of modes 1 and 2.
void StepDropIn(BackdropState& s) {
  // Speed also marks the end: each bounce takes 2 off the initial 16, so after eight bounces it is
  // 0 and the picture rests. It then stands about 0.005 short of 0, which the rounding in
  // DrawBackdrop removes.
  if (!(s.Speed > 0.01f)) return;
  if (s.Wait > 0) {
    s.Wait = s.Wait - 1;
    return;
  }
  float& pos = s.Axis == 1 ? s.Y : s.X;
  if (s.Phase != 0) {
    // The fall stops exactly at 0, however large the last step. The next frame moves nothing and
    // only switches to the rebound.
    if (pos < 0.0f) {
      pos = pos + s.Speed;
      if (pos > 0.0f) pos = 0.0f;
    } else {
      s.Phase = 0;
    }
  } else if (s.Remaining > 0.0f) {
    // The rebound moves back Bounce / Divisor a frame: at first 80 / 4 = 20, so four frames bring
    // the picture to -80 and Remaining to 0.
    s.Remaining = s.Remaining - s.Bounce / s.Divisor;
    pos = pos - s.Bounce / s.Divisor;
  } else {
    // The next fall is slower and the next rebound a quarter as high: after the first, Speed goes
    // from 16 to 14, Bounce from 80 to 20, and the picture hangs for 14 * 0.25 = 3.5, rounded to 4
    // frames.
    s.Phase = s.Axis;
    s.Speed = s.Speed - s.Divisor * 0.5f;
    s.Bounce = s.Bounce / s.Divisor;
    s.Remaining = s.Bounce;
    s.Wait = Round(s.Speed * 0.25f);
  }
}

void StepOpenings(LayerContext& c, BackdropState& s) {
  Platform& p = c.platform;
  // Drawing the whole picture first wipes out the openings of the last frame. The back buffer has
  // to be selected again at the end, or the quad drawn next would go to the wrong target.
  SelectTarget(p, s.Sprite);
  DrawSprite(p, static_cast<uint32_t>(s.Picture), 0, 0);
  for (int row = 0; row < kOpeningRows; ++row) {
    for (int col = 0; col < kOpeningColumns; ++col) {
      OpeningCell& cell = s.Cells[static_cast<size_t>(row)][static_cast<size_t>(col)];
      DrawSpriteKeyed(p, static_cast<uint32_t>(s.Openings[static_cast<size_t>(cell.Value)]), kOpeningSide * col,
                      kOpeningSide * row);
      // The value is stepped after it was drawn and turns at both ends (14, 15, 14 and 1, 0, 1),
      // so a full pulse takes 30 frames.
      if (cell.Value >= 15) {
        cell.Direction = -1;
        cell.Value = 15;
      } else if (cell.Value < 1) {
        cell.Direction = 1;
        cell.Value = 0;
      }
      cell.Value = cell.Value + cell.Direction;
    }
  }
  SelectTarget(p, kBackBuffer);
}

}  // namespace

void PrepareBackdrop(LayerContext& c, BackdropState& s) {
  const DemoDescription& d = c.demo;
  const EngineSettings& set = c.settings;
  Platform& p = c.platform;
  const int32_t w = set.ScreenWidth, h = set.ScreenHeight;
  const int32_t quad_flags = s.QuadFlags;  // the script's, kept over a prepare
  s = BackdropState{};
  s.QuadFlags = quad_flags;
  s.Mode = d.ReadInt(field::Layer14Params::Mode);
  s.fader = Fader{5, 0, std::clamp(d.ReadInt(field::Layer14Params::AlphaMax), 0, 255)};
  s.Sprite = NewObjectNumber(c.helpers, p);
  const auto sprite = static_cast<uint32_t>(s.Sprite);

  // No quad is made here, since this mode is blitted. If the capture fails, DesktopPicture stays 0
  // and BackdropDesktopSprite reports no sprite.
  if (s.Mode == kBackdropDesktop && set.DisplayMode != 1) {
    // The desktop at the requested window size (not the drawing screen's).
    int x = 0, y = 0;
    WindowPlace(c, x, y);
    const int cw = std::clamp(set.Width, 1, kMaxSurfaceSide), ch = std::clamp(set.Height, 1, kMaxSurfaceSide);
    if (CaptureDesktopSprite(p, sprite, x, y, cw, ch, kSpriteTexture)) s.DesktopPicture = 1;
    s.Prepared = 1;
    return;
  }
  // On failure Prepared stays 0, so the layer draws nothing.
  if (!CreateSprite(p, sprite, w, h, kSpriteTexture)) return;
  int32_t image = 0;
  // Image number 0 stands for no picture, also after a failed load or decode; the painting and
  // freeing below are then skipped.
  if (s.Mode < kBackdropDesktop) {
    image = NewObjectNumber(c.helpers, p);
    const LoadedResource bytes = LoadResource(c.helpers, d.SlotBytes(slot::Layer14Image));
    if (bytes.Empty() || !DecodeImage(p, static_cast<uint32_t>(image), bytes.bytes)) image = 0;
  }
  if (StartDrawing(p, DrawOutputKind::Sprite, sprite)) {
    switch (s.Mode) {
      case kBackdropStretched:
      case kBackdropOpenings:
        if (image != 0) DrawImageStretched(p, static_cast<uint32_t>(image), 0, 0, w, h);
        break;
      case kBackdropDropIn:
      case kBackdropSlideIn:
        if (image != 0) {
          // The picture keeps its own size. One larger than the screen starts at a negative place:
          // 800 wide on a 640 screen starts at -80.
          const int iw = ImageWidth(p, static_cast<uint32_t>(image)), ih = ImageHeight(p, static_cast<uint32_t>(image));
          DrawImageStretched(p, static_cast<uint32_t>(image), Round(static_cast<float>(w - iw) * 0.5f),
                             Round(static_cast<float>(h - ih) * 0.5f), iw, ih);
        }
        break;
      case kBackdropStatic:
        for (int i = 0; i < kStaticPoints; ++i) {
          const int px = RandomInt(p, w), py = RandomInt(p, h);
          // One value in all three colour bytes gives grey, for example 0x80 becomes 0x808080.
          const auto g = static_cast<uint32_t>(RandomInt(p, 200) + 55);
          DrawPlot(p, px, py, g | (g << 8) | (g << 16));
        }
        break;
      case kBackdropLetterbox:
        // Fills the area between the borders: a height of 480 with borders of 40 gives a box from
        // 40 that is 400 high.
        DrawBox(p, 0, set.BorderHeight, w, h - 2 * set.BorderHeight, kMagenta);
        break;
      default:  // the desktop in full screen stays black
        break;
    }
    StopDrawing(p);
  }
  SetKeyColour(p, s.Sprite, static_cast<uint32_t>(set.KeyColour));
  (void)CreateQuad(p, sprite, sprite);
  if (image != 0) FreeImage(p, static_cast<uint32_t>(image));
  // Replaces the general key colour set above, so it must come after it for the middle to be
  // see-through.
  if (s.Mode == kBackdropLetterbox) SetKeyColour(p, s.Sprite, kMagenta);
  if (s.Mode == kBackdropDropIn || s.Mode == kBackdropSlideIn) RestartDropIn(c, s);
  if (s.Mode == kBackdropOpenings) BuildOpenings(c, s);
  s.Prepared = 1;
}

// On a screen 480 high the picture waits 16 frames, then falls for 480 / 16 = 30.
void RestartDropIn(LayerContext& c, BackdropState& s) {
  if (s.Mode != kBackdropDropIn && s.Mode != kBackdropSlideIn) return;
  s.Bounce = 80.0f;
  s.Speed = 16.0f;
  s.Wait = 16;
  s.Divisor = s.Speed * 0.25f;
  s.Axis = s.Mode;
  s.Phase = s.Axis;
  s.Remaining = s.Bounce;
  if (s.Mode == kBackdropDropIn) {
    s.Y = -static_cast<float>(c.settings.ScreenHeight);
  } else {
    s.X = -static_cast<float>(c.settings.ScreenWidth);
  }
}

void DrawBackdrop(LayerContext& c, BackdropState& s) {
  if (s.Prepared == 0) return;
  // The fader steps even while the layer is invisible, but the movements below stand still until
  // the level is above 0.
  const int32_t level = StepFader(s.fader);
  if (level <= 0) return;
  Platform& p = c.platform;
  const auto sprite = static_cast<uint32_t>(s.Sprite);
  if (s.QuadFlags != 0) SetQuadMode(p, s.QuadFlags, 1);
  if (s.Mode == kBackdropDesktop || s.Mode == kBackdropLetterbox) {
    // Blits, not quads: the alpha has no effect on them.
    SelectTarget(p, kBackBuffer);
    if (s.Mode == kBackdropDesktop) {
      DrawSprite(p, sprite, 0, 0);
    } else {
      DrawSpriteKeyed(p, sprite, 0, 0);
    }
    // Leave the quad mode as it was found, for the layers that follow.
    if (s.QuadFlags != 0) SetQuadMode(p, s.QuadFlags, 0);
    return;
  }
  if (s.Mode == kBackdropDropIn || s.Mode == kBackdropSlideIn) StepDropIn(s);
  if (s.Mode == kBackdropOpenings) StepOpenings(c, s);
  if (s.Mode == kBackdropStatic) {
    const float w = static_cast<float>(c.settings.ScreenWidth), h = static_cast<float>(c.settings.ScreenHeight);
    const float x = static_cast<float>(RandomInt(p, c.settings.ScreenWidth));
    const float y = static_cast<float>(RandomInt(p, c.settings.ScreenHeight));
    // Four copies meeting at a random point cover the whole screen. At 640 by 480 with the point
    // 100, 50 they start at -540, 50, at 100, -430, at -540, -430 and at 100, 50. The last is the
    // shared draw below, which takes its place from X and Y.
    s.X = x;
    s.Y = y;
    DrawQuad(p, sprite, x - w, y, level);
    DrawQuad(p, sprite, x, y - h, level);
    DrawQuad(p, sprite, x - w, y - h, level);
  }
  DrawQuad(p, sprite, std::nearbyint(s.X), std::nearbyint(s.Y), level);
  if (s.QuadFlags != 0) SetQuadMode(p, s.QuadFlags, 0);
}

bool EndBackdrop(LayerContext&, BackdropState& s) { return FadeOutAtEnd(s.fader); }

void RestartBackdrop(LayerContext& c, BackdropState& s) {
  FadeInAtRestart(s.fader);
  RestartDropIn(c, s);
}

// Only the direction counts; the mode is ignored.
int32_t SwitchBackdrop(LayerContext&, BackdropState& s, int32_t, int32_t direction) {
  return FadeAtSwitch(s.fader, direction);
}

int32_t BackdropDesktopSprite(LayerContext&, BackdropState& s) { return s.DesktopPicture != 0 ? s.Sprite : 0; }

namespace {

BackdropState& Backdrop(const ScriptTargetCall& t) { return TargetState<BackdropState>(t); }
int32_t Level(int64_t v) { return RoundToInt32(ClampValue(static_cast<float>(v), 0.0f, 255.0f)); }

using Call = const ScriptTargetCall&;

// X and Y are the fields the drop-in moves, so a write shifts the picture in mid-movement. Static
// overwrites both each visible frame, and the blitted modes ignore them. AddAlpha sums in 64 bits
// before clamping, so 250 + 10 ends at 255 and a large step cannot wrap round.
constexpr ScriptPropertyRow kBackdropProperties[] = {
    {op::SetX, [](Call t) { Backdrop(t).X = static_cast<float>(t.a); }},
    {op::SetY, [](Call t) { Backdrop(t).Y = static_cast<float>(t.a); }},
    {op::SetAlpha, [](Call t) { Backdrop(t).fader.Level = Level(t.a); }},
    {op::AddX, [](Call t) { Backdrop(t).X = Backdrop(t).X + static_cast<float>(t.a); }},
    {op::AddY, [](Call t) { Backdrop(t).Y = Backdrop(t).Y + static_cast<float>(t.a); }},
    {op::AddAlpha, [](Call t) { Backdrop(t).fader.Level = Level(int64_t{Backdrop(t).fader.Level} + t.a); }},
    {op::QuadFlags, [](Call t) { Backdrop(t).QuadFlags = t.a; }},
};

constexpr ScriptReadoutRow kBackdropReadouts[] = {
    {ScriptReadout::X, [](Call t) -> double { return Backdrop(t).X; }},
    {ScriptReadout::Y, [](Call t) -> double { return Backdrop(t).Y; }},
    {ScriptReadout::Alpha, [](Call t) -> double { return Backdrop(t).fader.Level; }},
};

}  // namespace

const ScriptTarget kBackdropTarget{0, kBackdropProperties, kBackdropReadouts, nullptr};

}  // namespace kalv

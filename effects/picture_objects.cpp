#include "effects/picture_objects.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/load_resource.h"
#include "base/object_numbers.h"
#include "base/quad_helpers.h"
#include "base/sprite_helpers.h"
#include "base/value_helpers.h"
#include "effects/common/frames.h"
#include "effects/common/quad_budget.h"
#include "layer/script_target.h"

namespace kalv {
namespace {

// A band or grid never draws more copies than this per frame and axis. A
// band of pictures at least one pixel wide needs about (2 x screen size) /
// width copies, far fewer than the cap on any screen the surfaces allow; a
// script grid keeps only the copies that can reach the screen, and of those
// at most this many columns and rows (enough to tile a 640 x 480 screen with
// 8-pixel pictures, and a bound on the work when the spacing is tiny).
constexpr int kMaxBandCopies = 4096;
// Copies drawn at one place: a quad drawn again at the same place moves each
// pixel's channels monotonically towards a fixed value (a blend always lies
// between the two colours, an additive draw only adds), and once a draw
// changes nothing the next one cannot either. With 256 values a channel, 256
// copies look exactly like any larger number, so a grid step of 0 draws no
// more than that.
constexpr int64_t kCopiesAtOnePlace = 256;

// What one grid may draw in a frame, in screens of pixels: the layer's own
// budget. Visible copies of a huge picture at a step of a pixel or two could
// still ask for millions of screen-sized draws; past this only the topmost
// copies (drawn last) are drawn. Any grid whose visible copies cover less is
// drawn exactly.
constexpr int64_t kGridScreensPerFrame = kQuadScreensPerLayer;
// Positions farther out than this are not drawn: nothing there can be seen,
// and the rounded value still fits the quad raster's coordinates.
constexpr float kMaxPosition = 1073741824.0f;  // 2^30

int32_t FrameEntry(const PictureObjects& layer, int object, int64_t frame) {
  if (object < 0 || object >= kFrameTableRows || frame < 0 || frame >= kFramesPerObject) return 0;
  return layer.FrameTable[static_cast<size_t>(kFramesPerObject * object + frame)];
}

// Draws the quad with its display point rounded to the nearest pixel;
// positions that are not numbers or lie hopelessly far out are skipped.
void DrawAt(Platform& p, int32_t quad, float x, float y, int32_t alpha) {
  if (!(std::fabs(x) <= kMaxPosition) || !(std::fabs(y) <= kMaxPosition)) return;
  DrawQuad(p, static_cast<uint32_t>(quad), std::nearbyint(x), std::nearbyint(y), alpha);
}

// The endless band of motions 5/6 and 9/10: copies one picture size apart
// on both sides of `pos` until both ends have passed the screen's far side.
// A size that is not a positive number would never get there, so such a
// band has no copies; the copy cap stops bands of tiny pictures, and bands
// whose position is so large that adding the size no longer changes it.
void DrawBand(Platform& p, int32_t quad, float pos, float other, float size, float screen, bool along_x,
              int32_t alpha) {
  if (!(size > 0.0f) || !std::isfinite(size)) return;
  float a = pos, b = pos;
  for (int n = 0; n < kMaxBandCopies; ++n) {
    a = a + size;
    b = b - size;
    if (along_x) {
      DrawAt(p, quad, a, other, alpha);
      DrawAt(p, quad, b, other, alpha);
    } else {
      DrawAt(p, quad, other, a, alpha);
      DrawAt(p, quad, other, b, alpha);
    }
    if (a >= screen && b <= -screen) break;
  }
}

// The indices k of 0..count whose copy at pos + k x step can touch the
// range [lo, hi]; empty (first > last) when none can.
struct IndexRange {
  int64_t first = 0, last = -1;
};

IndexRange VisibleCopies(float pos, int32_t step, int32_t count, double lo, double hi) {
  IndexRange r;
  if (count < 0 || !std::isfinite(pos)) return r;
  const double p = pos;
  if (step == 0) {
    if (p >= lo && p <= hi) r.last = count;
    return r;
  }
  double k1 = (lo - p) / step, k2 = (hi - p) / step;
  if (k1 > k2) std::swap(k1, k2);
  k1 = std::clamp(std::ceil(k1), -1.0e15, 1.0e15);
  k2 = std::clamp(std::floor(k2), -1.0e15, 1.0e15);
  r.first = std::max<int64_t>(0, static_cast<int64_t>(k1));
  r.last = std::min<int64_t>(count, static_cast<int64_t>(k2));
  return r;
}

// The script's repetition grid: columns 0..GridColumns and rows
// 0..GridRows (both inclusive). Copies that cannot reach the screen are
// left out, and so are copies at one place beyond kCopiesAtOnePlace: that
// changes nothing on screen, and any grid costs at most what is visible.
void DrawGrid(Platform& p, int32_t quad, const PictureObject& o, int32_t screen_w, int32_t screen_h) {
  // Every pixel of the turned picture lies within half its diagonal of the
  // centre; one pixel more covers the rounding of the display point.
  const double w = o.ScaledWidth, h = o.ScaledHeight;
  const double reach = 0.5 * std::sqrt(w * w + h * h) + 1.0;
  if (!std::isfinite(reach)) return;
  IndexRange cols = VisibleCopies(o.X, o.GridDx, o.GridColumns, -reach, screen_w + reach);
  IndexRange rows = VisibleCopies(o.Y, o.GridDy, o.GridRows, -reach, screen_h + reach);
  // Copies at one place: an opaque one hides those before it, so one is
  // enough; blended ones need kCopiesAtOnePlace.
  const int64_t at_one_place = o.Alpha >= 255 && (o.QuadFlags & 1) == 0 ? 1 : kCopiesAtOnePlace;
  if (o.GridDx == 0) cols.last = std::min(cols.last, cols.first + at_one_place - 1);
  if (o.GridDy == 0) rows.last = std::min(rows.last, rows.first + at_one_place - 1);
  if (cols.first > cols.last || rows.first > rows.last) return;
  const int64_t ncols = cols.last - cols.first + 1, nrows = rows.last - rows.first + 1;
  // The budget in copies: each covers at most its bounding square, cut to
  // the screen.
  const double side = 2.0 * reach;
  const double copy_pixels =
      std::max(1.0, std::min(side, static_cast<double>(screen_w)) * std::min(side, static_cast<double>(screen_h)));
  const double screens = static_cast<double>(kGridScreensPerFrame) * std::max(1, screen_w) * std::max(1, screen_h);
  const auto budget = static_cast<int64_t>(std::max(double{kCopiesAtOnePlace}, screens / copy_pixels));
  const double total = static_cast<double>(ncols) * static_cast<double>(nrows);
  // Copies before `skip` (in drawing order) are left out when over budget.
  const int64_t skip = total > static_cast<double>(budget) ? static_cast<int64_t>(total - static_cast<double>(budget)) : 0;
  for (int64_t c = cols.first + skip / nrows; c <= cols.last; ++c) {
    const int64_t r0 = c == cols.first + skip / nrows ? rows.first + skip % nrows : rows.first;
    for (int64_t r = r0; r <= rows.last; ++r) {
      const float x = o.X + static_cast<float>(c) * static_cast<float>(o.GridDx);
      const float y = o.Y + static_cast<float>(r) * static_cast<float>(o.GridDy);
      DrawAt(p, quad, x, y, o.Alpha);
    }
  }
}

// Motions 3/4 and 7/8: slide along one axis; once wholly off screen the
// picture comes back in from the side it moves away from.
void Slide(float& pos, float speed, float size, float screen) {
  pos = pos + speed;
  if (pos <= -size / 2 || pos >= screen + size / 2) pos = speed >= 0 ? -size / 2 : screen + size / 2;
}

// Motions 5/6 and 9/10: the band's own position jumps by three picture
// sizes, so that the band looks continuous.
void Scroll(float& pos, float speed, float size, float screen) {
  pos = pos + speed;
  if (speed < 0) {
    if (pos <= -size) pos = 2 * size;
  } else if (speed >= 0) {
    if (pos >= screen + size) pos = screen - size;
  }
}

void FreeObjects(Platform& p, PictureObjects& layer) {
  for (int32_t n : layer.FrameTable) {
    if (n <= 0) continue;
    FreeQuad(p, static_cast<uint32_t>(n));
    FreeSprite(p, static_cast<uint32_t>(n));
  }
  for (const PictureObject& o : layer.Objects) {
    if (o.Sprite <= 0) continue;
    FreeQuad(p, static_cast<uint32_t>(o.Sprite));
    FreeSprite(p, static_cast<uint32_t>(o.Sprite));
  }
}

void ReadRecord(const DemoDescription& demo, int i, PictureObject& o) {
  namespace f = field::Layer23ParamsMore::Object;
  const auto n = static_cast<uint32_t>(i);
  o.On = demo.ReadInt(f::On, n);
  o.X = demo.ReadFloat(f::X, n);
  o.Y = demo.ReadFloat(f::Y, n);
  o.Animated = demo.ReadInt(f::Animated, n);
  o.FrameCount = demo.ReadInt(f::FrameCount, n);
  o.FrameTime = demo.ReadInt(f::FrameTime, n);
  o.FirstFrame = demo.ReadInt(f::FirstFrame, n);
  o.EndFrame = demo.ReadInt(f::EndFrame, n);
  o.Alpha = demo.ReadInt(f::Alpha, n);
  o.Scale = demo.ReadFloat(f::Scale, n);
  o.Angle = demo.ReadFloat(f::Angle, n);
  o.Motion = demo.ReadInt(f::Motion, n);
  o.Speed = demo.ReadFloat(f::Speed, n);
  if (o.EndFrame <= 0 || o.EndFrame > o.FrameCount) o.EndFrame = o.FrameCount;
  // One before the first frame: the first frame change shows the first frame.
  o.CurrentFrame = o.FirstFrame != 0 ? static_cast<int32_t>(std::max<int64_t>(
                                           int64_t{o.FirstFrame} - 1, std::numeric_limits<int32_t>::min()))
                                     : 0;
}

// Decodes object i's image from the picture area and makes its quad or its
// frames. Any failure switches only this object off.
void BuildObject(LayerContext& c, PictureObjects& layer, int i) {
  Platform& p = c.platform;
  PictureObject& o = layer.Objects[static_cast<size_t>(i)];
  // The frame table holds 129 frames per object; other counts cannot be
  // shown as a sheet.
  if (o.Animated != 0 && (o.FrameCount < 1 || o.FrameCount > kFramesPerObject)) {
    o.On = 0;
    return;
  }
  // An offset outside the area names no image.
  const std::span<const uint8_t> area = c.demo.SlotBytes(slot::Layer23Pictures);
  const int32_t offset = c.demo.ReadInt(field::Layer23Params::Picture::Offset, static_cast<uint32_t>(i));
  if (offset < 0 || static_cast<size_t>(offset) >= area.size()) {
    o.On = 0;
    return;
  }
  // Unpacking and decoding eight large pictures takes a while; once the
  // viewer has asked the show to end, the objects left stay off.
  if (WindowCloseRequested(p)) {
    o.On = 0;
    return;
  }
  const LoadedResource image = LoadResource(c.helpers, area.subspan(static_cast<size_t>(offset)), 0, kMaxPictureFileBytes);
  const int32_t number = NewObjectNumber(c.helpers, p);
  const auto sprite = static_cast<uint32_t>(number);
  if (image.Empty() || !CreateSpriteFromImageBytes(p, sprite, image.bytes, kSpriteTexture)) {
    // The number stays free and the next object will get it: keeping it
    // here would let a script that switches this object on show that one.
    o.On = 0;
    return;
  }
  o.Sprite = number;
  if (o.Animated != 0) {
    for (int32_t f = 0; f < o.FrameCount; ++f) {
      layer.FrameTable[static_cast<size_t>(kFramesPerObject * i + f)] =
          GrabFrame(c.helpers, p, o.Sprite, f, o.FrameCount, kSpriteTexture);
    }
    const auto first = static_cast<uint32_t>(FrameEntry(layer, i, 0));
    o.Width = SpriteWidth(p, first);
    o.Height = SpriteHeight(p, first);
  } else {
    MakeQuad(p, o.Sprite, o.Sprite, 0);
    o.Width = SpriteWidth(p, sprite);
    o.Height = SpriteHeight(p, sprite);
  }
  o.ScaledWidth = static_cast<float>(o.Width) * 0.01f * o.Scale;
  o.ScaledHeight = static_cast<float>(o.Height) * 0.01f * o.Scale;
}

}  // namespace

void PreparePictureObjects(LayerContext& c, PictureObjects& layer) {
  FreeObjects(c.platform, layer);
  layer = PictureObjects{};
  for (int i = 0; i < kPictureObjectsFromSlots; ++i) {
    ReadRecord(c.demo, i, layer.Objects[static_cast<size_t>(i)]);
    if (layer.Objects[static_cast<size_t>(i)].On != 0) BuildObject(c, layer, i);
  }
}

void DrawPictureObjects(LayerContext& c, PictureObjects& layer) {
  Platform& p = c.platform;
  const int32_t screen_w = c.settings.ScreenWidth;
  const int32_t screen_h = c.settings.ScreenHeight;
  const float W = static_cast<float>(screen_w);
  const float H = static_cast<float>(screen_h);

  for (int i = 0; i < kPictureObjectCount; ++i) {
    PictureObject& o = layer.Objects[static_cast<size_t>(i)];
    if (o.On == 0 || o.Alpha == 0) continue;

    // 1. Frame.
    int32_t quad = o.Sprite;
    if (o.Animated != 0) {
      const uint32_t now = Milliseconds(p);
      // The first frame change comes at once, whatever the clock says (a
      // headless clock starts at 0); later ones once the frame time has
      // passed, also across the clock's wrap.
      if (o.Ticked == 0 || static_cast<int32_t>(now - o.NextFrameTime) > 0) {
        o.Ticked = 1;
        const float next = WrapValue(static_cast<float>(o.CurrentFrame) + 1.0f, static_cast<float>(o.FirstFrame),
                                     static_cast<float>(o.EndFrame) - 1.0f);
        o.CurrentFrame = RoundToInt32(next);
        o.NextFrameTime = now + static_cast<uint32_t>(o.FrameTime);
      }
      quad = FrameEntry(layer, i, o.CurrentFrame);
    }

    // 2-3. Size, turn and quad modes.
    if (quad > 0) SetQuadRotation(p, quad, o.ScaledWidth, o.ScaledHeight, o.Angle);
    if (o.QuadFlags != 0) SetQuadMode(p, o.QuadFlags, 1);

    // 4. Motion (the bands draw their extra copies here).
    const float w = o.ScaledWidth, h = o.ScaledHeight;
    switch (o.Motion) {
      case 1:
      case 2:
        o.Angle = WrapValue(o.Angle + o.Speed, -360.0f, 360.0f);
        break;
      case 3:
      case 4:
        Slide(o.X, o.Speed, w, W);
        break;
      case 5:
      case 6:
        Scroll(o.X, o.Speed, w, W);
        if (quad > 0) DrawBand(p, quad, o.X, o.Y, w, W, true, o.Alpha);
        break;
      case 7:
      case 8:
        Slide(o.Y, o.Speed, h, H);
        break;
      case 9:
      case 10:
        Scroll(o.Y, o.Speed, h, H);
        if (quad > 0) DrawBand(p, quad, o.Y, o.X, h, H, false, o.Alpha);
        break;
      default:
        break;
    }

    // 5. The picture itself, or the script's grid of it.
    if (quad > 0) {
      if (o.GridDx != 0 || o.GridDy != 0) {
        DrawGrid(p, quad, o, screen_w, screen_h);
      } else {
        DrawAt(p, quad, o.X, o.Y, o.Alpha);
      }
    }

    // 6.
    if (o.QuadFlags != 0) SetQuadMode(p, o.QuadFlags, 0);
  }
}

namespace {

PictureObjects& Layer(const ScriptTargetCall& t) { return TargetState<PictureObjects>(t); }
// The selected object; the interpreter calls the rows only for items 0-15.
PictureObject& Object(const ScriptTargetCall& t) { return Layer(t).Objects[static_cast<size_t>(t.item)]; }

int32_t ClampedAlpha(int64_t v) { return RoundToInt32(ClampValue(static_cast<float>(v), 0.0f, 255.0f)); }

int32_t ClampedFrame(int64_t v, int32_t frame_count) {
  return RoundToInt32(ClampValue(static_cast<float>(v), 0.0f, static_cast<float>(frame_count)));
}

void Rescale(PictureObject& o) {
  o.ScaledWidth = static_cast<float>(o.Width) * 0.01f * o.Scale;
  o.ScaledHeight = static_cast<float>(o.Height) * 0.01f * o.Scale;
}

int32_t Added(int32_t v, int32_t a) { return SaturateToInt32(int64_t{v} + a); }

// Frees a frame's or an object's quad and sprite (those that exist).
void FreeNumber(Platform& p, int32_t n) {
  if (n <= 0) return;
  const auto u = static_cast<uint32_t>(n);
  if (QuadExists(p, u)) FreeQuad(p, u);
  if (SpriteExists(p, u)) FreeSprite(p, u);
}

// A new texture-capable sprite with the pixels and key colour of `from`;
// 0 when it cannot be made.
int32_t CopyOfSprite(LayerContext& c, int32_t from) {
  Platform& p = c.platform;
  Sprite* source = FindSprite(p, static_cast<uint32_t>(from));
  if (source == nullptr || !source->texture) return 0;
  const int32_t n = NewObjectNumber(c.helpers, p);
  const auto u = static_cast<uint32_t>(n);
  if (!CreateSprite(p, u, SpriteWidth(p, static_cast<uint32_t>(from)), SpriteHeight(p, static_cast<uint32_t>(from)),
                    kSpriteTexture)) {
    return 0;
  }
  Sprite* made = FindSprite(p, u);
  *made->texture = *source->texture;
  return n;
}

// COPY_ITEM: object k (the item) into object `to`, with its own sprite (and
// frames), so that later changes of either leave the other alone.
void CopyObject(const ScriptTargetCall& t) {
  PictureObjects& layer = Layer(t);
  const int k = t.item;
  const int32_t to = t.a;
  if (to < 0 || to >= kPictureObjectCount || to == k) return;
  const PictureObject& src = layer.Objects[static_cast<size_t>(k)];
  if (src.Sprite <= 0 || !SpriteExists(t.c.platform, static_cast<uint32_t>(src.Sprite))) return;
  PictureObject& dst = layer.Objects[static_cast<size_t>(to)];
  Platform& p = t.c.platform;
  if (dst.Sprite != 0) FreeNumber(p, dst.Sprite);
  dst.Sprite = CopyOfSprite(t.c, src.Sprite);
  dst.On = src.On;
  dst.X = src.X;
  dst.Y = src.Y;
  dst.Width = src.Width;
  dst.Height = src.Height;
  dst.ScaledWidth = src.ScaledWidth;
  dst.ScaledHeight = src.ScaledHeight;
  dst.Scale = src.Scale;
  dst.Alpha = src.Alpha;
  dst.FrameTime = src.FrameTime;
  dst.Motion = src.Motion;
  dst.Speed = src.Speed;
  dst.Angle = src.Angle;
  dst.QuadFlags = src.QuadFlags;
  dst.Animated = src.Animated;
  dst.FrameCount = src.FrameCount;
  dst.FirstFrame = src.FirstFrame;
  dst.EndFrame = src.EndFrame;
  if (src.Animated != 0) {
    // The frame table holds kFramesPerObject frames per object.
    const int32_t frames = std::clamp(src.FrameCount, 0, kFramesPerObject);
    for (int32_t f = 0; f < frames; ++f) {
      int32_t& slot = layer.FrameTable[static_cast<size_t>(kFramesPerObject * to + f)];
      FreeNumber(p, slot);
      slot = CopyOfSprite(t.c, FrameEntry(layer, k, f));
      if (slot > 0) MakeQuad(p, slot, slot, 0);
    }
  } else if (dst.Sprite > 0) {
    MakeQuad(p, dst.Sprite, dst.Sprite, 0);
  }
}

// MIRROR_X, MIRROR_Y: every frame of an animated object, else its sprite.
void MirrorObject(const ScriptTargetCall& t, int32_t flags) {
  const PictureObject& o = Object(t);
  if (o.Animated != 0) {
    const int32_t frames = std::clamp(o.FrameCount, 0, kFramesPerObject);
    for (int32_t f = 0; f < frames; ++f) {
      const int32_t n = FrameEntry(Layer(t), t.item, f);
      if (n > 0) MirrorSprite(t.c.platform, n, flags);
    }
  } else if (o.Sprite > 0) {
    MirrorSprite(t.c.platform, o.Sprite, flags);
  }
}

using Call = const ScriptTargetCall&;

constexpr ScriptPropertyRow kPictureObjectsProperties[] = {
    {op::Style, [](Call t) { Object(t).Motion = RoundToInt32(ClampValue(static_cast<float>(t.a), 0.0f, 10.0f)); }},
    {op::SetX, [](Call t) { Object(t).X = static_cast<float>(t.a); }},
    {op::SetY, [](Call t) { Object(t).Y = static_cast<float>(t.a); }},
    {op::SetZoom,
     [](Call t) {
       Object(t).Scale = static_cast<float>(t.a);
       Rescale(Object(t));
     }},
    {op::SetWidth, [](Call t) { Object(t).ScaledWidth = static_cast<float>(t.a); }},
    {op::SetHeight, [](Call t) { Object(t).ScaledHeight = static_cast<float>(t.a); }},
    {op::SetSpeed, [](Call t) { Object(t).FrameTime = t.a & 0x7FFFFFFF; }},
    {op::SetAlpha, [](Call t) { Object(t).Alpha = ClampedAlpha(t.a); }},
    {op::SetSpinZ, [](Call t) { Object(t).Speed = static_cast<float>(t.a) * 0.1f; }},
    {op::SetAngleZ, [](Call t) { Object(t).Angle = static_cast<float>(t.a); }},
    {op::SetFirstFrame,
     [](Call t) {
       PictureObject& o = Object(t);
       o.FirstFrame = ClampedFrame(t.a, o.FrameCount);
       o.CurrentFrame = o.FirstFrame;
       o.NextFrameTime = Milliseconds(t.c.platform) + static_cast<uint32_t>(o.FrameTime);
     }},
    {op::SetLastFrame, [](Call t) { Object(t).EndFrame = ClampedFrame(t.a, Object(t).FrameCount); }},
    {op::AddX, [](Call t) { Object(t).X = Object(t).X + static_cast<float>(t.a); }},
    {op::AddY, [](Call t) { Object(t).Y = Object(t).Y + static_cast<float>(t.a); }},
    {op::AddZoom,
     [](Call t) {
       Object(t).Scale = Object(t).Scale + static_cast<float>(t.a);
       Rescale(Object(t));
     }},
    {op::AddSpeed, [](Call t) { Object(t).FrameTime = Added(Object(t).FrameTime, t.a); }},
    {op::AddAlpha, [](Call t) { Object(t).Alpha = ClampedAlpha(int64_t{Object(t).Alpha} + t.a); }},
    {op::AddWidth, [](Call t) { Object(t).ScaledWidth = Object(t).ScaledWidth + static_cast<float>(t.a); }},
    {op::AddHeight, [](Call t) { Object(t).ScaledHeight = Object(t).ScaledHeight + static_cast<float>(t.a); }},
    {op::AddSpinZ, [](Call t) { Object(t).Speed = Object(t).Speed + static_cast<float>(t.a) * 0.1f; }},
    {op::AddAngleZ, [](Call t) { Object(t).Angle = Object(t).Angle + static_cast<float>(t.a); }},
    {op::GridColumns, [](Call t) { Object(t).GridColumns = t.a; }},
    {op::GridRows, [](Call t) { Object(t).GridRows = t.a; }},
    {op::GridDx, [](Call t) { Object(t).GridDx = t.a; }},
    {op::GridDy, [](Call t) { Object(t).GridDy = t.a; }},
    {op::CopyItem, CopyObject},
    {op::MirrorX, [](Call t) { MirrorObject(t, 1); }},
    {op::MirrorY, [](Call t) { MirrorObject(t, 2); }},
    {op::QuadFlags, [](Call t) { Object(t).QuadFlags = t.a; }},
};

constexpr ScriptReadoutRow kPictureObjectsReadouts[] = {
    {ScriptReadout::X, [](Call t) -> double { return Object(t).X; }},
    {ScriptReadout::Y, [](Call t) -> double { return Object(t).Y; }},
    {ScriptReadout::Zoom, [](Call t) -> double { return Object(t).Scale; }},
    {ScriptReadout::Alpha, [](Call t) -> double { return Object(t).Alpha; }},
    {ScriptReadout::Speed, [](Call t) -> double { return Object(t).FrameTime; }},
};

}  // namespace

const ScriptTarget kPictureObjectsTarget{kPictureObjectCount, kPictureObjectsProperties, kPictureObjectsReadouts,
                                         nullptr};

}  // namespace kalv

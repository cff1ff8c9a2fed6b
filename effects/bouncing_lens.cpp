#include "effects/bouncing_lens.h"

#include <algorithm>
#include <cmath>

#include "base/object_numbers.h"
#include "base/quad_helpers.h"
#include "base/sprite_helpers.h"
#include "base/value_helpers.h"
#include "layer/script_target.h"

namespace kalv {
namespace {

// Larger lenses than this cannot be told apart on any screen the surfaces
// allow; the bound keeps the quad's corners well inside float precision.
constexpr int32_t kMaxLensSize = 4 * kMaxSurfaceSide;

}  // namespace

void PrepareLens(LayerContext& c, LensState& s) {
  const DemoDescription& d = c.demo;
  Platform& p = c.platform;
  s = LensState{};
  s.Size = std::clamp(d.ReadInt(field::Layer19Params::Size), 0, kMaxLensSize);
  s.X = d.ReadFloat(field::Layer19Params::X);
  s.Y = d.ReadFloat(field::Layer19Params::Y);
  s.Alpha = std::clamp(d.ReadInt(field::Layer19Params::Alpha), 0, 255);
  s.Dx = d.ReadFloat(field::Layer19Params::Dx);
  s.Dy = d.ReadFloat(field::Layer19Params::Dy);
  s.Sprite = NewObjectNumber(c.helpers, p);
  s.Mask = NewObjectNumber(c.helpers, p);
  const auto mask = static_cast<uint32_t>(s.Mask);
  if (CreateSprite(p, mask, kLensSample, kLensSample, kSpritePlain)) {
    SelectTarget(p, s.Mask);
    ClearTarget(p, kLensMaskColour);
    SelectTarget(p, kBackBuffer);
    if (StartDrawing(p, DrawOutputKind::Sprite, mask)) {
      DrawCircleAt(p, kLensSample / 2, kLensSample / 2, kLensSample / 2, 0, true);
      StopDrawing(p);
    }
  }
  // Not (x > 0): a centre that is not a number also starts in the middle.
  if (!(s.X > 0.0f)) s.X = static_cast<float>(c.settings.ScreenWidth) * 0.5f;
  if (!(s.Y > 0.0f)) s.Y = static_cast<float>(c.settings.ScreenHeight) * 0.5f;
  s.Prepared = 1;
}

void DrawLens(LayerContext& c, LensState& s) {
  if (s.Prepared == 0) return;
  Platform& p = c.platform;
  // The script may set any size; beyond the bound nothing more can be seen.
  const int32_t lens_size = std::clamp(s.Size, 0, kMaxLensSize);
  const float r = static_cast<float>(lens_size) * 0.5f;
  const float w = static_cast<float>(c.settings.ScreenWidth);
  const float h = static_cast<float>(c.settings.ScreenHeight);
  const float b = static_cast<float>(c.settings.BorderHeight);
  // Away from the edge it touches, whatever the sign was: a lens already
  // past the edge and moving back must not be turned round again.
  if (s.X + r >= w) {
    s.Dx = -std::fabs(s.Dx);
  } else if (s.X - r <= 0.0f) {
    s.Dx = std::fabs(s.Dx);
  }
  if (s.Y + r >= h - b) {
    s.Dy = -std::fabs(s.Dy);
  } else if (s.Y - r <= b) {
    s.Dy = std::fabs(s.Dy);
  }
  s.X = s.X + s.Dx;
  s.Y = s.Y + s.Dy;
  if (!std::isfinite(s.X) || !std::isfinite(s.Y) || std::fabs(s.X) > 1.0e9f || std::fabs(s.Y) > 1.0e9f) return;
  if (lens_size <= 0) return;

  const auto lens = static_cast<uint32_t>(s.Sprite);
  const float half = static_cast<float>(kLensSample / 2);
  SelectTarget(p, kBackBuffer);
  if (!GrabSprite(p, lens, static_cast<int>(std::nearbyint(s.X - half)), static_cast<int>(std::nearbyint(s.Y - half)),
                  kLensSample, kLensSample, kSpriteTexture)) {
    return;
  }
  SetKeyColour(p, s.Sprite, kLensMaskColour);
  // The mask keeps the default key, black, so its disc is transparent:
  // only the magenta corners land on the sample, where they become the
  // sample's own transparency.
  SelectTarget(p, s.Sprite);
  DrawSpriteKeyed(p, static_cast<uint32_t>(s.Mask), 0, 0);
  SelectTarget(p, kBackBuffer);
  // The quad keeps the sample's magenta key (a quad made with MakeQuad
  // would make black transparent instead).
  if (!CreateQuad(p, lens, lens)) return;
  const float size = static_cast<float>(lens_size);
  SetQuadRotation(p, s.Sprite, size, size, 0.0f);
  DrawQuad(p, lens, std::nearbyint(s.X), std::nearbyint(s.Y), s.Alpha);
}

namespace {

LensState& Lens(const ScriptTargetCall& t) { return TargetState<LensState>(t); }

using Call = const ScriptTargetCall&;

constexpr ScriptPropertyRow kLensProperties[] = {
    {op::SetX, [](Call t) { Lens(t).X = static_cast<float>(t.a); }},
    {op::SetY, [](Call t) { Lens(t).Y = static_cast<float>(t.a); }},
    {op::SetZoom, [](Call t) { Lens(t).Size = t.a; }},
    {op::AddX, [](Call t) { Lens(t).X = Lens(t).X + static_cast<float>(t.a); }},
    {op::AddY, [](Call t) { Lens(t).Y = Lens(t).Y + static_cast<float>(t.a); }},
    {op::AddZoom, [](Call t) { Lens(t).Size = SaturateToInt32(int64_t{Lens(t).Size} + t.a); }},
};

constexpr ScriptReadoutRow kLensReadouts[] = {
    {ScriptReadout::X, [](Call t) -> double { return Lens(t).X; }},
    {ScriptReadout::Y, [](Call t) -> double { return Lens(t).Y; }},
    {ScriptReadout::Zoom, [](Call t) -> double { return Lens(t).Size; }},
};

}  // namespace

const ScriptTarget kLensTarget{0, kLensProperties, kLensReadouts, nullptr};

}  // namespace kalv

#include "effects/mirror_band.h"

#include <algorithm>

#include "base/object_numbers.h"
#include "base/quad_helpers.h"
#include "base/value_helpers.h"
#include "layer/script_target.h"

namespace kalv {

void PrepareMirrorBand(LayerContext& c, MirrorBandState& s) {
  const DemoDescription& d = c.demo;
  const EngineSettings& set = c.settings;
  Platform& p = c.platform;
  s = MirrorBandState{};
  s.BorderMode = d.ReadInt(field::Layer17Params::BorderMode);
  s.SourceTop = d.ReadInt(field::Layer17Params::SourceTop);
  s.BandHeight = d.ReadInt(field::Layer17Params::BandHeight);
  s.ReflectionPercent = d.ReadInt(field::Layer17Params::ReflectionPercent);
  s.Alpha = std::clamp(d.ReadInt(field::Layer17Params::Alpha), 0, 255);
  s.ReflectionTop = d.ReadInt(field::Layer17Params::ReflectionTop);
  s.BoxColour = d.ReadInt(field::Layer17Params::BoxColour);

  const int32_t w = set.ScreenWidth, h = set.ScreenHeight;
  if (w <= 0 || h <= 0) return;
  // The band keeps its height also when it is taller than the screen: its
  // rows off the screen stay black (transparent), and the reflection is
  // scaled from the whole band. Only a sprite's limits bound it; an empty
  // band would have no sprite to reflect.
  s.BandHeight = std::clamp(s.BandHeight, 1, kMaxSurfaceSide);
  if (s.BorderMode != 0) {
    const int64_t t = int64_t{h} - 2 * int64_t{set.BorderHeight};
    s.SourceTop = set.BorderHeight;
    s.ReflectionHeight = SaturateToInt32(t - s.BandHeight);
    s.ReflectionTop = SaturateToInt32(int64_t{set.BorderHeight} + s.BandHeight);
  } else {
    // In whole numbers: band / 100 x percent in single precision loses a
    // row (a band of 53 at 100 percent would give 52).
    s.ReflectionHeight = SaturateToInt32(int64_t{s.BandHeight} * s.ReflectionPercent / 100);
  }
  // A reflection taller than any surface could not have a box; one that
  // tall reaches far past every screen anyway.
  s.ReflectionHeight = std::min(s.ReflectionHeight, kMaxSurfaceSide);

  const int32_t sprite = NewObjectNumber(c.helpers, p);
  if (!CreateSprite(p, static_cast<uint32_t>(sprite), w, s.BandHeight, kSpriteTexture) ||
      !CreateQuad(p, static_cast<uint32_t>(sprite), static_cast<uint32_t>(sprite))) {
    return;
  }
  s.Sprite = sprite;
  // Upside down: the texture's top row lies at the bottom of the reflection.
  const float fw = static_cast<float>(w), fr = static_cast<float>(s.ReflectionHeight);
  SetQuadCornerPoints(p, static_cast<uint32_t>(sprite), QuadCorners{{0, fw, fw, 0}, {fr, fr, 0, 0}});

  if (s.BoxColour != 0 && s.ReflectionHeight > 0) {
    const int32_t box = NewObjectNumber(c.helpers, p);
    if (CreateSprite(p, static_cast<uint32_t>(box), w, s.ReflectionHeight, kSpriteTexture) &&
        CreateQuad(p, static_cast<uint32_t>(box), static_cast<uint32_t>(box))) {
      SelectTarget(p, box);
      ClearTarget(p, static_cast<uint32_t>(s.BoxColour));
      SelectTarget(p, kBackBuffer);
      s.Box = box;
    }
  }
  s.Prepared = 1;
}

void DrawMirrorBand(LayerContext& c, MirrorBandState& s) {
  // A reflection height of 0 or less (a band taller than the room between
  // the borders, a negative percent) draws nothing: turned corners would
  // show the band squashed the right way up above the reflection top.
  if (s.Prepared == 0 || s.ReflectionHeight <= 0) return;
  Platform& p = c.platform;
  // The copy goes straight into the reflection sprite: the same pixels as
  // copying into a scratch sprite and drawing that opaque at (0, 0), without
  // making a new sprite every frame.
  SelectTarget(p, kBackBuffer);
  CopyTargetInto(p, static_cast<uint32_t>(s.Sprite), 0, s.SourceTop);
  const float top = static_cast<float>(s.ReflectionTop);
  if (s.Box != 0) DrawQuad(p, static_cast<uint32_t>(s.Box), 0.0f, top, 255);
  DrawQuad(p, static_cast<uint32_t>(s.Sprite), 0.0f, top, s.Alpha);
}

namespace {

MirrorBandState& Band(const ScriptTargetCall& t) { return TargetState<MirrorBandState>(t); }
int32_t Alpha(int64_t v) { return RoundToInt32(ClampValue(static_cast<float>(v), 0.0f, 255.0f)); }

using Call = const ScriptTargetCall&;

constexpr ScriptPropertyRow kMirrorBandProperties[] = {
    {op::SetY, [](Call t) { Band(t).ReflectionTop = t.a; }},
    {op::AddY, [](Call t) { Band(t).ReflectionTop = SaturateToInt32(int64_t{Band(t).ReflectionTop} + t.a); }},
    {op::SetAlpha, [](Call t) { Band(t).Alpha = Alpha(t.a); }},
    {op::AddAlpha, [](Call t) { Band(t).Alpha = Alpha(int64_t{Band(t).Alpha} + t.a); }},
};

constexpr ScriptReadoutRow kMirrorBandReadouts[] = {
    {ScriptReadout::Y, [](Call t) -> double { return Band(t).ReflectionTop; }},
    {ScriptReadout::Alpha, [](Call t) -> double { return Band(t).Alpha; }},
};

}  // namespace

const ScriptTarget kMirrorBandTarget{0, kMirrorBandProperties, kMirrorBandReadouts, nullptr};

}  // namespace kalv

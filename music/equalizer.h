// Layer 15, the equalizer: a small picture of the music's spectrum, redrawn
// from the spectrum read-out every (interval + 1) frames in one of six
// styles with falling peaks, optionally seen through a texture, and shown
// as a quad.
#pragma once

#include <array>
#include <cstdint>

#include "layer/layer_context.h"
#include "layer/layer_module.h"
#include "layer/show_control.h"
#include "music/spectrum.h"

namespace kalv {

struct Equalizer {
  bool Prepared = false;
  SpectrumModule Module;
  const int16_t* LastReadout = nullptr;
  // Parameters.
  int32_t Style = 0;  // 0-5 (6-11 are stored as 0-5 with Textured)
  uint32_t Colour = 0, Background = 0;
  int32_t Alpha = 0, Interval = 0, X = 0, Y = 0;
  float ScaleX = 0, ScaleY = 0;
  // Derived.
  int32_t W = 0, H = 0, Half = 0;
  float Amp = 0;
  int32_t Counter = 0;
  bool Textured = false;
  int32_t BarSprite = 0, BarQuad = 0;
  int32_t CompositeSprite = 0, CompositeQuad = 0, TextureSprite = 0;
  std::array<int32_t, kSpectrumBands> Peaks{};
};

// Before the first frame: loads the spectrum module, reads the parameters
// and makes the sprites and quads.
void PrepareEqualizer(LayerContext& c, Equalizer& q);
// Every frame while the layer is visible.
void DrawEqualizer(LayerContext& c, Equalizer& q);
// The tail: the spectrum module is unloaded and the equalizer switched off.
void ReleaseEqualizer(LayerContext& c, Equalizer& q);
// The text pages' ^W code: style a (0-5); below 0 a random other style.
bool EqualizerCode(LayerContext& c, Equalizer& q, const ShowRequest& r, char* note, int note_size);

struct ScriptTarget;
// The sequence script's target 15.
extern const ScriptTarget kEqualizerTarget;

// One redraw of the bar picture from `values` (256 entries, or null for
// none: every value 0), peaks included.
void DrawEqualizerBars(LayerContext& c, Equalizer& q, const int16_t* values);

// Layer 15's module: prepared before the first frame, once the music has
// started.
inline constexpr LayerModule<Equalizer> kEqualizerModule = {
    .id = 15,
    .flag = &EngineSettings::EqualizerOn,
    .render = DrawEqualizer,
    .before_first_frame = PrepareEqualizer,
    .release = ReleaseEqualizer,
    .code = EqualizerCode,
    .target = &kEqualizerTarget,
};

}  // namespace kalv

/*
 * Fills the layer's bars from the demo's parameter block, creates each one in the raster bar
 * library, and draws them every frame. The layer state holds the count, colours, rest rows and
 * amplitudes, while the speed is read back from the library. Preparation has to come first,
 * because drawing and the script rows address bars by the numbers created there. Script changes to
 * a rest row take effect at the next draw; amplitude and speed changes go straight to the library.
 */
#include "effects/raster_bar_layer.h"

#include <algorithm>

#include "base/value_helpers.h"
#include "fxlib/raster_bars.h"
#include "layer/script_target.h"

namespace kalv {
namespace {

// A negative count gives no bars, and a large one is cut to the layer's limit.
int32_t BarCount(int32_t count) { return std::clamp(count, 0, kMaxLayerRasterBars); }

uint32_t Red(int32_t c) { return static_cast<uint32_t>(c) & 0xFFu; }
uint32_t Green(int32_t c) { return (static_cast<uint32_t>(c) >> 8) & 0xFFu; }
uint32_t Blue(int32_t c) { return (static_cast<uint32_t>(c) >> 16) & 0xFFu; }

}  // namespace


void PrepareRasterBars(LayerContext& c, RasterBarLayer& s) {
  s.Params = ReadBlock<RasterBarParams>(c.demo);
  const RasterBarParams& params = s.Params;
  // Every bar rests on the same row until the script moves it.
  const int32_t rest = RoundToInt32(c.settings.ScreenHeight * 0.5 + 100 - 1);
  s.RestRows.fill(rest);
  s.Colours.fill(0);
  s.Amplitudes.fill(0.0f);
  s.Count = BarCount(params.Count);
  const int32_t n = s.Count;
  const int64_t h = params.Height;
  // Any negative first colour selects the ramp, so that entry is then a switch and not a colour.
  const bool ramp = params.Bar[0].Colour < 0;
  uint32_t r = 0, g = 0, b = 0;
  for (int32_t k = 1; k <= n; ++k) {
    const auto i = static_cast<size_t>(k - 1);
    if (!ramp) {
      const int32_t own = params.Bar[i].Colour;
      r = Red(own);
      g = Green(own);
      b = Blue(own);
    } else {
      // A ramp from dark to the second colour over the n bars.
      const int32_t to = params.Bar[1].Colour;
      // The division drops the remainder: red 200 over 16 bars adds 12 a bar and ends at 192. A
      // channel smaller than n stays 0 throughout.
      r += Red(to) / static_cast<uint32_t>(n);
      g += Green(to) / static_cast<uint32_t>(n);
      b += Blue(to) / static_cast<uint32_t>(n);
    }
    const uint32_t colour = r | g << 8 | b << 16;
    s.Colours[i] = static_cast<int32_t>(colour);
    const int32_t y = s.RestRows[i];
    const int32_t amplitude = RoundToInt32((static_cast<double>(y) + 50) * 0.5);
    s.Amplitudes[i] = static_cast<float>(amplitude);
    // Neighbouring bars start half a bar height apart: with y 339 and height 20, bar 1 starts at
    // 618 and bar 2 at 628.
    const int32_t start = RoundToInt32(2.0 * y - static_cast<double>(h) - 50 + k * static_cast<double>(h) * 0.5);
    CreateRasterBar(c.fxlib, c.helpers, c.platform, k, colour, params.Height, amplitude, params.Speed, start, 2);
  }
}

void DrawRasterBars(LayerContext& c, RasterBarLayer& s) {
  for (int32_t k = 1; k <= s.Count; ++k) {
    const auto i = static_cast<size_t>(k - 1);
    // Colour 0 means no bar, so a black one is skipped.
    if (s.Colours[i] != 0) DrawRasterBar(c.fxlib, c.platform, k, s.RestRows[i]);
  }
}

namespace {

// The interpreter calls the rows only for bars 0-15.
struct Bar {
  // A reference, so writes through a temporary Bar reach the layer's own state.
  RasterBarLayer& layer;
  size_t i;
  int32_t number;  // the library's bar
};
Bar BarOf(const ScriptTargetCall& t) {
  return {TargetState<RasterBarLayer>(t), static_cast<size_t>(t.item), t.item + 1};
}

void SetAmplitude(const ScriptTargetCall& t, float amplitude) {
  const Bar b = BarOf(t);
  b.layer.Amplitudes[b.i] = amplitude;
  // The library gets a whole number; the layer keeps the float for AddZoom and the readout.
  SetRasterBarAmplitude(t.c.fxlib, b.number, RoundToInt32(amplitude));
}

void SetSpeed(const ScriptTargetCall& t, double speed) {
  const Bar b = BarOf(t);
  // Script rates count in halves and are rounded here: SetRate 6 gives speed 3.
  SetRasterBarSpeed(t.c.fxlib, b.number, static_cast<float>(RoundToInt32(speed)));
}

using Call = const ScriptTargetCall&;

constexpr ScriptPropertyRow kRasterBarsProperties[] = {
    {op::SetY, [](Call t) { BarOf(t).layer.RestRows[BarOf(t).i] = t.a; }},
    {op::AddY,
     [](Call t) {
       int32_t& row = BarOf(t).layer.RestRows[BarOf(t).i];
       // The sum is formed in 64 bits, so a huge step stops at the int32 limit instead of
       // overflowing.
       row = SaturateToInt32(int64_t{row} + t.a);
     }},
    {op::SetZoom, [](Call t) { SetAmplitude(t, static_cast<float>(t.a)); }},
    {op::AddZoom, [](Call t) { SetAmplitude(t, BarOf(t).layer.Amplitudes[BarOf(t).i] + static_cast<float>(t.a)); }},
    {op::SetRate, [](Call t) { SetSpeed(t, t.a * 0.5); }},
    {op::AddRate, [](Call t) { SetSpeed(t, RasterBarSpeed(t.c.fxlib, BarOf(t).number) + t.a * 0.5); }},
};

constexpr ScriptReadoutRow kRasterBarsReadouts[] = {
    {ScriptReadout::Y, [](Call t) -> double { return BarOf(t).layer.RestRows[BarOf(t).i]; }},
    {ScriptReadout::Zoom, [](Call t) -> double { return BarOf(t).layer.Amplitudes[BarOf(t).i]; }},
};

}  // namespace

const ScriptTarget kRasterBarsTarget{kMaxLayerRasterBars, kRasterBarsProperties, kRasterBarsReadouts, nullptr};

}  // namespace kalv

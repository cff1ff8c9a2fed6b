// Frame cost of the flat effects' layers at their largest settings (2000
// stars in each kind of field, 16 raster bars, the colour-ramp backdrop,
// the border strips) against copying one whole frame of the same size:
// each case is "ours/<case>" and "ref/<case>", and main_bench.cpp prints
// their ratio.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/frame_copy.h"
#include "effects/border_strips.h"
#include "effects/colour_ramp_backdrop.h"
#include "effects/raster_bar_layer.h"
#include "effects/starfield_layer.h"
#include "platform/backend/backend.h"
#include "platform/codecs/image_codec.h"
#include "platform/render/raster2d.h"
#include "shell/engine.h"
#include "shell/layer_modules.h"

namespace kalv {
namespace {

// Times the drawing of single layers on a headless engine, with no window or show loop around
// them. A static initialiser pairs each entry of kCases with both sizes; each run then opens a new
// engine, lets the entry write its fields and prepare its layer, and repeats only the draw call.
// Prepare and draw share the layer's state through e.layer_states, looked up by type, so prepare
// has to run first. The loop doesn't clear the back buffer, so each frame is drawn over the one
// before.
struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{640, 480}, {1920, 1080}};

// Stores the float's 32 bits unchanged through the integer writer: 1.5f goes in as 0x3FC00000,
// where a plain conversion would store 1.
void WriteFloat(DemoDescription& d, const ParamField& f, float v) {
  int32_t bits;
  std::memcpy(&bits, &v, 4);
  d.WriteInt(f, bits);
}

// The slot holds an encoded PNG rather than raw pixels; slot bytes beyond the end of the PNG keep
// their old contents.
void PutImage(DemoDescription& d, const SlotInfo& slot, const Surface& s) {
  const std::vector<uint8_t> png = EncodePng(s);
  std::copy(png.begin(), png.end(), d.SlotBytes(slot).begin());
}

std::unique_ptr<Engine> OpenScreen(Size size) {
  auto e = std::make_unique<Engine>();
  InitPlatform(e->platform, MakeHeadlessBackend(HeadlessOptions{}), 1);
  if (!OpenFullScreen(e->platform, size.w, size.h, 32, "bench")) std::abort();  // nothing to measure
  e->settings.ScreenWidth = size.w;
  e->settings.ScreenHeight = size.h;
  // Integer division: 9 rows at height 480, 21 at 1080.
  e->settings.BorderHeight = size.h / 50;
  InitEffectsLibrary(e->fxlib, e->platform);
  return e;
}

// A strip of six 8 x 8 star frames: discs on black.
Surface StarStrip() {
  Surface s(48, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 48; ++x) {
      // Coordinates are doubled so that the centre falls between pixels 3 and 4 (-1 and 1). The
      // radius grows from 2 to 7 half-pixels: frame 0 lights just the middle 2 x 2, frame 5 a disc
      // 6 pixels wide.
      const int dx = 2 * (x % 8) - 7, dy = 2 * y - 7, r = 2 + (x / 8);
      if (dx * dx + dy * dy <= r * r) s.Row(y)[x] = PixelRGB(200, 200, 255);
    }
  return s;
}

void Starfield(Engine& e, int32_t kind, int32_t sprites) {
  namespace f = field::Layer3Params;
  e.settings.Layer3On = 1;
  e.demo.WriteInt(f::Count, 2000);
  e.demo.WriteInt(f::LayersOrSpin, kind < 2 ? 10 : 3);
  e.demo.WriteInt(f::Kind, kind);
  WriteFloat(e.demo, f::Speed, kind < 2 ? 0.3f : 1.5f);
  WriteFloat(e.demo, f::SpinX, 1.0f);
  WriteFloat(e.demo, f::SpinZ, 1.0f);
  e.demo.WriteInt(f::Sprites, sprites);
  // Flat kinds get the six-frame strip, kind 2 a plain white 4 x 4 square.
  if (sprites != 0) {
    Surface white(4, 4);
    for (Pixel& p : white.pixels) p = 0xFFFFFF;
    PutImage(e.demo, slot::Layer3Image, kind < 2 ? StarStrip() : white);
  }
  // Comes last so that the settings, fields and picture are in place when the layer is prepared.
  PrepareStarfield(e, e.layer_states.Get<StarfieldLayer>());
}

void RasterBars(Engine& e) {
  e.settings.Layer2On = 1;
  e.demo.WriteInt(field::Layer2Params::Count, 16);
  e.demo.WriteInt(field::Layer2Params::Speed, 5);
  e.demo.WriteInt(field::Layer2Params::Height, 40);
  e.demo.WriteInt(field::Layer2Params::Bar::Colour, -1, 0);
  e.demo.WriteInt(field::Layer2Params::Bar::Colour, 0xFFC040, 1);
  PrepareRasterBars(e, e.layer_states.Get<RasterBarLayer>());
}

void ColourRamp(Engine& e) {
  namespace f = field::Layer0Params;
  e.settings.Layer0On = 1;
  e.demo.WriteInt(f::BaseColour, 0xC04070);
  e.demo.WriteInt(f::Style, 1);
  // Needs WriteFloat: WriteInt would cut 1.5 down to 1.
  WriteFloat(e.demo, f::ScrollSpeed, 1.5f);
  e.demo.WriteInt(f::VerticalAmplitude, 24);
  e.demo.WriteInt(f::VerticalStep, 6);
  e.demo.WriteInt(f::HorizontalAmplitude, 29);
  e.demo.WriteInt(f::HorizontalStep, 5);
  PrepareColourRampBackdrop(e, e.layer_states.Get<ColourRampBackdrop>());
}

void BorderStrips(Engine& e) {
  e.settings.Layer4On = 1;
  e.demo.WriteInt(field::Layer4Params::Colour, -1);
  e.demo.WriteInt(field::Layer4Params::Speed, 3);
  PutImage(e.demo, slot::Layer4Image, StarStrip());
  // The kalv:: prefix is required, because plain BorderStrips finds this function first and hides
  // the type of the same name.
  PrepareBorderStrips(e, e.layer_states.Get<kalv::BorderStrips>());
  PlaceBorderStrips(e, e.layer_states.Get<kalv::BorderStrips>());
}

// Prepare runs once, outside the measured time; draw is the measured frame.
struct Case {
  const char* name;
  std::function<void(Engine&)> prepare;
  std::function<void(Engine&)> draw;
};

const Case kCases[] = {
    {"stars_flat_dots_2000", [](Engine& e) { Starfield(e, 0, 0); },
     [](Engine& e) { DrawStarfield(e, e.layer_states.Get<StarfieldLayer>()); }},
    {"stars_flat_sprites_2000", [](Engine& e) { Starfield(e, 1, 1); },
     [](Engine& e) { DrawStarfield(e, e.layer_states.Get<StarfieldLayer>()); }},
    {"stars_3d_dots_2000", [](Engine& e) { Starfield(e, 2, 0); },
     [](Engine& e) { DrawStarfield(e, e.layer_states.Get<StarfieldLayer>()); }},
    {"stars_3d_quads_2000", [](Engine& e) { Starfield(e, 2, 1); },
     [](Engine& e) { DrawStarfield(e, e.layer_states.Get<StarfieldLayer>()); }},
    {"raster_bars_16", RasterBars, [](Engine& e) { DrawRasterBars(e, e.layer_states.Get<RasterBarLayer>()); }},
    {"colour_ramp", ColourRamp,
     [](Engine& e) { DrawColourRampBackdrop(e, e.layer_states.Get<ColourRampBackdrop>()); }},
    {"border_strips", BorderStrips,
     [](Engine& e) { DrawBorderStrips(e, e.layer_states.Get<kalv::BorderStrips>()); }},
};

void RunLayer(benchmark::State& state, const Case& c, Size size) {
  auto e = OpenScreen(size);
  c.prepare(*e);
  Begin3DScene(e->platform);
  // The clock starts with this loop, so opening the screen and preparing the layer aren't counted.
  for (auto _ : state) {
    c.draw(*e);
    benchmark::DoNotOptimize(e->platform.back_buffer.pixels.data());
  }
}

// Runs before main and only registers, drawing nothing. It must stay below kCases, since objects
// in one file are initialised in order of definition.
[[maybe_unused]] const bool kRegistered = [] {
  for (const Case& c : kCases) {
    for (const Size size : kSizes) {
      const std::string name = std::string(c.name) + "_" + std::to_string(size.w) + "x" + std::to_string(size.h);
      // The case is held by reference, which works because kCases lives as long as the program;
      // size is a loop variable and is copied.
      benchmark::RegisterBenchmark(("ours/" + name).c_str(), [&c, size](benchmark::State& s) { RunLayer(s, c, size); })
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("ref/" + name).c_str(), [size](benchmark::State& s) { FrameCopy(s, size.w, size.h); })
          ->Unit(benchmark::kMicrosecond);
    }
  }
  return true;
}();

}  // namespace
}  // namespace kalv

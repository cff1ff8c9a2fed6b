// Frame cost of each picture layer at its heaviest settings, drawn over a
// busy back buffer at 640 x 480 and 1920 x 1080. Each case is registered as
// "ours/<layer>/<size>" beside "ref/<layer>/<size>", one copy of a whole
// frame (the least a layer that touches every pixel must cost), so the
// printed ratio says how many frame copies the layer costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "bench/layer_bench.h"
#include "effects/backdrop.h"
#include "effects/bouncing_lens.h"
#include "effects/mirror_band.h"
#include "effects/picture_band.h"
#include "effects/textured_shape.h"
#include "effects/walking_sprites.h"
#include "platform/backend/backend.h"
#include "platform/codecs/image_codec.h"
#include "shell/engine.h"
#include "shell/layer_modules.h"

namespace kalv {
namespace {

using namespace layer_bench;


// A headless full screen of the size with the settings a show would have.
std::unique_ptr<Engine> Screen(Size size) {
  auto e = std::make_unique<Engine>();
  InitPlatform(e->platform, MakeHeadlessBackend(HeadlessOptions{}), 1);
  if (!OpenFullScreen(e->platform, size.w, size.h, 32, "bench")) std::abort();  // nothing to measure
  e->settings.ScreenWidth = size.w;
  e->settings.ScreenHeight = size.h;
  // Integer division: 9 lines at 480 high, 21 at 1080.
  e->settings.BorderHeight = size.h / 50;
  e->settings.DisplayMode = 1;
  // Set here, once for all cases, so that their quads are measured under the same filtering.
  SetQuadFiltering(e->platform, true);
  return e;
}

// Each entry holds a name, a setup and a draw function. The lambdas capture nothing, so whatever a
// setup leaves for its draw has to live in the Engine. A setup writes parameters and images first,
// then calls the layer's Prepare function, and only then changes the prepared state.
const LayerCase kCases[] = {
    {"mirror_band",
     [](Engine& e) {
       namespace f = field::Layer17Params;
       Set(e.demo, f::BorderMode, 1);
       // Half the screen's height, 240 or 540 lines, so the work grows with the screen as the
       // reference copy does.
       Set(e.demo, f::BandHeight, e.settings.ScreenHeight / 2);
       Set(e.demo, f::Alpha, 128);
       Set(e.demo, f::BoxColour, 0x402010);
       PrepareMirrorBand(e, e.layer_states.Get<MirrorBandState>());
     },
     [](Engine& e) { DrawMirrorBand(e, e.layer_states.Get<MirrorBandState>()); }},
    {"lens",
     [](Engine& e) {
       namespace f = field::Layer19Params;
       // Sized from the height alone, so on the wide screen the lens covers a smaller share of the
       // picture than at 640 x 480.
       Set(e.demo, f::Size, e.settings.ScreenHeight / 2);
       Set(e.demo, f::Alpha, 200);
       Set(e.demo, f::Dx, 3.0f);
       Set(e.demo, f::Dy, 2.0f);
       PrepareLens(e, e.layer_states.Get<LensState>());
     },
     [](Engine& e) { DrawLens(e, e.layer_states.Get<LensState>()); }},
    {"picture_band_roll",
     [](Engine& e) {
       namespace f = field::Layer20Params;
       Set(e.demo, f::Mode, 1);
       // The band takes the full height of the screen, the largest area it can usefully cover.
       Set(e.demo, f::Height, e.settings.ScreenHeight);
       Set(e.demo, f::Speed, 1.0f);
       SetImage(e.demo, slot::Layer20Image, Pattern(64, 48));
       PreparePictureBand(e, e.layer_states.Get<PictureBandState>());
       // Assigned after PreparePictureBand, so that nothing done there can overwrite it. The fader
       // is set directly so that timing need not wait for a fade to run.
       e.layer_states.Get<PictureBandState>().fader = Fader{0, 200, 255};
     },
     [](Engine& e) { DrawPictureBand(e, e.layer_states.Get<PictureBandState>()); }},
    {"picture_band_blinds",
     [](Engine& e) {
       namespace f = field::Layer20Params;
       // The mode is the only setting that differs from picture_band_roll, so a difference between
       // the two ratios comes from the mode. Keep the other values equal when changing either
       // case.
       Set(e.demo, f::Mode, 6);
       Set(e.demo, f::Height, e.settings.ScreenHeight);
       Set(e.demo, f::Speed, 1.0f);
       SetImage(e.demo, slot::Layer20Image, Pattern(64, 48));
       PreparePictureBand(e, e.layer_states.Get<PictureBandState>());
       e.layer_states.Get<PictureBandState>().fader = Fader{0, 200, 255};
     },
     [](Engine& e) { DrawPictureBand(e, e.layer_states.Get<PictureBandState>()); }},
    {"backdrop_stretched",
     [](Engine& e) {
       Set(e.demo, field::Layer14Params::Mode, 0);
       Set(e.demo, field::Layer14Params::AlphaMax, 200);
       // Smaller than both screens: it is enlarged 2 times each way at 640 x 480, and 6 by 4.5
       // times at 1920 x 1080.
       SetImage(e.demo, slot::Layer14Image, Pattern(320, 240));
       PrepareBackdrop(e, e.layer_states.Get<BackdropState>());
       // The last two numbers repeat the AlphaMax written above; change them together.
       e.layer_states.Get<BackdropState>().fader = Fader{0, 200, 200};
     },
     [](Engine& e) { DrawBackdrop(e, e.layer_states.Get<BackdropState>()); }},
    {"backdrop_openings",  // 300 keyed blits into the backdrop, then the quad
     [](Engine& e) {
       // Uses the same picture as backdrop_stretched but another mode and the higher alpha of 255,
       // which the fader below repeats.
       Set(e.demo, field::Layer14Params::Mode, 3);
       Set(e.demo, field::Layer14Params::AlphaMax, 255);
       SetImage(e.demo, slot::Layer14Image, Pattern(320, 240));
       PrepareBackdrop(e, e.layer_states.Get<BackdropState>());
       e.layer_states.Get<BackdropState>().fader = Fader{0, 255, 255};
     },
     [](Engine& e) { DrawBackdrop(e, e.layer_states.Get<BackdropState>()); }},
    {"walkers",  // 64 walkers of 12 frames, 12 pixel tests each, spinning
     [](Engine& e) {
       namespace f = field::Layer7Params;
       // With the 12 pixel tests per walker, 64 walkers make 768 tests in a frame.
       Set(e.demo, f::Count, 64);
       Set(e.demo, f::Scale, -200);
       Set(e.demo, f::WobbleSpeed, 20);
       Set(e.demo, f::AlphaPercent, 100);
       Set(e.demo, f::Spin, 3);
       Set(e.demo, f::WallColour, 0x0000E0);
       Set(e.demo, f::FloorColour, 0x00C000);
       Set(e.demo, f::MirrorOnTurn, 1);
       Set(e.demo, f::FrameCount, 12);
       Set(e.demo, f::FrameDelay, 4);
       SetImage(e.demo, slot::Layer7Image, Pattern(256, 64));
       PrepareWalkers(e, e.layer_states.Get<WalkersState>());
       // As in the other cases, the fader is replaced after the prepare call so that it keeps
       // these values.
       e.layer_states.Get<WalkersState>().fader = Fader{0, 255, 255};
     },
     [](Engine& e) { DrawWalkers(e, e.layer_states.Get<WalkersState>()); }},
    {"shape_tunnel",  // full screen, fogged, filtered
     [](Engine& e) {
       // This layer's fields are spread over two namespaces, Layer16Params and Layer16ParamsMore,
       // so they are written out in full here instead of through one alias.
       Set(e.demo, field::Layer16Params::Shape, kShapeTunnel);
       Set(e.demo, field::Layer16Params::Culling, 1);
       Set(e.demo, field::Layer16Params::FogColour, 0x401810);
       Set(e.demo, field::Layer16ParamsMore::FogStart, 2.0f);
       Set(e.demo, field::Layer16ParamsMore::FogEnd, 30.0f);
       // Spin and scroll are small but not zero, so the shape is measured in motion and not as a
       // still picture.
       Set(e.demo, field::Layer16ParamsMore::SpinZ, 0.004f);
       Set(e.demo, field::Layer16ParamsMore::ScrollV, -0.01f);
       SetImage(e.demo, slot::Layer16Texture, Pattern(256, 256));
       // The scene is begun once, in the untimed setup and ahead of PrepareShape, while the 3D
       // mode is entered and left again in each draw.
       Begin3DScene(e.platform);
       PrepareShape(e, e.layer_states.Get<ShapeState>());
     },
     [](Engine& e) {
       // Begin3DMode and End3DMode belong to the draw function, so their cost counts as part of
       // the frame. They must stay paired, because the same engine is drawn with again on the next
       // iteration.
       Begin3DMode(e.scene3d, e.platform);
       DrawShape(e, e.layer_states.Get<ShapeState>());
       End3DMode(e.scene3d, e.platform);
     }},
};

// Registers the cases during static initialisation, before main runs. It must stay below kCases,
// since objects in one source file are initialised in the order they are defined. Screen is passed
// as a function, so it is the registration code that decides when to open a screen and at what
// size.
const bool kRegistered = RegisterLayerCases(kCases, Screen);

}  // namespace
}  // namespace kalv

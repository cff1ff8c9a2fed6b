// Frame cost of the 3D object layers at their largest settings: the dot
// shape (1000 dots, shaded), a shaded vector object of 200 faces drawn in a
// 4 x 4 grid of copies, 500 bobs, and a bomb of 4096 screen-filling bobs
// under the layer's pixel budget; each at 640 x 480 and 1920 x 1080, against
// copying one frame of the same size (ratio=).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/frame_copy.h"
#include "effects/bob_object_layer.h"
#include "effects/common/quad_budget.h"
#include "effects/dot_shape_layer.h"
#include "effects/vector_object_layer.h"
#include "fxlib/bob_object.h"
#include "fxlib/dot_shape.h"
#include "fxlib/object_text.h"
#include "fxlib/vector_object.h"
#include "platform/backend/backend.h"
#include "platform/codecs/image_codec.h"

namespace kalv {
namespace {

// Gives each benchmark its own headless screen and effects library, so no case inherits state from
// another. The platform is set up first, then the screen, then the library that is initialised
// from the platform. The caller owns the context and calls ShutdownPlatform on it before the
// pointer frees it.
std::unique_ptr<LayerContext> OpenScreen(int w, int h) {
  auto c = std::make_unique<LayerContext>();
  InitPlatform(c->platform, MakeHeadlessBackend(HeadlessOptions{}), 1);
  if (!OpenFullScreen(c->platform, w, h, 32, "bench")) std::abort();  // nothing to measure
  c->settings.ScreenWidth = w;
  c->settings.ScreenHeight = h;
  InitEffectsLibrary(c->fxlib, c->platform);
  return c;
}

// Returns a view, not a copy: the string must stay alive and unchanged for as long as the span is
// used, which is why callers keep the text in a named local.
std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// A torus of 10 x 20 faces (200) in four colours, shaded.
std::string Torus() {
  constexpr int kRings = 10, kSegments = 20;
  // The header line gives the highest index, not the count: the loops below write 200 points,
  // numbered 0 to 199, and the text says 199. The Surfaces line follows the same rule.
  std::string t = "Points = " + std::to_string(kRings * kSegments - 1) + "\n";
  for (int i = 0; i < kSegments; ++i) {
    for (int j = 0; j < kRings; ++j) {
      const double a = 2 * M_PI * i / kSegments, b = 2 * M_PI * j / kRings;
      // Distance from the Y axis: 85 at j = 0 on the outer rim, 35 at j = 5 on the inner one. The
      // first point is therefore 85, 0, 0.
      const double r = 60 + 25 * std::cos(b);
      t += "Data " + std::to_string(std::lround(r * std::cos(a))) + ", " + std::to_string(std::lround(25 * std::sin(b))) +
           ", " + std::to_string(std::lround(r * std::sin(a))) + "\n";
    }
  }
  t += "Surfaces = " + std::to_string(kRings * kSegments - 1) + "\n";
  for (int i = 0; i < kSegments; ++i) {
    for (int j = 0; j < kRings; ++j) {
      // The modulo closes the torus in both directions. Point numbers are i * 10 + j because j is
      // the inner loop above. For i = 19, j = 9 the corners are 199, 9, 0 and 190, and the colour
      // is 1 + 28 % 4 = 1.
      const int i1 = (i + 1) % kSegments, j1 = (j + 1) % kRings;
      t += "Poly " + std::to_string(i * kRings + j) + ", " + std::to_string(i1 * kRings + j) + ", " +
           std::to_string(i1 * kRings + j1) + ", " + std::to_string(i * kRings + j1) + ", " +
           std::to_string(1 + (i + j) % 4) + ", 255, 10\n";
    }
  }
  return t + "Color 1, 220, 60, 40\nColor 2, 40, 90, 230\nColor 3, 240, 200, 40\nColor 4, 60, 200, 90\n";
}

// 500 bobs on a sphere of radius 200, in three textures.
std::string BobSphere() {
  std::string t;
  for (int i = 0; i < 500; ++i) {
    // z is the middle of one of 500 equal slices, from 0.998 down to -0.998, so the square root
    // never sees a negative number. Equal slices of a sphere have equal area, and each bob turns
    // about 137.5 degrees from the last, which spreads them evenly.
    const double z = 1 - 2 * (i + 0.5) / 500, r = std::sqrt(1 - z * z), a = i * 2.39996;
    t += "Data " + std::to_string(std::lround(200 * r * std::cos(a))) + ", " +
         std::to_string(std::lround(200 * r * std::sin(a))) + ", " + std::to_string(std::lround(200 * z)) + ", " +
         std::to_string(i % 3) + ", 60, 0\n";
  }
  return t;
}

void DotShapeFrames(benchmark::State& state, int w, int h) {
  auto c = OpenScreen(w, h);
  MakeDotShape(c->fxlib, c->platform, "sphere");
  DotShapeLayer s;
  // Set by hand, because the shape is built directly in the library here and no prepare step of
  // the layer is called.
  s.Prepared = 1;
  s.Params = DotShapeParams{120, 50, 1, 1.0f, 1.5f, 1.2f, 0.7f, 0.4f};
  for (auto _ : state) DrawDotShapeLayer(*c, s);
  ShutdownPlatform(c->platform);
}

void VectorGridFrames(benchmark::State& state, int w, int h) {
  auto c = OpenScreen(w, h);
  const std::string torus = Torus();
  LoadVectorObject(c->fxlib, c->platform, c->helpers, Bytes(torus));
  MakeShadeQuads(c->fxlib, c->platform, c->helpers);
  SetObjectSpin(c->fxlib.Vector.Pose, Axis::X, 1.0f);
  SetObjectSpin(c->fxlib.Vector.Pose, Axis::Y, 1.7f);
  VectorObjectLayer s;
  s.Prepared = 1;
  // Offset from the screen's centre to the first cell's centre: at 640 wide it is 80 - 320 = -240,
  // and steps of 160 then give -80, 80 and 240.
  s.Params.X = static_cast<float>(w) / 8 - static_cast<float>(w) / 2;
  s.Params.Y = static_cast<float>(h) / 8 - static_cast<float>(h) / 2;
  // The 3s count the copies beyond the first, giving 4 per direction.
  s.Grid = ObjectGrid{3, 3, w / 4, h / 4};
  for (auto _ : state) DrawVectorObjectLayer(*c, s);
  ShutdownPlatform(c->platform);
}

void BobFrames(benchmark::State& state, int w, int h) {
  auto c = OpenScreen(w, h);
  for (int k = 0; k < 3; ++k) {
    Surface ball(32, 32);
    // The limit of 250 gives a disc of radius about 15.8, which just fits the 32 pixel square. Red
    // runs 60, 140, 220 and blue 255, 175, 95 over the three textures, so both stay within a byte.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        if ((x - 16) * (x - 16) + (y - 16) * (y - 16) < 250) ball.Row(y)[x] = PixelRGB(80 * k + 60, 200, 255 - 80 * k);
    LoadBobTexture(c->fxlib, c->platform, c->helpers, k, EncodePng(ball));
  }
  const std::string bobs = BobSphere();
  LoadBobObject(c->fxlib, Bytes(bobs));
  SetObjectSpin(c->fxlib.Bob.Pose, Axis::Y, 1.5f);
  SetObjectSpin(c->fxlib.Bob.Pose, Axis::X, 0.5f);
  BobObjectLayer s;
  s.Prepared = 1;
  for (auto _ : state) DrawBobObjectLayer(*c, s);
  ShutdownPlatform(c->platform);
}

// The most bobs a definition holds, each about 9000 pixels wide at the
// centre: without the budget a frame would fill the screen 4096 times.
void BobBombFrames(benchmark::State& state, int w, int h) {
  auto c = OpenScreen(w, h);
  Surface ball(32, 32);
  std::fill(ball.pixels.begin(), ball.pixels.end(), PixelRGB(200, 80, 40));
  LoadBobTexture(c->fxlib, c->platform, c->helpers, 0, EncodePng(ball));
  std::string bobs;
  // All bobs share one position and texture 0, the only one loaded here, so they overlap
  // completely.
  for (int i = 0; i < 4096; ++i) bobs += "Data 0, 0, 0, 0, 10000, 0\n";
  LoadBobObject(c->fxlib, Bytes(bobs));
  BobObjectLayer s;
  s.Prepared = 1;
  for (auto _ : state) {
    // Opened and closed around each frame, so that every iteration starts with a full budget
    // instead of what the last one left. It grows with the screen, whose area is 307200 pixels at
    // 640 x 480.
    OpenQuadPixelBudget(c->platform, kQuadScreensPerLayer * w * h);
    DrawBobObjectLayer(*c, s);
    CloseQuadPixelBudget(c->platform);
  }
  ShutdownPlatform(c->platform);
}

// The lambda runs during static initialisation, so the cases exist before main starts the
// benchmarks. The value itself carries no information.
const bool kRegistered = [] {
  using Run = void (*)(benchmark::State&, int, int);
  const std::pair<const char*, Run> layers[] = {
      {"dots1000", DotShapeFrames},
      {"vector200x16", VectorGridFrames},
      {"bobs500", BobFrames},
      {"bobbomb4096", BobBombFrames}};
  for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1920, 1080}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    for (const auto& [name, run] : layers) {
      // Captures by value, since the benchmark runs long after these loop variables are gone.
      benchmark::RegisterBenchmark(("ours/layer/" + std::string(name) + "/" + size).c_str(),
                                   [=](benchmark::State& st) { run(st, w, h); })
          ->Unit(benchmark::kMicrosecond);
      // The name after the prefix must equal the one above, or no ratio is printed for the pair.
      benchmark::RegisterBenchmark(("ref/layer/" + std::string(name) + "/" + size).c_str(),
                                   [=](benchmark::State& st) { FrameCopy(st, w, h); })
          ->Unit(benchmark::kMicrosecond);
    }
  }
  return true;
}();

}  // namespace
}  // namespace kalv

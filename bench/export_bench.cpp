// Video export speed of the default intro at 640 x 480: frames per second
// and the multiple of real time (the show runs at 60 frames per second),
// beside writing every frame as a PNG file in the same run (ratio= export
// time per frame / PNG time per frame).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "demos/default_demo.h"
#include "platform/backend/backend.h"
#include "platform/jcalg1/jcalg1.h"
#include "shell/engine.h"
#include "shell/frame_loop.h"
#include "shell/initialise.h"
#include "shell/layer_dispatch.h"

namespace kalv {
namespace {

namespace fs = std::filesystem;

void RenderInto(benchmark::State& state, bool video) {
  const fs::path dir = fs::temp_directory_path() / ("kalv_export_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  HeadlessOptions options;
  if (video) {
    options.export_path = (dir / "intro.mp4").string();
  } else {
    options.png_dir = dir.string();
  }
  auto e = std::make_unique<Engine>();
  e->demo = DemoDescription::FromBytes(Jcalg1Decode(DefaultDemoPacked()).data);
  InitPlatform(e->platform, MakeHeadlessBackend(options), 1);
  InitialiseEngine(*e);
  PrepareEffects(*e);
  SetUpFrameLoop(*e);
  for (auto _ : state) RunFrame(*e);
  std::string error;
  FinishOutputs(e->platform, error);
  ShutdownPlatform(e->platform);
  const double fps = static_cast<double>(state.iterations());
  state.counters["fps"] = benchmark::Counter(fps, benchmark::Counter::kIsRate);
  state.counters["x_real_time"] = benchmark::Counter(fps / 60.0, benchmark::Counter::kIsRate);
  fs::remove_all(dir);
}

void BM_Export(benchmark::State& state) { RenderInto(state, true); }
void BM_PngFrames(benchmark::State& state) { RenderInto(state, false); }
BENCHMARK(BM_Export)->Name("ours/export/default/640x480")->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_PngFrames)->Name("ref/export/default/640x480")->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
}  // namespace kalv

// Frames per second of the default intro and of the picture layers' showcase
// intros rendered headless (no files written), and the peak memory of the
// default intro's run.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "demos/default_demo.h"
#include "platform/jcalg1.h"
#include "shell/engine.h"
#include "shell/frame_loop.h"
#include "shell/initialise.h"
#include "shell/layer_dispatch.h"

namespace kalv {
namespace {

// Peak resident memory of this process in kB, from the kernel's record.
long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// Starts the peak record afresh so that it measures the next run only.
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::unique_ptr<Engine> StartIntro(int width, int height) {
  auto e = std::make_unique<Engine>();
  const Jcalg1Result block = Jcalg1Decode(DefaultDemoPacked());
  e->demo = DemoDescription::FromBytes(block.data);
  if (width != 640 || height != 480) {
    // A window of that size whose drawing screen follows it.
    e->demo.WriteInt(setting::DisplayMode, 0);
    e->demo.WriteInt(setting::Width, width);
    e->demo.WriteInt(setting::Height, height);
    e->demo.WriteInt(setting::ScreenFollowsWindow, 4);
    e->demo.WriteInt(setting::IdleDelay, 0);
  }
  InitPlatform(e->platform, MakeHeadlessBackend(HeadlessOptions{}), 1);
  InitialiseEngine(*e);
  PrepareEffects(*e);
  SetUpFrameLoop(*e);
  return e;
}

void BM_DefaultIntroFrames(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  ResetPeakResident();
  auto e = StartIntro(w, h);
  // Skip the opening second of interference and the fade-in, then measure.
  for (int i = 0; i < 120; ++i) RunFrame(*e);
  for (auto _ : state) RunFrame(*e);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = static_cast<double>(PeakResidentKb()) / 1024.0;
}
BENCHMARK(BM_DefaultIntroFrames)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

// The showcase intros of the picture layers (built with the demos), in a
// window of the size given whose drawing screen follows it.
std::unique_ptr<Engine> StartShowcase(const std::string& name, int width, int height) {
  auto e = std::make_unique<Engine>();
  std::ifstream in(std::string(KALV_BINARY_DIR) + "/demos/" + name + "/" + name + ".kalv", std::ios::binary);
  const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  e->demo = DemoDescription::FromBytes(bytes);
  if (width != 640 || height != 480) {
    e->demo.WriteInt(setting::DisplayMode, 0);
    e->demo.WriteInt(setting::Width, width);
    e->demo.WriteInt(setting::Height, height);
    e->demo.WriteInt(setting::ScreenFollowsWindow, 4);
    e->demo.WriteInt(setting::IdleDelay, 0);
  }
  InitPlatform(e->platform, MakeHeadlessBackend(HeadlessOptions{}), 1);
  InitialiseEngine(*e);
  PrepareEffects(*e);
  SetUpFrameLoop(*e);
  return e;
}

void BM_ShowcaseFrames(benchmark::State& state, const char* name) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  auto e = StartShowcase(name, w, h);
  if (e->demo.ReadInt(0) == 0) {
    state.SkipWithError("showcase not built");
    return;
  }
  for (int i = 0; i < 120; ++i) RunFrame(*e);  // past the fade-in
  for (auto _ : state) RunFrame(*e);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_ShowcaseFrames, pictures, "showcase_pictures")
    ->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ShowcaseFrames, cube, "showcase_shape0")
    ->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ShowcaseFrames, pyramid, "showcase_shape1")
    ->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ShowcaseFrames, tunnel, "showcase_shape2")
    ->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ShowcaseFrames, square, "showcase_shape3")
    ->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ShowcaseFrames, tilted_square, "showcase_shape4")
    ->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kalv

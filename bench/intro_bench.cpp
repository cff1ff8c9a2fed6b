// Frames per second of the default intro and of the showcase demos rendered
// headless (no files written), and the peak memory of such a run.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <span>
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

std::unique_ptr<Engine> StartDemo(std::span<const uint8_t> block, int width, int height) {
  auto e = std::make_unique<Engine>();
  e->demo = DemoDescription::FromBytes(block);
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

// Skips the opening second of interference and the fade-in, then measures.
void MeasureFrames(benchmark::State& state, std::span<const uint8_t> block) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  ResetPeakResident();
  auto e = StartDemo(block, w, h);
  for (int i = 0; i < 120; ++i) RunFrame(*e);
  for (auto _ : state) RunFrame(*e);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = static_cast<double>(PeakResidentKb()) / 1024.0;
}

void BM_DefaultIntroFrames(benchmark::State& state) {
  const Jcalg1Result block = Jcalg1Decode(DefaultDemoPacked());
  MeasureFrames(state, block.data);
}
BENCHMARK(BM_DefaultIntroFrames)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

// A showcase demo as the build packs it (demos/<name>/<name>.kalv).
std::vector<uint8_t> ShowcaseBlock(const std::string& name) {
  std::ifstream in(std::string(KALV_DEMOS_DIR) + "/" + name + "/" + name + ".kalv", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The flat effects: colour-ramp backdrop, sprite stars, raster bars and
// border strips.
void BM_FlatShowcaseFrames(benchmark::State& state) {
  const std::vector<uint8_t> block = ShowcaseBlock("flat");
  if (block.empty()) {
    state.SkipWithError("the flat showcase block was not built");
    return;
  }
  MeasureFrames(state, block);
}
BENCHMARK(BM_FlatShowcaseFrames)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kalv

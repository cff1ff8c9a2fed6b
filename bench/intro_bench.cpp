// Frames per second of the default intro and of every showcase rendered
// headless (no files written), the peak memory of such a run, and the frame
// time as a multiple (ratio=) of copying one frame of the same size,
// measured in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "bench/frame_copy.h"
#include "demos/default_demo.h"
#include "demos/showcases.h"
#include "platform/backend/backend.h"
#include "platform/jcalg1/jcalg1.h"
#include "platform/system/system.h"
#include "shell/engine.h"
#include "shell/show_steps.h"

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

// The default intro and every showcase the build packed.
DemoDescription LoadIntro(const std::string& name) {
  if (name == "default") return DemoDescription::FromBytes(Jcalg1Decode(DefaultDemoPacked()).data);
  const auto bytes = ReadWholeFile(ShowcaseBlockPath(name));
  return DemoDescription::FromBytes(bytes ? std::span<const uint8_t>(*bytes) : std::span<const uint8_t>());
}

// The name of the first shape showcase with its shape layer switched off: its
// backdrop and walkers alone, the frame's cost outside the 3D shape.
constexpr const char* kWithoutShape = "showcase_shape0_without_shape";

std::unique_ptr<Engine> StartIntro(const std::string& name, int width, int height) {
  auto e = std::make_unique<Engine>();
  const bool without_shape = name == kWithoutShape;
  e->demo = LoadIntro(without_shape ? "showcase_shape0" : name);
  if (without_shape) e->demo.WriteInt(setting::Layer16On, 0);
  // A window of that size whose drawing screen follows it.
  e->demo.WriteInt(setting::DisplayMode, 0);
  e->demo.WriteInt(setting::Width, width);
  e->demo.WriteInt(setting::Height, height);
  e->demo.WriteInt(setting::ScreenFollowsWindow, 4);
  e->demo.WriteInt(setting::IdleDelay, 0);
  e->options.seed = 1;
  StartShow(*e, MakeHeadlessBackend(HeadlessOptions{}), stderr);
  return e;
}

// One frame of the show, after the opening interlude and the fade-in.
void IntroFrames(benchmark::State& state, const std::string& name, int w, int h) {
  ResetPeakResident();
  auto e = StartIntro(name, w, h);
  for (int i = 0; i < 120; ++i) RunShowFrameAndWait(*e);
  for (auto _ : state) {
    if (RunShowFrameAndWait(*e) == ShowStep::Ended) {
      state.SkipWithError("the show ended by itself");
      break;
    }
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = static_cast<double>(PeakResidentKb()) / 1024.0;
  EndShow(*e, stderr);
}

const bool kRegistered = [] {
  std::vector<std::string> intros = {"default"};
  for (const std::string& s : ShowcaseNames()) {
    intros.push_back(s);
    if (s == "showcase_shape0") intros.push_back(kWithoutShape);
  }
  for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1920, 1080}, std::pair{3840, 2160}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    for (const std::string& name : intros) {
      benchmark::RegisterBenchmark(("ours/intro/" + name + "/" + size).c_str(),
                                   [=](benchmark::State& st) { IntroFrames(st, name, w, h); })
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("ref/intro/" + name + "/" + size).c_str(),
                                   [=](benchmark::State& st) { FrameCopy(st, w, h); })
          ->Unit(benchmark::kMicrosecond);
    }
  }
  return true;
}();

}  // namespace
}  // namespace kalv

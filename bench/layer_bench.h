// What the per-layer benchmarks share: the screen sizes, a busy picture to
// start each frame from, helpers that put pictures and fields into the
// description, and the runner that measures one layer's frame against the
// same frame start plus one frame copy (printed as ratio=).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/codecs/image_codec.h"
#include "shell/engine.h"

namespace kalv::layer_bench {

struct Size {
  int w, h;
};
inline constexpr Size kSizes[] = {{640, 480}, {1920, 1080}};

inline Surface Pattern(int w, int h) {
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      s.Row(y)[x] = PixelRGB(static_cast<uint32_t>(x * 7 + y) & 0xFF, static_cast<uint32_t>(y * 3) & 0xFF,
                             static_cast<uint32_t>(x ^ y) & 0xFF) | 0x010101u;
  return s;
}

inline void SetImage(DemoDescription& d, const SlotInfo& slot, const Surface& s) {
  const std::vector<uint8_t> png = EncodePng(s);
  std::span<uint8_t> dst = d.SlotBytes(slot);
  if (png.size() <= dst.size()) std::copy(png.begin(), png.end(), dst.begin());
}
inline void Set(DemoDescription& d, const ParamField& f, int32_t v) { d.WriteInt(f, v); }
inline void Set(DemoDescription& d, const ParamField& f, float v) { d.WriteInt(f, std::bit_cast<int32_t>(v)); }

// One layer: how to set it up on an engine, and one frame of it.
struct LayerCase {
  const char* name;
  std::function<void(Engine&)> prepare;
  std::function<void(Engine&)> draw;
};

using ScreenMaker = std::unique_ptr<Engine> (*)(Size);

inline void RunLayer(benchmark::State& state, const LayerCase& c, Size size, ScreenMaker screen) {
  auto e = screen(size);
  c.prepare(*e);
  const Surface busy = Pattern(size.w, size.h);
  for (auto _ : state) {
    std::copy(busy.pixels.begin(), busy.pixels.end(), e->platform.back_buffer.pixels.begin());
    c.draw(*e);
    benchmark::DoNotOptimize(e->platform.back_buffer.pixels.data());
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The reference: the same frame start without the layer, plus one copy of
// a whole frame.
inline void RunReference(benchmark::State& state, Size size, ScreenMaker screen) {
  auto e = screen(size);
  const Surface busy = Pattern(size.w, size.h);
  Surface copy(size.w, size.h);
  for (auto _ : state) {
    std::copy(busy.pixels.begin(), busy.pixels.end(), e->platform.back_buffer.pixels.begin());
    std::copy(e->platform.back_buffer.pixels.begin(), e->platform.back_buffer.pixels.end(), copy.pixels.begin());
    benchmark::DoNotOptimize(copy.pixels.data());
  }
}

// Registers "ours/NAME/WxH" and "ref/NAME/WxH" for every case and size.
inline bool RegisterLayerCases(std::span<const LayerCase> cases, ScreenMaker screen) {
  for (const LayerCase& c : cases) {
    for (const Size size : kSizes) {
      const std::string suffix = std::string(c.name) + "/" + std::to_string(size.w) + "x" + std::to_string(size.h);
      benchmark::RegisterBenchmark(("ours/" + suffix).c_str(),
                                   [&c, size, screen](benchmark::State& st) { RunLayer(st, c, size, screen); })
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("ref/" + suffix).c_str(),
                                   [size, screen](benchmark::State& st) { RunReference(st, size, screen); })
          ->Unit(benchmark::kMicrosecond);
    }
  }
  return true;
}

}  // namespace kalv::layer_bench

// The reference most benchmarks print their ratio= against: one plain copy
// of a whole frame of the same size, measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/render/surface.h"

namespace kalv {

inline void FrameCopy(benchmark::State& state, int w, int h) {
  Surface from(w, h), to(w, h);
  for (size_t i = 0; i < from.pixels.size(); ++i) from.pixels[i] = static_cast<Pixel>(i * 2654435761u);
  for (auto _ : state) {
    std::memcpy(to.pixels.data(), from.pixels.data(), from.pixels.size() * sizeof(Pixel));
    benchmark::DoNotOptimize(to.pixels.data());
    benchmark::ClobberMemory();
  }
}

}  // namespace kalv

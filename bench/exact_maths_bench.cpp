// The engine's own sine, cosine, arc tangent and logarithm next to the C
// library's float functions on the same arguments: "ours/maths/<fn>" and
// "ref/maths/<fn>". The angles are those the effects meet: a few turns
// either way, and the slowly growing rotation angles of a long show.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "base/exact_maths.h"

namespace kalv {
namespace {

std::vector<float> Angles() {
  std::vector<float> v;
  for (int i = 0; i < 4096; ++i) v.push_back(static_cast<float>(i % 512) * 0.0491f - 12.5f + static_cast<float>(i / 512) * 150.0f);
  return v;
}

template <float (*Fn)(float)>
void Unary(benchmark::State& state) {
  const std::vector<float> angles = Angles();
  for (auto _ : state) {
    float sum = 0;
    for (float a : angles) sum += Fn(a);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(angles.size()));
}

template <float (*Fn)(float, float)>
void Binary(benchmark::State& state) {
  const std::vector<float> angles = Angles();
  for (auto _ : state) {
    float sum = 0;
    for (size_t i = 0; i + 1 < angles.size(); ++i) sum += Fn(angles[i], angles[i + 1]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(angles.size() - 1));
}

float LibSin(float v) { return std::sin(v); }
float LibCos(float v) { return std::cos(v); }
float LibAtan2(float y, float x) { return std::atan2(y, x); }
float LibLog10(float v) { return std::log10(std::fabs(v) + 1.0f); }
float OurLog10(float v) { return Log10F(std::fabs(v) + 1.0f); }

BENCHMARK(Unary<SinF>)->Name("ours/maths/sin");
BENCHMARK(Unary<LibSin>)->Name("ref/maths/sin");
BENCHMARK(Unary<CosF>)->Name("ours/maths/cos");
BENCHMARK(Unary<LibCos>)->Name("ref/maths/cos");
BENCHMARK(Binary<Atan2F>)->Name("ours/maths/atan2");
BENCHMARK(Binary<LibAtan2>)->Name("ref/maths/atan2");
BENCHMARK(Unary<OurLog10>)->Name("ours/maths/log10");
BENCHMARK(Unary<LibLog10>)->Name("ref/maths/log10");

}  // namespace
}  // namespace kalv

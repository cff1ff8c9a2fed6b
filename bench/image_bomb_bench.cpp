// What hostile pictures cost the decoder. Each "ours/<case>" decodes a
// picture built to burn time (refused or not), beside "ref/<case>", the same
// picture as a real encoder writes it, so the ratio says how many ordinary
// decodes of that picture the hostile one costs.
//  - png_1x1_1GiB: a 1 x 1 PNG whose image data inflates to 1 GiB.
//  - png_2048_rows_then_1GiB: 2048 x 2048 grey rows, then 1 GiB more.
//  - jpeg_16M_256_scans: a 4096 x 4096 progressive JPEG of noise in 256
//    scans; the reference is the same picture in the library's standard
//    progression.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>

#include "platform/codecs/image_codec.h"
#include "tests/image_bombs.h"

namespace kalv {
namespace {

using image_bombs::Bytes;

// Built on first use so that registering the benchmarks builds nothing.
const Bytes& Picture(const std::string& name, const std::function<Bytes()>& build) {
  static std::map<std::string, Bytes> cache;
  auto found = cache.find(name);
  if (found == cache.end()) found = cache.emplace(name, build()).first;
  return found->second;
}

void Decode(benchmark::State& state, const Bytes& bytes) {
  bool ok = false;
  for (auto _ : state) {
    Surface out;
    ok = DecodeImageBytes(bytes, out);
    benchmark::DoNotOptimize(out.pixels.data());
  }
  state.counters["decoded"] = ok ? 1 : 0;
  state.counters["file_bytes"] = double(bytes.size());
}

void Register(const std::string& name, std::function<Bytes()> hostile, std::function<Bytes()> real) {
  benchmark::RegisterBenchmark(("ours/" + name).c_str(), [name, hostile](benchmark::State& s) {
    Decode(s, Picture("ours/" + name, hostile));
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("ref/" + name).c_str(), [name, real](benchmark::State& s) {
    Decode(s, Picture("ref/" + name, real));
  })->Unit(benchmark::kMillisecond);
}

const bool kRegistered = [] {
  using image_bombs::PngBomb;
  Register("png_1x1_1GiB", [] { return image_bombs::BuildPngBomb({.extra_bytes = uint64_t{1} << 30}); },
           [] { return image_bombs::BuildPngBomb({}); });
  Register(
      "png_2048_rows_then_1GiB",
      [] { return image_bombs::BuildPngBomb({.width = 2048, .height = 2048, .extra_bytes = uint64_t{1} << 30}); },
      [] { return image_bombs::BuildPngBomb({.width = 2048, .height = 2048}); });
  Register("jpeg_16M_256_scans",
           [] { return image_bombs::BuildJpeg(4096, 4096, 1, true, image_bombs::ManyScans(4, 4), true); },
           [] { return image_bombs::BuildJpeg(4096, 4096, 1, true, {}, true); });
  return true;
}();

}  // namespace
}  // namespace kalv

// JCALG1 decode speed next to zlib inflate on the same originals. "ours"
// decodes the reference .jc block; "ref" inflates the original compressed
// with compress2 at level 9.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/jcalg1.h"
#include "tests/jcalg1_reference.h"

namespace kalv {
namespace {

struct DecodeCase {
  std::vector<uint8_t> original;
  std::vector<uint8_t> packed;    // JCALG1 block from the reference set
  std::vector<uint8_t> deflated;  // zlib stream of the original
};

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Loaded on first use so that registering the benchmarks reads nothing.
const DecodeCase& LoadCase(const std::string& name) {
  static std::map<std::string, DecodeCase> cache;
  auto found = cache.find(name);
  if (found != cache.end()) return found->second;
  std::string dir = std::string(KALV_SOURCE_DIR) + "/tests/data/jcalg1/";
  DecodeCase c;
  c.original = jcalg1_reference::Original(name);
  c.packed = ReadFile(dir + name + ".w64k.jc");
  if (!c.original.empty()) {
    uLongf size = compressBound(uLong(c.original.size()));
    c.deflated.resize(size);
    if (compress2(c.deflated.data(), &size, c.original.data(), uLong(c.original.size()), 9) ==
        Z_OK) {
      c.deflated.resize(size);
    } else {
      c.deflated.clear();
    }
  }
  return cache.emplace(name, std::move(c)).first->second;
}

void DecodeJcalg1(benchmark::State& state, const std::string& name) {
  const DecodeCase& c = LoadCase(name);
  if (c.original.empty() || c.packed.empty()) {
    state.SkipWithError("reference files missing");
    return;
  }
  for (auto _ : state) {
    Jcalg1Result result = Jcalg1Decode(c.packed);
    if (!result.ok) {
      state.SkipWithError(result.error.c_str());
      return;
    }
    benchmark::DoNotOptimize(result.data.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.original.size()));
  state.counters["packed_bytes"] = double(c.packed.size());
}

void InflateZlib(benchmark::State& state, const std::string& name) {
  const DecodeCase& c = LoadCase(name);
  if (c.original.empty() || c.deflated.empty()) {
    state.SkipWithError("reference files missing");
    return;
  }
  for (auto _ : state) {
    // A fresh buffer per round, as the JCALG1 decoder allocates its output.
    std::vector<uint8_t> out(c.original.size());
    uLongf size = uLongf(out.size());
    if (uncompress(out.data(), &size, c.deflated.data(), uLong(c.deflated.size())) != Z_OK) {
      state.SkipWithError("inflate failed");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.original.size()));
  state.counters["packed_bytes"] = double(c.deflated.size());
}

const bool kRegistered = [] {
  for (const char* name : {"text_300k", "image_256k"}) {
    std::string n = name;
    benchmark::RegisterBenchmark(("ours/jcalg1_decode/" + n).c_str(),
                                 [n](benchmark::State& s) { DecodeJcalg1(s, n); });
    benchmark::RegisterBenchmark(("ref/jcalg1_decode/" + n).c_str(),
                                 [n](benchmark::State& s) { InflateZlib(s, n); });
  }
  return true;
}();

}  // namespace
}  // namespace kalv

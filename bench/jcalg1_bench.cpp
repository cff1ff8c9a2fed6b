// JCALG1 decode speed next to zlib inflate on the same originals. "ours"
// decodes the reference .jc block; "ref" inflates the original compressed
// with compress2 at level 9.
//
// Packing speed next to zlib compress2 at level 9 on the same bytes, per
// file class and window: the reference originals and generated pixel art
// (palette indices, 24-bit BMP and 32-bit pixels of a tiled picture and of
// a flat-shaded one, and the logo sheet's pixels). Counters give the packed
// size, zlib's, and for the reference originals the size of the block the
// published compressor made at that window (real_bytes).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/codecs/image_codec.h"
#include "platform/jcalg1/jcalg1.h"
#include "tests/jcalg1_reference.h"
#include "tests/pixel_art.h"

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

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
  uLongf size = compressBound(uLong(data.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, data.data(), uLong(data.size()), 9) != Z_OK) return {};
  out.resize(size);
  return out;
}

// The inputs of the packing benchmarks by class name; loaded on first use.
const std::vector<uint8_t>& PackInput(const std::string& name) {
  static std::map<std::string, std::vector<uint8_t>> cache;
  auto found = cache.find(name);
  if (found != cache.end()) return found->second;
  std::vector<uint8_t> data;
  const std::string kind = name.substr(0, name.find('_'));
  if (kind == "art" || kind == "flat") {
    const pixel_art::Picture picture =
        kind == "art" ? pixel_art::Generate(512, 384, 7) : pixel_art::GenerateFlat(640, 400, 5);
    const std::string form = name.substr(kind.size() + 1);
    if (form == "idx8") data = picture.index;
    if (form == "bmp24") data = pixel_art::Bmp24(picture);
    if (form == "rgb32") data = pixel_art::Pixels32(picture);
  }
  if (name == "logo_rgb32") {
    Surface s;
    if (DecodeImageBytes(ReadFile(std::string(KALV_SOURCE_DIR) + "/demos/logo/logo_sheet.png"), s)) {
      data.resize(s.pixels.size() * 4);
      std::memcpy(data.data(), s.pixels.data(), data.size());
    }
  }
  if (data.empty()) data = jcalg1_reference::Original(name);
  return cache.emplace(name, std::move(data)).first->second;
}

std::string WindowName(uint32_t window) {
  return window >= 1u << 20 ? std::to_string(window >> 20) + "m" : std::to_string(window >> 10) + "k";
}

// Times pack(data) and reports its size; the input is the class `name`.
template <typename Pack>
void PackCase(benchmark::State& state, const std::string& name, Pack&& pack) {
  const std::vector<uint8_t>& data = PackInput(name);
  if (data.empty()) {
    state.SkipWithError("input missing");
    return;
  }
  std::vector<uint8_t> packed;
  for (auto _ : state) {
    packed = pack(data);
    benchmark::DoNotOptimize(packed.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
  state.counters["packed_bytes"] = double(packed.size());
}

void PackJcalg1(benchmark::State& state, const std::string& name, uint32_t window) {
  PackCase(state, name, [window](const std::vector<uint8_t>& data) { return Jcalg1Encode(data, window); });
  if (state.error_occurred()) return;
  state.counters["zlib_bytes"] = double(Deflate(PackInput(name)).size());
  const std::vector<uint8_t> real = ReadFile(std::string(KALV_SOURCE_DIR) + "/tests/data/jcalg1/" + name +
                                             ".w" + WindowName(window) + ".jc");
  if (!real.empty()) state.counters["real_bytes"] = double(real.size());
}

const bool kRegistered = [] {
  for (const char* name : {"text_300k", "image_256k"}) {
    std::string n = name;
    benchmark::RegisterBenchmark(("ours/jcalg1_decode/" + n).c_str(),
                                 [n](benchmark::State& s) { DecodeJcalg1(s, n); });
    benchmark::RegisterBenchmark(("ref/jcalg1_decode/" + n).c_str(),
                                 [n](benchmark::State& s) { InflateZlib(s, n); });
  }
  for (const char* name : {"text_300k", "far_repeats", "image_256k", "mixed_50k", "art_idx8", "art_bmp24",
                           "art_rgb32", "flat_idx8", "flat_bmp24", "flat_rgb32", "logo_rgb32"}) {
    std::string n = name;
    for (uint32_t window : {1u << 10, 1u << 16, 1u << 18, 1u << 20}) {
      const std::string which = "jcalg1_pack/" + n + "/w" + WindowName(window);
      benchmark::RegisterBenchmark(("ours/" + which).c_str(),
                                   [n, window](benchmark::State& s) { PackJcalg1(s, n, window); })
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("ref/" + which).c_str(),
                                   [n](benchmark::State& s) { PackCase(s, n, Deflate); })
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
}  // namespace kalv

// The 3D device's triangle rasteriser on its heaviest ordinary work: a
// full-screen quad pair, textured with bilinear magnification, fogged and
// seen in perspective, drawn through the device. The reference is copying
// one frame of the same size, measured in the same run (main_bench.cpp
// prints the ratio of each ours/ref pair).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/frame_copy.h"
#include "platform/device3d/device3d.h"

namespace kalv {
namespace {

std::shared_ptr<Texture> BenchTexture() {
  auto t = std::make_shared<Texture>();
  t->surface = Surface(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) t->surface.Row(y)[x] = PixelRGB(x, y, (x ^ y) & 0xFF);
  return t;
}

// A floor quad running from the near plane into the fog: texels grow from
// smaller than a pixel in the distance to larger near the viewer, so both
// filters and every fog weight occur.
void FoggedQuad(benchmark::State& state, int w, int h) {
  Surface target(w, h);
  Device3D d;
  d.exists = true;
  d.cull_mode = kCullNone;
  d.texture = BenchTexture();
  d.mag_linear = true;
  d.min_linear = false;
  d.fog_enable = d.fog_linear = true;
  d.fog_start = 2.0f;
  d.fog_end = 12.0f;
  d.fog_colour = 0x203040;
  // Perspective projection, 90 degrees across, near 0.5, far 100.
  const float zn = 0.5f, zf = 100.0f, aspect = static_cast<float>(w) / static_cast<float>(h);
  d.projection = Matrix4{};
  d.projection.m[0][0] = 1.0f / aspect;
  d.projection.m[1][1] = 1.0f;
  d.projection.m[2][2] = zf / (zf - zn);
  d.projection.m[2][3] = 1.0f;
  d.projection.m[3][2] = -zn * zf / (zf - zn);
  d.projection.m[3][3] = 0.0f;
  // A tilted plane filling the view: y runs from -1.2 at z=0.6 to 2 at z=14.
  const std::vector<Vertex3D> quad = {
      {-8, -1.2f, 0.6f, 0, 8}, {8, -1.2f, 0.6f, 8, 8}, {8, 9, 14, 8, 0},
      {-8, -1.2f, 0.6f, 0, 8}, {8, 9, 14, 8, 0},       {-8, 9, 14, 0, 0},
  };
  for (auto _ : state) {
    DrawTriangleList(d, target, quad);
    benchmark::DoNotOptimize(target.pixels.data());
    benchmark::ClobberMemory();
  }
}

const bool kRegistered = [] {
  for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1920, 1080}}) {
    const std::string name = "device3d/fogged_quad/" + std::to_string(w) + "x" + std::to_string(h);
    benchmark::RegisterBenchmark(("ours/" + name).c_str(), [=](benchmark::State& st) { FoggedQuad(st, w, h); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("ref/" + name).c_str(), [=](benchmark::State& st) { FrameCopy(st, w, h); })
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
}  // namespace kalv

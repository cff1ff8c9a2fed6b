// make_object_assets: draws the bob textures of the 3D objects showcase
// (demos/objects) and writes them as PNG files into the folder named on the
// command line, next to its manifest:
//
//   ball_red.png, ball_green.png, ball_blue.png   32 x 32 shaded balls on
//                                                 black (black is transparent)
//
// Everything is computed, nothing is read: every run writes the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/codecs/image_codec.h"

namespace {

namespace fs = std::filesystem;
using kalv::Surface;

constexpr int kSide = 32;

// A ball lit from the top left: diffuse light on the colour plus a white
// highlight, black outside the disc. The darkest lit pixel is kept above
// black so that no part of the ball turns transparent.
Surface Ball(double red, double green, double blue) {
  Surface s(kSide, kSide);
  const double r = kSide / 2.0 - 0.5;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const double dx = (x + 0.5 - kSide / 2.0) / r, dy = (y + 0.5 - kSide / 2.0) / r;
      const double d2 = dx * dx + dy * dy;
      if (d2 > 1.0) continue;
      const double dz = std::sqrt(1.0 - d2);
      const double light = std::max(0.0, (-dx - dy + dz * 1.4) / std::sqrt(1 + 1 + 1.96));
      const double spot = std::pow(light, 24.0);
      const auto channel = [&](double c) {
        const double v = 12 + c * (40 + 180 * light) + 255 * spot;
        return static_cast<uint32_t>(std::clamp(v, 1.0, 255.0));
      };
      s.Row(y)[x] = kalv::PixelRGB(channel(red), channel(green), channel(blue));
    }
  }
  return s;
}

bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::fprintf(stderr, "make_object_assets: cannot write %s\n", path.string().c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_object_assets FOLDER\n");
    return 2;
  }
  const fs::path dir = argv[1];
  std::error_code ec;
  fs::create_directories(dir, ec);
  const bool ok = WriteFile(dir / "ball_red.png", kalv::EncodePng(Ball(1.0, 0.25, 0.2))) &&
                  WriteFile(dir / "ball_green.png", kalv::EncodePng(Ball(0.3, 1.0, 0.35))) &&
                  WriteFile(dir / "ball_blue.png", kalv::EncodePng(Ball(0.25, 0.45, 1.0)));
  return ok ? 0 : 1;
}

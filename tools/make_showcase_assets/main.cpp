// make_showcase_assets: draws the pictures of the showcase intros and writes
// them as PNG files into the folder named on the command line:
//
//   landscape.png  640 x 480: starry sky, hills, a lake and a green meadow line
//                  (the backdrop; the walkers land on its green, 0x00C000,
//                  and turn at its two red posts, 0x0000E0)
//   band.png       320 x 135: diagonal colour stripes that repeat in its
//                  height (the picture band)
//   walker.png     128 x 32: four frames of a small walking creature
//   texture.png    64 x 64: bricks with a bright frame (the 3D shape)
//
// Everything is computed, nothing is read: the same program writes the same
// bytes on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/codecs/image_codec.h"
#include "platform/render/surface.h"

namespace {

namespace fs = std::filesystem;
using kalv::Pixel;
using kalv::PixelRGB;
using kalv::Surface;

// Colours the walkers react to, in surface pixel order (engine colours
// 0x00C000 and 0x0000E0 have red in their low byte).
constexpr Pixel kMeadow = PixelRGB(0x00, 0xC0, 0x00);
constexpr Pixel kPost = PixelRGB(0xE0, 0x00, 0x00);

uint32_t Lerp(uint32_t a, uint32_t b, double t) {
  return static_cast<uint32_t>(std::lround(static_cast<double>(a) + (static_cast<double>(b) - a) * t));
}

void Fill(Surface& s, int x, int y, int w, int h, Pixel p) {
  for (int j = std::max(0, y); j < std::min(s.height, y + h); ++j)
    for (int i = std::max(0, x); i < std::min(s.width, x + w); ++i) s.Row(j)[i] = p;
}

Surface Landscape() {
  Surface s(640, 480);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const double t = y / 479.0;
      Pixel p = PixelRGB(Lerp(30, 250, t), Lerp(60, 170, t), Lerp(140, 120, t));  // dusk sky
      const double hill = 250 + 40 * std::sin(x * 0.013) + 18 * std::sin(x * 0.041 + 1.0);
      if (y > hill) p = PixelRGB(Lerp(40, 20, (y - hill) / 200.0), Lerp(90, 50, (y - hill) / 200.0), 50);
      if (y > 330) p = PixelRGB(20, Lerp(60, 30, (y - 330) / 60.0), Lerp(120, 90, (y - 330) / 60.0));  // lake
      if (y >= 390) p = PixelRGB(60, 40, 20);  // earth
      s.Row(y)[x] = p;
    }
  }
  Fill(s, 0, 390, 640, 4, kMeadow);  // the floor line
  Fill(s, 96, 300, 6, 90, kPost);    // two posts the walkers turn at
  Fill(s, 540, 300, 6, 90, kPost);
  // Stars scattered over the sky, 2 x 2 pixels each: small, sharp detail
  // that the lens visibly enlarges wherever it passes.
  for (int cy = 0; cy < 150; ++cy) {
    for (int cx = 0; cx < 320; ++cx) {
      const uint32_t h = (static_cast<uint32_t>(cx) * 73856093u) ^ (static_cast<uint32_t>(cy) * 19349663u);
      const int x = 2 * cx, y = 2 * cy;
      if ((h * 2654435761u) >> 24 != 0) continue;  // one cell in 256
      if (y + 1 >= 250 + 40 * std::sin(x * 0.013) + 18 * std::sin(x * 0.041 + 1.0) - 6) continue;
      Fill(s, x, y, 2, 2, PixelRGB(255, 250, 220));
    }
  }
  // A round moon, for the lens to find.
  for (int y = 60; y < 140; ++y)
    for (int x = 440; x < 520; ++x)
      if ((x - 480) * (x - 480) + (y - 100) * (y - 100) < 36 * 36) s.Row(y)[x] = PixelRGB(250, 240, 200);
  return s;
}

// Six colours in diagonal stripes that repeat every 135 rows: the band rolls
// the picture round, its last row joining its first, so the stripes run on
// across the join without a step.
Surface Band() {
  constexpr int kRows = 135;
  Surface s(320, kRows);
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int stripe = (x + y) % kRows * 6 / kRows;
      static const Pixel kStripes[6] = {PixelRGB(240, 60, 60),  PixelRGB(240, 180, 40), PixelRGB(80, 220, 80),
                                        PixelRGB(60, 200, 230), PixelRGB(90, 90, 240),  PixelRGB(200, 80, 220)};
      s.Row(y)[x] = kStripes[stripe];
    }
  }
  return s;
}

// One 32 x 32 frame: a round body with eyes and legs in step `f` of 4.
void DrawWalker(Surface& s, int f) {
  const int ox = 32 * f;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if ((x - 16) * (x - 16) + (y - 13) * (y - 13) < 11 * 11) s.Row(y)[ox + x] = PixelRGB(250, 200, 40);
  Fill(s, ox + 18, 9, 4, 4, PixelRGB(255, 255, 255));
  Fill(s, ox + 20, 10, 2, 2, PixelRGB(10, 10, 10));
  const int step[4] = {0, 3, 0, -3};
  Fill(s, ox + 11 + step[f], 24, 3, 8, PixelRGB(200, 90, 20));
  Fill(s, ox + 19 - step[f], 24, 3, 8, PixelRGB(200, 90, 20));
}

Surface Walker() {
  Surface s(128, 32);  // black around the creature is transparent
  for (int f = 0; f < 4; ++f) DrawWalker(s, f);
  return s;
}

// Bricks of 16 x 8 texels in 64 x 64 texels, the mortar between them and
// the frame around them fading into the bricks over two texels. The shape
// samples its texture point by point where a face shows it smaller than its
// texels (a face seen edge-on): fine, hard lines would sparkle there, while
// these soft ones still read as lines. A face seen head-on enlarges the
// texture, smoothly filtered.
Surface Texture() {
  constexpr int kSize = 64;
  Surface s(kSize, kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const int row = y / 8;
      const int bx = (x + (row % 2) * 8) % 16;
      // Distance in texels from the nearest joint, and from the frame.
      const double joint = std::min({y % 8, 8 - y % 8, bx, 16 - bx}) + 0.5;
      const double edge = std::min({x, y, kSize - 1 - x, kSize - 1 - y}) + 0.5;
      const double brick_part = std::clamp((joint - 0.5) / 2.0, 0.0, 1.0);
      const double frame_part = 1.0 - std::clamp((edge - 1.5) / 2.0, 0.0, 1.0);
      const double brick[3] = {150.0 - 40.0 * y / (kSize - 1.0), 60.0 + row * 4, 40};
      const double mortar[3] = {200, 200, 190};
      const double frame[3] = {250, 230, 90};
      uint8_t c[3];
      for (int k = 0; k < 3; ++k) {
        const double wall = mortar[k] + (brick[k] - mortar[k]) * brick_part;
        c[k] = static_cast<uint8_t>(std::lround(wall + (frame[k] - wall) * frame_part));
      }
      s.Row(y)[x] = PixelRGB(c[0], c[1], c[2]);
    }
  }
  return s;
}

bool Write(const fs::path& path, const Surface& s) {
  const std::vector<uint8_t> png = kalv::EncodePng(s);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  out.close();
  if (png.empty() || !out) {
    std::fprintf(stderr, "make_showcase_assets: cannot write %s\n", path.string().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_showcase_assets FOLDER\n");
    return 2;
  }
  const fs::path dir = argv[1];
  std::error_code ec;
  fs::create_directories(dir, ec);
  const bool ok = Write(dir / "landscape.png", Landscape()) && Write(dir / "band.png", Band()) &&
                  Write(dir / "walker.png", Walker()) && Write(dir / "texture.png", Texture());
  return ok ? 0 : 1;
}

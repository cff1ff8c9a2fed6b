// Generated pixel art for the packing tests and benchmarks: palettised
// pictures of the kinds intros carry (sky bands with dithered seams, a tiled
// ground, outlined sprites, a striped logo; or flat-shaded shapes), as
// palette indices, as 24-bit BMP bytes and as 32-bit pixels. The same seed
// gives the same picture.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kalv::pixel_art {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> index;     // one palette index per pixel, rows top to bottom
  std::vector<uint32_t> palette;  // 0x00RRGGBB
};

class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed) {}
  uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  int Below(int n) { return int(Next() % uint32_t(n)); }

 private:
  uint32_t state_;
};

// A picture of colour 0 with a palette of `colours` random colours.
inline Picture Blank(int width, int height, int colours, Random& rng) {
  Picture p;
  p.width = width;
  p.height = height;
  p.index.assign(size_t(width) * size_t(height), 0);
  for (int i = 0; i < colours; ++i) p.palette.push_back(rng.Next() & 0xFFFFFF);
  return p;
}

// Tiled art: dithered sky bands over a ground of 16 x 16 tiles, with
// outlined sprites and a striped logo on top.
inline Picture Generate(int width, int height, uint32_t seed) {
  Random rng(seed);
  Picture p = Blank(width, height, 32, rng);
  auto put = [&](int x, int y, int c) {
    if (x >= 0 && y >= 0 && x < width && y < height) p.index[size_t(y) * size_t(width) + size_t(x)] = uint8_t(c);
  };
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

  // Sky: bands of one colour, each seam a few rows of ordered dither
  // between the two colours.
  const int ground = height * 5 / 8;
  int y = 0, colour = 1;
  while (y < ground) {
    const int band = 6 + rng.Below(18), seam = 4;
    const int next = 1 + (colour + 1 + rng.Below(3)) % 12;
    for (int row = 0; row < band && y < ground; ++row, ++y) {
      for (int x = 0; x < width; ++x) {
        const int level = row < band - seam ? 0 : (row - (band - seam) + 1) * 4;
        put(x, y, kBayer[y & 3][x & 3] < level ? next : colour);
      }
    }
    colour = next;
  }
  // Ground: a map of 16 x 16 tiles drawn from a small tile set.
  std::vector<std::vector<uint8_t>> tiles(6, std::vector<uint8_t>(256));
  for (auto& tile : tiles) {
    const int base = 12 + rng.Below(8);
    for (int ty = 0; ty < 16; ++ty) {
      int run = 0, c = base;
      for (int tx = 0; tx < 16; ++tx) {
        if (run-- <= 0) {
          run = 1 + rng.Below(6);
          c = rng.Below(4) == 0 ? 12 + rng.Below(8) : base;
        }
        tile[size_t(ty * 16 + tx)] = uint8_t(c);
      }
    }
  }
  for (int ty = ground / 16; ty * 16 < height; ++ty) {
    for (int tx = 0; tx * 16 < width; ++tx) {
      const auto& tile = tiles[size_t(rng.Below(int(tiles.size())))];
      for (int i = 0; i < 256; ++i) {
        if (ty * 16 + i / 16 >= ground) put(tx * 16 + i % 16, ty * 16 + i / 16, tile[size_t(i)]);
      }
    }
  }
  // Sprites: filled ellipses with a one-pixel outline.
  for (int s = 0; s < 24; ++s) {
    const int cx = rng.Below(width), cy = rng.Below(height);
    const int rx = 4 + rng.Below(20), ry = 4 + rng.Below(14);
    const int fill = 20 + rng.Below(10);
    for (int dy = -ry; dy <= ry; ++dy) {
      for (int dx = -rx; dx <= rx; ++dx) {
        const int64_t e = int64_t(dx) * dx * ry * ry + int64_t(dy) * dy * rx * rx;
        const int64_t r2 = int64_t(rx) * rx * ry * ry;
        if (e <= r2) put(cx + dx, cy + dy, e * 10 > r2 * 8 ? 31 : fill);
      }
    }
  }
  // Logo: letters of horizontal stripes, one colour per row.
  const int logo_y = height / 8, letter = width / 12;
  for (int l = 0; l < 8; ++l) {
    const int x0 = width / 12 + l * letter * 5 / 4, mask = rng.Below(256) | 0x81;
    for (int row = 0; row < letter; ++row) {
      for (int col = 0; col < letter; ++col) {
        if ((mask >> (col * 8 / letter)) & 1) put(x0 + col, logo_y + row, 24 + row % 6);
      }
    }
  }
  return p;
}

// Flat-shaded art: overlapping boxes and discs of one colour each on a
// plain ground, so most rows are a few long runs.
inline Picture GenerateFlat(int width, int height, uint32_t seed) {
  Random rng(seed);
  Picture p = Blank(width, height, 16, rng);
  for (int s = 0; s < 40; ++s) {
    const int x0 = rng.Below(width), y0 = rng.Below(height);
    const int w = width / 16 + rng.Below(width / 2), h = height / 16 + rng.Below(height / 3);
    const int colour = 1 + rng.Below(15);
    const bool disc = rng.Below(2) == 0;
    for (int y = std::max(0, y0 - h); y < std::min(height, y0 + h); ++y) {
      for (int x = std::max(0, x0 - w); x < std::min(width, x0 + w); ++x) {
        const int64_t dx = x - x0, dy = y - y0;
        if (disc && dx * dx * h * h + dy * dy * w * w > int64_t(w) * w * h * h) continue;
        p.index[size_t(y) * size_t(width) + size_t(x)] = uint8_t(colour);
      }
    }
  }
  return p;
}

// 32-bit pixels, 0x00RRGGBB little-endian, rows top to bottom.
inline std::vector<uint8_t> Pixels32(const Picture& p) {
  std::vector<uint8_t> out;
  out.reserve(p.index.size() * 4);
  for (uint8_t i : p.index) {
    const uint32_t c = p.palette[i];
    out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0});
  }
  return out;
}

// A 24-bit BMP file: header, then rows bottom to top, each padded to 4 bytes.
inline std::vector<uint8_t> Bmp24(const Picture& p) {
  const uint32_t stride = (uint32_t(p.width) * 3 + 3) & ~3u;
  const uint32_t image = stride * uint32_t(p.height);
  std::vector<uint8_t> out(54, 0);
  auto le32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  le32(2, 54 + image);
  le32(10, 54);
  le32(14, 40);
  le32(18, uint32_t(p.width));
  le32(22, uint32_t(p.height));
  out[26] = 1;
  out[28] = 24;
  le32(34, image);
  for (int y = p.height - 1; y >= 0; --y) {
    for (int x = 0; x < p.width; ++x) {
      const uint32_t c = p.palette[p.index[size_t(y) * size_t(p.width) + size_t(x)]];
      out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
    }
    out.resize(out.size() + (stride - uint32_t(p.width) * 3), 0);
  }
  return out;
}

}  // namespace kalv::pixel_art

// shrink_png IN.png OUT.png: writes IN at half its width and height, each
// pixel the average of four, for the documentation's gallery.
#include <cstdio>
#include <string>

#include "platform/codecs/image_codec.h"
#include "platform/system/system.h"

// Takes each 2 x 2 block of input pixels to one output pixel, averaging the three low bytes
// separately and leaving the bits above them zero. Halving rounds down, so an odd last column or
// row is dropped: 5 x 3 becomes 2 x 1. That also keeps 2 * x + 1 and 2 * y + 1 inside the input.
// Adding 2 before dividing by 4 rounds to nearest: a sum of 7 gives 2, not 1.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: shrink_png IN.png OUT.png\n");
    return 2;
  }
  const auto bytes = kalv::ReadWholeFile(argv[1]);
  kalv::Surface in;
  std::string error;
  if (!bytes || !kalv::DecodeImageBytes(*bytes, in, &error)) {
    std::fprintf(stderr, "shrink_png: %s: cannot be read %s\n", argv[1], error.c_str());
    return 1;
  }
  kalv::Surface out(in.width / 2, in.height / 2);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      uint32_t sum[3] = {0, 0, 0};
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const kalv::Pixel p = in.pixels[static_cast<size_t>((2 * y + dy) * in.width + 2 * x + dx)];
          for (int c = 0; c < 3; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
        }
      }
      out.pixels[static_cast<size_t>(y * out.width + x)] =
          ((sum[0] + 2) / 4) | (((sum[1] + 2) / 4) << 8) | (((sum[2] + 2) / 4) << 16);
    }
  }
  if (!kalv::WriteWholeFile(argv[2], kalv::EncodePng(out))) {
    std::fprintf(stderr, "shrink_png: %s: cannot be written\n", argv[2]);
    return 1;
  }
  return 0;
}

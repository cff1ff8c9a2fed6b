// charset_layout SHEET.png CELL FONT8.png OUT.png: draws a character-set
// sheet for the documentation, twice its size, with a grid between its
// cells, the cell's column above each column and the character code of each
// row's first cell to its left (written with the 8-pixel set FONT8.png).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/codecs/image_codec.h"
#include "platform/system/system.h"

namespace {

using kalv::Pixel;
using kalv::Surface;

constexpr int kScale = 2;
constexpr int kLeft = 40;  // room for the row labels
constexpr int kTop = 20;   // room for the column labels
constexpr Pixel kBackground = 0x202830;
constexpr Pixel kGrid = 0x7080A0;

void Put(Surface& s, int x, int y, Pixel p) {
  if (x >= 0 && y >= 0 && x < s.width && y < s.height) s.pixels[static_cast<size_t>(y * s.width + x)] = p;
}

// Writes `text` with the 8-pixel sheet: cell k of code 32 + k, 40 a row;
// black stays see-through, as when the player draws text.
void Write(Surface& s, const Surface& font, int x, int y, const std::string& text) {
  for (const char c : text) {
    const int k = static_cast<unsigned char>(c) - 32;
    const int sx = (k % 40) * 8, sy = (k / 40) * 8;
    for (int dy = 0; dy < 8; ++dy) {
      for (int dx = 0; dx < 8; ++dx) {
        if (sx + dx >= font.width || sy + dy >= font.height) continue;
        const Pixel p = font.pixels[static_cast<size_t>((sy + dy) * font.width + sx + dx)];
        if ((p & 0xFFFFFF) != 0) Put(s, x + dx, y + dy, p);
      }
    }
    x += 8;
  }
}

bool Read(const char* path, Surface& out) {
  const auto bytes = kalv::ReadWholeFile(path);
  std::string error;
  if (bytes && kalv::DecodeImageBytes(*bytes, out, &error)) return true;
  std::fprintf(stderr, "charset_layout: %s: cannot be read %s\n", path, error.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: charset_layout SHEET.png CELL FONT8.png OUT.png\n");
    return 2;
  }
  Surface sheet, font;
  if (!Read(argv[1], sheet) || !Read(argv[3], font)) return 1;
  const int cell = std::atoi(argv[2]);
  if (cell != 8 && cell != 16 && cell != 32) {
    std::fprintf(stderr, "charset_layout: the cell size is 8, 16 or 32\n");
    return 2;
  }
  const int columns = 320 / cell, rows = sheet.height / cell, big = cell * kScale;
  Surface out(kLeft + columns * big + 1, kTop + rows * big + 1);
  for (Pixel& p : out.pixels) p = kBackground;
  for (int y = 0; y < rows * cell; ++y) {
    for (int x = 0; x < columns * cell; ++x) {
      const Pixel p = sheet.pixels[static_cast<size_t>(y * sheet.width + x)];
      for (int d = 0; d < kScale * kScale; ++d) Put(out, kLeft + x * kScale + d % kScale, kTop + y * kScale + d / kScale, p);
    }
  }
  for (int c = 0; c <= columns; ++c) {
    for (int y = kTop; y < out.height; ++y) Put(out, kLeft + c * big, y, kGrid);
  }
  for (int r = 0; r <= rows; ++r) {
    for (int x = kLeft; x < out.width; ++x) Put(out, x, kTop + r * big, kGrid);
  }
  for (int c = 0; c < columns; ++c) {
    const std::string label = std::to_string(c);
    Write(out, font, kLeft + c * big + (big - 8 * static_cast<int>(label.size())) / 2, (kTop - 8) / 2, label);
  }
  for (int r = 0; r < rows; ++r) {
    const std::string label = std::to_string(32 + r * columns);
    Write(out, font, kLeft - 4 - 8 * static_cast<int>(label.size()), kTop + r * big + (big - 8) / 2, label);
  }
  if (!kalv::WriteWholeFile(argv[4], kalv::EncodePng(out))) {
    std::fprintf(stderr, "charset_layout: %s: cannot be written\n", argv[4]);
    return 1;
  }
  return 0;
}

// Tiny pictures written as text for pixel tests, one character per pixel:
// '.' is black, 'k' the key colour, every other character a colour of its
// own, so a misplaced pixel shows as a wrong letter.
#pragma once

#include <string>
#include <vector>

#include "platform/render/surface.h"

namespace kalv {

using Picture = std::vector<std::string>;

constexpr Pixel kKey = 0xFF00FF;

inline Pixel CharPixel(char c) {
  if (c == '.') return 0;
  if (c == 'k') return kKey;
  return PixelRGB(static_cast<uint32_t>(c), 0x40, static_cast<uint32_t>(c) ^ 0x55);
}

inline char PixelChar(Pixel p) {
  if (p == 0) return '.';
  if (p == kKey) return 'k';
  const char c = static_cast<char>(PixelRed(p));
  return CharPixel(c) == p ? c : '?';
}

inline Surface FromPicture(const Picture& rows) {
  Surface s(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) s.Row(y)[x] = CharPixel(rows[y][x]);
  return s;
}

inline Picture ToPicture(const Surface& s) {
  Picture rows;
  for (int y = 0; y < s.height; ++y) {
    std::string row;
    for (int x = 0; x < s.width; ++x) row += PixelChar(s.Row(y)[x]);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace kalv

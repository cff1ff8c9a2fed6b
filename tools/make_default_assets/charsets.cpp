// Character sets and colour bars of the default intro and the text
// showcase. The glyphs are rendered with FreeType from DejaVu Sans Mono Bold
// (a freely licensed font packaged in Debian, fonts-dejavu-core) as crisp
// one-bit shapes: a white body, so that colour bars show through it, with a
// blue-grey shadow below and to the right. Black is the sheet's background.
#include "tools/make_default_assets/pictures.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>

#include "tools/make_default_assets/draw.h"

namespace kalv::assets {
namespace {

constexpr Pixel kGlyphWhite = 0xFFFFFF;

// Rows of cells in each sheet: codes 32-111 for 8 and 16 pixels, 32-91 for 32.
int SheetRows(int cell) { return cell == 32 ? 6 : (cell == 16 ? 4 : 2); }

struct Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

// Copies the one-bit glyph of `code` into the cell at (cx, cy): the body
// white, the shadow where the body is not.
void DrawGlyph(FT_Face face, int code, Surface& sheet, int cx, int cy, int cell, Pixel shadow) {
  if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME)) {
    return;
  }
  const FT_GlyphSlot g = face->glyph;
  const FT_Bitmap& bm = g->bitmap;
  const int advance = static_cast<int>(g->advance.x >> 6);
  const int baseline = static_cast<int>(std::lround(cell * 0.78));
  const int left = cx + (cell - advance) / 2 + g->bitmap_left;
  const int top = cy + baseline - g->bitmap_top;
  const int shade = cell >= 32 ? 2 : 1;
  auto body = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= static_cast<int>(bm.width) || y >= static_cast<int>(bm.rows)) return false;
    const unsigned char* row = bm.buffer + y * bm.pitch;
    return (row[x >> 3] & (0x80 >> (x & 7))) != 0;
  };
  for (int y = -shade; y < static_cast<int>(bm.rows) + shade; ++y) {
    for (int x = -shade; x < static_cast<int>(bm.width) + shade; ++x) {
      const int px = left + x, py = top + y;
      if (px < cx || py < cy || px >= cx + cell || py >= cy + cell) continue;
      if (body(x, y)) {
        sheet.Row(py)[px] = kGlyphWhite;
      } else if (cell > 8) {
        bool shaded = false;
        for (int d = 1; d <= shade; ++d) shaded = shaded || body(x - d, y - d);
        if (shaded) sheet.Row(py)[px] = shadow;
      }
    }
  }
}

}  // namespace

Surface DrawCharset(const char* font_file, int cell) {
  Surface sheet(320, SheetRows(cell) * cell);
  Face f;
  if (FT_Init_FreeType(&f.library) || FT_New_Face(f.library, font_file, 0, &f.face)) {
    std::fprintf(stderr, "make_default_assets: cannot read the font %s\n", font_file);
    return Surface();
  }
  FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(std::lround(cell * 0.92)));
  const int per_row = 320 / cell;
  const Pixel shadow = ToPixel(Rgb{70, 80, 150});
  for (int k = 0; k < per_row * SheetRows(cell); ++k) {
    DrawGlyph(f.face, 32 + k, sheet, (k % per_row) * cell, (k / per_row) * cell, cell, shadow);
  }
  return sheet;
}

Surface DrawColourBar(int cell) {
  // A rainbow across the width, turning a little with the height, so the
  // bar reads as bands whether it slides sideways or upwards.
  Surface bar(320, cell);
  for (int y = 0; y < bar.height; ++y) {
    for (int x = 0; x < bar.width; ++x) {
      const double t = std::fmod(x / 320.0 + y / (2.0 * cell), 1.0);
      const Rgb c = Gradient({{0.0, {255, 60, 60}},
                              {0.2, {255, 220, 40}},
                              {0.4, {60, 230, 90}},
                              {0.6, {40, 200, 255}},
                              {0.8, {170, 80, 255}},
                              {1.0, {255, 60, 60}}},
                             t);
      bar.Row(y)[x] = Visible(c);
    }
  }
  return bar;
}

}  // namespace kalv::assets

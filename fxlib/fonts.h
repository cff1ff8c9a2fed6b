// The library's character sets: sheets of square glyph cells (8, 16 or 32
// pixels) in three font tables, and the two ways strings are drawn from
// them: keyed text at a point, and opaque strips along the target's top row.
//
// A sheet is 320 pixels wide with 320 / c cells per row; cell k holds the
// glyph of code 32 + k. The library reads 2 rows of 8-pixel cells, 4 rows of
// 16-pixel cells and 6 rows of 32-pixel cells.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/shared_helpers.h"
#include "fxlib/effects_library.h"
#include "platform/platform.h"

namespace kalv {

constexpr int32_t kFontSheetWidth = 320;

// Bytes 'a'-'z' and 224-255 lose 32; every other byte stays.
uint8_t UpperCaseCode(uint8_t code);

// The sheet rectangle of a code's cell for cell size c (8, 16 or 32). Rows
// are tested from the last one the library reads down to row 1. Codes below
// 32 or past the rows give a rectangle outside the sheet's 320 columns.
Rect GlyphCell(int32_t cell_size, uint8_t code);

// The table of a cell size, or nullptr for sizes other than 8, 16 and 32.
std::vector<int32_t>* FontTableOf(EffectsLibrary& lib, int32_t cell_size);

// Frees the sprite held by the entry, then decodes the image (made usable
// through LoadResource, so packed sheets work) into a new plain sprite with
// black as key colour. The entry is 0 when the data does not decode. Sizes
// and font numbers outside the tables are ignored.
void LoadFont(EffectsLibrary& lib, SharedHelpers& h, Platform& p, int32_t cell_size, int32_t font,
              std::span<const uint8_t> image);

// Draws the text on the current target with black transparent, character i
// at (x + i * c - offset, y): offset 0 for alignment 0, n * c / 2 for 1
// (centred), n * c for 2 (right). Characters without a cell draw nothing
// but keep their place. Nothing is drawn for an empty table entry.
void DrawFontText(EffectsLibrary& lib, Platform& p, int32_t cell_size, int32_t font, int32_t x, int32_t y,
                  std::string_view text, int32_t alignment);

// As DrawFontText at y = 0 with no alignment, but each cell is copied
// opaque (black included). Only the 16- and 32-pixel tables have this form.
void DrawFontStrip(EffectsLibrary& lib, Platform& p, int32_t cell_size, int32_t font, int32_t x,
                   std::string_view text);

}  // namespace kalv

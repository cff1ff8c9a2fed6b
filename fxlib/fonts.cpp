/*
 * Loads glyph sheets into the font tables and draws strings from them cell by cell. Both drawing
 * calls look up the sheet first and then share one loop, which asks GlyphCell for each character's
 * rectangle and blits it; they differ in alignment, row and transparency. A table entry is either
 * 0 or the number of a sheet sprite, and loading replaces the sprite the entry held.
 */
#include "fxlib/fonts.h"

#include "base/load_resource.h"
#include "base/object_numbers.h"

namespace kalv {
namespace {

// An unsupported size reads 0 rows, so the row search in GlyphCell never runs and the cell stays
// in row 0.
int32_t RowsRead(int32_t cell_size) {
  switch (cell_size) {
    case 8: return 2;
    case 16: return 4;
    case 32: return 6;
    default: return 0;
  }
}

// The sheet sprite of a table entry, 0 when there is none.
uint32_t SheetOf(EffectsLibrary& lib, const Platform& p, int32_t cell_size, int32_t font) {
  const std::vector<int32_t>* table = FontTableOf(lib, cell_size);
  if (table == nullptr || font < 0 || static_cast<size_t>(font) >= table->size()) return 0;
  const auto sheet = static_cast<uint32_t>((*table)[static_cast<size_t>(font)]);
  // The stored number is checked against the live sprites too, so an entry whose sprite has gone
  // counts as empty.
  return sheet != 0 && SpriteExists(p, sheet) ? sheet : 0;
}

// Draws the cells of `text` from x on, one cell size apart, on the current
// target. Cells wholly outside the target are skipped without drawing; the
// rest are clipped by the blit.
void DrawCells(Platform& p, uint32_t sheet, int32_t c, int64_t x, int32_t y, std::string_view text, bool keyed) {
  const Surface* target = TargetSurface(p);
  const int64_t target_width = target != nullptr ? target->width : 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Positions are 64-bit so a long text cannot overflow them; the two checks below leave only
    // values near the target, which fit the int of the draw call.
    const int64_t cell_x = x + static_cast<int64_t>(i) * c;
    if (cell_x >= target_width) break;  // this and every later cell lie right of the target
    if (cell_x + c <= 0) continue;
    const Rect cell = GlyphCell(c, static_cast<uint8_t>(text[i]));
    if (cell.x < 0 || cell.x + cell.w > kFontSheetWidth) continue;  // no cell: keeps its place
    SetSpriteSource(p, sheet, cell.x, cell.y, cell.w, cell.h);
    if (keyed) {
      DrawSpriteKeyed(p, sheet, static_cast<int>(cell_x), y);
    } else {
      DrawSprite(p, sheet, static_cast<int>(cell_x), y);
    }
  }
}

}  // namespace

uint8_t UpperCaseCode(uint8_t code) {
  // Codes from 224 drop by 32 just as the letters do: 97 becomes 65 and 228 becomes 196.
  if ((code >= 'a' && code <= 'z') || code >= 224) return static_cast<uint8_t>(code - 32);
  return code;
}

Rect GlyphCell(int32_t cell_size, uint8_t code) {
  const int32_t c = cell_size;
  int32_t sx = (static_cast<int32_t>(UpperCaseCode(code)) - 32) * c;
  int32_t row = 0;
  // Searching from the last row down makes the first match the right one. For 'A' at 16 pixels, sx
  // is 33 * 16 = 528; rows 3 and 2 start at 960 and 640, row 1 at 320, so the cell is at (208,
  // 16).
  for (int32_t r = RowsRead(c) - 1; r >= 1; --r) {
    if (sx > r * kFontSheetWidth - 1) {
      row = r;
      sx -= r * kFontSheetWidth;
      break;
    }
  }
  return Rect{sx, row * c, c, c};
}

std::vector<int32_t>* FontTableOf(EffectsLibrary& lib, int32_t cell_size) {
  switch (cell_size) {
    case 8: return &lib.FontTable8;
    case 16: return &lib.FontTable16;
    case 32: return &lib.FontTable32;
    default: return nullptr;
  }
}

void LoadFont(EffectsLibrary& lib, SharedHelpers& h, Platform& p, int32_t cell_size, int32_t font,
              std::span<const uint8_t> image) {
  std::vector<int32_t>* table = FontTableOf(lib, cell_size);
  if (table == nullptr || font < 0 || static_cast<size_t>(font) >= table->size()) return;
  int32_t& entry = (*table)[static_cast<size_t>(font)];
  if (entry != 0) FreeSprite(p, static_cast<uint32_t>(entry));
  // Cleared before anything can fail, so the early returns below never leave the number of a freed
  // sprite in the table.
  entry = 0;
  const LoadedResource usable = LoadResource(h, image);
  if (usable.Empty()) return;
  const int32_t number = NewObjectNumber(h, p);
  const auto n = static_cast<uint32_t>(number);
  if (!CreateSpriteFromImageBytes(p, n, usable.bytes, kSpritePlain)) return;
  SetSpriteKey(p, n, 0, 0, 0);
  entry = number;
}

void DrawFontText(EffectsLibrary& lib, Platform& p, int32_t cell_size, int32_t font, int32_t x, int32_t y,
                  std::string_view text, int32_t alignment) {
  const uint32_t sheet = SheetOf(lib, p, cell_size, font);
  if (sheet == 0) return;
  const int64_t n = static_cast<int64_t>(text.size());
  int64_t offset = 0;
  // Five 16-pixel characters centred at x = 160 give an offset of 40 and cover 120 to 200.
  // Alignments other than 1 and 2 keep the offset at 0.
  if (alignment == 1) offset = n * cell_size / 2;
  if (alignment == 2) offset = n * cell_size;
  DrawCells(p, sheet, cell_size, int64_t{x} - offset, y, text, true);
}

void DrawFontStrip(EffectsLibrary& lib, Platform& p, int32_t cell_size, int32_t font, int32_t x,
                   std::string_view text) {
  if (cell_size != 16 && cell_size != 32) return;
  const uint32_t sheet = SheetOf(lib, p, cell_size, font);
  if (sheet == 0) return;
  DrawCells(p, sheet, cell_size, x, 0, text, false);
}

}  // namespace kalv

/*
 * Picks a character-set sheet and cuts single glyphs from it; GrabGlyph relies on FontCellSize for
 * the grid it cuts by.
 */
#include "effects/common/glyphs.h"

#include "base/object_numbers.h"

namespace kalv {

const SlotInfo* CharacterSetSlot(int32_t choice) {
  switch (choice) {
    case 0: return &slot::CharsetA;
    case 1: return &slot::CharsetB;
    case 2: return &slot::CharsetC;
    default: return nullptr;
  }
}

int32_t FontCellSize(const Platform& p, int32_t sheet) {
  const auto n = static_cast<uint32_t>(sheet);
  const int height = SpriteExists(p, n) ? SpriteHeight(p, n) : ImageHeight(p, n);
  if (height >= 192) return 32;
  if (height >= 48) return 16;
  return 8;
}

int32_t GrabGlyph(SharedHelpers& h, Platform& p, int32_t sheet, std::string_view text) {
  // Stands for an empty text; like any code outside 0 to 59 it becomes 0, the space, below.
  int code = -32;
  if (!text.empty()) {
    int c = static_cast<unsigned char>(text.front());
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    code = c - 32;
  }
  if (code < 0 || code > 59) code = 0;

  const int cell = FontCellSize(p, sheet);
  // For 'a' in a sheet with cells of 16, the code is 65 - 32 = 33; at 20 per row that is column
  // 13, row 1, cut from 208, 16.
  const int per_row = 40 / (cell / 8);
  const int column = code % per_row;
  const int row = code / per_row;

  const int32_t number = NewObjectNumber(h, p);
  const auto n = static_cast<uint32_t>(number);
  if (SpriteExists(p, static_cast<uint32_t>(sheet))) {
    SelectTarget(p, sheet);
    (void)GrabSprite(p, n, column * cell, row * cell, cell, cell, kSpriteTexture);
  } else {
    (void)CreateSprite(p, n, cell, cell, kSpriteTexture);
  }
  SelectTarget(p, kBackBuffer);
  return number;
}

}  // namespace kalv

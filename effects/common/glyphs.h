// Glyphs of character-set sheets: 60 square cells for the characters 32
// (space) to 91 ('['), row by row in a sheet 320 pixels wide, so 40 cells of
// 8, 20 of 16 or 10 of 32 pixels per row.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/shared_helpers.h"
#include "platform/platform.h"
#include "shell/demo_layout.h"

namespace kalv {

// The cell size of a sheet from its height: the sprite of that number, else
// the image of that number, else 0. Height >= 192 gives 32, >= 48 gives 16,
// anything less 8.
int32_t FontCellSize(const Platform& p, int32_t sheet);

// Cuts the glyph of the first character of `text` (a-z as A-Z; an empty
// text or a character outside space..'[' gives the space) out of the sheet
// sprite into a new texture-capable sprite and returns its number. The back
// buffer is the target afterwards. Without a sheet sprite the glyph is a
// black cell rather than a copy of whatever the target holds.
int32_t GrabGlyph(SharedHelpers& h, Platform& p, int32_t sheet, std::string_view text);

// The slot of character set A, B or C for a layer's choice 0, 1 or 2; any
// other choice names none.
const SlotInfo* CharacterSetSlot(int32_t choice);

}  // namespace kalv

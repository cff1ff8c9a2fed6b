// The record of the character sets that layers share: which set the
// layer-13 text effect draws with. The sets themselves live in the effects
// library's font tables (fxlib/fonts.h); character_sets.h loads them.
#pragma once

#include <cstdint>

namespace kalv {

struct CharacterSets {
  // The character-set choice of the layer-13 text effect (0 = A, 1 = B,
  // 2 = C), stored by that layer's own prepare step; 0 while it is off.
  int32_t Layer13Choice = 0;
};

}  // namespace kalv

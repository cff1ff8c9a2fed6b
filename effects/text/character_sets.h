// The character sets A, B and C loaded into the library's font tables at
// prepare time (8-, 16- and 32-pixel cells), shared by every layer that
// draws text through the library. A set is loaded only when a layer that
// draws with it is switched on: B for the 16-pixel wave scroller, C for the
// 32-pixel one, and the set the layer-13 text effect names.
#pragma once

#include <cstdint>

#include "layer/character_set_choice.h"

namespace kalv {

struct LayerContext;


// What the prepare steps need to decide which sets to load.
struct CharacterSetNeeds {
  bool layer13_on = false;
  int32_t layer13_choice = 0;
  bool layer11_on = false;
  bool layer12_on = false;
};

bool NeedsCharacterSetA(const CharacterSetNeeds& n);  // layer 13 on with choice 0
bool NeedsCharacterSetB(const CharacterSetNeeds& n);  // layer 11 on, or choice 1
bool NeedsCharacterSetC(const CharacterSetNeeds& n);  // layer 12 on, or choice 2

// The three prepare-time steps: each loads its set into font 0 of its table
// when the set is needed (the needs come from the settings and the stored
// layer-13 choice).
void PrepareCharacterSetA(LayerContext& c);
void PrepareCharacterSetB(LayerContext& c);
void PrepareCharacterSetC(LayerContext& c);

}  // namespace kalv

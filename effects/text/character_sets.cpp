/*
 * Works out from the layer switches and layer 13's stored choice which fonts are needed, and loads
 * those into the library. Each prepare step gathers the needs afresh and tests its own set, so the
 * settings and the choice must be final before the steps run.
 */
#include "effects/text/character_sets.h"

#include "fxlib/fonts.h"
#include "layer/layer_context.h"

namespace kalv {
namespace {

CharacterSetNeeds NeedsOf(const LayerContext& c) {
  CharacterSetNeeds n;
  n.layer13_on = c.settings.Layer13On != 0;
  // A switched-off layer 13 counts as choice 0, so a stored 1 or 2 cannot load B or C.
  n.layer13_choice = n.layer13_on ? c.charsets.Layer13Choice : 0;
  n.layer11_on = c.settings.Layer11On != 0;
  n.layer12_on = c.settings.Layer12On != 0;
  return n;
}

void Load(LayerContext& c, int32_t cell_size, const SlotInfo& slot) {
  // An empty slot still passes through LoadFont, which then leaves the
  // table entry 0 (and frees an earlier sheet).
  std::span<const uint8_t> bytes;
  if (!c.demo.SlotEmpty(slot)) bytes = c.demo.SlotBytes(slot);
  LoadFont(c.fxlib, c.helpers, c.platform, cell_size, 0, bytes);
}

}  // namespace

// Choice 0 alone is not enough, since a switched-off layer reports it too.
bool NeedsCharacterSetA(const CharacterSetNeeds& n) { return n.layer13_on && n.layer13_choice == 0; }
bool NeedsCharacterSetB(const CharacterSetNeeds& n) { return n.layer11_on || n.layer13_choice == 1; }
bool NeedsCharacterSetC(const CharacterSetNeeds& n) { return n.layer12_on || n.layer13_choice == 2; }

void PrepareCharacterSetA(LayerContext& c) {
  if (NeedsCharacterSetA(NeedsOf(c))) Load(c, 8, slot::CharsetA);
}
void PrepareCharacterSetB(LayerContext& c) {
  if (NeedsCharacterSetB(NeedsOf(c))) Load(c, 16, slot::CharsetB);
}
void PrepareCharacterSetC(LayerContext& c) {
  if (NeedsCharacterSetC(NeedsOf(c))) Load(c, 32, slot::CharsetC);
}

}  // namespace kalv

// The music data given as a list of PSID files: a music pack of up to 12
// tunes ("" leaves a tune out), each file checked to be a PSID tune.
#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <vector>

#include "tools/kalv_pack/pack_context.h"

namespace kalv::pack {

std::vector<uint8_t> PackTuneList(const PackContext& ctx, const toml::node& tunes);

// The manifest gives music but no music module: the module slot gets the
// built-in player's marker; likewise the spectrum slot when the equalizer
// is on and the manifest gives no spectrum module.
void FillModuleMarkers(PackContext& ctx);

}  // namespace kalv::pack

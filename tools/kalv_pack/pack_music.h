// The music data given as a list of PSID files: a music pack of up to 12
// tunes ("" leaves a tune out), each file checked to be a PSID tune.
#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/kalv_pack/pack_context.h"

namespace kalv::pack {

std::vector<uint8_t> PackTuneList(const PackContext& ctx, const toml::node& tunes);

// Refuses music data (plain or packed) that is not a PSID tune or a music
// pack: an RSID tune with why this player cannot play it, anything else by
// what it looks like.
void CheckMusicData(const toml::node& at, const std::string& desc, std::span<const uint8_t> bytes);

// The manifest gives music but no music module: the module slot gets the
// built-in player's marker; likewise the spectrum slot when the equalizer
// is on and the manifest gives no spectrum module.
void FillModuleMarkers(PackContext& ctx);

}  // namespace kalv::pack

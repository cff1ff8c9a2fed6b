// The function-key table (12 entries of 360 bytes, one per key F1-F12) as a
// list of entries in a manifest:
//
//   [slots.FunctionKeyTable]
//   items = [
//     { Off = "F1 MUSIC OFF", On = "F1 MUSIC ON", Kind = "#SUB", Value = "1", StartsOn = 1 },
//     {},
//     { Kind = "ShowCredits", Value = "fast" },
//   ]
//
// Off, On and Kind hold up to 31 bytes and Value up to 259, so every text
// ends with its zero inside its field; StartsOn and any other named entry
// field come from the field table.
#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "tools/kalv_pack/pack_context.h"

namespace kalv::pack {

// Packs `items` into the table's region.
void PackFunctionKeyItems(PackContext& ctx, const Region& region, const toml::node& items);

// The `items = [...]` text of a table, or nullopt when some byte of it has
// no place in that form (a text that is not UTF-8 or not ended inside its
// field, bytes after a text's zero): the dump then writes the raw bytes.
std::optional<std::string> FunctionKeyItemsText(std::span<const uint8_t> table);

}  // namespace kalv::pack

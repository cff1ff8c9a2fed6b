// The field tables of docs/manifest.md, written from the player's field
// table: one Markdown table per parameter block, in table order.
#pragma once

#include <string>

namespace kalv::pack {

// The text between the documentation's "field tables" markers.
std::string FieldTablesMarkdown();

}  // namespace kalv::pack

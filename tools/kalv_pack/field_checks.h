// Checks that catch an author's mistakes while packing: values outside a
// field's range (from the field table), misspelt names answered with the
// closest ones, and pictures the player could not decode.
#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/param_fields.h"
#include "tools/kalv_pack/pack_context.h"

namespace kalv::pack {

// " (did you mean Object0X?)" with up to three names close to `key`, or "".
std::string DidYouMean(std::string_view key, const std::vector<std::string>& names);

// The range of a field of the table, or of a settings field; null when it
// has none.
const FieldRange* RangeOf(const kalv::ParamField* field);
const FieldRange* RangeOfSetting(std::string_view name);

// Refuses (or, when the context is lenient, warns about) a word outside
// `range`, at the value's line.
void CheckInRange(PackContext& ctx, const toml::node& at, std::string_view name, const FieldRange* range,
                  uint32_t word);

// Refuses picture bytes (plain or JCALG1-packed) that the player cannot
// decode, naming what they are.
void CheckPicture(const toml::node& at, const std::string& desc, std::span<const uint8_t> bytes);

}  // namespace kalv::pack

// Checks that catch an author's mistakes while packing: values outside a
// field's range (from the field table), misspelt names answered with the
// closest ones, pictures the player could not decode and packed data larger
// than the player unpacks.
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

// "a PNG picture", "text", "not a picture": what some bytes look like, for a
// message about bytes the player cannot use.
std::string DescribeBytes(std::span<const uint8_t> bytes);

// Refuses data of `size` bytes for `pack = true` when the player would not
// unpack that much for its slot (`bound`, from platform/system/input_limits.h).
void CheckUnpackedSize(const toml::node& at, const std::string& desc, size_t size, uint32_t bound);

// Refuses picture bytes (plain or JCALG1-packed) that the player cannot
// decode, naming what they are.
void CheckPicture(const toml::node& at, const std::string& desc, std::span<const uint8_t> bytes);

}  // namespace kalv::pack

// Typed reading of manifest values. Every reader names the value in its error
// message and reports the line the value stands on.
#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/demo_layout.h"

namespace kalv::pack {

uint32_t LineOf(const toml::node& node);

// "an integer", "a string", ... for messages.
std::string TypeName(const toml::node& node);

[[noreturn]] void Fail(const toml::node& at, std::string reason);

// The entries of a table in the order they appear in the manifest, so that
// the first problem reported is the first one in the file.
std::vector<std::pair<std::string, const toml::node*>> InSourceOrder(const toml::table& table);

const toml::table& ExpectTable(const toml::node& node, std::string_view what);
const toml::array& ExpectArray(const toml::node& node, std::string_view what);
std::string ExpectString(const toml::node& node, std::string_view what);
bool ExpectBoolean(const toml::node& node, std::string_view what);

// An integer in [lo, hi]; an integer outside is refused with `range_text`
// ("a 32-bit signed integer", ...).
int64_t ExpectInteger(const toml::node& node, std::string_view what, int64_t lo, int64_t hi,
                      std::string_view range_text);

// The four ways a 32-bit word is given in a manifest.
enum class WordKind {
  Signed,    // integer in -2^31 .. 2^31-1
  Bits,      // integer in -2^31 .. 2^32-1: either reading of 32 bits (colours, masks)
  Flag,      // true, false or an integer as Signed
  Float,     // float or integer, stored as a 32-bit float
};

// How a field of the layout table is given in a manifest.
WordKind WordKindOf(FieldType type);

// A value as the little-endian bits of one 32-bit word.
uint32_t ExpectWord(const toml::node& node, std::string_view what, WordKind kind);

// An integer stored as-is, or a float stored as a 32-bit float: the word kind
// follows the value's own type (used by `values` lists).
uint32_t ExpectIntegerOrFloatWord(const toml::node& node, std::string_view what);

// Byte values 0..255.
std::vector<uint8_t> ExpectByteList(const toml::node& node, std::string_view what);

}  // namespace kalv::pack

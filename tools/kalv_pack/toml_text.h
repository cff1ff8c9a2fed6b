// Writing TOML values as text for --dump.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kalv::pack {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::span<const uint8_t> bytes);

// A TOML basic string ("..." with escapes) of valid UTF-8 text.
std::string TomlString(std::string_view utf8);

// A TOML float that reads back as exactly these 32-bit float bits; nullopt
// for infinities and NaNs, whose bits a TOML float cannot carry.
std::optional<std::string> TomlFloat(uint32_t bits);

// "[1, 2, 3]" of signed 32-bit values, or of byte values.
std::string TomlIntList(std::span<const int32_t> values);
std::string TomlByteList(std::span<const uint8_t> bytes);

}  // namespace kalv::pack

// TOML text output: strings with escapes and floats that read back exactly.
#include "tools/kalv_pack/toml_text.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kalv::pack {

bool IsUtf8(std::span<const uint8_t> s) {
  size_t i = 0;
  // Each pass consumes one whole sequence, so i always stands on a lead byte. A stray continuation
  // byte such as 0x80 matches no lead pattern and is refused.
  while (i < s.size()) {
    const uint8_t c = s[i];
    uint32_t need = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      need = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      need = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      need = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The lead byte and its need followers must all be left: a three-byte lead with two bytes
    // remaining gives 2 <= 2 and fails before s[i + k] could read past the end.
    if (s.size() - i <= need) return false;
    for (uint32_t k = 1; k <= need; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Smallest code point for each follower count. C0 80 decodes to 0, below 0x80, so it is
    // refused as overlong.
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[need] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += need + 1;
  }
  return true;
}

std::string TomlString(std::string_view s) {
  std::string out = "\"";
  for (const char ch : s) {
    // Without the unsigned cast, UTF-8 bytes from 0x80 up could be negative, pass the c < 0x20
    // test and be escaped one by one.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

std::optional<std::string> TomlFloat(uint32_t bits) {
  const float f = std::bit_cast<float>(bits);
  if (!std::isfinite(f)) return std::nullopt;
  char buf[32];
  // Nine significant digits are enough to tell any two 32-bit floats apart.
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
  std::string s = buf;
  // A bare "1" would read back as a TOML integer, so it becomes "1.0"; "1e+10" already counts as a
  // float.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  // The manifest reader parses a double and narrows it to a float.
  const float back = static_cast<float>(std::strtod(s.c_str(), nullptr));
  // Comparing bits rather than values keeps -0.0 distinct from 0.0.
  if (std::bit_cast<uint32_t>(back) != bits) return std::nullopt;
  return s;
}

std::string TomlIntList(std::span<const int32_t> values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + std::to_string(values[i]);
  return out + "]";
}

std::string TomlByteList(std::span<const uint8_t> bytes) {
  std::string out = "[";
  for (size_t i = 0; i < bytes.size(); ++i) out += (i ? ", " : "") + std::to_string(bytes[i]);
  return out + "]";
}

}  // namespace kalv::pack

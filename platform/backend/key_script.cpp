// Key scripts for the headless backend: which keys are held on which frames.
// "120:1" holds scan code 1 on frame 120; "100-130:14" holds 14 on frames 100
// to 130 inclusive; entries are separated by commas. Blanks may surround
// numbers and separators but may not split a number. An empty script holds
// no keys.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend/backend.h"

namespace kalv {
namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

// Decimal digits only (no sign), trimmed of blanks; false on anything else
// or on a value above `max`.
bool ParseNumber(std::string_view text, uint64_t max, uint64_t& value) {
  text = Trim(text);
  if (text.empty()) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (v > (max - digit) / 10) return false;
    v = v * 10 + digit;
  }
  value = v;
  return true;
}

bool ParseEntry(std::string_view item, KeyScriptEntry& entry, std::string& why) {
  const size_t colon = item.find(':');
  if (colon == std::string_view::npos) {
    why = "expected FRAME:CODE or FIRST-LAST:CODE";
    return false;
  }
  const std::string_view frames = item.substr(0, colon);
  const std::string_view code = item.substr(colon + 1);
  const size_t dash = frames.find('-');
  const std::string_view first = frames.substr(0, dash);
  const std::string_view last = dash == std::string_view::npos ? first : frames.substr(dash + 1);
  if (!ParseNumber(first, UINT64_MAX, entry.first_frame) || !ParseNumber(last, UINT64_MAX, entry.last_frame)) {
    why = "bad frame number";
    return false;
  }
  if (entry.last_frame < entry.first_frame) {
    why = "last frame before first frame";
    return false;
  }
  uint64_t scan = 0;
  if (!ParseNumber(code, 255, scan) || scan == 0) {
    why = "scan code must be a number from 1 to 255";
    return false;
  }
  entry.scan_code = static_cast<int>(scan);
  return true;
}

}  // namespace

bool ParseKeyScript(const std::string& text, std::vector<KeyScriptEntry>& out, std::string& error) {
  out.clear();
  error.clear();
  const std::string_view all(text);
  if (Trim(all).empty()) return true;
  size_t start = 0;
  for (int index = 1;; ++index) {
    const size_t comma = all.find(',', start);
    const std::string_view item = all.substr(start, comma == std::string_view::npos ? all.npos : comma - start);
    KeyScriptEntry entry;
    std::string why;
    if (Trim(item).empty()) {
      why = "empty entry";
    } else if (ParseEntry(item, entry, why)) {
      out.push_back(entry);
    }
    if (!why.empty()) {
      error = "key script entry " + std::to_string(index) + " \"" + std::string(Trim(item)) + "\": " + why;
      out.clear();
      return false;
    }
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

}  // namespace kalv

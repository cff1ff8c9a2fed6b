// The object text of vector and bob objects: one item per line, keywords
// matched on a line's first letters in any case, followed by
// comma-separated integers. Lines that match no keyword are ignored, so
// texts may carry headers and comments.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/load_resource.h"
#include "base/shared_helpers.h"
#include "platform/platform.h"
#include "platform/system/input_limits.h"

namespace kalv {

struct EffectsLibrary;

// An unpacked object text may be at most this long; larger packed entries
// load as an empty definition.
constexpr uint32_t kMaxObjectTextSize = kMaxObjectTextBytes;

// The text up to its first zero byte (never past its end), cut at line
// feeds into lines with leading and trailing spaces removed. A carriage
// return before a line feed stays in its line.
std::vector<std::string> SplitObjectLines(std::span<const uint8_t> text);

// Field `index` (from 1) of `text` split at `separator`, read as a signed
// decimal integer: leading spaces, an optional sign, then the digits up to
// the first other character. A missing field or one without digits is 0;
// values beyond the 32-bit range saturate.
int32_t ObjectField(std::string_view text, int32_t index, char separator = ',');

// Reads a vector-object text: replaces points and surfaces where the text
// has "points" and "surfaces" lines, defines colours and point motions.
// Returns the point count.
int32_t LoadVectorObject(EffectsLibrary& lib, Platform& p, SharedHelpers& h, std::span<const uint8_t> text);

// Reads a bob-object text into a fresh bob list. Returns the number of
// "data" lines read.
int32_t LoadBobObject(EffectsLibrary& lib, std::span<const uint8_t> text);

// Entry n (from 0) of a chain of object definitions: each entry is a 32-bit
// length and that many bytes. Lengths are cut at the chain's end, so walking
// always stops there; past the last entry (or the chain's end) the result is
// empty. A negative n gives entry 0.
std::span<const uint8_t> ObjectTextEntry(std::span<const uint8_t> chain, int32_t n);

// The usable text of entry n: its bytes as they stand, or unpacked when
// they are JCALG1-packed (and unpack to at most kMaxObjectTextSize bytes).
// Empty when the entry is missing, empty or does not unpack.
LoadedResource ObjectDefinition(SharedHelpers& h, std::span<const uint8_t> chain, int32_t n);

}  // namespace kalv

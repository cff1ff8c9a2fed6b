/*
 * Vets manifest values and file contents for the packer and words the messages about them. The
 * functions keep no state of their own: a failed check ends in Fail with the offending TOML node,
 * except that a lenient context turns a range error into a warning. Ranges are looked up first, by
 * table field or by setting name, and the result is handed to the range check, which accepts null
 * as "no limit".
 */
#include "tools/kalv_pack/field_checks.h"

#include <algorithm>

#include "platform/codecs/image_codec.h"
#include "platform/jcalg1/jcalg1.h"
#include "tools/kalv_pack/pack_error.h"
#include "tools/kalv_pack/toml_values.h"

namespace kalv::pack {
namespace {

// Edit distance, letter case ignored.
size_t Distance(std::string_view a, std::string_view b) {
  // One row of the edit table is enough: before each overwrite, `row[j]` still holds the previous
  // row's value and `diagonal` the one to its left. "Colour" against "color" gives 1, for the
  // dropped u.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string DescribeBytes(std::span<const uint8_t> b) {
  const auto starts = [&](std::initializer_list<uint8_t> m) {
    return b.size() >= m.size() && std::equal(m.begin(), m.end(), b.begin());
  };
  if (starts({'G', 'I', 'F'})) return "a GIF picture";
  if (starts({0x89, 'P', 'N', 'G'})) return "a PNG picture";
  if (starts({0xFF, 0xD8})) return "a JPEG picture";
  if (starts({'B', 'M'})) return "a BMP picture";
  if (starts({'R', 'I', 'F', 'F'})) return "a RIFF file";
  // Only the first 256 bytes are sampled, and a byte above 126 rules text out, so accented UTF-8
  // there is reported as "not a picture".
  const bool text = std::all_of(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(b.size(), 256)),
                                [](uint8_t c) { return c == '\n' || c == '\r' || c == '\t' || (c >= 32 && c < 127); });
  return text ? "text" : "not a picture";
}

std::string DidYouMean(std::string_view key, const std::vector<std::string>& names) {
  // Keys of up to 8 characters allow 2 edits; a 12-character key allows 4.
  const size_t limit = std::max<size_t>(2, key.size() / 3);
  std::vector<std::pair<size_t, std::string>> close;
  for (const std::string& n : names) {
    const size_t d = Distance(key, n);
    if (d <= limit) close.emplace_back(d, n);
  }
  if (close.empty()) return "";
  // Stable, so equally close names stay in the caller's order.
  std::stable_sort(close.begin(), close.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::string out = " (did you mean ";
  for (size_t i = 0; i < close.size() && i < 3; ++i) {
    if (i > 0) out += i + 1 == std::min<size_t>(close.size(), 3) ? " or " : ", ";
    out += close[i].second;
  }
  return out + "?)";
}

void CheckUnpackedSize(const toml::node& at, const std::string& desc, size_t size, uint32_t bound) {
  if (size <= bound) return;
  Fail(at, desc + " is " + std::to_string(size) + " bytes, more than the player unpacks (" + std::to_string(bound) +
               "): it would drop the packed data");
}

const FieldRange* RangeOf(const kalv::ParamField* field) {
  if (field == nullptr) return nullptr;
  for (const FieldRange& r : kFieldRanges) {
    // Fields are matched by content, not by address. The `repeated` flags are compared before
    // `record` is followed, so it is read only when both fields repeat.
    if (r.field != nullptr && r.field->block->offset == field->block->offset &&
        std::string_view(r.field->name) == field->name && r.field->repeated == field->repeated &&
        (!field->repeated || r.field->record->base == field->record->base)) {
      return &r;
    }
  }
  return nullptr;
}

const FieldRange* RangeOfSetting(std::string_view name) {
  for (const FieldRange& r : kFieldRanges) {
    if (r.setting != nullptr && name == r.setting) return &r;
  }
  return nullptr;
}

void CheckInRange(PackContext& ctx, const toml::node& at, std::string_view name, const FieldRange* range,
                  uint32_t word) {
  if (range == nullptr) return;
  // The word is read as signed: 0xFFFFFFFF is checked and reported as -1.
  const int64_t v = static_cast<int32_t>(word);
  if (v >= range->min && v <= range->max) return;
  const std::string why = std::string(name) + " = " + std::to_string(v) + " is outside " + std::to_string(range->min) +
                          "-" + std::to_string(range->max);
  if (!ctx.lenient) Fail(at, why + " (--lenient packs it anyway)");
  ctx.warnings.push_back(ManifestError{LineOf(at), why, {}});
}

void CheckPicture(const toml::node& at, const std::string& desc, std::span<const uint8_t> bytes) {
  // Declared outside the branch because `bytes` is pointed at it and must stay valid through
  // decoding and the message, which then describes the unpacked data.
  std::vector<uint8_t> unpacked;
  if (bytes.size() >= 2 && bytes[0] == 'J' && bytes[1] == 'C') {
    Jcalg1Result r = Jcalg1Decode(bytes);
    if (!r.ok) Fail(at, desc + " is packed but cannot be unpacked: " + r.error);
    unpacked = std::move(r.data);
    bytes = unpacked;
  }
  Surface s;
  std::string error;
  if (DecodeImageBytes(bytes, s, &error)) return;
  Fail(at, desc + " is " + DescribeBytes(bytes) + " the player cannot read (it reads PNG, JPEG and BMP" +
               (error.empty() ? std::string(")") : "): " + error));
}

}  // namespace kalv::pack

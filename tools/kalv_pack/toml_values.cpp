// Typed reading of manifest values with line-numbered errors.
#include "tools/kalv_pack/toml_values.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

#include "tools/kalv_pack/pack_error.h"

namespace kalv::pack {

uint32_t LineOf(const toml::node& node) { return node.source().begin.line; }

std::string TypeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a float";
    case toml::node_type::boolean: return "a boolean";
    case toml::node_type::date: return "a date";
    case toml::node_type::time: return "a time";
    case toml::node_type::date_time: return "a date-time";
    default: return "nothing";
  }
}

// Never returns, which the readers below rely on: they use a pointer after its null check, or end
// without a return statement, because a failed check leaves through here.
void Fail(const toml::node& at, std::string reason) { FailAtLine(LineOf(at), std::move(reason)); }

// The table iterates by key, not by position, hence the sort on line and then column. The pointers
// refer to nodes inside the table, so the result must not outlive it.
std::vector<std::pair<std::string, const toml::node*>> InSourceOrder(const toml::table& table) {
  std::vector<std::pair<std::string, const toml::node*>> out;
  for (auto&& [key, value] : table) out.emplace_back(std::string(key.str()), &value);
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    const auto& pa = a.second->source().begin;
    const auto& pb = b.second->source().begin;
    return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
  });
  return out;
}

// The returned reference points into the node itself, so it is valid only as long as the parsed
// document is.
const toml::table& ExpectTable(const toml::node& node, std::string_view what) {
  if (const toml::table* t = node.as_table()) return *t;
  Fail(node, std::string(what) + " must be a table, not " + TypeName(node));
}

const toml::array& ExpectArray(const toml::node& node, std::string_view what) {
  if (const toml::array* a = node.as_array()) return *a;
  Fail(node, std::string(what) + " must be an array, not " + TypeName(node));
}

std::string ExpectString(const toml::node& node, std::string_view what) {
  if (const auto* s = node.as_string()) return s->get();
  Fail(node, std::string(what) + " must be a string, not " + TypeName(node));
}

bool ExpectBoolean(const toml::node& node, std::string_view what) {
  if (const auto* b = node.as_boolean()) return b->get();
  Fail(node, std::string(what) + " must be true or false, not " + TypeName(node));
}

// Both bounds are inclusive and compared in 64 bits, so callers can narrow the result to the range
// they asked for without losing anything.
int64_t ExpectInteger(const toml::node& node, std::string_view what, int64_t lo, int64_t hi,
                      std::string_view range_text) {
  const auto* i = node.as_integer();
  if (!i) Fail(node, std::string(what) + " must be an integer, not " + TypeName(node));
  const int64_t v = i->get();
  if (v < lo || v > hi) {
    Fail(node, std::string(what) + " = " + std::to_string(v) + " does not fit " +
                   std::string(range_text));
  }
  return v;
}

namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kUint32Max = std::numeric_limits<uint32_t>::max();

uint32_t FloatWord(const toml::node& node, std::string_view what, double v) {
  // TOML allows nan and inf; no field of the block means anything by them.
  if (std::isnan(v)) Fail(node, std::string(what) + " = nan is not a number");
  if (std::isinf(v)) Fail(node, std::string(what) + " = " + (v < 0 ? "-inf" : "inf") + " is not a finite number");
  // Checked before narrowing, because converting a double beyond the float range is undefined.
  // 1e39 is refused here, while a value too small for a float, such as 1e-50, passes and becomes
  // zero.
  if (std::fabs(v) > static_cast<double>(FLT_MAX)) {
    Fail(node, std::string(what) + " = " + std::to_string(v) + " does not fit a 32-bit float");
  }
  // The word holds the float's bit pattern, not its integer value: 1.0 gives 0x3F800000.
  return std::bit_cast<uint32_t>(static_cast<float>(v));
}

}  // namespace

// All kinds end as the same unsigned word; the kind decides which manifest types and ranges are
// accepted. Negative integers keep their two's complement bits, so -1 as Signed gives 0xFFFFFFFF.
uint32_t ExpectWord(const toml::node& node, std::string_view what, WordKind kind) {
  switch (kind) {
    case WordKind::Signed:
      return static_cast<uint32_t>(
          ExpectInteger(node, what, kInt32Min, kInt32Max, "a 32-bit signed integer"));
    case WordKind::Bits:
      // The range spans both readings of a word, so -1 and 4294967295 are both accepted and give
      // the same bits.
      return static_cast<uint32_t>(
          ExpectInteger(node, what, kInt32Min, kUint32Max, "32 bits"));
    case WordKind::Flag:
      if (const auto* b = node.as_boolean()) return b->get() ? 1u : 0u;
      if (!node.is_integer()) {
        Fail(node, std::string(what) + " must be an integer or true/false, not " + TypeName(node));
      }
      // An integer flag is kept as written: 2 stays 2 and is not reduced to 1.
      return static_cast<uint32_t>(
          ExpectInteger(node, what, kInt32Min, kInt32Max, "a 32-bit signed integer"));
    case WordKind::Float:
      if (const auto* f = node.as_floating_point()) return FloatWord(node, what, f->get());
      // Integers are accepted so that an author can write 3 for 3.0. Above 2^24 they may be
      // rounded: 16777217 is stored as 16777216.
      if (const auto* i = node.as_integer()) return FloatWord(node, what, static_cast<double>(i->get()));
      Fail(node, std::string(what) + " must be a number, not " + TypeName(node));
  }
  // Reached only when kind holds a value outside the enum, since every case above returns or
  // fails.
  Fail(node, std::string(what) + ": unknown kind");
}

// The decimal point matters here: 1 is stored as 0x00000001, but 1.0 as 0x3F800000. Booleans are
// refused, unlike in a Flag word.
uint32_t ExpectIntegerOrFloatWord(const toml::node& node, std::string_view what) {
  if (const auto* f = node.as_floating_point()) return FloatWord(node, what, f->get());
  if (node.is_integer()) return ExpectWord(node, what, WordKind::Bits);
  Fail(node, std::string(what) + " must be an integer or a float, not " + TypeName(node));
}

std::vector<uint8_t> ExpectByteList(const toml::node& node, std::string_view what) {
  const toml::array& a = ExpectArray(node, what);
  std::vector<uint8_t> out;
  out.reserve(a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    // Each element gets its own name, so an error points at, say, bytes[3] rather than at the
    // whole list. The first bad element ends the reading; an empty array gives an empty vector.
    const std::string name = std::string(what) + "[" + std::to_string(i) + "]";
    out.push_back(static_cast<uint8_t>(ExpectInteger(a[i], name, 0, 255, "a byte (0-255)")));
  }
  return out;
}

WordKind WordKindOf(FieldType type) {
  switch (type) {
    case FieldType::Flag: return WordKind::Flag;
    case FieldType::Colour: return WordKind::Bits;
    case FieldType::Float: return WordKind::Float;
    // Plain integers come here, as does any field type not named above.
    default: return WordKind::Signed;
  }
}

}  // namespace kalv::pack

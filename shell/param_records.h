// Each parameter block as one typed record, made from the rows of the field
// table (shell/param_fields.inc): blocks::Layer2Params has a member per
// field (`Count`, `Speed`, ...) and an array per repeated record (`Bar[n]`
// with its `Colour`), in row order. ForEachField walks a record's members
// beside their rows, and ReadBlock fills a record from the description with
// it, so a field is named, placed and typed in its row alone.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "shell/demo_description.h"
#include "shell/param_fields.h"

namespace kalv {

// The member type of a row's Type: floats as floats, every other field as
// the 32-bit integer the block stores.
#define KALV_MEMBER_TYPE_Int int32_t
#define KALV_MEMBER_TYPE_Colour int32_t
#define KALV_MEMBER_TYPE_Flag int32_t
#define KALV_MEMBER_TYPE_Float float

#define KALV_RANGE(block, name, lo, hi)
#define KALV_RECORD_RANGE(block, rec, name, lo, hi)
#define KALV_SETTING_RANGE(name, lo, hi)

namespace blocks {
#define KALV_BLOCK(B) struct B {
#define KALV_FIELD(B, NAME, OFFSET, TYPE, MEANING) KALV_MEMBER_TYPE_##TYPE NAME = {};
#define KALV_RECORD(B, REC, BASE, COUNT, STRIDE, MEANING) struct REC##Record {
#define KALV_RECORD_FIELD(B, REC, NAME, OFFSET, TYPE, MEANING) KALV_MEMBER_TYPE_##TYPE NAME = {};
#define KALV_END_RECORD(B, REC) \
  }                             \
  ;                             \
  std::array<REC##Record, field::B::REC::kRun.count> REC{};
#define KALV_END_BLOCK(B) };
#include "shell/param_fields.inc"
#include "shell/param_rows_undef.inc"
}  // namespace blocks

// Calls visit(row, record index, member) for every field of `r`, in row
// order: plain fields with index 0, the fields of a repeated record once per
// record. A row placed among another block's rows does not compile.
#define KALV_BLOCK(B)                                                   \
  template <class Record, class Visit>                                  \
    requires std::is_same_v<std::remove_const_t<Record>, blocks::B>     \
  constexpr void ForEachField(Record& r, Visit&& visit) {               \
    [[maybe_unused]] constexpr const SlotInfo& kBlock = slot::B;
#define KALV_FIELD(B, NAME, OFFSET, TYPE, MEANING)                                             \
  static_assert(field::B::NAME.block->offset == kBlock.offset, "a row outside its block");     \
  visit(field::B::NAME, 0u, r.NAME);
#define KALV_RECORD(B, REC, BASE, COUNT, STRIDE, MEANING) for (uint32_t n = 0; n < r.REC.size(); ++n) {
#define KALV_RECORD_FIELD(B, REC, NAME, OFFSET, TYPE, MEANING)                                 \
  static_assert(field::B::REC::NAME.block->offset == kBlock.offset, "a row outside its block"); \
  visit(field::B::REC::NAME, n, r.REC[n].NAME);
#define KALV_END_RECORD(B, REC) }
#define KALV_END_BLOCK(B) }
#include "shell/param_fields.inc"
#include "shell/param_rows_undef.inc"

// Calls f(blocks::Block{}) once for every block of the table, in row order.
#define KALV_BLOCK(B) f(blocks::B{});
#define KALV_FIELD(B, NAME, OFFSET, TYPE, MEANING)
#define KALV_RECORD(B, REC, BASE, COUNT, STRIDE, MEANING)
#define KALV_RECORD_FIELD(B, REC, NAME, OFFSET, TYPE, MEANING)
#define KALV_END_RECORD(B, REC)
#define KALV_END_BLOCK(B)
template <class F>
void ForEachBlock(F&& f) {
#include "shell/param_fields.inc"
}
#include "shell/param_rows_undef.inc"

#undef KALV_RANGE
#undef KALV_RECORD_RANGE
#undef KALV_SETTING_RANGE
#undef KALV_MEMBER_TYPE_Int
#undef KALV_MEMBER_TYPE_Colour
#undef KALV_MEMBER_TYPE_Flag
#undef KALV_MEMBER_TYPE_Float

// The whole block `Block` (one of blocks::...) as the description holds it:
// each member read at its row's offset, as a float or an integer by its
// type; 0 where the description is too short.
template <class Block>
Block ReadBlock(const DemoDescription& demo) {
  Block r;
  ForEachField(r, [&demo](const ParamField& f, uint32_t index, auto& member) {
    if constexpr (std::is_same_v<std::remove_reference_t<decltype(member)>, float>) {
      member = demo.ReadFloat(f, index);
    } else {
      member = demo.ReadInt(f, index);
    }
  });
  return r;
}

}  // namespace kalv

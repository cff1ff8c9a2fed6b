// The fields of the description's parameter blocks, from the one table in
// param_fields.inc: the effects read them by name (field::Layer1Params::XSpeed,
// field::Layer23ParamsMore::Object::X with a record index), kalv-pack takes
// its manifest names from them, and the documentation's field tables are
// written from them. The checks at the end hold every field inside its slot
// and keep the fields of a block from overlapping.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "shell/demo_layout.h"

namespace kalv {

// `count` records of `stride` bytes from byte `base` of a block.
struct RecordRun {
  const SlotInfo* block;
  const char* name;  // manifest prefix: "Object" gives Object0X, Object1X, ...
  uint32_t base;
  uint32_t count;
  uint32_t stride;
  const char* meaning;
};

struct ParamField {
  const SlotInfo* block;
  const char* name;
  uint32_t offset;  // from the block's start, or from each record's start
  FieldType type;   // Int, Float, Colour or Flag
  const char* meaning;
  const RecordRun* record = nullptr;  // set for the fields of repeated records

  // Byte offset within the block of the field in record `index` (0 for a
  // plain field).
  constexpr uint32_t OffsetIn(uint32_t index = 0) const {
    return record == nullptr ? offset : record->base + index * record->stride + offset;
  }
};

#define KALV_FIELD(block, name, offset, type, meaning) \
  namespace field::block {                             \
  inline constexpr ParamField name{&slot::block, #name, offset, FieldType::type, meaning}; \
  }
#define KALV_RECORD(block, rec, base, count, stride, meaning) \
  namespace field::block::rec {                               \
  inline constexpr RecordRun kRun{&slot::block, #rec, base, count, stride, meaning}; \
  }
#define KALV_RECORD_FIELD(block, rec, name, offset, type, meaning) \
  namespace field::block::rec {                                   \
  inline constexpr ParamField name{&slot::block, #name, offset, FieldType::type, meaning, &kRun}; \
  }
#include "shell/param_fields.inc"
#undef KALV_FIELD
#undef KALV_RECORD
#undef KALV_RECORD_FIELD

// Every field, in table order.
inline constexpr ParamField kParamFields[] = {
#define KALV_FIELD(block, name, offset, type, meaning) field::block::name,
#define KALV_RECORD(block, rec, base, count, stride, meaning)
#define KALV_RECORD_FIELD(block, rec, name, offset, type, meaning) field::block::rec::name,
#include "shell/param_fields.inc"
#undef KALV_FIELD
#undef KALV_RECORD
#undef KALV_RECORD_FIELD
};

// Every repeated record, in table order.
inline constexpr const RecordRun* kRecordRuns[] = {
#define KALV_FIELD(block, name, offset, type, meaning)
#define KALV_RECORD(block, rec, base, count, stride, meaning) &field::block::rec::kRun,
#define KALV_RECORD_FIELD(block, rec, name, offset, type, meaning)
#include "shell/param_fields.inc"
#undef KALV_FIELD
#undef KALV_RECORD
#undef KALV_RECORD_FIELD
};

constexpr bool FieldsAreConsistent() {
  for (const ParamField& f : kParamFields) {
    if (f.type == FieldType::Text) return false;
    if (f.record != nullptr) {
      const RecordRun& r = *f.record;
      if (r.block != f.block || r.count == 0 || f.offset + 4 > r.stride) return false;
      const uint64_t end = uint64_t{r.base} + uint64_t{r.stride} * r.count;
      if (end > f.block->capacity) return false;
    } else if (uint64_t{f.offset} + 4 > f.block->capacity) {
      return false;
    }
  }
  // No two fields of a block share a byte: plain fields against each other
  // and against records, record fields within their record.
  for (const ParamField& a : kParamFields) {
    for (const ParamField& b : kParamFields) {
      if (&a == &b || a.block != b.block) continue;
      if (a.record == b.record) {
        if (a.offset < b.offset + 4 && b.offset < a.offset + 4) return false;
      } else if (a.record == nullptr && b.record != nullptr) {
        const RecordRun& r = *b.record;
        if (a.offset < r.base + r.stride * r.count && r.base < a.offset + 4) return false;
      } else if (a.record != nullptr && b.record != nullptr) {
        const RecordRun& r = *a.record;
        const RecordRun& t = *b.record;
        if (r.base < t.base + t.stride * t.count && t.base < r.base + r.stride * r.count) return false;
      }
    }
  }
  return true;
}
static_assert(FieldsAreConsistent(), "a parameter field leaves its slot or overlaps another");

}  // namespace kalv

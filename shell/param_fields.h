// The fields of the description's parameter blocks, from the one table in
// param_fields.inc: the effects read them by name (field::Layer1Params::XSpeed,
// field::Layer23ParamsMore::Object::X with a record index), kalv-pack takes
// its manifest names from them, and the documentation's field tables are
// written from them. The checks at the end hold every field inside its slot
// and keep the fields of a block from overlapping.
#pragma once

#include <cstdint>
#include <iterator>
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
  bool repeated = false;              // record is set (a flag, so that the
                                      // compile-time checks compare no pointers)

  // Byte offset within the block of the field in record `index` (0 for a
  // plain field).
  constexpr uint32_t OffsetIn(uint32_t index = 0) const {
    return repeated ? record->base + index * record->stride + offset : offset;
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
#define KALV_RANGE(block, name, lo, hi)
#define KALV_RECORD_RANGE(block, rec, name, lo, hi)
#define KALV_SETTING_RANGE(name, lo, hi)
// The rows that group a block's fields shape only its record
// (shell/param_records.h).
#define KALV_BLOCK(block)
#define KALV_END_BLOCK(block)
#define KALV_END_RECORD(block, rec)
#define KALV_RECORD_FIELD(block, rec, name, offset, type, meaning) \
  namespace field::block::rec {                                   \
  inline constexpr ParamField name{&slot::block, #name, offset, FieldType::type, meaning, &kRun, true}; \
  }
#include "shell/param_fields.inc"
#undef KALV_FIELD
#undef KALV_RECORD
#undef KALV_RECORD_FIELD

// The values a field may take. `field` is null for a settings field, named
// by `setting`.
struct FieldRange {
  const ParamField* field;
  const char* setting;
  int64_t min;
  int64_t max;
  bool is_setting;
};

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

inline constexpr FieldRange kFieldRanges[] = {
#define KALV_FIELD(block, name, offset, type, meaning)
#define KALV_RECORD(block, rec, base, count, stride, meaning)
#define KALV_RECORD_FIELD(block, rec, name, offset, type, meaning)
#undef KALV_RANGE
#undef KALV_RECORD_RANGE
#undef KALV_SETTING_RANGE
#define KALV_RANGE(block, name, lo, hi) {&field::block::name, nullptr, lo, hi, false},
#define KALV_RECORD_RANGE(block, rec, name, lo, hi) {&field::block::rec::name, nullptr, lo, hi, false},
#define KALV_SETTING_RANGE(name, lo, hi) {nullptr, #name, lo, hi, true},
#include "shell/param_fields.inc"
#undef KALV_FIELD
#undef KALV_RECORD
#undef KALV_RECORD_FIELD
#undef KALV_RANGE
#undef KALV_RECORD_RANGE
#undef KALV_SETTING_RANGE
#define KALV_RANGE(block, name, lo, hi)
#define KALV_RECORD_RANGE(block, rec, name, lo, hi)
#define KALV_SETTING_RANGE(name, lo, hi)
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

// Slots are told apart by their offsets and records by their blocks and
// bases: compilers do not all accept comparing addresses in these checks.
#undef KALV_RANGE
#undef KALV_RECORD_RANGE
#undef KALV_SETTING_RANGE
#undef KALV_BLOCK
#undef KALV_END_BLOCK
#undef KALV_END_RECORD

constexpr bool SameBlock(const ParamField& a, const ParamField& b) { return a.block->offset == b.block->offset; }
constexpr bool SameRecord(const ParamField& a, const ParamField& b) {
  return a.repeated == b.repeated && (!a.repeated || a.record->base == b.record->base);
}

constexpr bool FieldsAreConsistent() {
  for (const ParamField& f : kParamFields) {
    if (f.type == FieldType::Text) return false;
    if (f.repeated) {
      const RecordRun& r = *f.record;
      if (r.block->offset != f.block->offset || r.count == 0 || f.offset + 4 > r.stride) return false;
      const uint64_t end = uint64_t{r.base} + uint64_t{r.stride} * r.count;
      if (end > f.block->capacity) return false;
    } else if (uint64_t{f.offset} + 4 > f.block->capacity) {
      return false;
    }
  }
  // No two fields of a block share a byte: plain fields against each other
  // and against records, record fields within their record, records against
  // each other.
  for (size_t i = 0; i < std::size(kParamFields); ++i) {
    for (size_t j = 0; j < std::size(kParamFields); ++j) {
      const ParamField& a = kParamFields[i];
      const ParamField& b = kParamFields[j];
      if (i == j || !SameBlock(a, b)) continue;
      if (SameRecord(a, b)) {
        if (a.offset < b.offset + 4 && b.offset < a.offset + 4) return false;
      } else if (!a.repeated && b.repeated) {
        const RecordRun& r = *b.record;
        if (a.offset < r.base + r.stride * r.count && r.base < a.offset + 4) return false;
      } else if (a.repeated && b.repeated) {
        const RecordRun& r = *a.record;
        const RecordRun& t = *b.record;
        if (r.base < t.base + t.stride * t.count && t.base < r.base + r.stride * r.count) return false;
      }
    }
  }
  return true;
}
static_assert(FieldsAreConsistent(), "a parameter field leaves its slot or overlaps another");

// Ranges are for whole-number fields and name real settings. (Compared by
// name and flag, not by address: see SameBlock.)
constexpr bool IsWholeNumberSetting(std::string_view name) {
  for (const SettingField& f : kSettingFields) {
    if (std::string_view(f.name) == name) return f.type != FieldType::Text && f.type != FieldType::Float;
  }
  return false;
}

constexpr bool RangesAreConsistent() {
  for (const FieldRange& r : kFieldRanges) {
    if (r.min > r.max) return false;
    if (r.is_setting ? !IsWholeNumberSetting(r.setting) : r.field->type == FieldType::Float) return false;
  }
  return true;
}
static_assert(RangesAreConsistent(), "a field range is empty, names no setting or is given for a float");

}  // namespace kalv

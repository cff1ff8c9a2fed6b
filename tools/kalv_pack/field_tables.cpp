#include "tools/kalv_pack/field_tables.h"

#include <string_view>

#include "shell/param_fields.h"

namespace kalv::pack {
namespace {

const char* TypeName(FieldType t) {
  switch (t) {
    case FieldType::Int: return "integer";
    case FieldType::Float: return "float";
    case FieldType::Colour: return "colour";
    case FieldType::Flag: return "flag";
    case FieldType::Text: return "text";
  }
  return "";
}

std::string Hex(uint32_t v) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  do {
    s.insert(s.begin(), digits[v & 15]);
    v >>= 4;
  } while (v != 0);
  while (s.size() < 2) s.insert(s.begin(), '0');
  return "0x" + s;
}

}  // namespace

std::string FieldTablesMarkdown() {
  std::string out;
  const SlotInfo* block = nullptr;
  const RecordRun* record = nullptr;
  for (const ParamField& f : kParamFields) {
    if (f.block != block || f.record != record) {
      if (f.block != block) {
        block = f.block;
        out += "\n#### " + std::string(block->role) + "\n";
      }
      record = f.record;
      out += "\n";
      if (record == &field::TimelineEntries::Entry::kRun) {
        out += std::to_string(record->count) + " entries of " + std::to_string(record->stride) +
               " bytes, given as the `entries` list of `[timeline]`: " + record->meaning + ".\n\n";
      } else if (record != nullptr) {
        out += "`" + std::string(record->name) + "<n>` records, n = 0-" + std::to_string(record->count - 1) + ", " +
               std::to_string(record->stride) + " bytes each from byte " + std::to_string(record->base) + ": " +
               record->meaning + ".\n\n";
      }
      out += "| Field | Offset | Type | Meaning |\n|---|---|---|---|\n";
    }
    const bool prefixed = record != nullptr && record != &field::TimelineEntries::Entry::kRun;
    const std::string name = prefixed ? std::string(record->name) + "<n>" + f.name : std::string(f.name);
    out += "| `" + name + "` | " + Hex(f.offset) + " | " + TypeName(f.type) + " | " + f.meaning + " |\n";
  }
  return out;
}

}  // namespace kalv::pack

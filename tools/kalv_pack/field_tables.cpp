/*
 * Renders the player's static tables as Markdown, in one string that main prints for
 * --field-tables. The slot table comes first, then the value ranges, then the parameter fields,
 * which are walked once with the current block and record remembered to decide where a new heading
 * or table begins. Each part opens with its own newline, so they can simply be joined. The rows
 * follow the order of the source tables, so reordering those reorders the documentation.
 */
#include "tools/kalv_pack/field_tables.h"

#include <string_view>

#include "shell/demo_layout.h"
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

// Takes the low four bits each round and puts their digit in front: 0x168 yields 8, then 68, then
// 168. The loop body runs at least once, so zero gives a digit too, and padding makes it "0x00".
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

// What a slot of each kind takes in a manifest.
const char* Accepts(SlotKind k) {
  switch (k) {
    case SlotKind::Image: return "PNG, JPEG or BMP file, plain or packed";
    case SlotKind::Text: return "text";
    case SlotKind::Data: return "raw data or items";
    case SlotKind::Params: return "32-bit words, by name or as a list";
    case SlotKind::Library: return "library file";
    case SlotKind::Music: return "PSID tune or music pack, plain or packed";
    case SlotKind::Name: return "zero-terminated name";
  }
  return "";
}

std::string SlotTable() {
  std::string out = "\n#### Slots\n\n| Slot | Offset | Capacity (bytes) | Takes |\n|---|---|---|---|\n";
  for (const SlotInfo& slot : kSlots) {
    // The script slot is raw data that kalv-pack also assembles from text.
    const bool script = std::string_view(slot.role) == slot::SequenceScript.role;
    out += "| `" + std::string(slot.role) + "` | " + Hex(slot.offset) + " | " + std::to_string(slot.capacity) + " | " +
           (script ? "script file (docs/script.md) or raw data" : Accepts(slot.kind)) + " |\n";
  }
  return out;
}

// The value ranges kalv-pack checks.
std::string RangeTable() {
  std::string out = "\n#### Ranges\n\nkalv-pack refuses a value outside these (`--lenient` packs it with a warning):\n\n"
                    "| Field | Values |\n|---|---|\n";
  for (const FieldRange& r : kFieldRanges) {
    std::string name;
    // An entry is named either by its setting or by its field. The setting is tested first because
    // the branches below dereference r.field.
    if (r.setting != nullptr) {
      name = std::string("[settings] ") + r.setting;
    } else if (r.field->repeated) {
      // The "<n>" is literal text standing for the record's number; one row covers the field in
      // every record of the run.
      name = std::string(r.field->block->role) + " " + r.field->record->name + "<n>" + r.field->name;
    } else {
      name = std::string(r.field->block->role) + " " + r.field->name;
    }
    out += "| " + name + " | " + std::to_string(r.min) + " to " + std::to_string(r.max) + " |\n";
  }
  return out;
}

}  // namespace

std::string FieldTablesMarkdown() {
  std::string out = SlotTable() + RangeTable();
  const SlotInfo* block = nullptr;
  const RecordRun* record = nullptr;
  for (const ParamField& f : kParamFields) {
    // A table ends as soon as the block or the record differs from the previous row's. Fields that
    // share both must therefore sit next to each other in kParamFields, or their table would be
    // split and its heading repeated.
    if (f.block != block || f.record != record) {
      if (f.block != block) {
        block = f.block;
        out += "\n#### " + std::string(block->role) + "\n";
      }
      // Null for a field outside any record, so going from records back to plain fields also
      // starts a new table, only without an introduction.
      record = f.record;
      out += "\n";
      // The three runs written as lists in the manifest are recognised by the address of their
      // kRun, so f.record has to point at that very object. Other runs fall through to the
      // numbered form below.
      if (record == &field::TimelineEntries::Entry::kRun) {
        out += std::to_string(record->count) + " entries of " + std::to_string(record->stride) +
               " bytes, given as the `entries` list of `[timeline]`: " + record->meaning + ".\n\n";
      } else if (record == &field::TextPageTexts::Page::kRun) {
        out += std::to_string(record->count) + " pages of " + std::to_string(record->stride) +
               " bytes, given as the `items` list of the slot, one table per page with these keys and its " +
               "`text` or `file`: " + record->meaning + ".\n\n";
      } else if (record == &field::FunctionKeyTable::Entry::kRun) {
        out += std::to_string(record->count) + " entries of " + std::to_string(record->stride) +
               " bytes, given as the `items` list of the slot: " + record->meaning + ".\n\n";
      } else if (record != nullptr) {
        // The last index is one less than the count: 12 records are shown as n = 0-11.
        out += "`" + std::string(record->name) + "<n>` records, n = 0-" + std::to_string(record->count - 1) + ", " +
               std::to_string(record->stride) + " bytes each from byte " + std::to_string(record->base) + ": " +
               record->meaning + ".\n\n";
      }
      out += "| Field | Offset | Type | Meaning |\n|---|---|---|---|\n";
    }
    // Numbered records need the record's name and "<n>" in front of the field. In the three list
    // forms the position in the list picks the record, so there the key is the bare field name.
    const bool prefixed = record != nullptr && record != &field::TimelineEntries::Entry::kRun &&
                          record != &field::TextPageTexts::Page::kRun &&
                          record != &field::FunctionKeyTable::Entry::kRun;
    const std::string name = prefixed ? std::string(record->name) + "<n>" + f.name : std::string(f.name);
    out += "| `" + name + "` | " + Hex(f.offset) + " | " + TypeName(f.type) + " | " + f.meaning + " |\n";
  }
  return out;
}

}  // namespace kalv::pack

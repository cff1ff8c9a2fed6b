// What kalv-pack knows about each resource slot beyond its place and size:
// how its content is given in a manifest (its form, one row per slot whose
// form is not its kind's), the named fields of parameter blocks, and which
// words of a block are floats.
//
// Named fields come from the player's field table (shell/param_fields.inc):
// a row there makes `Name = value` valid inside that slot's table, and --dump
// writes the name instead of a raw list once every non-zero word of a block
// has one.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/demo_layout.h"
#include "shell/param_fields.h"

namespace kalv::pack {

enum class SlotForm {
  Image,     // file (+ pack): an image file, plain or JCALG1-packed
  Library,   // file (+ pack unless the engine loads it as it is)
  Music,     // file (+ pack), or runtime_file: a file name read at run time
  Text,      // text or file, zero-terminated, after `leading_ints` integers
  Name,      // text or bytes, zero-terminated
  Params,    // ints, floats, values or bytes, and named fields
  Blob,      // file, bytes, ints or values: raw bytes from the slot's start
  Items,     // items = [...]: `item_count` sub-items of `item_stride` bytes
  Chain,     // items = [...]: entries of a 32-bit length and that many bytes
  Timeline,  // given by the [timeline] table, not by [slots]
  Lines,     // lines = [...] joined with `line_end` and closed by `text_end`; text or file
  Path,      // points = [[x, y], ...]: 4 unused bytes, the last index and 16-bit points; file or bytes
  KeyTable,  // items = [...]: the function-key entries (or raw data)
  Pictures,  // files = [...]: pictures put back to back, their offsets set (or raw data)
  Script,    // script = "...": a script-language file assembled into commands (or raw data)
};

struct SlotSchema {
  SlotForm form = SlotForm::Blob;
  bool packable = false;       // `pack` is accepted
  uint32_t leading_ints = 0;   // Text: integers before the text
  uint32_t item_count = 0;     // Items
  uint32_t item_stride = 0;    // Items
  SlotForm item_form = SlotForm::Image;  // Items: Image or Text
  uint32_t item_leading_ints = 0;        // Items of form Text
  const char* item_role = "";            // Items of form Text: the role of their named fields
  const char* line_end = "";             // Lines: the bytes that end each line
  uint32_t line_end_size = 0;            // Lines: their count (the zero byte counts)
  uint8_t text_end = 0;                  // Lines: the byte after the last line
  const SlotInfo* length_slot = nullptr;  // the slot that records how many bytes were stored
};

SlotSchema SchemaOf(const SlotInfo& slot);

// A field as a manifest names it: a row of the field table
// (kalv::ParamField), once per record for a repeated record ("Object3X"),
// `offset` bytes from the start of the slot or sub-item.
struct ManifestField {
  std::string role;  // slot role, or kTimelineEntryRole for one timeline entry
  std::string name;  // "XSpeed", or "Object3X" for a field of record 3
  uint32_t offset;
  FieldType type;  // Int, Float, Colour or Flag
  const char* meaning;
  const kalv::ParamField* source;  // the row of the field table
};
inline constexpr const char* kTimelineEntryRole = "TimelineEntry";
// The fields of one text page (an item of TextPageTexts), offsets within it.
inline constexpr const char* kTextPageRole = "TextPage";
// The named fields of one function-key entry, with offsets inside the entry.
inline constexpr const char* kFunctionKeyEntryRole = "FunctionKeyEntry";

std::vector<ManifestField> ManifestFieldsOf(std::string_view role);
const ManifestField* FindManifestField(std::string_view role, std::string_view name);

// True when word `index` of the slot is a float (used by --dump to write a
// block as numbers an author can read).
bool WordIsFloat(std::string_view role, uint32_t index);

}  // namespace kalv::pack

// The [slots] table: one entry per resource slot, named by the slot's role.
// Each slot's form (slot_schema.h) decides which keys its table takes.
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/jcalg1/jcalg1.h"
#include "platform/system/input_limits.h"
#include "platform/system/system.h"
#include "shell/demo_layout.h"
#include "tools/kalv_pack/field_checks.h"
#include "tools/kalv_pack/function_key_table.h"
#include "tools/kalv_pack/pack_context.h"
#include "tools/kalv_pack/pack_error.h"
#include "tools/kalv_pack/pack_music.h"
#include "tools/kalv_pack/script_assembler.h"
#include "tools/kalv_pack/slot_schema.h"
#include "tools/kalv_pack/toml_values.h"

namespace kalv::pack {
namespace {

// Same byte order as PutWord, but growing a buffer that is copied into the block later.
void AppendWord(std::vector<uint8_t>& out, uint32_t w) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

// The keys of one slot or item table, checked against those its form takes.
struct SlotKeys {
  std::map<std::string, const toml::node*> plain;
  std::vector<std::pair<const ManifestField*, const toml::node*>> named;

  const toml::node* Get(const std::string& key) const {
    auto it = plain.find(key);
    return it == plain.end() ? nullptr : it->second;
  }
};

SlotKeys CollectKeys(const toml::table& table, const Region& region, std::string_view role,
                     std::vector<std::string> accepted) {
  const std::vector<ManifestField> fields = ManifestFieldsOf(role);
  SlotKeys keys;
  for (const auto& [key, node] : InSourceOrder(table)) {
    bool known = false;
    for (const std::string& a : accepted) known = known || a == key;
    if (known) {
      keys.plain[key] = node;
      continue;
    }
    const ManifestField* field = FindManifestField(role, key);
    if (field) {
      keys.named.emplace_back(field, node);
      continue;
    }
    std::vector<std::string> names = accepted;
    for (const ManifestField& f : fields) names.push_back(f.name);
    std::string hint = DidYouMean(key, names);
    if (hint.empty()) {
      // A short list is shown whole; a long one only by its count.
      std::string expected;
      for (const std::string& n : names) expected += (expected.empty() ? "" : ", ") + n;
      hint = names.empty()        ? " (it takes no keys)"
             : names.size() <= 12 ? " (expected " + expected + ")"
                                  : " (it takes " + std::to_string(names.size()) + " names, see docs/manifest.md)";
    }
    Fail(*node, "unknown key '" + key + "' in " + region.label + hint);
  }
  return keys;
}

// At most one of the keys that give a slot's content.
std::pair<std::string, const toml::node*> OneOf(const SlotKeys& keys, const Region& region,
                                                std::initializer_list<const char*> names) {
  std::pair<std::string, const toml::node*> found{"", nullptr};
  for (const char* name : names) {
    const toml::node* n = keys.Get(name);
    if (!n) continue;
    if (found.second) {
      const toml::node* later = LineOf(*n) >= LineOf(*found.second) ? n : found.second;
      Fail(*later, region.label + " takes only one of " + found.first + " and " + name);
    }
    found = {name, n};
  }
  // With none of the keys present this is an empty name and a null node; callers test the node, or
  // compare the name, before reading any content.
  return found;
}

// The bytes of a content key, and how to name them in a message.
struct Content {
  std::vector<uint8_t> bytes;
  std::string desc;
};

// Turns one content key into bytes without looking at the slot's capacity; size checks are left to
// the caller, which knows how much room its form leaves. A key not named in the branches is taken
// as a list of words, so a new kind of key needs its own branch.
Content ReadContent(const PackContext& ctx, const std::string& key, const toml::node& node) {
  Content c;
  if (key == "file") {
    c.bytes = ReadNamedFile(ctx, node);
    c.desc = ExpectString(node, "file");
  } else if (key == "text" || key == "runtime_file") {
    const std::string s = ExpectString(node, key);
    // For runtime_file the content is the name itself, and no file is opened. No ending zero is
    // added, so callers must leave room for it.
    c.bytes.assign(s.begin(), s.end());
    c.desc = key;
  } else if (key == "bytes") {
    c.bytes = ExpectByteList(node, key);
    c.desc = key;
  } else {  // ints, floats, values: lists of 32-bit words
    const toml::array& a = ExpectArray(node, key);
    for (size_t i = 0; i < a.size(); ++i) {
      // The index goes into the message, so a bad fourth entry is reported as "values[3]".
      const std::string what = key + "[" + std::to_string(i) + "]";
      uint32_t w = 0;
      if (key == "ints") w = ExpectWord(a[i], what, WordKind::Bits);
      else if (key == "floats") w = ExpectWord(a[i], what, WordKind::Float);
      else w = ExpectIntegerOrFloatWord(a[i], what);
      AppendWord(c.bytes, w);
    }
    c.desc = key + " (" + std::to_string(a.size()) + " values)";
  }
  return c;
}

// "<what> is N bytes[ (M packed)], slot X holds R[ (why R)]".
[[noreturn]] void FailTooLarge(const toml::node& at, const std::string& desc, size_t size,
                               const std::string& size_note, const Region& region, uint32_t room,
                               const std::string& room_note = "") {
  // `size` is the plain size even when packed data was too large; the packed size then comes in
  // through `size_note`.
  Fail(at, desc + " is " + std::to_string(size) + " bytes" + size_note + ", " + region.label + " holds " +
               std::to_string(room) + room_note);
}

// Why a text has less room than its slot's capacity.
std::string TextRoomNote(const Region& region, uint32_t leading_ints) {
  std::string note = " (" + std::to_string(region.capacity) + " less ";
  if (leading_ints > 0) note += std::to_string(leading_ints) + " integers and ";
  return note + "the ending zero)";
}

void ApplyNamedFields(PackContext& ctx, const Region& region, const SlotKeys& keys, uint32_t limit) {
  for (const auto& [field, node] : keys.named) {
    if (field->offset + 4 > limit) Fail(*node, std::string(field->name) + " lies outside " + region.label);
    const uint32_t word = ExpectWord(*node, field->name, WordKindOf(field->type));
    CheckInRange(ctx, *node, field->name, RangeOf(field->source), word);
    ctx.places[field->role + "." + field->name] = LineOf(*node);
    PutWord(ctx.block, region.offset + field->offset, word);
  }
}

// A text must not hold a zero byte: its reader stops at the first one.
void CheckNoZero(const toml::node& at, const Content& c) {
  // The offset in the message counts from the start of the content, not of the slot or block.
  for (size_t i = 0; i < c.bytes.size(); ++i) {
    if (c.bytes[i] == 0) {
      Fail(at, c.desc + " holds a zero byte at offset " + std::to_string(i) + ", which would end the text");
    }
  }
}

// The most the player unpacks for data of this form (platform/system/input_limits.h).
uint32_t UnpackBound(SlotForm form) {
  switch (form) {
    case SlotForm::Image: return kMaxPictureFileBytes;
    case SlotForm::Library: return kMaxLibraryImageBytes;
    case SlotForm::Music: return kMaxMusicDataBytes;
    default: return kMaxUnpackedResource;
  }
}

// A music file named for the player to read at run time: the player reads
// it only from inside its own folder, so the name must stay inside a folder
// and the file must be there beside the manifest, as it will be beside the
// player.
void CheckRuntimeFile(PackContext& ctx, const toml::node& node, const std::string& name) {
  if (!NameStaysInside(name)) {
    Fail(node, "runtime_file " + name + " leaves the player's folder, the only place the player reads it from " +
                   "(give a relative name without \"..\")");
  }
  const std::filesystem::path path = ctx.base_folder / name;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    Fail(node, "runtime_file " + name + ": no such file beside the manifest; the player reads it from its own " +
                   "folder when the show starts and would stay silent");
  }
  FileRead read = ReadFileBytes(path.string(), kMaxResourceFile);
  if (!read.ok) Fail(node, "cannot read runtime_file " + name + ": " + read.error);
  if (read.data.size() > kMaxMusicDataBytes) {
    Fail(node, "runtime_file " + name + " is " + std::to_string(read.data.size()) + " bytes, the player reads at most " +
                   std::to_string(kMaxMusicDataBytes));
  }
  CheckMusicData(node, name, read.data);
}

// Image, library, music and raw data: bytes from the slot's first byte, packed
// on request. Packing that does not make the data smaller stores it plain.
// Returns the number of bytes stored (-1 for a run-time file name).
std::optional<int32_t> PackBlob(PackContext& ctx, const Region& region, const toml::table& table,
                                SlotForm form, bool packable) {
  std::vector<std::string> accepted;
  switch (form) {
    case SlotForm::Music: accepted = {"file", "tunes", "pack", "runtime_file"}; break;
    case SlotForm::Blob: accepted = {"file", "bytes", "ints", "values"}; break;
    default: accepted = packable ? std::vector<std::string>{"file", "pack"} : std::vector<std::string>{"file"};
  }
  const SlotKeys keys = CollectKeys(table, region, "", accepted);
  const auto [key, node] = OneOf(keys, region, {"file", "tunes", "bytes", "ints", "values", "runtime_file"});
  const toml::node* pack_node = keys.Get("pack");
  const bool pack = pack_node && ExpectBoolean(*pack_node, "pack");
  if (pack && key != "file" && key != "tunes") Fail(*pack_node, "pack needs a file in " + region.label);
  if (!node) return std::nullopt;

  Content c;
  if (key == "tunes") {
    c.bytes = PackTuneList(ctx, *node);
    c.desc = "the music pack of tunes";
  } else {
    c = ReadContent(ctx, key, *node);
  }
  if (key == "runtime_file") {
    CheckNoZero(*node, c);
    if (c.bytes.empty()) Fail(*node, "runtime_file is empty");
    CheckRuntimeFile(ctx, *node, std::string(c.bytes.begin(), c.bytes.end()));
    if (c.bytes.size() + 1 > region.capacity) {
      FailTooLarge(*node, c.desc, c.bytes.size(), "", region, region.capacity - 1, TextRoomNote(region, 0));
    }
    PutBytes(ctx.block, region.offset, c.bytes);
    return -1;
  }
  if (form == SlotForm::Music && key == "file") CheckMusicData(*node, c.desc, c.bytes);
  std::string note;
  if (pack && !c.bytes.empty()) {
    CheckUnpackedSize(*node, c.desc, c.bytes.size(), UnpackBound(form));
    std::vector<uint8_t> packed = Jcalg1Encode(c.bytes);
    if (packed.size() < c.bytes.size()) {
      note = " (" + std::to_string(packed.size()) + " packed)";
      const size_t plain_size = c.bytes.size();
      c.bytes = std::move(packed);
      if (c.bytes.size() > region.capacity) {
        FailTooLarge(*node, c.desc, plain_size, note, region, region.capacity);
      }
    }
  }
  if (c.bytes.size() > region.capacity) FailTooLarge(*node, c.desc, c.bytes.size(), "", region, region.capacity);
  if (form == SlotForm::Image && !c.bytes.empty()) CheckPicture(*node, c.desc, c.bytes);
  PutBytes(ctx.block, region.offset, c.bytes);
  return static_cast<int32_t>(c.bytes.size());
}

// Zero-terminated text after `leading_ints` integers, which may also be set
// by the slot's named fields.
void PackText(PackContext& ctx, const Region& region, std::string_view role, uint32_t leading_ints,
              const toml::table& table) {
  std::vector<std::string> accepted = {"text", "file"};
  if (leading_ints > 0) accepted.push_back("ints");
  const SlotKeys keys = CollectKeys(table, region, role, accepted);
  // The text starts right after the integers, at 4 bytes each, whether or not the manifest sets
  // them.
  const uint32_t lead_bytes = 4 * leading_ints;
  if (const toml::node* ints = keys.Get("ints")) {
    const Content c = ReadContent(ctx, "ints", *ints);
    // Fewer values than integers are accepted; the remaining ones stay 0 unless a named field sets
    // them.
    if (c.bytes.size() > lead_bytes) {
      Fail(*ints, "ints has " + std::to_string(c.bytes.size() / 4) + " values, " + region.label +
                      " starts with " + std::to_string(leading_ints) + " integers");
    }
    PutBytes(ctx.block, region.offset, c.bytes);
  }
  // After the raw list, so a named field wins over the same position in `ints`.
  ApplyNamedFields(ctx, region, keys, lead_bytes);
  const auto [key, node] = OneOf(keys, region, {"text", "file"});
  // A table with integers but no text is complete; the text stays empty.
  if (!node) return;
  const Content c = ReadContent(ctx, key, *node);
  CheckNoZero(*node, c);
  // A capacity of 100 with two leading integers leaves 100 - 8 - 1 = 91 bytes. The slot must be
  // larger than its integers plus one byte, since the arithmetic is unsigned.
  const uint32_t room = region.capacity - lead_bytes - 1;  // one byte for the ending zero
  if (c.bytes.size() > room) {
    FailTooLarge(*node, c.desc, c.bytes.size(), "", region, room, TextRoomNote(region, leading_ints));
  }
  // The ending zero is not written: the block was zeroed at the start, and the size test has kept
  // the byte after the text free.
  PutBytes(ctx.block, region.offset + lead_bytes, c.bytes);
}

// A zero-terminated name, as text or, for 8-bit names that are not UTF-8, as
// byte values.
void PackName(PackContext& ctx, const Region& region, const toml::table& table) {
  const SlotKeys keys = CollectKeys(table, region, "", {"text", "bytes"});
  const auto [key, node] = OneOf(keys, region, {"text", "bytes"});
  if (!node) return;
  const Content c = ReadContent(ctx, key, *node);
  CheckNoZero(*node, c);
  // Unlike a parameter block, a name may not fill its slot, because its last byte has to stay
  // zero.
  if (c.bytes.size() + 1 > region.capacity) {
    FailTooLarge(*node, c.desc, c.bytes.size(), "", region, region.capacity - 1, TextRoomNote(region, 0));
  }
  PutBytes(ctx.block, region.offset, c.bytes);
}

// A parameter block: a raw list from the first word, then named fields over
// it. A bare array or number in [slots] is short for `values`.
void PackParams(PackContext& ctx, const Region& region, std::string_view role, const toml::node& node) {
  Content c;
  // `at` follows the content, so a size error stands on the key that gave the data when there is
  // one, and otherwise on the slot itself.
  const toml::node* at = &node;
  SlotKeys keys;
  if (const toml::table* table = node.as_table()) {
    keys = CollectKeys(*table, region, role, {"ints", "floats", "values", "bytes"});
    const auto [key, content_node] = OneOf(keys, region, {"ints", "floats", "values", "bytes"});
    if (content_node) {
      c = ReadContent(ctx, key, *content_node);
      at = content_node;
    }
  } else if (node.is_array()) {
    // The array takes the path of `values`, so integers and floats may be mixed in it.
    c = ReadContent(ctx, "values", node);
  } else if (node.is_integer() || node.is_floating_point()) {
    // A bare number fills the first word; the rest of the slot is left as it was.
    AppendWord(c.bytes, ExpectIntegerOrFloatWord(node, region.label));
    c.desc = "value";
  } else {
    Fail(node, region.label + " must be a table, an array or a number, not " + TypeName(node));
  }
  if (c.bytes.size() > region.capacity) FailTooLarge(*at, c.desc, c.bytes.size(), "", region, region.capacity);
  PutBytes(ctx.block, region.offset, c.bytes);
  // For a bare array or number `keys` is empty and this does nothing. In a table the fields
  // overwrite words of the raw list, so a list can supply the bulk and names the exceptions.
  ApplyNamedFields(ctx, region, keys, region.capacity);
}

// Sub-items at a fixed stride: images, or text pages with leading integers.
void PackItems(PackContext& ctx, const Region& region, const SlotSchema& schema,
               const toml::table& table) {
  const SlotKeys keys = CollectKeys(table, region, "", {"items"});
  const toml::node* items_node = keys.Get("items");
  if (!items_node) return;
  const toml::array& items = ExpectArray(*items_node, "items");
  // Fewer entries than the slot holds are accepted, and the places after the last one are not
  // touched.
  if (items.size() > schema.item_count) {
    Fail(*items_node, "items has " + std::to_string(items.size()) + " entries, " + region.label + " holds " +
                          std::to_string(schema.item_count));
  }
  for (uint32_t i = 0; i < items.size(); ++i) {
    // An item is packed as if it were a slot of its own. With a stride of 1000, item 2 starts 2000
    // bytes into the slot, and its capacity of one stride keeps it from running into item 3.
    const Region item{region.offset + i * schema.item_stride, schema.item_stride,
                      region.label + " item " + std::to_string(i)};
    const toml::table& t = ExpectTable(items[i], "item " + std::to_string(i) + " of " + region.label);
    if (schema.item_form == SlotForm::Text) {
      PackText(ctx, item, schema.item_role, schema.item_leading_ints, t);
    } else {
      // The stored size is dropped: a sub-item has no length recorded for it.
      PackBlob(ctx, item, t, SlotForm::Image, true);
    }
  }
}

// A chain of entries, each a 32-bit length and that many bytes, with a zero
// length after the last; or a whole chain made elsewhere, as a file.
void PackChain(PackContext& ctx, const Region& region, const toml::table& table) {
  const SlotKeys keys = CollectKeys(table, region, "", {"items", "file"});
  const auto [key, content] = OneOf(keys, region, {"items", "file"});
  if (key == "file") {
    PackBlob(ctx, region, table, SlotForm::Blob, false);
    return;
  }
  const toml::node* items_node = content;
  if (!items_node) return;
  const toml::array& items = ExpectArray(*items_node, "items");
  std::vector<uint8_t> chain;
  for (uint32_t i = 0; i < items.size(); ++i) {
    const Region item{0, 0, region.label + " item " + std::to_string(i)};
    const toml::table& t = ExpectTable(items[i], "item " + std::to_string(i) + " of " + region.label);
    const SlotKeys item_keys = CollectKeys(t, item, "", {"file", "text", "pack"});
    const auto [key, node] = OneOf(item_keys, item, {"file", "text"});
    if (!node) Fail(items[i], item.label + " needs file or text");
    Content c = ReadContent(ctx, key, *node);
    if (c.bytes.empty()) Fail(*node, item.label + " is empty; a zero length would end the chain there");
    // A packed entry is JCALG1 data the player unpacks; packing that does
    // not make the text smaller stores it plain.
    if (const toml::node* pack = item_keys.Get("pack"); pack && ExpectBoolean(*pack, "pack")) {
      CheckUnpackedSize(*node, c.desc, c.bytes.size(), kMaxObjectTextBytes);
      std::vector<uint8_t> packed = Jcalg1Encode(c.bytes);
      if (packed.size() < c.bytes.size()) c.bytes = std::move(packed);
    }
    // Measured before the entry is copied in, so a huge text is refused
    // without a second copy of it.
    const uint64_t size = uint64_t{chain.size()} + 4 + c.bytes.size() + 4;
    if (size > region.capacity) {
      Fail(*node, "the chain is " + std::to_string(size) + " bytes up to " + item.label +
                      " (with its ending zero), " + region.label + " holds " + std::to_string(region.capacity));
    }
    AppendWord(chain, static_cast<uint32_t>(c.bytes.size()));
    chain.insert(chain.end(), c.bytes.begin(), c.bytes.end());
  }
  PutBytes(ctx.block, region.offset, chain);  // the ending zero is already there
}

// A text of lines: each line is followed by the slot's line ending and the
// last by its text end; or the text's bytes as they are.
void PackLines(PackContext& ctx, const Region& region, const SlotSchema& schema, const toml::table& table) {
  const SlotKeys keys = CollectKeys(table, region, "", {"lines", "text", "file"});
  const auto [key, node] = OneOf(keys, region, {"lines", "text", "file"});
  if (!node) return;
  std::vector<uint8_t> bytes;
  std::string desc;
  if (key == "lines") {
    const toml::array& lines = ExpectArray(*node, "lines");
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string line = ExpectString(lines[i], "line " + std::to_string(i) + " of " + region.label);
      for (const char ch : line) {
        const auto b = static_cast<uint8_t>(ch);
        // Bytes below 32 are refused in any slot of this form. If the text end is 92 or more, 92
        // to 127 are refused too: "A" (65) passes, "a" (97) does not. Bytes from 128 up pass this
        // test.
        if (b < 32 || (schema.text_end >= 92 && b >= 92 && b <= 127)) {
          Fail(lines[i], "line " + std::to_string(i) + " of " + region.label + " holds the byte " + std::to_string(b) +
                             (b < 32 ? ", a control byte" : ", which ends this text (write capitals)"));
        }
      }
      bytes.insert(bytes.end(), line.begin(), line.end());
      for (uint32_t k = 0; k < schema.line_end_size; ++k) {
        // A line ending shorter than its field is filled up with zeros: one character in a field
        // of 3 gives that character, 0, 0. A longer one is cut to the field's size.
        bytes.push_back(k < std::char_traits<char>::length(schema.line_end)
                            ? static_cast<uint8_t>(schema.line_end[k]) : uint8_t{0});
      }
    }
    // Comes after the last line's own ending. An empty list is allowed and yields this single
    // byte.
    bytes.push_back(schema.text_end);
    desc = std::to_string(lines.size()) + " lines";
  } else {
    Content c = ReadContent(ctx, key, *node);
    // Taken unchanged: no line endings or text end are added, and the byte test for lines is not
    // applied, so the source must already have the slot's format.
    bytes = std::move(c.bytes);
    desc = c.desc;
  }
  if (bytes.size() > region.capacity) FailTooLarge(*node, desc, bytes.size(), "", region, region.capacity);
  PutBytes(ctx.block, region.offset, bytes);
}

// A path: 4 unused bytes, the last point index as a 16-bit integer, then
// the points as 16-bit x, y pairs; or the same made elsewhere (and packed).
void PackPath(PackContext& ctx, const Region& region, const toml::table& table) {
  const SlotKeys keys = CollectKeys(table, region, "", {"points", "file", "bytes", "pack"});
  const auto [key, node] = OneOf(keys, region, {"points", "file", "bytes"});
  // An empty table comes this way too. PackBlob then writes nothing, or fails if pack = true
  // stands without a file.
  if (key != "points") {
    PackBlob(ctx, region, table, SlotForm::Blob, true);
    return;
  }
  // With points the mere presence of pack is an error, even pack = false.
  if (keys.Get("pack")) Fail(*keys.Get("pack"), "pack needs a file in " + region.label);
  const toml::array& points = ExpectArray(*node, "points");
  // The header takes 6 bytes and a point 4, so a slot of 1030 bytes has room for (1030 - 6) / 4 =
  // 256 points. The limit of 256 applies to larger slots as well.
  const size_t room = (region.capacity - 6) / 4;
  if (points.empty() || points.size() > std::min<size_t>(room, 256)) {
    Fail(*node, "points has " + std::to_string(points.size()) + " entries, " + region.label + " holds 1 to " +
                    std::to_string(std::min<size_t>(room, 256)));
  }
  // The first four bytes stay zero; the point index replaces the last two below.
  std::vector<uint8_t> bytes(6, 0);
  // Masking keeps the two's complement form of negative values: -2 is stored as FE FF.
  const auto put16 = [&bytes](int64_t v) {
    bytes.push_back(static_cast<uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  };
  // The index of the last point, not the count: three points store 02 00. The list has been
  // checked to be non-empty, so this cannot become -1.
  const int64_t last = static_cast<int64_t>(points.size()) - 1;
  bytes[4] = static_cast<uint8_t>(last & 0xFF);
  bytes[5] = static_cast<uint8_t>((last >> 8) & 0xFF);
  for (size_t i = 0; i < points.size(); ++i) {
    const std::string what = "point " + std::to_string(i) + " of " + region.label;
    const toml::array& xy = ExpectArray(points[i], what);
    if (xy.size() != 2) Fail(points[i], what + " must be [x, y]");
    for (const toml::node& v : xy) put16(ExpectInteger(v, what, -32768, 32767, "a 16-bit signed integer"));
  }
  PutBytes(ctx.block, region.offset, bytes);
}

// The picture objects' area given as a list of picture files: they are put
// back to back and each object's picture offset (Picture<n>Offset) is set
// to where its file starts, so no author computes byte offsets.
bool PackPictureList(PackContext& ctx, const Region& region, const toml::table& table) {
  const toml::node* files = table.get("files");
  // False hands the same table back to PackSlots, which goes on to treat it as an ordinary blob.
  if (files == nullptr) return false;
  // The offsets written below describe exactly this list, so other content for the same slot
  // cannot be mixed in.
  if (table.size() != 1) Fail(*files, region.label + " takes files alone, without other keys");
  const toml::array& list = ExpectArray(*files, "files");
  const uint32_t objects = field::Layer23Params::Picture::kRun.count;
  if (list.size() > objects) {
    Fail(*files, "files has " + std::to_string(list.size()) + " pictures, there are " + std::to_string(objects) +
                     " picture objects");
  }
  uint32_t at = 0;
  for (uint32_t n = 0; n < list.size(); ++n) {
    const std::vector<uint8_t> bytes = ReadNamedFile(ctx, list[n]);
    const std::string desc = *list[n].value<std::string>();
    CheckPicture(list[n], desc, bytes);
    // Earlier pictures have passed this same test, so `at` is at most the capacity and the
    // difference does not wrap.
    if (bytes.size() > region.capacity - at) {
      FailTooLarge(list[n], desc, bytes.size(), " (after " + std::to_string(at) + " bytes of earlier pictures)", region,
                   region.capacity - at);
    }
    PutBytes(ctx.block, region.offset + at, bytes);
    // Offsets count from the start of the pictures' slot but are stored in another slot,
    // Layer23Params. Pictures of 300 and 200 bytes get 0 and 300. As both slots write to the block
    // in manifest order, the one that comes later decides these words.
    PutWord(ctx.block, slot::Layer23Params.offset + field::Layer23Params::Picture::Offset.OffsetIn(n), at);
    at += static_cast<uint32_t>(bytes.size());
  }
  // An empty list counts as handled too; objects without a picture in the list keep the offset
  // they had.
  return true;
}

// The function-key table: its entries as `items`, or raw data.
void PackKeyTable(PackContext& ctx, const Region& region, const toml::table& table) {
  if (const toml::node* items = table.get("items")) {
    for (const auto& [key, node] : InSourceOrder(table)) {
      // `items` excludes every other key of the table, and the error stands on the first such key
      // in the manifest.
      if (key != "items") Fail(*node, region.label + " takes only one of items and " + key);
    }
    PackFunctionKeyItems(ctx, region, *items);
    return;
  }
  // Without items the table goes through the checks of a blob, which also reject unknown keys.
  PackBlob(ctx, region, table, SlotForm::Blob, false);
}

// The sequence script: `script` names a text file in the script language
// (tools/kalv_pack/script_assembler.h), assembled into the slot; the raw
// forms of other data slots stay possible.
void PackScript(PackContext& ctx, const Region& region, const toml::table& table) {
  const SlotKeys keys = CollectKeys(table, region, "", {"script", "file", "bytes", "ints", "values"});
  const auto [key, node] = OneOf(keys, region, {"script", "file", "bytes", "ints", "values"});
  if (key == "file") {
    // Commands are binary: every one holds a byte below 32 (its opcode's
    // high byte, or a zero), so a file of printable text is a script
    // written in the script language.
    const std::vector<uint8_t> bytes = ReadNamedFile(ctx, *node);
    if (!bytes.empty() && DescribeBytes(bytes) == "text") {
      Fail(*node, ExpectString(*node, "file") + " is text, not script commands: give a script in the script " +
                      "language as script = \"" + ExpectString(*node, "file") + "\" (docs/script.md)");
    }
  }
  if (key != "script") {
    PackBlob(ctx, region, table, SlotForm::Blob, false);
    return;
  }
  const std::string name = ExpectString(*node, "script");
  if (name.empty()) Fail(*node, "script file name is empty");
  const std::filesystem::path path = ctx.base_folder / std::filesystem::path(name);
  const std::vector<uint8_t> text = ReadNamedFile(ctx, *node);
  const ScriptAssembly a =
      AssembleScript(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  if (!a.ok) FailInFile(path.string(), a.error_line, a.error);
  PutBytes(ctx.block, region.offset, a.bytes);
}

// The reference leads into the parsed manifest. Forms that have no short notation come through
// here; parameter blocks do not, as they also take a bare array or number.
const toml::table& SlotTable(const toml::node& node, const Region& region, std::string_view role) {
  if (const toml::table* t = node.as_table()) return *t;
  Fail(node, region.label + " must be a table ([slots." + std::string(role) + "]), not " + TypeName(node));
}

}  // namespace

void PackSlots(PackContext& ctx, const toml::table& slots) {
  for (const auto& [role, node] : InSourceOrder(slots)) {
    const SlotInfo* info = FindSlot(role);
    if (!info) {
      std::vector<std::string> names;
      for (const SlotInfo& s : kSlots) names.emplace_back(s.role);
      Fail(*node, "unknown slot '" + role + "'" + DidYouMean(role, names));
    }
    const SlotSchema schema = SchemaOf(*info);
    const Region region{info->offset, info->capacity, "slot " + role};
    ctx.given_slots.insert(role);
    ctx.places[role] = LineOf(*node);
    switch (schema.form) {
      case SlotForm::Timeline:
        Fail(*node, region.label + " is set by the [timeline] table");
      case SlotForm::Params:
        PackParams(ctx, region, role, *node);
        break;
      case SlotForm::Text:
        PackText(ctx, region, role, schema.leading_ints, SlotTable(*node, region, role));
        break;
      case SlotForm::Name:
        PackName(ctx, region, SlotTable(*node, region, role));
        break;
      case SlotForm::Items:
        PackItems(ctx, region, schema, SlotTable(*node, region, role));
        break;
      case SlotForm::Chain:
        PackChain(ctx, region, SlotTable(*node, region, role));
        break;
      case SlotForm::Lines:
        PackLines(ctx, region, schema, SlotTable(*node, region, role));
        break;
      case SlotForm::Path:
        PackPath(ctx, region, SlotTable(*node, region, role));
        break;
      case SlotForm::KeyTable:
        PackKeyTable(ctx, region, SlotTable(*node, region, role));
        break;
      case SlotForm::Script:
        PackScript(ctx, region, SlotTable(*node, region, role));
        break;
      case SlotForm::Pictures:
        if (PackPictureList(ctx, region, SlotTable(*node, region, role))) break;
        PackBlob(ctx, region, SlotTable(*node, region, role), SlotForm::Blob, false);
        break;
      case SlotForm::Image:
      case SlotForm::Library:
      case SlotForm::Music:
      case SlotForm::Blob: {
        const std::optional<int32_t> stored =
            PackBlob(ctx, region, SlotTable(*node, region, role), schema.form, schema.packable);
        if (schema.length_slot && stored) ctx.stored_lengths[schema.length_slot->role] = *stored;
        break;
      }
    }
  }
}

}  // namespace kalv::pack

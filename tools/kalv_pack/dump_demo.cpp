// --dump: writes a manifest that packs back into the same block. Every item
// is written in the form the packer reads: settings and the timeline by name,
// parameter blocks by named fields where every used word has a name (else as
// a raw list), texts inline when short, and file-backed items as files.
#include "tools/kalv_pack/dump_demo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "effects/script/script_commands.h"
#include "music/music_pack.h"
#include "music/sid/psid_file.h"
#include "platform/jcalg1/jcalg1.h"
#include "shell/demo_layout.h"
#include "shell/version.h"
#include "tools/kalv_pack/file_io.h"
#include "tools/kalv_pack/function_key_table.h"
#include "tools/kalv_pack/pack_error.h"
#include "tools/kalv_pack/player_image.h"
#include "tools/kalv_pack/script_assembler.h"
#include "tools/kalv_pack/slot_schema.h"
#include "tools/kalv_pack/toml_text.h"

namespace kalv::pack {
namespace {

using Bytes = std::span<const uint8_t>;
using Pairs = std::vector<std::string>;  // "key = value" items of one table

constexpr uint64_t kMaxDumpInput = 1ull << 30;
// Texts up to this size are written inline; longer ones go to a file.
constexpr size_t kInlineTextLimit = 256;

uint32_t Word(Bytes b, size_t offset) {
  return static_cast<uint32_t>(b[offset]) | static_cast<uint32_t>(b[offset + 1]) << 8 |
         static_cast<uint32_t>(b[offset + 2]) << 16 | static_cast<uint32_t>(b[offset + 3]) << 24;
}

size_t TrimmedLength(Bytes b) {
  size_t n = b.size();
  while (n > 0 && b[n - 1] == 0) --n;
  return n;
}

bool AllZero(Bytes b) { return TrimmedLength(b) == 0; }

// Up to the last non-zero byte, or for packed data at least up to where its
// decoder stops: the stream's last word may be all zero (the end code at
// its start), and without it the stream is cut short. Packed data that does
// not decode (or unpacks to more than the player takes) keeps whole words.
size_t DataLength(Bytes b) {
  const size_t n = TrimmedLength(b);
  if (!Jcalg1IsPacked(b)) return n;
  const Jcalg1Result r = Jcalg1Decode(b);
  if (r.ok) return std::max(n, r.packed_size);
  return n > kJcalg1HeaderSize ? std::min(b.size(), kJcalg1HeaderSize + (n - kJcalg1HeaderSize + 3) / 4 * 4) : n;
}

// Text up to its first zero (or the region's end).
Bytes TextPart(Bytes b) {
  size_t n = 0;
  while (n < b.size() && b[n] != 0) ++n;
  return b.first(n);
}

std::string IntText(uint32_t w) { return std::to_string(static_cast<int32_t>(w)); }

std::string HexText(uint32_t w) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%06X", w);
  return buf;
}

std::string Join(const Pairs& pairs, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < pairs.size(); ++i) out += (i ? std::string(sep) : "") + pairs[i];
  return out;
}

std::string ExtensionOf(Bytes d) {
  auto starts = [&](std::string_view m) {
    return d.size() >= m.size() && std::equal(m.begin(), m.end(), d.begin(),
                                               [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
  };
  if (starts("JC")) return ".jc";
  if (starts("\x89PNG")) return ".png";
  if (starts("\xFF\xD8\xFF")) return ".jpg";
  if (starts("BM")) return ".bmp";
  if (starts("PSID") || starts("RSID")) return ".sid";
  if (starts("MPAK")) return ".mpak";
  if (starts("MZ")) return ".dll";
  return ".bin";
}

class Dumper {
 public:
  explicit Dumper(Bytes block) : block_(block) {}

  DumpResult Run(const std::string& source_name);

 private:
  Bytes Region(uint32_t offset, uint32_t size) const { return block_.subspan(offset, size); }

  // The value of a named field in manifest syntax; nullopt if the type
  // cannot carry these bits (a NaN float).
  static std::optional<std::string> FieldValue(FieldType type, uint32_t w) {
    switch (type) {
      case FieldType::Colour: return HexText(w);
      case FieldType::Float: return TomlFloat(w);
      default: return IntText(w);
    }
  }

  // Named fields of `role` over the first `words` words, if every non-zero
  // word has a name.
  static std::optional<Pairs> NamedFields(std::string_view role, Bytes b, uint32_t words) {
    const std::vector<ManifestField> fields = ManifestFieldsOf(role);
    if (fields.empty()) return std::nullopt;
    for (uint32_t i = 0; i < words; ++i) {
      if (Word(b, 4 * i) == 0) continue;
      bool named = false;
      for (const ManifestField& f : fields) named = named || f.offset == 4 * i;
      if (!named) return std::nullopt;
    }
    Pairs out;
    for (const ManifestField& f : fields) {
      // A field at 0, the packer's default, is left out.
      if (f.offset + 4 > 4 * words || Word(b, f.offset) == 0) continue;
      const std::optional<std::string> v = FieldValue(f.type, Word(b, f.offset));
      if (!v) return std::nullopt;
      out.push_back(std::string(f.name) + " = " + *v);
    }
    return out;
  }

  // The used words as `ints`, or as `values` when the block has floats.
  static std::string RawWords(std::string_view role, Bytes b, uint32_t words) {
    uint32_t used = words;
    while (used > 0 && Word(b, 4 * (used - 1)) == 0) --used;
    bool floats = false;
    std::vector<std::string> items;
    for (uint32_t i = 0; i < used; ++i) {
      const uint32_t w = Word(b, 4 * i);
      std::optional<std::string> f = WordIsFloat(role, i) ? TomlFloat(w) : std::nullopt;
      floats = floats || f.has_value();
      items.push_back(f ? *f : IntText(w));  // NaN bits stay an integer word
    }
    std::string out = floats ? "values = [" : "ints = [";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
    return out + "]";
  }

  static Pairs Words(std::string_view role, Bytes b, uint32_t words) {
    if (std::optional<Pairs> named = NamedFields(role, b, words)) return *named;
    return {RawWords(role, b, words)};
  }

  // `text = "..."` when short and UTF-8, else a file.
  Pairs TextBody(Bytes text, const std::string& file_base) {
    if (text.empty()) return {};
    if (text.size() <= kInlineTextLimit && IsUtf8(text)) {
      return {"text = " + TomlString(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()))};
    }
    return {AddFile(file_base + ".txt", text)};
  }

  // A music pack that kalv-pack would build again from its PSID tunes
  // (packed with JCALG1 or not) is written back as the list of tunes.
  bool DumpTuneList(Bytes b, int32_t recorded) {
    if (recorded <= 0 || static_cast<uint32_t>(recorded) > b.size()) return false;
    const Bytes stored = b.first(static_cast<size_t>(recorded));
    if (!AllZero(b.subspan(stored.size()))) return false;
    std::vector<uint8_t> plain(stored.begin(), stored.end());
    const bool packed = Jcalg1IsPacked(stored);
    if (packed) {
      Jcalg1Result r = Jcalg1Decode(stored);
      if (!r.ok) return false;
      plain = std::move(r.data);
    }
    if (!IsMusicPack(plain)) return false;
    const auto tunes = PackTunes(plain);
    std::vector<std::vector<uint8_t>> files;
    for (const auto& t : tunes) files.emplace_back(t.begin(), t.end());
    while (!files.empty() && files.back().empty()) files.pop_back();
    for (const auto& f : files) {
      PsidTune tune;
      std::string error;
      if (!f.empty() && !ParsePsid(f, tune, error)) return false;
    }
    if (files.empty() || BuildMusicPack(files) != plain) return false;
    if (packed && Jcalg1Encode(plain) != std::vector<uint8_t>(stored.begin(), stored.end())) return false;
    std::string list = "tunes = [";
    for (size_t i = 0; i < files.size(); ++i) {
      if (i > 0) list += ", ";
      if (files[i].empty()) {
        list += "\"\"";
      } else {
        const std::string name = "tune" + std::to_string(i) + ".sid";
        result_.files.push_back({name, files[i]});
        list += TomlString(name);
      }
    }
    Pairs p = {list + "]"};
    if (packed) p.push_back("pack = true");
    Table("slots." + std::string(slot::MusicData.role), "# a music pack of PSID tunes\n", p);
    return true;
  }

  template <size_t N>
  static bool IsMarker(Bytes b, const char (&marker)[N]) {
    return b.size() >= N && std::memcmp(b.data(), marker, N) == 0 && AllZero(b.subspan(N));
  }

  // `lines = [...]` when the text is lines with the slot's endings, closed
  // by its text end and followed by zeros; else a file of its bytes.
  Pairs LinesBody(Bytes b, const SlotSchema& schema, const std::string& file_base) {
    std::vector<std::string> lines;
    size_t at = 0;
    bool fits = false;
    const std::string_view end(schema.line_end, schema.line_end_size);
    while (at < b.size()) {
      if (b[at] == schema.text_end) {
        fits = AllZero(b.subspan(at + 1));
        break;
      }
      size_t stop = at;
      while (stop < b.size() && b[stop] >= 32 && b[stop] != schema.text_end) ++stop;
      if (stop + end.size() > b.size()) break;
      bool ending = true;
      for (size_t k = 0; k < end.size(); ++k) ending = ending && b[stop + k] == static_cast<uint8_t>(end[k]);
      if (!ending) break;
      const Bytes line = b.subspan(at, stop - at);
      if (!IsUtf8(line)) break;
      lines.emplace_back(reinterpret_cast<const char*>(line.data()), line.size());
      at = stop + end.size();
    }
    if (fits) {
      std::string out = "lines = [";
      for (size_t i = 0; i < lines.size(); ++i) out += (i ? ", " : "") + TomlString(lines[i]);
      return {out + "]"};
    }
    return {AddFile(file_base + ".txt", b.first(DataLength(b)))};
  }

  // `points = [[x, y], ...]` for a plain path, else a file.
  Pairs PathBody(Bytes b, const std::string& file_base) {
    const auto i16 = [&b](size_t at) { return static_cast<int16_t>(static_cast<uint16_t>(b[at] | (b[at + 1] << 8))); };
    const int32_t last = b.size() >= 6 ? i16(4) : -1;
    const size_t used = 6 + 4 * static_cast<size_t>(last + 1);
    if (b.size() >= 6 && AllZero(b.first(4)) && last >= 0 && last <= 255 && used <= b.size() &&
        AllZero(b.subspan(used))) {
      std::string out = "points = [";
      for (int32_t k = 0; k <= last; ++k) {
        const size_t p = 6 + 4 * static_cast<size_t>(k);
        out += (k ? ", [" : "[") + std::to_string(i16(p)) + ", " + std::to_string(i16(p + 2)) + "]";
      }
      return {out + "]"};
    }
    return {AddFile(file_base + ".bin", b.first(DataLength(b)))};
  }

  std::string AddFile(const std::string& name, Bytes data) {
    result_.files.push_back({name, std::vector<uint8_t>(data.begin(), data.end())});
    return "file = " + TomlString(name);
  }

  // How many bytes of a file-backed item to write: up to its last non-zero
  // byte, but at least the length the block records for it, the size a BMP
  // header gives, or the length of a packed stream.
  static size_t StoredLength(Bytes b, std::optional<int32_t> recorded) {
    size_t n = DataLength(b);
    if (recorded && *recorded > 0) n = std::max<size_t>(n, static_cast<size_t>(*recorded));
    if (n >= 6 && b[0] == 'B' && b[1] == 'M') n = std::max<size_t>(n, Word(b, 2));
    return std::min(n, b.size());
  }

  // A file-backed item; adds the comment for packed data to `comment`.
  Pairs FileItem(Bytes b, const std::string& file_base, std::optional<int32_t> recorded, std::string* comment) {
    const Bytes data = b.first(StoredLength(b, recorded));
    if (comment && data.size() >= 6 && data[0] == 'J' && data[1] == 'C') {
      *comment = "# JCALG1-packed (" + std::to_string(Word(data, 2)) +
                 " bytes unpacked); the file is the packed data as stored\n";
    }
    // The picture objects' area holds several pictures back to back: it is
    // raw data, whatever its first picture is.
    const bool area = file_base == slot::Layer23Pictures.role;
    return {AddFile(file_base + (area && ExtensionOf(data) != ".jc" ? std::string(".bin") : ExtensionOf(data)), data)};
  }

  void Table(const std::string& header, const std::string& comment, const Pairs& pairs) {
    tables_ += "\n" + comment + "[" + header + "]\n" + Join(pairs, "\n") + "\n";
  }

  void DumpSettings();
  void DumpTimeline();
  void DumpSlot(const SlotInfo& slot);
  void DumpItems(const SlotInfo& slot, const SlotSchema& schema);
  void DumpChain(const SlotInfo& slot);

  Bytes block_;
  DumpResult result_;
  std::string settings_, timeline_, shorthand_, tables_;
};

void Dumper::DumpSettings() {
  // Settings at the value an empty manifest gives them are left out.
  for (const SettingField& f : kSettingFields) {
    if (f.type == FieldType::Text) {
      const Bytes text = TextPart(Region(f.offset, f.size));
      if (text.empty()) continue;
      const std::string value =
          IsUtf8(text) ? TomlString(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()))
                       : TomlByteList(text);
      settings_ += std::string(f.name) + " = " + value + "\n";
      continue;
    }
    const uint32_t w = Word(block_, f.offset);
    if (w == static_cast<uint32_t>(f.manifest_default)) continue;
    const std::optional<std::string> v = FieldValue(f.type, w);
    settings_ += std::string(f.name) + " = " + (v ? *v : IntText(w)) + "\n";
  }
}

void Dumper::DumpTimeline() {
  const Bytes header = Region(slot::TimelineHeader.offset, slot::TimelineHeader.capacity);
  if (Word(header, 8) == 0) {
    for (const ManifestField& f : ManifestFieldsOf(slot::TimelineHeader.role)) {
      timeline_ += std::string(f.name) + " = " + IntText(Word(header, f.offset)) + "\n";
    }
  } else {
    std::vector<int32_t> h;
    for (uint32_t i = 0; i < 4; ++i) h.push_back(static_cast<int32_t>(Word(header, 4 * i)));
    timeline_ += "header = " + TomlIntList(h) + "\n";
  }
  // Entries by name when they list each layer once, else as raw integers.
  const Bytes entries = Region(slot::TimelineEntries.offset, slot::TimelineEntries.capacity);
  bool seen[25] = {};
  bool named = true;
  for (uint32_t k = 0; k < 25; ++k) {
    const uint32_t id = Word(entries, 16 * k);
    if (id >= 25 || seen[id]) named = false;
    if (id < 25) seen[id] = true;
  }
  const std::vector<ManifestField> fields = ManifestFieldsOf("TimelineEntry");
  timeline_ += "entries = [\n";
  for (uint32_t k = 0; k < 25; ++k) {
    const Bytes e = entries.subspan(16 * k, 16);
    if (named) {
      Pairs p;
      for (const ManifestField& f : fields) p.push_back(std::string(f.name) + " = " + IntText(Word(e, f.offset)));
      timeline_ += "  { " + Join(p, ", ") + " },\n";
    } else {
      std::vector<int32_t> w;
      for (uint32_t i = 0; i < 4; ++i) w.push_back(static_cast<int32_t>(Word(e, 4 * i)));
      timeline_ += "  " + TomlIntList(w) + ",\n";
    }
  }
  timeline_ += "]\n";
}

void Dumper::DumpItems(const SlotInfo& slot, const SlotSchema& schema) {
  std::vector<std::string> items;
  for (uint32_t i = 0; i < schema.item_count; ++i) {
    const Bytes b = Region(slot.offset + i * schema.item_stride, schema.item_stride);
    const std::string base = std::string(slot.role) + "." + std::to_string(i);
    Pairs p;
    if (AllZero(b)) {
      // empty item
    } else if (schema.item_form == SlotForm::Text) {
      const uint32_t lead = 4 * schema.item_leading_ints;
      if (!AllZero(b.first(lead))) p = Words(schema.item_role, b, schema.item_leading_ints);
      for (const std::string& t : TextBody(TextPart(b.subspan(lead)), base)) p.push_back(t);
    } else {
      p = FileItem(b, base, std::nullopt, nullptr);
    }
    items.push_back(p.empty() ? "{}" : "{ " + Join(p, ", ") + " }");
  }
  while (!items.empty() && items.back() == "{}") items.pop_back();
  std::string list = "items = [\n";
  for (const std::string& it : items) list += "  " + it + ",\n";
  Table("slots." + std::string(slot.role), "", {list + "]"});
}

void Dumper::DumpChain(const SlotInfo& slot) {
  const Bytes b = Region(slot.offset, slot.capacity);
  std::vector<Bytes> entries;
  size_t pos = 0;
  bool ok = true;
  while (true) {
    if (pos + 4 > b.size()) {
      ok = false;
      break;
    }
    const uint32_t len = Word(b, pos);
    if (len == 0) break;
    if (len > b.size() - pos - 4) {
      ok = false;
      break;
    }
    entries.push_back(b.subspan(pos + 4, len));
    pos += 4 + len;
  }
  // Anything after the ending zero would be lost as entries: keep it raw.
  if (!ok || !AllZero(b.subspan(std::min(pos + 4, b.size())))) {
    Table("slots." + std::string(slot.role), "# not a well-formed chain: written as raw bytes\n",
          {AddFile(std::string(slot.role) + ".bin", b.first(DataLength(b)))});
    return;
  }
  std::string list = "items = [\n";
  for (size_t i = 0; i < entries.size(); ++i) {
    // Object texts as .vec or .bob files; packed entries as stored.
    const bool packed = entries[i].size() >= 2 && entries[i][0] == 'J' && entries[i][1] == 'C';
    const std::string kind = std::string_view(slot.role) == slot::Layer8Objects.role ? ".bob" : ".vec";
    const std::string name = std::string(slot.role) + "." + std::to_string(i) + (packed ? ".jc" : kind);
    list += "  { " + AddFile(name, entries[i]) + " },\n";
  }
  Table("slots." + std::string(slot.role), "", {list + "]"});
}

void Dumper::DumpSlot(const SlotInfo& slot) {
  const SlotSchema schema = SchemaOf(slot);
  const Bytes b = Region(slot.offset, slot.capacity);
  const std::string role = slot.role;
  // The recorded lengths are written whenever their item is there, so that
  // packing again does not fill in a different one.
  const bool recorded_length_item =
      (role == slot::PluginSize.role && !AllZero(Region(slot::PluginModule.offset, slot::PluginModule.capacity))) ||
      (role == slot::MusicLength.role && !AllZero(Region(slot::MusicData.offset, slot::MusicData.capacity)));
  if (schema.form == SlotForm::Timeline || (AllZero(b) && !recorded_length_item)) return;

  switch (schema.form) {
    case SlotForm::Timeline: return;
    case SlotForm::Params:
      if (slot.capacity == 4) {  // a single number: `Role = value` in [slots]
        const std::optional<std::string> f = WordIsFloat(role, 0) ? TomlFloat(Word(b, 0)) : std::nullopt;
        shorthand_ += role + " = " + (f ? *f : IntText(Word(b, 0))) + "\n";
      } else {
        Table("slots." + role, "", Words(role, b, slot.capacity / 4));
      }
      return;
    case SlotForm::Text: {
      Pairs p;
      const uint32_t lead = 4 * schema.leading_ints;
      if (lead > 0 && !AllZero(b.first(lead))) p = Words(role, b, schema.leading_ints);
      for (const std::string& t : TextBody(TextPart(b.subspan(lead)), role)) p.push_back(t);
      Table("slots." + role, "", p);
      return;
    }
    case SlotForm::Name: {
      const Bytes text = TextPart(b);
      if (text.empty()) return;  // bytes after a leading zero are never read as the name
      const std::string value =
          IsUtf8(text) ? "text = " + TomlString(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()))
                       : "bytes = " + TomlByteList(text);
      Table("slots." + role, "", {value});
      return;
    }
    case SlotForm::Items: DumpItems(slot, schema); return;
    case SlotForm::Chain: DumpChain(slot); return;
    case SlotForm::Lines: Table("slots." + role, "", LinesBody(b, schema, role)); return;
    case SlotForm::Path: Table("slots." + role, "", PathBody(b, role)); return;
    case SlotForm::KeyTable:
      if (const std::optional<std::string> items = FunctionKeyItemsText(b)) {
        Table("slots." + role, "", {*items});
      } else {
        Table("slots." + role, "# entries that the items form cannot hold: written as raw bytes\n",
              FileItem(b, role, std::nullopt, nullptr));
      }
      return;
    case SlotForm::Image:
    case SlotForm::Library:
    case SlotForm::Music:
    case SlotForm::Blob:
    case SlotForm::Pictures:
    case SlotForm::Script: {
      std::optional<int32_t> recorded;
      if (schema.length_slot) recorded = static_cast<int32_t>(Word(block_, schema.length_slot->offset));
      if (role == slot::MusicData.role) {
        const Bytes name = TextPart(b);
        if (*recorded == -1 && !name.empty() && IsUtf8(name) && AllZero(b.subspan(name.size()))) {
          Table("slots." + role, "# the player reads this file at run time\n",
                {"runtime_file = " +
                 TomlString(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()))});
          return;
        }
      }
      if (role == slot::MusicData.role && recorded && DumpTuneList(b, *recorded)) return;
      // The markers kalv-pack writes itself for a description with music
      // or with the equalizer on.
      if (role == slot::MusicModule.role && IsMarker(b, kBuiltInPlayerMarker) &&
          !AllZero(Region(slot::MusicData.offset, slot::MusicData.capacity))) {
        return;
      }
      if (role == slot::SpectrumModule.role && IsMarker(b, kBuiltInSpectrumMarker) &&
          Word(block_, setting::EqualizerOn.offset) != 0) {
        return;
      }
      // A script whose slot holds nothing past the script proper is
      // written in the script language; it assembles to the same bytes.
      if (schema.form == SlotForm::Script && AllZero(b.subspan(kScriptBytes))) {
        const std::string text = DisassembleScript(b.first(kScriptBytes));
        const std::string name = role + ".script";
        Table("slots." + role, "# the script in kalv-pack's script language (docs/script.md)\n",
              {"script = " + TomlString(name)});
        result_.files.push_back({name, std::vector<uint8_t>(text.begin(), text.end())});
        return;
      }
      std::string comment;
      const bool raw_data = schema.form == SlotForm::Blob || schema.form == SlotForm::Pictures ||
                            schema.form == SlotForm::Script;
      const Pairs p = FileItem(b, role, recorded, raw_data ? nullptr : &comment);
      Table("slots." + role, comment, p);
      return;
    }
  }
}

DumpResult Dumper::Run(const std::string& source_name) {
  DumpSettings();
  DumpTimeline();
  for (const SlotInfo& s : kSlots) DumpSlot(s);
  std::string safe_name;
  for (const char c : source_name) safe_name += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  result_.manifest = "# Demo description dumped by kalv-pack " + std::string(kVersion) + " from " + safe_name +
                     ".\n# Pack it again with: kalv-pack manifest.toml -o OUT\n\n[settings]\n" + settings_ +
                     "\n[timeline]\n" + timeline_ + (shorthand_.empty() ? "" : "\n[slots]\n" + shorthand_) +
                     tables_;
  return std::move(result_);
}

}  // namespace

DumpResult DumpBlock(std::span<const uint8_t> block, const std::string& source_name) {
  if (block.size() < kDemoBlockSize) FailTool("internal error: short block");
  return Dumper(block.first(kDemoBlockSize)).Run(source_name);
}

size_t DumpDemoFile(const std::string& input_path, const std::string& dir) {
  const FileRead input = ReadFileBytes(input_path, kMaxDumpInput);
  if (!input.ok) FailTool("cannot read " + input_path + ": " + input.error);
  const std::optional<std::vector<uint8_t>> block = DemoBlockOf(input.data);
  if (!block) {
    FailTool(input_path + " holds no demo description (\"KALVDAT\" followed by a whole block of " +
             std::to_string(kDemoBlockSize) + " bytes)");
  }
  const DumpResult dump = DumpBlock(*block, input_path);
  MakeFolders(dir);
  const std::filesystem::path folder(dir);
  // None of the files written may be the file being dumped, nor something
  // that cannot be written: both are refused before anything is written.
  std::vector<std::string> outputs = {(folder / "manifest.toml").string()};
  for (const DumpFile& f : dump.files) outputs.push_back((folder / f.name).string());
  for (const std::string& out : outputs) {
    RefuseOutputThatIsAnInput(out, {input.id});
    ResolveOutput(out);
  }
  for (const DumpFile& f : dump.files) WriteOutput((folder / f.name).string(), f.data, std::nullopt);
  const std::string& m = dump.manifest;
  WriteOutput(outputs[0], std::span(reinterpret_cast<const uint8_t*>(m.data()), m.size()), std::nullopt);
  return dump.files.size();
}

}  // namespace kalv::pack

/*
 * Turns a loaded demo description into plain text: one line for where the block came from, and a
 * longer report on what it holds. The report first copies the settings into an EngineSettings,
 * then goes through the layers, the slots and the timeline. Each slot that is not all zero gets a
 * line: its bytes are unpacked if they look packed, then named by their leading bytes. The
 * functions keep no state between calls and return strings, so printing is left to the caller.
 */
#include "shell/demo_info.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>

#include "platform/codecs/image_codec.h"
#include "platform/jcalg1/jcalg1.h"
#include "shell/demo_description.h"
#include "shell/engine_settings.h"
#include "shell/layer_registry.h"

namespace kalv {
namespace {

const char* KindName(SlotKind k) {
  switch (k) {
    case SlotKind::Image: return "picture";
    case SlotKind::Text: return "text";
    case SlotKind::Data: return "data";
    case SlotKind::Params: return "parameters";
    case SlotKind::Library: return "library";
    case SlotKind::Music: return "music";
    case SlotKind::Name: return "name";
  }
  return "";
}

// Bytes up to the last one that is not 0.
size_t UsedBytes(std::span<const uint8_t> b) {
  // Zeros inside the data still count, those at its end do not: the number 256, stored as 00 01 00
  // 00, uses 2 bytes.
  size_t n = b.size();
  while (n > 0 && b[n - 1] == 0) --n;
  return n;
}

bool StartsWith(std::span<const uint8_t> b, std::string_view magic) {
  // The size test must come first, as std::equal reads magic.size() bytes of b unchecked. The cast
  // matters where char is signed: '\x89' would otherwise be negative and never match.
  return b.size() >= magic.size() && std::equal(magic.begin(), magic.end(), b.begin(), [](char m, uint8_t c) {
           return static_cast<uint8_t>(m) == c;
         });
}

std::string Text(std::span<const uint8_t> b, size_t at, size_t max) {
  std::string s;
  for (size_t i = at; i < b.size() && i < at + max && b[i] != 0; ++i) {
    s += (b[i] >= 32 && b[i] < 127) ? static_cast<char>(b[i]) : '?';
  }
  return s;
}

// "PNG 320 x 200", "PSID "Title" by Author", ...: what the bytes are.
std::string Content(std::span<const uint8_t> b, SlotKind kind) {
  // Tunes and music packs are recognised in a slot of any kind, before the kind is looked at. Text
  // stops at the end of b, so a header cut short gives shorter or empty names.
  if (StartsWith(b, "PSID") || StartsWith(b, "RSID")) {
    return std::string(b.begin(), b.begin() + 4) + " \"" + Text(b, 0x16, 32) + "\" by " + Text(b, 0x36, 32);
  }
  if (StartsWith(b, "MPAK")) return "music pack";
  if (kind != SlotKind::Image) return "";
  const char* format = StartsWith(b, "\x89PNG") ? "PNG" : StartsWith(b, "\xFF\xD8") ? "JPEG" : StartsWith(b, "BM") ? "BMP" : nullptr;
  if (format == nullptr) return "not a picture the player reads";
  Surface s;
  if (!DecodeImageBytes(b, s)) return std::string(format) + ", cannot be decoded";
  return std::string(format) + " " + std::to_string(s.width) + " x " + std::to_string(s.height);
}

std::string SlotLine(const DemoDescription& demo, const SlotInfo& slot) {
  const std::span<const uint8_t> bytes = demo.SlotBytes(slot);
  const size_t used = UsedBytes(bytes);
  char head[160];
  std::snprintf(head, sizeof head, "  %-22s %-10s %8zu of %8u bytes", slot.role, KindName(slot.kind), used,
                slot.capacity);
  std::string line = head;
  std::string what;
  if (StartsWith(bytes, "JC") && bytes.size() >= 6) {
    const Jcalg1Result unpacked = Jcalg1Decode(bytes);
    what = unpacked.ok ? "packed, " + std::to_string(unpacked.data.size()) + " bytes unpacked" : "packed, damaged";
    if (unpacked.ok) {
      const std::string inner = Content(unpacked.data, slot.kind);
      if (!inner.empty()) what += "; " + inner;
    }
  } else {
    what = Content(bytes, slot.kind);
  }
  if (!what.empty()) line += "  " + what;
  return line + "\n";
}

}  // namespace

std::string DescribeDemoSource(const DemoLoadResult& loaded) {
  if (loaded.source == DemoSource::Builtin) return "Description: built into the player\n";
  const std::string form = loaded.compressed
                               ? "zstd-compressed (" + std::to_string(loaded.stored_size) + " bytes)"
                               : "plain (" + std::to_string(loaded.stored_size) + " bytes)";
  // A file that is nothing but the block also counts as appended, with offset 0; it is described
  // as "in" the file instead.
  if (loaded.appended && loaded.offset > 0) return "Description: appended to " + loaded.file + ", " + form + "\n";
  return "Description: in " + loaded.file + " at offset " + std::to_string(loaded.offset) + ", " + form + "\n";
}

std::string DescribeDemo(const DemoDescription& demo) {
  EngineSettings s;
  CopyLayerSettings(demo, s);
  CopyDisplaySettings(demo, s);
  std::string out = "Title: \"" + s.Title + "\"\n";
  static const char* kModes[] = {"window", "full screen", "window of the desktop's size"};
  const std::string mode = s.DisplayMode >= 0 && s.DisplayMode <= 2 ? kModes[s.DisplayMode] : "window";
  out += "Display: " + mode + " " + std::to_string(s.Width) + " x " + std::to_string(s.Height) + ", frame rate " +
         (s.FrameRate > 0 ? std::to_string(s.FrameRate) : std::string("of the desktop")) + ", border " +
         std::to_string(s.BorderPercent) + "%, exit key " + std::to_string(s.ExitKey) + "\n";
  // SlotEmpty looks at the first 4 bytes only, while the slot list below looks at them all, so a
  // script with 4 leading zeros and data after them is "none" here yet listed there.
  out += std::string("Music: ") + (s.MusicOn ? "on" : "off") + "; fade: " + (s.FadeOn ? "on" : "off") +
         "; sequence script: " + (demo.SlotEmpty(slot::SequenceScript) ? "none" : "yes") + "\n";

  out += "Layers on:\n";
  bool any = false;
  for (const LayerRow& row : LayerRegistry()) {
    if (row.flag == nullptr || s.*row.flag == 0) continue;
    any = true;
    const std::string id = row.id >= 0 ? std::to_string(row.id) : std::string("late");
    // Pads to a column of 5: "7" gets 4 spaces, "11" gets 3, "late" gets 1. The cap at 4 keeps one
    // space and stops the unsigned subtraction from wrapping.
    out += "  " + id + std::string(5 - std::min<size_t>(4, id.size()), ' ') + row.name + "\n";
  }
  if (!any) out += "  none\n";

  out += "Slots in use:\n";
  for (const SlotInfo& slot : kSlots) {
    // A number slot holding 0 is left out as well, as all its bytes are zero.
    if (UsedBytes(demo.SlotBytes(slot)) > 0) out += SlotLine(demo, slot);
  }

  // Widened to 64 bits before multiplying, as a tick length above 85899345 would overflow an int.
  // A tick length of 4 gives 100 ms.
  out += "Timeline (loop length " + std::to_string(demo.ReadInt(field::TimelineHeader::LoopLength)) +
         ", tick " + std::to_string(25 * int64_t{demo.ReadInt(field::TimelineHeader::TickLength)}) + " ms):\n";
  out += "  pos  layer  takes part  start  end\n";
  namespace entry = field::TimelineEntries::Entry;
  for (uint32_t k = 0; k < entry::kRun.count; ++k) {
    char line[96];
    std::snprintf(line, sizeof line, "  %3u  %5d  %-10s  %5d  %3d\n", k, demo.ReadInt(entry::Layer, k),
                  demo.ReadInt(entry::TakesPart, k) ? "yes" : "no", demo.ReadInt(entry::StartTick, k),
                  demo.ReadInt(entry::EndTick, k));
    out += line;
  }
  return out;
}

}  // namespace kalv

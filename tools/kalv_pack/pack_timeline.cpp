// The [timeline] table: the header (loop length, tick length, fade between
// rounds) and the 25 entries that give the drawing order, which layers take
// part and their start and end ticks.
#include <array>
#include <string>

#include "shell/demo_layout.h"
#include "shell/show_checks.h"
#include "tools/kalv_pack/pack_context.h"
#include "tools/kalv_pack/pack_error.h"
#include "tools/kalv_pack/slot_schema.h"
#include "tools/kalv_pack/toml_values.h"

namespace kalv::pack {
namespace {

constexpr uint32_t kLayerCount = 25;
constexpr uint32_t kEntrySize = 16;

struct Entry {
  std::array<uint32_t, 4> words{};
  bool checked = false;  // given as a table: its layer id is checked
};

// One entry: a raw list of up to four integers, stored as given, or a table
// of named fields whose Layer must be a layer id listed by no other entry.
Entry ReadEntry(const toml::node& node, uint32_t index) {
  const std::string what = "timeline entry " + std::to_string(index);
  Entry e;
  if (const toml::array* raw = node.as_array()) {
    if (raw->size() > 4) Fail(node, what + " has " + std::to_string(raw->size()) + " integers, an entry holds 4");
    for (size_t i = 0; i < raw->size(); ++i) {
      e.words[i] = ExpectWord((*raw)[i], what + "[" + std::to_string(i) + "]", WordKind::Signed);
    }
    return e;
  }
  const toml::table& t = ExpectTable(node, what);
  bool has_layer = false;
  for (const auto& [key, value] : InSourceOrder(t)) {
    const ManifestField* f = FindManifestField("TimelineEntry", key);
    if (!f) Fail(*value, "unknown key '" + key + "' in " + what + " (expected Layer, TakesPart, StartTick, EndTick)");
    e.words[f->offset / 4] = ExpectWord(*value, key, WordKindOf(f->type));
    if (f->offset == 0) {
      has_layer = true;
      if (e.words[0] >= kLayerCount) Fail(*value, "Layer = " + std::to_string(static_cast<int32_t>(e.words[0])) + " is not a layer id (0-24)");
    }
  }
  if (!has_layer) Fail(node, what + " needs Layer");
  // A layer that appears at a start tick and ends before it would vanish at
  // its first tick.
  const auto start = static_cast<int32_t>(e.words[2]), end = static_cast<int32_t>(e.words[3]);
  if (start > 0 && end < start) {
    Fail(node, what + ": EndTick " + std::to_string(end) + " precedes StartTick " + std::to_string(start) +
                   " (the layer would vanish at its first tick)");
  }
  e.checked = true;
  return e;
}

}  // namespace

void PackTimeline(PackContext& ctx, const toml::table* timeline) {
  std::array<uint32_t, 4> header{};
  std::vector<Entry> entries;
  const toml::node* entries_node = nullptr;

  if (timeline) {
    // Raw header first, then named fields over it, wherever they stand.
    std::vector<std::pair<const ManifestField*, const toml::node*>> named;
    for (const auto& [key, node] : InSourceOrder(*timeline)) {
      if (key == "header") {
        const toml::array& a = ExpectArray(*node, "header");
        if (a.size() > 4) Fail(*node, "header has " + std::to_string(a.size()) + " integers, the timeline header holds 4");
        for (size_t i = 0; i < a.size(); ++i) {
          header[i] = ExpectWord(a[i], "header[" + std::to_string(i) + "]", WordKind::Signed);
        }
      } else if (key == "entries") {
        entries_node = node;
      } else if (const ManifestField* f = FindManifestField(slot::TimelineHeader.role, key)) {
        named.emplace_back(f, node);
      } else {
        Fail(*node, "unknown key '" + key +
                        "' in [timeline] (expected LoopLength, TickLength, FadeBetweenRounds, header, entries)");
      }
    }
    for (const auto& [f, node] : named) {
      header[f->offset / 4] = ExpectWord(*node, f->name, WordKindOf(f->type));
      ctx.places[f->role + "." + f->name] = LineOf(*node);
    }
  }

  if (entries_node) {
    const toml::array& a = ExpectArray(*entries_node, "entries");
    if (a.size() > kLayerCount) {
      Fail(*entries_node, "entries has " + std::to_string(a.size()) + " entries, the timeline holds 25");
    }
    for (size_t i = 0; i < a.size(); ++i) {
      entries.push_back(ReadEntry(a[i], static_cast<uint32_t>(i)));
      ctx.places[TimelineEntryPlace(static_cast<int>(i))] = LineOf(a[i]);
    }
  }
  // A layer given by a table entry appears once in the drawing order; the
  // later of two entries that list it is the one reported.
  std::array<uint32_t, kLayerCount> count{};
  std::array<size_t, kLayerCount> first{};
  for (size_t i = 0; i < entries.size(); ++i) {
    const uint32_t id = entries[i].words[0];
    if (id >= kLayerCount) continue;
    if (count[id]++ == 0) {
      first[id] = i;
    } else if (entries[i].checked || entries[first[id]].checked) {
      Fail(entries_node->as_array()->at(i), "layer " + std::to_string(id) + " is listed twice in the timeline");
    }
  }
  // Entries not given take the layer ids not listed yet, in ascending order,
  // without taking part, so every layer has its place in the drawing order.
  // Fewer than 25 entries given leave at least that many ids unlisted.
  uint32_t next_id = 0;
  while (entries.size() < kLayerCount) {
    while (count[next_id] != 0) ++next_id;
    Entry e;
    e.words[0] = next_id;
    count[next_id] = 1;
    entries.push_back(e);
  }

  for (uint32_t i = 0; i < 4; ++i) PutWord(ctx.block, slot::TimelineHeader.offset + 4 * i, header[i]);
  for (uint32_t k = 0; k < kLayerCount; ++k) {
    for (uint32_t i = 0; i < 4; ++i) {
      PutWord(ctx.block, slot::TimelineEntries.offset + kEntrySize * k + 4 * i, entries[k].words[i]);
    }
  }
}

}  // namespace kalv::pack

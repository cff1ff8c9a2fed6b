// The table of show checks. Each row looks at one kind of mistake across
// every layer it applies to; the facts about the timeline and the script
// that several rows need are gathered once first.
#include "shell/show_checks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <span>

#include "effects/script/script_commands.h"
#include "shell/demo_description.h"
#include "shell/layer_names.h"
#include "shell/param_fields.h"

namespace kalv {
namespace {

constexpr int32_t kLayers = kLayerNameCount;
constexpr int32_t kFunctionKeyLayer = 24;

// What the timeline and the script do with each layer.
struct ShowFacts {
  const DemoDescription& d;
  std::array<int, kLayers> entry{};  // the entry the player takes for the layer (the last listing it), or -1
  bool script = false;               // a sequence script drives the show
  std::array<bool, kLayers> script_shows{};  // some ON, TOGGLE or RANDOM of the script reaches the layer
  std::vector<int32_t> script_subjects;      // layers 0-24 the script switches on by number
  // The script selects the layer as its target, so its property commands
  // may give it the alpha, zoom or size its block leaves at 0.
  std::array<bool, kLayers> script_selects{};

  explicit ShowFacts(const DemoDescription& demo) : d(demo) { entry.fill(-1); }

  bool On(int32_t id) const { return d.ReadInt(*kLayerNames[id].on) != 0; }
  bool TakesPart(int32_t id) const {
    return entry[id] >= 0 && d.ReadInt(field::TimelineEntries::Entry::TakesPart, static_cast<uint32_t>(entry[id])) != 0;
  }
  const char* OnKey(int32_t id) const { return kLayerNames[id].on->name; }
};

using Findings = std::vector<ShowFinding>;

void Add(Findings& out, std::string message, std::vector<std::string> places) {
  out.push_back({std::move(message), std::move(places)});
}

std::string FieldPlace(const ParamField& f, int32_t record = -1) {
  std::string name = f.name;
  if (record >= 0) name = std::string(f.record->name) + std::to_string(record) + name;
  return std::string(f.block->role) + "." + name;
}

// Calls `visit(index, opcode, argument)` for every command of the script
// proper.
template <class Visit>
void ForEachScriptCommand(const DemoDescription& d, Visit visit) {
  const std::span<const uint8_t> script = d.SlotBytes(slot::SequenceScript);
  const size_t end = std::min<size_t>(script.size(), kScriptBytes);
  for (size_t at = 0; at + kScriptCommandBytes <= end; at += kScriptCommandBytes) {
    const auto word = [&](size_t i) { return static_cast<int16_t>(script[i] | script[i + 1] << 8); };
    visit(at / kScriptCommandBytes, word(at), word(at + 2));
  }
}

ShowFacts GatherFacts(const DemoDescription& d) {
  ShowFacts facts(d);
  namespace entry = field::TimelineEntries::Entry;
  for (uint32_t k = 0; k < entry::kRun.count; ++k) {
    const int32_t id = d.ReadInt(entry::Layer, k);
    if (id >= 0 && id < kLayers) facts.entry[id] = static_cast<int>(k);
  }
  facts.script = d.SlotNumber(slot::SequenceScript) != 0;
  if (!facts.script) return facts;
  ForEachScriptCommand(d, [&](size_t, int32_t opcode, int32_t argument) {
    if (opcode == op::Select && IsScriptRegister(argument)) facts.script_selects.fill(true);
    if (opcode == op::Select && argument >= 0 && argument < kLayers) facts.script_selects[argument] = true;
    if (opcode != op::On && opcode != op::Toggle && opcode != op::Random) return;
    if (argument == kScriptSubjectAllLayers || IsScriptRegister(argument)) {
      facts.script_shows.fill(true);  // every layer, or one only known while the show runs
    } else if (argument >= 0 && argument < kLayers) {
      facts.script_shows[argument] = true;
      facts.script_subjects.push_back(argument);
    }
  });
  return facts;
}

// A layer switched on that no timeline entry and no script command shows.
void LayersNothingShows(const ShowFacts& f, Findings& out) {
  const DemoDescription& d = f.d;
  const int32_t loop = d.ReadInt(field::TimelineHeader::LoopLength);
  for (int32_t id = 0; id < kLayers; ++id) {
    if (!f.On(id)) continue;
    const std::string layer = LayerLabel(id);
    if (!f.TakesPart(id)) {
      // FunctionKeysOn also gives the keys their tunes and the plugin; a
      // show may use those without the display.
      if (id == kFunctionKeyLayer) continue;
      Add(out, std::string(f.OnKey(id)) + " is set, but " + layer +
                   " takes part in no timeline entry, so it is never shown (give it an entry with TakesPart = 1)",
          {f.OnKey(id)});
    } else if (f.script && !f.script_shows[id]) {
      Add(out, layer + " takes part, but no command of the script shows it (ON " + std::to_string(id) + " or ON 27)",
          {slot::SequenceScript.role, TimelineEntryPlace(f.entry[id])});
    } else if (!f.script) {
      const auto k = static_cast<uint32_t>(f.entry[id]);
      const int32_t start = d.ReadInt(field::TimelineEntries::Entry::StartTick, k);
      if (loop > 0 && start > loop) {
        Add(out, layer + " starts at tick " + std::to_string(start) + ", after the timeline starts over at tick " +
                     std::to_string(loop) + ", so it never appears",
            {TimelineEntryPlace(f.entry[id]), FieldPlace(field::TimelineHeader::LoopLength)});
      }
    }
  }
}

// A timeline entry or a script command that shows a layer the player never
// prepares, or one the script cannot switch because it takes no part.
void ShownLayersThatAreOff(const ShowFacts& f, Findings& out) {
  for (int32_t id = 0; id < kLayers; ++id) {
    if (f.TakesPart(id) && !f.On(id)) {
      Add(out, TimelineEntryPlace(f.entry[id]) + " shows " + LayerLabel(id) + ", but " + f.OnKey(id) +
                   " is off, so it is never prepared or drawn",
          {TimelineEntryPlace(f.entry[id]), f.OnKey(id)});
    }
  }
  std::array<bool, kLayers> told{};
  for (const int32_t id : f.script_subjects) {
    if (f.TakesPart(id) || told[id]) continue;
    told[id] = true;
    Add(out, "the script shows " + LayerLabel(id) + ", which takes part in no timeline entry, so ON " +
                 std::to_string(id) + " does nothing",
        {slot::SequenceScript.role});
  }
}

// Switch commands, SELECT and SWAP_LAYER that name nothing the player has.
void ScriptSubjectsThatDoNotExist(const ShowFacts& f, Findings& out) {
  if (!f.script) return;
  ForEachScriptCommand(f.d, [&](size_t index, int32_t opcode, int32_t argument) {
    const char* missing = MissingScriptSubject(opcode, argument);
    if (missing == nullptr) return;
    Add(out, "script command " + std::to_string(index) + " (" + std::string(FindScriptCommand(opcode)->name) + " " +
                 std::to_string(argument) + ") names no " + missing,
        {slot::SequenceScript.role});
  });
}

// The slots a switched-on layer cannot do without.
struct Need {
  int32_t id;
  const SlotInfo* slot;
  const char* what;  // "draws with" or "needs"
};
constexpr Need kNeeds[] = {
    {1, &slot::Layer1Image, "needs its picture"},
    {5, &slot::Layer5ShapeName, "needs the name of its shape"},
    {6, &slot::Layer6Objects, "needs its object definitions"},
    {7, &slot::Layer7Image, "needs its picture"},
    {8, &slot::Layer8Objects, "needs its object definitions"},
    {9, &slot::Layer9Image, "needs its logo"},
    {11, &slot::CharsetB, "draws with the character set"},
    {12, &slot::CharsetC, "draws with the character set"},
    {20, &slot::Layer20Image, "needs its picture"},
    {21, &slot::Layer21Text, "needs its text"},
    {18, &slot::Layer18ParamsMore, "needs its text"},
    {22, &slot::Layer22Charset, "draws with the character set"},
    {23, &slot::Layer23Pictures, "needs its pictures"},
    {24, &slot::FunctionKeyFont, "draws with the character set"},
};

// `who` names a part of the layer (a text page), `near` the slot that part
// stands in.
void AddEmpty(const ShowFacts& f, Findings& out, int32_t id, const SlotInfo& slot, const std::string& what,
              const std::string& who = "", const char* near = nullptr) {
  std::vector<std::string> places = {slot.role};
  if (near != nullptr) places.emplace_back(near);
  places.emplace_back(f.OnKey(id));
  Add(out, (who.empty() ? LayerLabel(id) : who) + " " + what + " " + slot.role + ", which is empty",
      std::move(places));
}

constexpr const SlotInfo* kCharsets[] = {&slot::CharsetA, &slot::CharsetB, &slot::CharsetC};

// A text layer whose set choice draws nothing or whose set is empty.
void CheckCharsetChoice(const ShowFacts& f, Findings& out, int32_t id, const ParamField& choice) {
  const int32_t set = f.d.ReadInt(choice);
  if (set < 0 || set > 2) {
    Add(out, LayerLabel(id) + " has CharacterSet " + std::to_string(set) +
                 ", which draws nothing (0 set A, 1 set B, 2 set C)",
        {FieldPlace(choice), choice.block->role, f.OnKey(id)});
  } else if (f.d.SlotEmpty(*kCharsets[set])) {
    AddEmpty(f, out, id, *kCharsets[set], "draws with the character set");
  }
}

// True when the text of a slot (after `skip` bytes) ends before its first
// letter: at a zero byte or at the slot's own end mark.
bool TextEmpty(const DemoDescription& d, const SlotInfo& slot, uint32_t skip, uint8_t end_from = 0,
               uint8_t end_to = 0) {
  const std::span<const uint8_t> b = d.SlotBytes(slot);
  if (b.size() <= skip) return true;
  const uint8_t c = b[skip];
  return c == 0 || (end_from != 0 && c >= end_from && c <= end_to);
}

void EmptyResources(const ShowFacts& f, Findings& out) {
  const DemoDescription& d = f.d;
  for (const Need& n : kNeeds) {
    if (!f.On(n.id) || (n.id == kFunctionKeyLayer && !f.TakesPart(n.id))) continue;
    if (d.SlotEmpty(*n.slot)) AddEmpty(f, out, n.id, *n.slot, n.what);
  }
  // A path starts with 4 unused bytes; then its last index and its points.
  if (f.On(21)) {
    const std::span<const uint8_t> path = d.SlotBytes(slot::Layer21Data);
    constexpr size_t kPathHead = 10;  // unused bytes, last index, first point
    if (std::all_of(path.begin(), path.begin() + std::min(path.size(), kPathHead), [](uint8_t b) { return b == 0; })) {
      AddEmpty(f, out, 21, slot::Layer21Data, "needs its path");
    }
  }
  // The wave scrollers' texts follow their five integers.
  constexpr uint32_t kScrollerInts = 5 * 4;
  if (f.On(11) && TextEmpty(d, slot::WaveScroller1, kScrollerInts)) AddEmpty(f, out, 11, slot::WaveScroller1, "has no text in");
  if (f.On(12) && TextEmpty(d, slot::WaveScroller2, kScrollerInts)) AddEmpty(f, out, 12, slot::WaveScroller2, "has no text in");
  if (f.On(13)) {
    CheckCharsetChoice(f, out, 13, field::Layer13Params::CharacterSet);
    if (TextEmpty(d, slot::Layer13Text, 0, 1, 1)) AddEmpty(f, out, 13, slot::Layer13Text, "needs its text");
  }
  if (f.On(18)) CheckCharsetChoice(f, out, 18, field::Layer18Params::CharacterSet);
  if (f.On(21)) CheckCharsetChoice(f, out, 21, field::Layer21Params::CharacterSet);
  if (f.On(22) && TextEmpty(d, slot::Layer22Text, 0, 92, 127)) AddEmpty(f, out, 22, slot::Layer22Text, "needs its text");
  if (f.On(14)) {
    const int32_t mode = d.ReadInt(field::Layer14Params::Mode);
    if (mode >= 0 && mode <= 3 && d.SlotEmpty(slot::Layer14Image)) {
      AddEmpty(f, out, 14, slot::Layer14Image, "in Mode " + std::to_string(mode) + " needs its picture");
    }
  }
  if (f.On(4) && d.ReadInt(field::Layer4Params::Colour) < 0 && d.SlotEmpty(slot::Layer4Image)) {
    AddEmpty(f, out, 4, slot::Layer4Image, "with a negative Colour draws the strip");
  }
  if (f.On(3) && d.ReadInt(field::Layer3Params::Sprites) != 0 && d.SlotEmpty(slot::Layer3Image)) {
    AddEmpty(f, out, 3, slot::Layer3Image, "with Sprites draws the stars from");
  }
  if (f.On(10)) {
    namespace page = field::TextPageTexts::Page;
    bool any = false;
    for (uint32_t i = 0; i < page::kRun.count; ++i) {
      const int32_t type = d.ReadInt(page::Type, i);
      if (type == 0) continue;
      any = true;
      const std::string who = "text page " + std::to_string(i) + " of " + LayerLabel(10);
      if (type < 0 || type > 9) {
        Add(out, who + " has Type " + std::to_string(type) + ", which selects no character set (1-9)",
            {slot::TextPageTexts.role, f.OnKey(10)});
        continue;
      }
      const SlotInfo& set = *kCharsets[(type - 1) % 3];
      if (d.SlotEmpty(set)) AddEmpty(f, out, 10, set, "draws with the character set", who, slot::TextPageTexts.role);
      if (TextEmpty(d, slot::TextPageTexts, page::kRun.stride * i + 7 * 4)) {
        Add(out, who + " has no text", {slot::TextPageTexts.role, f.OnKey(10)});
      }
    }
    if (!any) {
      Add(out, LayerLabel(10) + " has no page: every page of TextPageTexts has Type 0",
          {slot::TextPageTexts.role, f.OnKey(10)});
    }
  }
  if (d.ReadInt(setting::MusicOn) != 0 && d.SlotEmpty(slot::MusicData)) {
    Add(out, "MusicOn is set, but MusicData is empty, so the show is silent", {slot::MusicData.role, "MusicOn"});
  }
}

// An integer field whose value leaves its layer invisible.
struct Invisible {
  int32_t id;
  const ParamField* field;
  bool (*hides)(int64_t value);
  const char* why;  // after "<layer> has <Field> <value>, "
};
bool AtMostZero(int64_t v) { return v <= 0; }
bool NotAShape(int64_t v) { return v < 0 || v > 4; }
bool NotABandMode(int64_t v) { return v < 0 || v > 9; }
constexpr Invisible kInvisible[] = {
    {9, &field::Layer9Params::Zoom, AtMostZero, "which draws nothing (100 is its natural size)"},
    {7, &field::Layer7Params::Count, AtMostZero, "so there are no walkers"},
    {7, &field::Layer7Params::AlphaPercent, AtMostZero, "so it fades in to nothing"},
    {7, &field::Layer7Params::Scale, [](int64_t v) { return v == 0; }, "so the walkers have no size"},
    {14, &field::Layer14Params::AlphaMax, AtMostZero, "so it fades in to nothing"},
    {19, &field::Layer19Params::Size, AtMostZero, "so the lens has no size"},
    {19, &field::Layer19Params::Alpha, AtMostZero, "so the lens is invisible"},
    {20, &field::Layer20Params::Height, AtMostZero, "so the band has no height"},
    {20, &field::Layer20Params::Mode, NotABandMode, "which draws nothing (0-9)"},
    {16, &field::Layer16Params::Shape, NotAShape, "which draws nothing (0-4)"},
    {15, &field::EqualizerParams::Alpha, AtMostZero, "so it is invisible"},
    {3, &field::Layer3Params::Count, AtMostZero, "so there are no stars"},
};

// A float field of at most 0 that gives its picture no size.
struct NoSize {
  int32_t id;
  const ParamField* field;
};
constexpr NoSize kNoSize[] = {
    {15, &field::EqualizerParams::ScaleX},
    {15, &field::EqualizerParams::ScaleY},
};

// Only layers the script does not select: its commands may set what the
// block leaves at 0.
void InvisibleLayers(const ShowFacts& f, Findings& out) {
  const DemoDescription& d = f.d;
  const auto looked_at = [&](int32_t id) { return f.On(id) && !f.script_selects[id]; };
  for (const Invisible& v : kInvisible) {
    if (!looked_at(v.id)) continue;
    const int32_t value = d.ReadInt(*v.field);
    if (!v.hides(value)) continue;
    Add(out, LayerLabel(v.id) + " has " + v.field->name + " " + std::to_string(value) + ", " + v.why,
        {FieldPlace(*v.field), v.field->block->role, f.OnKey(v.id)});
  }
  for (const NoSize& v : kNoSize) {
    if (!looked_at(v.id) || d.ReadFloat(*v.field) > 0.0f) continue;
    Add(out, LayerLabel(v.id) + " has " + v.field->name + " 0, so it is drawn at no size",
        {FieldPlace(*v.field), v.field->block->role, f.OnKey(v.id)});
  }
  if (looked_at(9) && d.ReadInt(field::Layer9Params::FadeOn) != 0) {
    namespace logo = field::Layer9Params;
    for (const ParamField* p : {&logo::MaxAlpha, &logo::FadeStep}) {
      if (d.ReadInt(*p) > 0) continue;
      Add(out, LayerLabel(9) + " fades in with " + p->name + " " + std::to_string(d.ReadInt(*p)) +
                   ", so it never appears",
          {FieldPlace(*p), p->block->role, f.OnKey(9)});
    }
  }
  if (looked_at(23)) {
    namespace object = field::Layer23ParamsMore::Object;
    bool any = false;
    for (uint32_t n = 0; n < object::kRun.count; ++n) {
      if (d.ReadInt(object::On, n) == 0) continue;
      any = true;
      const std::string who = "picture object " + std::to_string(n) + " of " + LayerLabel(23);
      const auto at = static_cast<int32_t>(n);
      if (d.ReadInt(object::Alpha, n) <= 0) {
        Add(out, who + " is On with Alpha " + std::to_string(d.ReadInt(object::Alpha, n)) + ", so it is not drawn",
            {FieldPlace(object::Alpha, at), FieldPlace(object::On, at), slot::Layer23ParamsMore.role});
      }
      if (d.ReadFloat(object::Scale, n) <= 0.0f) {
        Add(out, who + " is On with Scale 0, so it is drawn at no size",
            {FieldPlace(object::Scale, at), FieldPlace(object::On, at), slot::Layer23ParamsMore.role});
      }
    }
    if (!any) {
      Add(out, LayerLabel(23) + " has no picture object On", {slot::Layer23ParamsMore.role, f.OnKey(23)});
    }
  }
  if (d.ReadInt(setting::LateEffectOn) != 0) {
    const int32_t mode = d.ReadInt(field::LateEffectParams::Mode);
    if (mode != 1 && mode != 2) {
      Add(out, "LateEffectOn is set, but LateEffectParams has Mode " + std::to_string(mode) +
                   ", which draws nothing (1 stripes, 2 progress bar)",
          {FieldPlace(field::LateEffectParams::Mode), slot::LateEffectParams.role, "LateEffectOn"});
    }
  }
}

struct ShowCheck {
  const char* what;
  void (*run)(const ShowFacts&, Findings&);
};

constexpr ShowCheck kShowChecks[] = {
    {"layers switched on that nothing shows", LayersNothingShows},
    {"layers shown that are off", ShownLayersThatAreOff},
    {"script commands naming what does not exist", ScriptSubjectsThatDoNotExist},
    {"empty resources a switched-on layer needs", EmptyResources},
    {"values that leave a layer invisible", InvisibleLayers},
};

}  // namespace

std::string TimelineEntryPlace(int index) { return "timeline entry " + std::to_string(index); }

std::vector<ShowFinding> CheckShow(const DemoDescription& demo) {
  const ShowFacts facts = GatherFacts(demo);
  Findings out;
  for (const ShowCheck& c : kShowChecks) c.run(facts, out);
  return out;
}

}  // namespace kalv

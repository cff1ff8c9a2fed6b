#include "effects/function_key_display.h"

#include <algorithm>
#include <climits>
#include <string_view>

#include "base/load_resource.h"
#include "base/object_numbers.h"
#include "base/quad_helpers.h"
#include "base/value_helpers.h"
#include "effects/common/glyphs.h"
#include "layer/script_target.h"

namespace kalv {
namespace {

// The text of an entry's field: up to its first zero, never past the field.
std::string FieldText(std::span<const uint8_t> entry, uint32_t offset, uint32_t size) {
  // Checked first because subspan with an offset past the end is undefined; an entry too short for
  // the field gives an empty text.
  if (offset >= entry.size()) return {};
  const std::span<const uint8_t> field = entry.subspan(offset, std::min<size_t>(size, entry.size() - offset));
  const auto end = std::find(field.begin(), field.end(), uint8_t{0});
  return std::string(field.begin(), end);
}

// A texture-capable sprite of the text's glyphs side by side, made into a
// quad of the same number, black transparent and centred on its point; 0
// for an empty text or without a character set. Codes outside 33-91 leave
// their cell black.
int32_t MakeMark(LayerContext& c, const FunctionKeyDisplay& d, const std::string& text) {
  Platform& p = c.platform;
  if (text.empty() || d.Cell <= 0) return 0;
  const int64_t width = static_cast<int64_t>(text.size()) * d.Cell;
  // One number serves both sprite and quad, so freeing a mark later has to release both under it.
  const int32_t mark = NewObjectNumber(c.helpers, p);
  if (!CreateSprite(p, static_cast<uint32_t>(mark), static_cast<int>(width), d.Cell, kSpriteTexture)) return 0;
  // Glyph drawing goes into the new sprite only while it is the target. The back buffer must be
  // selected again afterwards, or later drawing would land in the mark.
  SelectTarget(p, mark);
  for (size_t j = 0; j < text.size(); ++j) {
    const int k = static_cast<unsigned char>(text[j]) - 32;
    // A space gives k = 0 and is skipped, yet still takes up its cell because the position comes
    // from j. Lower-case letters start at k = 65 and are left blank too.
    if (k < 1 || k >= kFunctionKeyGlyphs) continue;
    DrawSprite(p, static_cast<uint32_t>(d.Glyphs[k]), static_cast<int>(j) * d.Cell, 0);
  }
  SelectTarget(p, kBackBuffer);
  MakeQuad(p, mark, mark, 0);
  return mark;
}

// Leaves the numbers in d untouched, so the caller must reset d before anything uses or frees them
// again. CurrentMark is not freed separately, as it merely repeats one of the two marks.
void FreeDisplayObjects(Platform& p, const FunctionKeyDisplay& d) {
  for (int32_t g : d.Glyphs)
    if (g > 0) FreeSprite(p, static_cast<uint32_t>(g));
  for (const FunctionKeyEntry& e : d.Entries) {
    for (int32_t m : {e.OffMark, e.OnMark}) {
      if (m <= 0) continue;
      FreeQuad(p, static_cast<uint32_t>(m));
      FreeSprite(p, static_cast<uint32_t>(m));
    }
  }
}

// A decimal integer as the entry's value text gives it: blanks, a sign and
// digits; anything else ends the number (no digits: 0). Saturated.
int32_t DecimalValue(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t v = 0;
  // Capping at 2147483648 after each digit keeps v * 10 well inside 64 bits however long the text
  // is. The cap is one above INT32_MAX so that "-2147483648" survives, while the same digits
  // without a sign clamp to 2147483647.
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = std::min<int64_t>(v * 10 + (s[i] - '0'), int64_t{INT32_MAX} + 1);
  v = negative ? -v : v;
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void TurnAllOff(FunctionKeyDisplay& d) {
  for (FunctionKeyEntry& e : d.Entries) e.CurrentMark = e.OffMark;
}

}  // namespace

void PrepareFunctionKeyDisplay(LayerContext& c, FunctionKeyDisplay& d) {
  Platform& p = c.platform;
  FreeDisplayObjects(p, d);
  d = FunctionKeyDisplay{};

  // The glyphs, when the character set decodes; without one no mark is made.
  if (!c.demo.SlotEmpty(slot::FunctionKeyFont)) {
    const LoadedResource font = LoadResource(c.helpers, c.demo.SlotBytes(slot::FunctionKeyFont), 0);
    const int32_t sheet = NewObjectNumber(c.helpers, p);
    if (!font.Empty() && CreateSpriteFromImageBytes(p, static_cast<uint32_t>(sheet), font.bytes, kSpritePlain)) {
      d.Cell = FontCellSize(p, sheet);
      for (int32_t k = 0; k < kFunctionKeyGlyphs; ++k) {
        const char code[2] = {static_cast<char>(k + 32), 0};
        d.Glyphs[k] = GrabGlyph(c.helpers, p, sheet, code);
      }
      FreeSprite(p, static_cast<uint32_t>(sheet));
    }
  }

  d.X = c.demo.ReadInt(field::FunctionKeyParams::X);
  d.Y = c.demo.ReadInt(field::FunctionKeyParams::Y);
  d.LineSpacing = c.demo.ReadInt(field::FunctionKeyParams::LineSpacing);

  const std::span<const uint8_t> table = c.demo.SlotBytes(slot::FunctionKeyTable);
  for (int32_t i = 0; i < kFunctionKeyEntries; ++i) {
    const size_t at = static_cast<size_t>(i) * slot::kFunctionKeyEntrySize;
    if (at + slot::kFunctionKeyEntrySize > table.size()) break;
    const std::span<const uint8_t> bytes = table.subspan(at, slot::kFunctionKeyEntrySize);
    FunctionKeyEntry& e = d.Entries[i];
    e.OffMark = MakeMark(c, d, FieldText(bytes, slot::kFunctionKeyOffTextOffset, slot::kFunctionKeyShortTextSize));
    e.OnMark = MakeMark(c, d, FieldText(bytes, slot::kFunctionKeyOnTextOffset, slot::kFunctionKeyShortTextSize));
    const bool starts_on = c.demo.ReadInt(field::FunctionKeyTable::Entry::StartsOn, static_cast<uint32_t>(i)) != 0;
    e.CurrentMark = starts_on ? e.OnMark : e.OffMark;
    e.Kind = FieldText(bytes, slot::kFunctionKeyKindOffset, slot::kFunctionKeyShortTextSize);
    e.Value = FieldText(bytes, slot::kFunctionKeyValueOffset, slot::kFunctionKeyValueSize);
    if (!e.Kind.empty()) e.Export = FindPluginExport(c.plugin_exports, e.Kind.c_str());
  }
  // The display fades in over 51 frames.
  d.fader = Fader{5, 0, 255};
  d.Prepared = 1;
}

void DrawFunctionKeyDisplay(LayerContext& c, FunctionKeyDisplay& d) {
  if (!d.Prepared) return;
  Platform& p = c.platform;
  const int32_t level = StepFader(d.fader);
  if (level <= 0) return;
  if (d.QuadFlags != 0) SetQuadMode(p, d.QuadFlags, 1);
  for (int32_t i = 0; i < kFunctionKeyEntries; ++i) {
    const int32_t mark = d.Entries[i].CurrentMark;
    if (mark == 0) continue;
    const int64_t y = int64_t{d.Y} + int64_t{i} * d.LineSpacing;
    DrawQuad(p, static_cast<uint32_t>(mark), static_cast<float>(d.X), static_cast<float>(y),
             std::min<int32_t>(level, 255));
  }
  if (d.QuadFlags != 0) SetQuadMode(p, d.QuadFlags, 0);
}

// The built-in kinds are tested before the plugin export, so an export cannot replace them. The
// mark toggles whatever the outcome, including when there was nothing to call.
std::string RunFunctionKeyEntry(LayerContext& c, FunctionKeyDisplay& d, int32_t index) {
  if (index < 0 || index >= kFunctionKeyEntries) return "no entry";
  FunctionKeyEntry& e = d.Entries[index];
  std::string what;
  if (e.Kind == "#SUB") {
    const int32_t n = DecimalValue(e.Value);
    if (n < 0) {
      what = "subsong " + std::to_string(n) + " ignored";
    } else {
      what = RequestTune(c.tunes, n) ? "subsong " + std::to_string(n) : "subsong " + std::to_string(n) + " (no music)";
    }
    // Also reached for an ignored negative number. Since every mark is now off, the toggle below
    // always selects this entry's on mark, so repeating the same key keeps it lit instead of
    // switching it off.
    TurnAllOff(d);
  } else if (e.Kind == "#DAT") {
    // The tune is chosen by the entry's position in the table; Value is not read here.
    what = RequestTune(c.tunes, index) ? "tune " + std::to_string(index) : "tune " + std::to_string(index) + " (no music)";
    TurnAllOff(d);
  } else if (CallPluginExport(c.plugin_exports, e.Export, e.Value.c_str())) {
    what = "plugin export " + e.Kind;
  } else {
    what = "nothing to call";
  }
  // For plugin kinds the other entries are left alone, so several can be on at once and each run
  // flips its own entry between the two marks.
  e.CurrentMark = e.CurrentMark == e.OffMark ? e.OnMark : e.OffMark;
  return what;
}

namespace {

FunctionKeyDisplay& Keys(const ScriptTargetCall& t) { return TargetState<FunctionKeyDisplay>(t); }
// The sum is formed in 64 bits and then saturated, so repeated relative moves stop at the int32_t
// limits instead of wrapping round.
int32_t Added(int32_t v, int32_t a) { return SaturateToInt32(int64_t{v} + a); }

using Call = const ScriptTargetCall&;

constexpr ScriptPropertyRow kFunctionKeyProperties[] = {
    {op::SetX, [](Call t) { Keys(t).X = t.a; }},
    {op::SetY, [](Call t) { Keys(t).Y = t.a; }},
    {op::AddX, [](Call t) { Keys(t).X = Added(Keys(t).X, t.a); }},
    {op::AddY, [](Call t) { Keys(t).Y = Added(Keys(t).Y, t.a); }},
    {op::QuadFlags, [](Call t) { Keys(t).QuadFlags = t.a; }},
};

constexpr ScriptReadoutRow kFunctionKeyReadouts[] = {
    {ScriptReadout::X, [](Call t) -> double { return Keys(t).X; }},
    {ScriptReadout::Y, [](Call t) -> double { return Keys(t).Y; }},
};

}  // namespace

const ScriptTarget kFunctionKeyTarget{0, kFunctionKeyProperties, kFunctionKeyReadouts, nullptr};

}  // namespace kalv

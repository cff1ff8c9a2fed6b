// Layer 24: the function-key display, a column of up to twelve text lines,
// one per entry of the function-key table (F1-F12), each showing the entry's
// "off" or "on" text in the display's own character set. The entries'
// kinds, values and plugin exports, which the key handling runs, are kept
// here too.
#pragma once

#include <cstdint>
#include <string>

#include "effects/common/fader.h"
#include "layer/layer_context.h"
#include "layer/layer_module.h"

namespace kalv {

struct ScriptTarget;

constexpr int32_t kFunctionKeyEntries = 12;
constexpr int32_t kFunctionKeyGlyphs = 60;  // character codes 32-91

struct FunctionKeyEntry {
  int32_t OffMark = 0;      // quad (and sprite) of the off text; 0 = none
  int32_t OnMark = 0;       // quad (and sprite) of the on text; 0 = none
  int32_t CurrentMark = 0;  // the mark shown now
  std::string Kind;         // "#SUB", "#DAT" or an export's name (at most 32 bytes)
  std::string Value;        // subsong number, tune path or export argument (at most 260 bytes)
  void* Export = nullptr;   // the plugin module's export named by Kind
};

struct FunctionKeyDisplay {
  int32_t Prepared = 0;
  int32_t Glyphs[kFunctionKeyGlyphs] = {};  // 0 without a character set
  int32_t Cell = 0;                         // glyph size in pixels; 0 without a character set
  FunctionKeyEntry Entries[kFunctionKeyEntries];
  int32_t X = 0;
  int32_t Y = 0;
  int32_t LineSpacing = 0;
  int32_t QuadFlags = 0;  // set only by the sequence script
  Fader fader;
};

// Builds the marks from the table's texts, fills in every entry's kind,
// value and export (also without a character set, so the keys still work)
// and starts the fade-in.
void PrepareFunctionKeyDisplay(LayerContext& c, FunctionKeyDisplay& d);

// Draws every entry's current mark, line i at (x, y + i x line spacing).
void DrawFunctionKeyDisplay(LayerContext& c, FunctionKeyDisplay& d);

// Runs entry `index` (0-11) as its key does: "#SUB" selects subsong
// `value` (a number below 0 selects nothing) and "#DAT" tune `index`, both
// turning every entry off first; any other kind calls its plugin export
// with the value. Then the entry's mark toggles. Returns what was done, for
// the trace.
std::string RunFunctionKeyEntry(LayerContext& c, FunctionKeyDisplay& d, int32_t index);

// The sequence script's table for layer 24: its place and quad-mode flags;
// readouts x and y.
extern const ScriptTarget kFunctionKeyTarget;

// Layer 24's module; the key handling runs its entries.
inline constexpr LayerModule<FunctionKeyDisplay> kFunctionKeyModule = {
    .id = 24,
    .flag = &EngineSettings::FunctionKeysOn,
    .prepare = {PrepareFunctionKeyDisplay},
    .render = DrawFunctionKeyDisplay,
    .function_key = RunFunctionKeyEntry,
    .target = &kFunctionKeyTarget,
};

}  // namespace kalv

// The two wave scrollers (layers 11 and 12): classic sine scrollers over
// character sets B (16-pixel cells) and C (32-pixel cells), each optionally
// filling the white of its letters with a colour bar sliding sideways.
// Each frame the pre-render turns the library scroller's output into a
// ready-made sprite, which the layer then draws as a sprite or, with a
// sequence script, as a quad the script may move, scale and turn.
#pragma once

#include <cstdint>
#include <string_view>

#include "effects/text/text_machinery.h"

namespace kalv {

struct LayerContext;
struct ScriptTarget;

// Scroller i (0 or 1): cell size 16 or 32, library text 2 or 3.
int32_t WaveScrollerCellSize(int32_t i);

// At start: the slot's five fields into the record and the scroll text into
// the library text; done once, restarts keep what the show changed.
void CopyWaveScrollerSlots(LayerContext& c, TextMachinery& s);

// Builds scroller i: its library object, output sprite and quad, colour bar.
// A restart rebuilds them and re-reads amplitude and top, keeping the scroll
// speed and the bar offset.
void PrepareWaveScroller(LayerContext& c, TextMachinery& s, int32_t i);

// Refreshes the output sprite of scroller 1 / 2, using the back buffer as
// scratch (run before the frame loop clears it).
void PreRenderWaveScroller1(LayerContext& c, TextMachinery& s);
void PreRenderWaveScroller2(LayerContext& c, TextMachinery& s);

// Layers 11 and 12.
void DrawWaveScroller1(LayerContext& c, TextMachinery& s);
void DrawWaveScroller2(LayerContext& c, TextMachinery& s);

// The timeline ended layer 11 / 12: the scroller's library object is freed
// and stays empty until the next start. Returns false (nothing fades out).
bool EndWaveScroller1(LayerContext& c, TextMachinery& s);
bool EndWaveScroller2(LayerContext& c, TextMachinery& s);

// Sets the scroll speed of scroller i and of its library object.
void SetWaveScrollerSpeed(LayerContext& c, TextMachinery& s, int32_t i, int32_t speed);

// The sequence script's tables for layers 11 and 12: the quad's centre x
// and top, zoom, size and turn, the scroll and bar speeds; readouts x
// (centre x), y (top), zoom and speed (scroll speed).
extern const ScriptTarget kWaveScroller1Target;
extern const ScriptTarget kWaveScroller2Target;

}  // namespace kalv

// The text pages (layer 10): up to eight one-line scrollers, each with a
// character set of its own scaled to its own size, running across the
// screen at its own height and speed, optionally with a colour bar moving
// sideways or upwards through the white of its letters. Control codes in
// the text (a caret, a letter, an argument) act when they reach a fixed
// point of the scroll.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "effects/text/text_machinery.h"

namespace kalv {

struct ScriptTarget;

struct LayerContext;

// A page's text follows its seven integers.
constexpr uint32_t kTextPageTextOffset = 7 * 4;

// A text sprite larger than this many pixels is not built (the page then
// draws nothing, as with an empty text).
constexpr int64_t kMaxTextSpritePixels = int64_t{16} << 20;

// The display text: the raw text without its codes. A caret takes itself
// and the next 2 characters (3 when the next is 'R'). `has_codes` is set
// when the text holds a caret.
std::string RemoveTextCodes(std::string_view raw, bool* has_codes);

// The page type decoded: character set 0-2 (A, B, C) and whether the bar
// moves upwards; false for type 0 and for types outside 1-9 (such pages are
// skipped).
bool DecodeTextPageType(int32_t type, int32_t* set, int32_t* bar_direction);

// Builds every page whose type selects a character set, when Layer10On.
void PrepareTextPages(LayerContext& c, TextMachinery& s);

// Builds page i from its slot with character set `set` (0-2). A restart
// rebuilds the text sprite, position, cursor and codes but keeps pause,
// bounce, the bar sprites, their positions and the bar's move speed.
void PrepareTextPage(LayerContext& c, TextMachinery& s, int32_t i, int32_t set);

// Layer 10: moves and draws pages 0-7 in order.
void DrawTextPages(LayerContext& c, TextMachinery& s);

// Executes the code whose caret is raw character k of page i, then moves
// the page's code cursor past it.
void ExecuteTextCode(LayerContext& c, TextMachinery& s, int32_t i, int32_t k);

// The sequence script's table for layer 10; the item is the page 0-7:
// its x, top and velocity, which are also its readouts x, y and speed.
extern const ScriptTarget kTextPagesTarget;

}  // namespace kalv

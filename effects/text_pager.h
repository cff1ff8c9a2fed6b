// Layer 13: a text of pages of lines drawn with one of the three character
// sets. Variants 0-5 are the pager: variant 0 flips the pages, variant 1
// types each page line by line and then holds it, variants 2-5 show the
// first page for good.
//
// Above variant 5 every line of the same page table becomes a text object,
// a quad of its own, and the lines of one page (a group) enter together -
// fading in, sliding in from either side, zooming up, or, in the rising and
// dropping modes, rolling through the screen as one column like end credits
// - stay for the page time, leave, and hand over to the next group. Moves to
// and fro and a pulsating size can be added to every phase.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "layer/layer_context.h"
#include "layer/layer_module.h"
#include "layer/script_target.h"

namespace kalv {

// Bounds of the page table: no more lines per page than the text slot can
// end, and no more entries than this in all.
constexpr int32_t kMaxPagerLinesPerPage = 5125;
constexpr int32_t kMaxPagerEntries = 16384;

struct TextPager {
  int32_t Prepared = 0;
  // The parameter block.
  int32_t X = 0, Y = 0;  // the sequence script may change them
  int32_t Variant = 0;
  int32_t Alignment = 0;
  int32_t LastLine = 0;
  int32_t PageTime = 0;
  int32_t CharacterSet = 0;
  int32_t LastPage = 0;
  // Line l of page p is entry p x (LastLine + 1) + l.
  std::vector<std::string> Lines;
  std::vector<uint8_t> Visible;
  int32_t PageCount = 0;  // index of the last complete page
  int32_t CurrentPage = 0;
  int32_t TypingLine = 0, TypedCount = 0;
  int32_t TypingLength = 0;
  int32_t Countdown = 0;
  bool TuneKeys = false;  // a line carries a value after its "@"
};

// Line l of page p, or an empty text outside the table.
const std::string& PagerLine(const TextPager& s, int32_t page, int32_t line);

// Reads the parameters and the text into the page table, stores the
// layer's character-set choice for the character-set steps, and switches
// tune selection by function key on when a line carries a value.
void PrepareTextPager(LayerContext& c, TextPager& s);
void DrawTextPager(LayerContext& c, TextPager& s);
void ResetTextPager(LayerContext& c, TextPager& s);

// Phase bits of the mode flags and of each object's current phase.
namespace text_phase {
constexpr int32_t kFade = 0x1, kFadeOut = 0x40;
constexpr int32_t kSlideLeft = 0x2, kSlideLeftOut = 0x80;
constexpr int32_t kSlideRight = 0x4, kSlideRightOut = 0x100;
constexpr int32_t kRise = 0x8, kRiseOut = 0x200;
constexpr int32_t kDrop = 0x10, kDropOut = 0x400;
constexpr int32_t kZoom = 0x20, kZoomOut = 0x800;
constexpr int32_t kRight = 0x1000, kLeft = 0x2000;
constexpr int32_t kUp = 0x4000, kDown = 0x8000;
constexpr int32_t kGrow = 0x10000, kShrink = 0x20000;
}  // namespace text_phase

struct TextObject {
  int32_t Used = 0;
  std::string Text;  // the shown text, with a space appended when not empty
  int32_t Sprite = 0;  // texture-capable sprite and quad of the same number
  int32_t Flags = 0;
  int32_t Alpha = 0;  // drawn only above 0
  int32_t Hold = 0;
  float Xf = 0.0f, Yf = 0.0f;
  int32_t Width = 0, Height = 0;
  float Wf = 0.0f, Hf = 0.0f;
  // The start state, restored when the text starts over.
  int32_t StartX = 0, StartY = 0, StartWidth = 0, StartHeight = 0, StartW = 0, StartH = 0, StartAlpha = 0;
};

struct TextObjects {
  int32_t Prepared = 0;
  int32_t Total = 0;
  int32_t GroupSize = 0;
  int32_t GroupStart = 0;
  int32_t Busy = 0;
  int32_t Cell = 8;
  int32_t X0 = 0, Y0 = 0;
  int32_t Bottom = 0;
  int32_t RightLimit = 0;
  int32_t WidestLine = 0;
  float Speed = 0.0f;
  int32_t AlphaStep = 0;
  int32_t ModeFlags = 0;
  int32_t PageTime = 0;
  std::vector<TextObject> Objects;
};

void PrepareTextObjects(LayerContext& c, TextObjects& s, const TextPager& pager);
void DrawTextObjects(LayerContext& c, TextObjects& s);
void ResetTextObjects(LayerContext& c, TextObjects& s);

// The layer-13 record and the row's procedures, which pick the family by
// the variant number.
struct TextLayer {
  TextPager pager;
  TextObjects objects;
};

void PrepareTextLayerPager(LayerContext& c, TextLayer& s);    // first step: the pager's tables
void PrepareTextLayerObjects(LayerContext& c, TextLayer& s);  // after the character sets, above variant 5
void DrawTextLayer(LayerContext& c, TextLayer& s);
bool EndTextLayer(LayerContext& c, TextLayer& s);  // the timeline ended the layer

// The script's target 13: the pager's x and y (the text objects take them
// only when they are prepared).
extern const ScriptTarget kTextLayerTarget;

// Layer 13's module: the text pager (variants 0-5) or the text objects
// (above 5). The first step reads the pager's text and tables, the second
// makes the text objects once the character sets are loaded.
inline constexpr LayerModule<TextLayer> kTextPagerModule = {
    .id = 13,
    .flag = &EngineSettings::Layer13On,
    .prepare = {PrepareTextLayerPager, PrepareTextLayerObjects},
    .render = DrawTextLayer,
    .timeline_end = EndTextLayer,
    .target = &kTextLayerTarget,
};

}  // namespace kalv

/*
 * Turns a set of flags into builds of the wave scrollers and text pages. The slot copy runs first
 * whatever the flags, as the scrollers' fields come from it; the single-part steps are the same
 * call with one flag.
 */
#include "effects/text/text_effects.h"

#include "base/object_numbers.h"
#include "effects/text/text_pages.h"
#include "effects/text/wave_scrollers.h"
#include "layer/layer_context.h"

namespace kalv {

void PrepareTextEffects(LayerContext& c, TextMachinery& s, int32_t flags) {
  CopyWaveScrollerSlots(c, s);
  if (flags & kPrepareWaveScroller1) PrepareWaveScroller(c, s, 0);
  if (flags & kPrepareWaveScroller2) PrepareWaveScroller(c, s, 1);
  if (flags & kPrepareTextPages) PrepareTextPages(c, s);
}

void PrepareAllTextEffects(LayerContext& c, TextMachinery& s) { PrepareTextEffects(c, s, kPrepareAllText); }

void PrepareTextPagesPart(LayerContext& c, TextMachinery& s) { PrepareTextEffects(c, s, kPrepareTextPages); }
void PrepareWaveScroller1Part(LayerContext& c, TextMachinery& s) { PrepareTextEffects(c, s, kPrepareWaveScroller1); }
void PrepareWaveScroller2Part(LayerContext& c, TextMachinery& s) { PrepareTextEffects(c, s, kPrepareWaveScroller2); }

void SetUpTextScratch(LayerContext& c, TextMachinery& s) {
  // Both scroller modules call this; the test makes the second keep the number the first one took.
  if (s.ScratchSprite == 0) s.ScratchSprite = NewObjectNumber(c.helpers, c.platform);
}

}  // namespace kalv

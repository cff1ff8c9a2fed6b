// The text pages' control codes: what each letter does when its caret
// reaches the examined point of the scroll.
#include <cstdio>
#include <string>

#include "base/value_helpers.h"
#include "effects/text/text_pages.h"
#include "effects/text/wave_scrollers.h"
#include "layer/layer_context.h"

namespace kalv {
namespace {

// random(n): 0 to n inclusive.
int32_t Random(LayerContext& c, int32_t n) { return RandomInt(c.platform, n); }

// The argument is the character's code less 48, so '7' gives 7 and anything below '0' asks for a
// random 1-10. The 0 read past the end of the text gives -48 and is random too.
int32_t OneToTen(LayerContext& c, int32_t a) { return a < 0 ? Random(c, 9) + 1 : a; }

// The character at j of the raw text, 0 past its end (where the slot's
// terminating zero would be read).
int32_t RawAt(const TextPage& page, int64_t j) {
  // The cast to an unsigned byte keeps characters above 127 positive.
  return j >= 0 && j < static_cast<int64_t>(page.RawText.size()) ? static_cast<uint8_t>(page.RawText[static_cast<size_t>(j)]) : 0;
}

// ^T and ^Z: a random choice draws 1-5 again while it equals the speed the
// scroller already has (a few tries at most, so it always ends).
std::string ScrollerSpeedCode(LayerContext& c, TextMachinery& s, int32_t scroller, int32_t a) {
  const bool on = (scroller == 0 ? c.settings.Layer11On : c.settings.Layer12On) != 0;
  if (!on) return "no effect: the scroller is off";
  if (a < 0) {
    const int32_t current = s.Scrollers[static_cast<size_t>(scroller)].ScrollSpeed;
    a = Random(c, 4) + 1;
    for (int tries = 0; tries < 64 && a == current; ++tries) a = Random(c, 4) + 1;
  }
  SetWaveScrollerSpeed(c, s, scroller, a);
  return "wave scroller " + std::to_string(scroller + 1) + " speed " + std::to_string(a);
}

std::string OutsideCode(LayerContext& c, char letter, int32_t layer, int32_t a) {
  if (c.show.act == nullptr) return "no effect: nothing in this show acts on it";
  // Zeroed, so the note is an empty string when the handler writes nothing.
  char note[160] = {};
  const ShowRequest request{letter, layer, a};
  const bool acted = c.show.act(c.show.owner, c, request, note, static_cast<int>(sizeof note));
  return acted ? std::string(note) : "no effect: " + std::string(note);
}

}  // namespace

void ExecuteTextCode(LayerContext& c, TextMachinery& s, int32_t i, int32_t k) {
  if (i < 0 || i >= kTextPageCount) return;
  TextPage& page = s.Pages[static_cast<size_t>(i)];
  // k is the caret's index in the raw text. In "^RC1" the layer letter comes before the argument:
  // 'C' less 65 is layer 2 and '1' gives 1, while "^S4" has its argument one place earlier.
  const char letter = static_cast<char>(RawAt(page, int64_t{k} + 1));
  const bool layer_code = letter == 'R';
  int32_t a = RawAt(page, int64_t{k} + (layer_code ? 3 : 2)) - 48;
  std::string what;
  switch (letter) {
    case 'B':
      a = OneToTen(c, a);
      if (a == 0) {
        // Only starts the fade; MovePage takes one off the amplitude per frame. After "^B5"
        // (amplitude 40), "^B0" brings the page to rest in 40 frames.
        page.BounceDecay = page.BounceAmplitude;
        what = "bounce dies away";
      } else {
        page.BounceAngle = 0;
        page.BounceDecay = 0;
        page.BounceAmplitude = 8 * a;
        what = "bounce " + std::to_string(page.BounceAmplitude);
      }
      break;
    case 'P':
      a = OneToTen(c, a);
      if (page.X < page.RightEdge) {
        page.Pause = 50 * a;
        what = "pause " + std::to_string(page.Pause) + " frames";
      } else {
        what = "no effect: the text has not entered yet";
      }
      break;
    case 'S':
      a = OneToTen(c, a);
      // Negative velocity moves the text to the left.
      page.Velocity = -a;
      what = "speed " + std::to_string(a);
      break;
    case 'X':
      if (a < 0) a = Random(c, c.settings.ScreenWidth) / 8;
      page.X = SaturateToInt32(8 * int64_t{a} - 2 * int64_t{page.Advance});
      // With velocity 0, MovePage no longer looks for codes, so the page stands still until
      // something outside its own text gives it a speed.
      page.Velocity = 0;
      what = "stop at x " + std::to_string(page.X);
      break;
    case 'Y':
      if (a < 0) {
        const int32_t room = SaturateToInt32(int64_t{c.settings.ScreenHeight} - page.CharHeight);
        // Rounded to steps of 8 pixels: a draw of 101 gives 12.625, so 13, and a top of 104.
        a = RoundToInt32(Random(c, room) * 0.125);
      }
      page.Top = 8 * a;
      what = "top " + std::to_string(page.Top);
      break;
    case 'T':
      what = ScrollerSpeedCode(c, s, 0, a);
      break;
    case 'Z':
      what = ScrollerSpeedCode(c, s, 1, a);
      break;
    case 'R':
      what = OutsideCode(c, letter, RawAt(page, int64_t{k} + 2) - 65, a);
      break;
    case 'L':
    case 'K':
    case 'H':
    case 'V':
    case 'W':
    case 'F':
    case 'Q':
      what = OutsideCode(c, letter, -1, a);
      break;
    default:
      what = "no effect";
      break;
  }
  if (TraceOn(c.trace, "text")) {
    std::string code = "^";
    code += letter >= 32 && letter < 127 ? letter : '?';
    if (layer_code) code += static_cast<char>(RawAt(page, int64_t{k} + 2));
    const int32_t arg = RawAt(page, int64_t{k} + (layer_code ? 3 : 2));
    code += arg >= 32 && arg < 127 ? static_cast<char>(arg) : '?';
    TraceEvent(c.trace, "text", "page " + std::to_string(i) + " " + code + " at " + std::to_string(k) + ": " + what);
  }
  // Jumps over the characters behind the caret, also for unknown letters. With a width and advance
  // of 16, "^S4" adds 32 and moves the examined index on by 2. Without the jump a slow page would
  // meet the same caret again on the next frame.
  page.CodeCursor = SaturateToInt32(int64_t{page.CodeCursor} + (layer_code ? 3 : 2) * int64_t{page.CharWidth});
}

}  // namespace kalv

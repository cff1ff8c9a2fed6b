// Frame cost of the letter layers at their heaviest settings, drawn over a
// busy back buffer at 640 x 480 and 1920 x 1080: the flying text with its
// 2,048 letters (plain and in quad mode), a pager filling the screen with
// 8-pixel text, a screen of text objects, the figure-eight's 49 letters and
// the path's 257. Each case is registered as "ours/<layer>/<size>" beside
// "ref/<layer>/<size>", one copy of a whole frame, so the printed ratio says
// how many frame copies the layer costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "bench/layer_bench.h"
#include "effects/figure_eight_letters.h"
#include "effects/flying_text.h"
#include "effects/path_letters.h"
#include "effects/text/character_sets.h"
#include "effects/text_pager.h"
#include "platform/backend/backend.h"
#include "platform/codecs/image_codec.h"
#include "shell/engine.h"
#include "shell/layer_modules.h"

namespace kalv {
namespace {

using namespace layer_bench;

// A character-set sheet of c-pixel cells: white glyph pixels on black.
Surface Sheet(int c) {
  // Heights give 80 cells at 8 pixels (40 x 2), 80 at 16 (20 x 4) and 60 at 32 (10 x 6).
  Surface s(320, c == 8 ? 16 : c == 16 ? 64 : 192);
  // Blackens every third diagonal of a cell, so about two thirds of its pixels count as glyph, a
  // dense load for the drawing code.
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) s.Row(y)[x] = ((x % c) + (y % c)) % 3 == 0 ? 0u : PixelRGB(255, 255, 255);
  return s;
}

// Text longer than the slot is cut to fit, unlike SetImage, which then writes nothing. No end mark
// is added, so callers put any they need into the text.
void SetText(DemoDescription& d, const SlotInfo& slot, const std::string& text) {
  std::span<uint8_t> dst = d.SlotBytes(slot);
  std::copy(text.begin(), text.begin() + static_cast<long>(std::min(text.size(), dst.size())), dst.begin());
}

// Serves as the ScreenMaker for both the layer runs and the reference runs, so the two start from
// the same engine set-up. The platform comes up first, then the screen, then the effects library
// that is given the platform.
std::unique_ptr<Engine> Screen(Size size) {
  auto e = std::make_unique<Engine>();
  InitPlatform(e->platform, MakeHeadlessBackend(HeadlessOptions{}), 1);
  if (!OpenFullScreen(e->platform, size.w, size.h, 32, "bench")) std::abort();  // nothing to measure
  InitEffectsLibrary(e->fxlib, e->platform);
  e->settings.ScreenWidth = size.w;
  e->settings.ScreenHeight = size.h;
  e->settings.BorderHeight = size.h / 50;
  e->settings.DisplayMode = 1;
  SetQuadFiltering(e->platform, true);
  return e;
}

// 2,048 letters in one group of 32 lines of 64, 8-pixel cells, shown and
// held (each frame turns and draws every letter).
void PrepareFlying(Engine& e, int32_t flags) {
  SetImage(e.demo, slot::Layer22Charset, Sheet(8));
  SetImage(e.demo, slot::Layer22Background, Pattern(64, 32));
  // The f suffix matters: it picks the Set overload that stores float bits, while a plain 16 would
  // store the integer.
  Set(e.demo, field::Layer22Params::X0, 16.0f);
  Set(e.demo, field::Layer22Params::Y0, 16.0f);
  Set(e.demo, field::Layer22Params::LinesPerGroup, 32);
  // About 1.07 billion, so large that the group isn't due to leave during a run.
  Set(e.demo, field::Layer22Params::HoldTime, 1 << 30);
  Set(e.demo, field::Layer22ParamsMore::EntryStyle, 0);
  Set(e.demo, field::Layer22ParamsMore::EntryFlags, flags);
  std::string text;
  // Each line is 64 equal letters and a zero byte, 32 x 65 = 2,080 bytes in all. The zero is added
  // as a counted string because appending the literal "\0" would add nothing.
  for (int l = 0; l < 32; ++l) text += std::string(64, static_cast<char>('A' + l % 26)) + std::string(1, '\0');
  text += '\x7F';
  SetText(e.demo, slot::Layer22Text, text);
  FlyingText& s = e.layer_states.Get<FlyingText>();
  PrepareFlyingText(e, s);
  StartLetterGroup(e, s);
  RenderFlyingText(e, s);  // arrives
  // Set after the first draw so that timed frames start from a full fade value.
  s.Fade = 255;
}

// Variants above 5 use the 16-pixel sheet and character set 1, the others the 8-pixel sheet and
// set 0.
void PreparePager(Engine& e, int32_t variant) {
  SetImage(e.demo, slot::CharsetA, Sheet(8));
  SetImage(e.demo, slot::CharsetB, Sheet(16));
  e.settings.Layer13On = 1;
  const int32_t cell = variant > 5 ? 16 : 8;
  // At 640 x 480, 8-pixel cells give 60 rows of 80 columns. At 1920 x 1080 they give 135 rows, and
  // the 240 columns that would fit are capped at 160.
  const int32_t rows = e.settings.ScreenHeight / cell, cols = std::min(e.settings.ScreenWidth / cell, 160);
  namespace f = field::Layer13Params;
  Set(e.demo, f::Variant, variant);
  // An index, not a count: 59 for 60 rows.
  Set(e.demo, f::LastLine, rows - 1);
  Set(e.demo, f::LastPage, 0);
  Set(e.demo, f::PageTime, 1 << 30);
  Set(e.demo, f::CharacterSet, variant > 5 ? 1 : 0);
  Set(e.demo, field::Layer13ObjectParams::Speed, 1.0f);
  Set(e.demo, field::Layer13ObjectParams::AlphaStep, 255);
  Set(e.demo, field::Layer13ObjectParams::ModeFlags, 0x1 | 0x1000);
  std::string text;
  // One repeated letter per row, closed by CR LF; a single 0x01 byte follows the last row.
  for (int32_t l = 0; l < rows; ++l) text += std::string(static_cast<size_t>(cols), static_cast<char>('A' + l % 26)) + "\r\n";
  text += '\x01';
  SetText(e.demo, slot::Layer13Text, text);
  TextLayer& s = e.layer_states.Get<TextLayer>();
  PrepareTextLayerPager(e, s);
  PrepareCharacterSetA(e);
  PrepareCharacterSetB(e);
  PrepareTextLayerObjects(e, s);
  // Untimed draws that take the layer past its first frames before measuring starts.
  for (int k = 0; k < 4; ++k) DrawTextLayer(e, s);
}


// RegisterLayerCases keeps references to these entries, so the table must have static lifetime.
const LayerCase kCases[] = {
    {"flying_text_2048", [](Engine& e) { PrepareFlying(e, flying_flag::kFade); },
     [](Engine& e) { RenderFlyingText(e, e.layer_states.Get<FlyingText>()); }},
    {"flying_text_2048_quad", [](Engine& e) { PrepareFlying(e, flying_flag::kQuad); },
     [](Engine& e) {
       FlyingText& s = e.layer_states.Get<FlyingText>();
       // A quad-mode frame takes both calls, in this order, and both are timed.
       PreRenderFlyingText(e, s);
       RenderFlyingText(e, s);
     }},
    {"pager_full_screen", [](Engine& e) { PreparePager(e, 2); },
     [](Engine& e) { DrawTextLayer(e, e.layer_states.Get<TextLayer>()); }},
    {"text_objects_full_screen", [](Engine& e) { PreparePager(e, 6); },
     [](Engine& e) { DrawTextLayer(e, e.layer_states.Get<TextLayer>()); }},
    {"figure_eight_49",
     [](Engine& e) {
       namespace f = field::Layer18Params;
       SetImage(e.demo, slot::CharsetC, Sheet(32));
       Set(e.demo, f::CharacterSet, 2);
       Set(e.demo, f::TurnMode, 2);
       Set(e.demo, f::AlphaRamp, 1);
       Set(e.demo, f::SizeMode, 2);
       Set(e.demo, f::SpeedDivisor, 360);
       Set(e.demo, f::Spacing, 1);
       Set(e.demo, f::CentreX, e.settings.ScreenWidth / 2);
       Set(e.demo, f::CentreY, e.settings.ScreenHeight / 2);
       // Amplitudes are floats and the centre integers: at 640 x 480 the centre is 320, 240 and
       // the amplitudes are 80 and 60.
       Set(e.demo, f::XAmplitude, static_cast<float>(e.settings.ScreenWidth) / 8.0f);
       Set(e.demo, f::YAmplitude, static_cast<float>(e.settings.ScreenHeight) / 8.0f);
       SetText(e.demo, slot::Layer18ParamsMore, std::string(49, 'W'));
       FigureEight& s = e.layer_states.Get<FigureEight>();
       PrepareFigureEight(e, s);
       // Written after the prepare call, so that nothing the call stores in the fader replaces it.
       s.fader = Fader{0, 255, 255};
     },
     [](Engine& e) { DrawFigureEight(e, e.layer_states.Get<FigureEight>()); }},
    {"path_letters_257",
     [](Engine& e) {
       namespace f = field::Layer21Params;
       SetImage(e.demo, slot::CharsetB, Sheet(16));
       Set(e.demo, f::EndMode, 1);
       Set(e.demo, f::Speed, 6);
       Set(e.demo, f::LetterSize, 24);
       Set(e.demo, f::CharacterSet, 1);
       Set(e.demo, f::LoopPoint, 1);
       std::span<uint8_t> path = e.demo.SlotBytes(slot::Layer21Data);
       const int n = 40;
       // Holds the last point's index, 39, rather than the number of points.
       path[4] = static_cast<uint8_t>(n - 1);
       for (int k = 0; k < n; ++k) {
         // Points run from right to left in even steps: at width 640, x goes 640, 624 and so on
         // down to 16.
         const int x = e.settings.ScreenWidth - k * e.settings.ScreenWidth / n;
         // Alternates a third of the height above and below the middle: at height 480, even points
         // lie at 80 and odd ones at 400, giving a steep zigzag.
         const int y = e.settings.ScreenHeight / 2 + (k % 2 ? 1 : -1) * e.settings.ScreenHeight / 3;
         // Points start at byte 6 and take four bytes each, x then y, low byte first: x = 640
         // (0x0280) is stored as 0x80, 0x02.
         path[6 + 4 * k] = static_cast<uint8_t>(x & 0xFF);
         path[7 + 4 * k] = static_cast<uint8_t>(x >> 8);
         path[8 + 4 * k] = static_cast<uint8_t>(y & 0xFF);
         path[9 + 4 * k] = static_cast<uint8_t>(y >> 8);
       }
       SetText(e.demo, slot::Layer21Text, std::string(257, 'M'));
       PathLetters& s = e.layer_states.Get<PathLetters>();
       PreparePathLetters(e, s);
       s.fader = Fader{0, 255, 255};
       for (int k = 0; k < 600; ++k) DrawPathLetters(e, s);  // all letters on the screen
     },
     [](Engine& e) { DrawPathLetters(e, e.layer_states.Get<PathLetters>()); }},
};

// Must follow kCases, which has to be built before it is walked. Six cases at two sizes, each with
// its reference, make 24 benchmarks.
const bool kRegistered = RegisterLayerCases(kCases, Screen);

}  // namespace
}  // namespace kalv

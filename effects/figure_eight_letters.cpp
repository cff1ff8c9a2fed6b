/*
 * Moves a chain of letter quads along a closed curve. Prepare cuts the text into quads and gives
 * each letter a starting angle; each drawn frame turns the angles into positions, sizes, turns and
 * alphas and then moves every angle on by one step. The fader's level scales the alpha of the
 * whole chain, and the timeline, the layer switch and the script act on the same state: the fader,
 * the centre and the amplitudes. Drawing does nothing until Prepare has run.
 */
#include "effects/figure_eight_letters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/exact_maths.h"
#include "base/load_resource.h"
#include "base/object_numbers.h"
#include "base/quad_helpers.h"
#include "base/value_helpers.h"
#include "effects/common/glyphs.h"

namespace kalv {
namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// Rounds to the nearest integer (ties to even); NaN gives 0 and values far
// off the screen stop at +-1e9.
int32_t Round(float v) {
  // NaN has to be caught first: the clamp would let it through, and converting it to an integer is
  // undefined.
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::nearbyint(std::clamp(v, -1.0e9f, 1.0e9f)));
}

}  // namespace

// Rebuilds the state from the description. The character set's sheet is needed only while the
// glyphs are cut from it, so it is freed at the end and the letters keep their own quads.
void PrepareFigureEight(LayerContext& c, FigureEight& s) {
  namespace f = field::Layer18Params;
  const DemoDescription& d = c.demo;
  Platform& p = c.platform;
  s = FigureEight{};
  s.Folded = d.ReadInt(f::Folded);
  const int32_t choice = d.ReadInt(f::CharacterSet);
  s.TurnMode = d.ReadInt(f::TurnMode);
  s.AlphaRamp = d.ReadInt(f::AlphaRamp);
  s.SizeMode = d.ReadInt(f::SizeMode);
  s.SpeedDivisor = d.ReadInt(f::SpeedDivisor);
  s.Spacing = d.ReadInt(f::Spacing);
  s.CentreX = d.ReadInt(f::CentreX);
  s.CentreY = d.ReadInt(f::CentreY);
  s.XAmplitude = d.ReadFloat(f::XAmplitude) * kPi;
  s.YAmplitude = d.ReadFloat(f::YAmplitude) * kPi;
  // Folded, the path runs from CentreX to CentreX + XAmplitude instead of to both sides, so it is
  // moved left by half its width. With centre 320 and amplitude 314.16, CentreX becomes 163 and
  // the path reaches about 477.
  if (s.Folded != 0) s.CentreX = Round(static_cast<float>(s.CentreX) - s.XAmplitude * 0.5f);
  s.fader = Fader{5, 0, 255};
  // Set before the character set is looked up: without a set Last stays -1, and drawing steps the
  // fader but finds no letters.
  s.Prepared = 1;

  const SlotInfo* set = CharacterSetSlot(choice);
  if (set == nullptr) return;  // no letters
  const int32_t sheet = NewObjectNumber(c.helpers, p);
  {
    const LoadedResource bytes = LoadResource(c.helpers, d.SlotBytes(*set));
    if (!bytes.Empty()) (void)CreateSpriteFromImageBytes(p, static_cast<uint32_t>(sheet), bytes.bytes, kSpritePlain);
  }
  s.Cell = FontCellSize(p, sheet);

  // The text is read within its 60 bytes and cut to the letters there is
  // room for.
  const std::span<const uint8_t> slot_text = d.SlotBytes(slot::Layer18ParamsMore);
  const size_t length = std::find(slot_text.begin(), slot_text.end(), uint8_t{0}) - slot_text.begin();
  // An empty text gives n = -1: no letters are stored and neither loop runs.
  const int32_t n = static_cast<int32_t>(std::min<size_t>(length, kMaxFigureEightLetters)) - 1;
  s.Last = n;
  s.Letters.resize(static_cast<size_t>(n + 1));
  // A larger spacing packs the letters closer. Five letters (n = 4) with spacing 1 spread over the
  // whole curve, from 2 pi down to 0; with spacing 2 the span is 8 and the last letter starts at
  // pi.
  const float span = static_cast<float>(n) * static_cast<float>(s.Spacing);
  for (int32_t i = 0; i <= n; ++i) {
    FigureEightLetter& l = s.Letters[static_cast<size_t>(i)];
    // One letter, or a spacing of 0, puts every letter at the start (2 pi)
    // rather than dividing by 0.
    l.Angle = span != 0.0f ? kTwoPi - kTwoPi * static_cast<float>(i) / span : kTwoPi;
    // The text is read backwards: index 0 gets its last character and index n its first.
    const char ch = static_cast<char>(slot_text[static_cast<size_t>(n - i)]);
    l.Quad = GrabGlyph(c.helpers, p, sheet, std::string_view(&ch, 1));
    MakeQuad(p, l.Quad, l.Quad, 0);
  }
  FreeSprite(p, static_cast<uint32_t>(sheet));
}

void DrawFigureEight(LayerContext& c, FigureEight& s) {
  if (s.Prepared == 0) return;
  // The fader steps once per drawn frame. At level 0 the return also skips the angle steps, so a
  // faded-out chain stands still and goes on from the same place.
  const int32_t level = StepFader(s.fader);
  if (level <= 0) return;
  Platform& p = c.platform;
  const int32_t n = s.Last;
  const float cell = static_cast<float>(s.Cell);
  const float cx = static_cast<float>(s.CentreX), cy = static_cast<float>(s.CentreY);
  for (int32_t i = 0; i <= n; ++i) {
    FigureEightLetter& l = s.Letters[static_cast<size_t>(i)];
    const float a = l.Angle;
    const float sa = SinF(a), ca = CosF(a);
    // Squaring the sine makes it 0 to 1, which lays the left half of the curve over the right
    // half.
    const float xf = s.Folded != 0 ? sa * sa * s.XAmplitude + cx : sa * s.XAmplitude + cx;
    l.X = Round(xf);
    // The product of cosine and sine peaks at one half, so the letters move at most YAmplitude / 2
    // above and below the centre.
    l.Y = Round(ca * sa * s.YAmplitude + cy);
    float size = 0.0f;
    switch (s.SizeMode) {
      case 0: size = cell; break;
      case 1: size = cell + 2.0f * static_cast<float>(i); break;
      // A quarter of the height difference is added: a letter 100 pixels from the centre line is
      // 25 larger.
      case 2: size = cell + std::fabs(static_cast<float>(l.Y) - cy) * 0.25f; break;
      case 3: size = 2.0f * cell; break;
      case 4: size = 3.0f * cell; break;
      default: size = 0.0f;
    }
    float turn = 0.0f;
    if (s.TurnMode == 1) turn = (static_cast<float>(l.X) - cx) * std::fabs(sa);
    if (s.TurnMode == 2) turn = (static_cast<float>(l.X) - cx) * ca;
    int32_t alpha = level;
    if (s.AlphaRamp != 0 && n > 0) {
      // The ramp runs from 55 at letter 0 to 255 at letter n; with n = 4, letter 2 gets 155. The
      // factor is about 1 / 255, so at level 128 the value 55 becomes alpha 28.
      const int32_t k = Round(200.0f / static_cast<float>(n) * static_cast<float>(i) + 55.0f);
      alpha = Round(static_cast<float>(k) * 0.0039219996f * static_cast<float>(level));
    }
    // A divisor of 0 sends every angle to 2 pi each frame: the letters
    // stand together at the start.
    l.Angle = s.SpeedDivisor != 0 ? l.Angle - kTwoPi / static_cast<float>(s.SpeedDivisor) : -1.0f;
    if (l.Angle < 0.0f) l.Angle = kTwoPi;
    // With both modes 0 the quad keeps the shape MakeQuad gave it.
    if (s.SizeMode != 0 || s.TurnMode != 0) SetQuadRotation(p, l.Quad, size, size, turn);
    DrawQuad(p, static_cast<uint32_t>(l.Quad), static_cast<float>(l.X), static_cast<float>(l.Y),
             std::clamp(alpha, 0, 255));
  }
}

bool EndFigureEight(LayerContext&, FigureEight& s) { return FadeOutAtEnd(s.fader); }

void RestartFigureEight(LayerContext&, FigureEight& s) { FadeInAtRestart(s.fader); }

int32_t SwitchFigureEight(LayerContext&, FigureEight& s, int32_t, int32_t direction) {
  return FadeAtSwitch(s.fader, direction);
}

namespace {

using Call = const ScriptTargetCall&;
FigureEight& Eight(Call t) { return TargetState<FigureEight>(t); }
// Adds in 64 bits and then limits the sum, so large script values cannot overflow.
int32_t Added(int32_t v, int32_t a) { return SaturateToInt32(int64_t{v} + a); }
// A level of 0-255 set by the script stops the fade.
void SetLevel(FigureEight& s, float level) {
  s.fader.Level = Round(ClampValue(level, 0.0f, 255.0f));
  s.fader.Speed = 0;
}

// On a folded layer CentreX is already shifted, so a script's X places the end of the path at
// which the sine is 0, not its middle, and the X readout gives that same end.
constexpr ScriptPropertyRow kFigureEightProperties[] = {
    {op::SetX, [](Call t) { Eight(t).CentreX = t.a; }},
    {op::SetY, [](Call t) { Eight(t).CentreY = t.a; }},
    {op::SetZoom,
     [](Call t) {
       // The zoom is a percentage of the present amplitude: 50 sent twice leaves a quarter.
       const float scale = static_cast<float>(t.a) * 0.01f;  // the change compounds
       Eight(t).XAmplitude *= scale;
       Eight(t).YAmplitude *= scale;
     }},
    {op::SetAlpha, [](Call t) { SetLevel(Eight(t), static_cast<float>(t.a)); }},
    {op::AddX, [](Call t) { Eight(t).CentreX = Added(Eight(t).CentreX, t.a); }},
    {op::AddY, [](Call t) { Eight(t).CentreY = Added(Eight(t).CentreY, t.a); }},
    {op::AddZoom,
     [](Call t) {
       // Added as it stands, without the factor pi that Prepare applied.
       Eight(t).XAmplitude += static_cast<float>(t.a);
       Eight(t).YAmplitude += static_cast<float>(t.a);
     }},
    {op::AddAlpha,
     [](Call t) { SetLevel(Eight(t), static_cast<float>(Eight(t).fader.Level) + static_cast<float>(t.a)); }},
};

// Alpha reads the fader's level, before the ramp along the chain.
constexpr ScriptReadoutRow kFigureEightReadouts[] = {
    {ScriptReadout::X, [](Call t) -> double { return Eight(t).CentreX; }},
    {ScriptReadout::Y, [](Call t) -> double { return Eight(t).CentreY; }},
    {ScriptReadout::Alpha, [](Call t) -> double { return Eight(t).fader.Level; }},
};

}  // namespace

const ScriptTarget kFigureEightTarget{0, kFigureEightProperties, kFigureEightReadouts, nullptr};

}  // namespace kalv

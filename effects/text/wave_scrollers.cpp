/*
 * Runs two sine-wave scrollers through one set of functions, told apart by the index i, with their
 * state in the WaveScroller records of TextMachinery. Preparation makes the library scroller, the
 * optional bar sprite and the output sprite with its quad; until it has succeeded, pre-render and
 * draw return at once. The pre-render composes a strip in the back buffer, carries it through a
 * scratch sprite both scrollers share and leaves it in the output sprite, which the draw step puts
 * on the screen. The script tables write into the same records.
 */
#include "effects/text/wave_scrollers.h"

#include <algorithm>

#include "base/load_resource.h"
#include "base/object_numbers.h"
#include "base/quad_helpers.h"
#include "base/value_helpers.h"
#include "fxlib/scroller.h"
#include "layer/layer_context.h"
#include "layer/script_target.h"
#include "shell/param_fields.h"

namespace kalv {
namespace {

constexpr int32_t kScrollerObject = 0;
// The scroll text follows the five integers of the slot.
constexpr uint32_t kTextOffset = 5 * 4;

const SlotInfo& SlotOf(int32_t i) { return i == 0 ? slot::WaveScroller1 : slot::WaveScroller2; }

// The slot fields of scroller i.
struct SlotFields {
  const ParamField& amplitude;
  const ParamField& wave_speed;
  const ParamField& top;
  const ParamField& scroll_speed;
  const ParamField& bar_speed;
};
SlotFields FieldsOf(int32_t i) {
  if (i == 0) {
    namespace f = field::WaveScroller1;
    return {f::Amplitude, f::WaveSpeed, f::Top, f::ScrollSpeed, f::BarSpeed};
  }
  namespace f = field::WaveScroller2;
  return {f::Amplitude, f::WaveSpeed, f::Top, f::ScrollSpeed, f::BarSpeed};
}
bool SwitchedOn(const LayerContext& c, int32_t i) {
  return (i == 0 ? c.settings.Layer11On : c.settings.Layer12On) != 0;
}
// Asked by both Draw and PrepareWaveScroller, which must agree: otherwise a centred scroller would
// land half a strip off.
bool ScriptPresent(const LayerContext& c) { return !c.demo.SlotEmpty(slot::SequenceScript); }

// One number names both the sprite and its quad, so both go together. The reference is zeroed, and
// as 0 stands for no sprite, a second call does nothing.
void FreeSpriteNumber(Platform& p, int32_t& n) {
  if (n != 0) {
    FreeSprite(p, static_cast<uint32_t>(n));
    FreeQuad(p, static_cast<uint32_t>(n));
  }
  n = 0;
}

// The colour-bar image for cell size c (second image for 16, third for 32)
// stretched over the whole bar sprite; an empty or broken image leaves the
// new sprite black.
void PaintColourBar(LayerContext& c, int32_t bar_sprite, int32_t image_index, int32_t w, int32_t h) {
  const std::span<const uint8_t> all = c.demo.SlotBytes(slot::ColourBarImages);
  const size_t start = static_cast<size_t>(image_index) * slot::kColourBarImageSize;
  if (all.size() < start + slot::kColourBarImageSize) return;
  const std::span<const uint8_t> bytes = all.subspan(start, slot::kColourBarImageSize);
  if (bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0) return;
  const LoadedResource usable = LoadResource(c.helpers, bytes);
  if (usable.Empty()) return;
  const auto image = static_cast<uint32_t>(NewObjectNumber(c.helpers, c.platform));
  if (!DecodeImage(c.platform, image, usable.bytes)) return;
  if (StartDrawing(c.platform, DrawOutputKind::Sprite, static_cast<uint32_t>(bar_sprite))) {
    DrawImageStretched(c.platform, image, 0, 0, w, h);
    StopDrawing(c.platform);
  }
  FreeImage(c.platform, image);
}

void PreRender(LayerContext& c, TextMachinery& s, int32_t i) {
  WaveScroller& w = s.Scrollers[static_cast<size_t>(i)];
  if (!w.Prepared) return;
  Platform& p = c.platform;
  const int32_t screen_w = c.settings.ScreenWidth;
  SelectTarget(p, kBackBuffer);
  // The scroller draws into the strip's rows only, and only they are grabbed;
  // the frame clears the whole back buffer after the pre-render steps.
  ClearTargetRows(p, 0, w.StripHeight, 0);
  DrawScroller(c.fxlib, p, WaveScrollerCellSize(i), w.ObjectNumber);
  const auto scratch = static_cast<uint32_t>(s.ScratchSprite);
  // If there is no scratch sprite or the grab fails, the output sprite keeps its last picture, and
  // the back buffer is still the selected target.
  if (scratch == 0 || !GrabSprite(p, scratch, 0, 0, screen_w, w.StripHeight, kSpritePlain)) return;
  SelectTarget(p, w.OutputSprite);
  if (w.BarSpeed != 0) {
    // The offset stays between -screen_w and 0. On a 640-pixel screen with speed 4 it runs from
    // -640 up to -4, and the next sum of 0 sends it back to -640. The 64-bit sum keeps a huge
    // script-set speed from overflowing.
    w.BarOffset = SaturateToInt32(int64_t{w.BarOffset} + w.BarSpeed);
    if (w.BarOffset >= 0) {
      w.BarOffset = -screen_w;
    } else if (w.BarOffset <= -screen_w) {
      w.BarOffset = 0;
    }
    // Two copies, one screen width apart, cover the strip at any offset: at -100 on 640 pixels the
    // first ends at 540 and the second goes on from there. They also paint over the last frame, so
    // no clearing is needed.
    DrawSprite(p, static_cast<uint32_t>(w.BarSprite), w.BarOffset, 0);
    DrawSprite(p, static_cast<uint32_t>(w.BarSprite), w.BarOffset + screen_w, 0);
    // With white as the key the letters become holes through which the bar shows, while the rest
    // of the strip covers it.
    SetSpriteKey(p, scratch, 255, 255, 255);
  } else {
    ClearTarget(p, 0);
  }
  DrawSpriteKeyed(p, scratch, 0, 0);
  SelectTarget(p, kBackBuffer);
}

void Draw(LayerContext& c, TextMachinery& s, int32_t i) {
  const WaveScroller& w = s.Scrollers[static_cast<size_t>(i)];
  if (!w.Prepared) return;
  if (ScriptPresent(c)) {
    // The quad is placed by its centre, so CentreX and Top name the middle of the strip here; the
    // plain sprite below takes Top as its upper edge and ignores CentreX.
    DrawQuad(c.platform, static_cast<uint32_t>(w.OutputSprite), static_cast<float>(w.CentreX),
             static_cast<float>(w.Top), 255);
  } else {
    DrawSpriteKeyed(c.platform, static_cast<uint32_t>(w.OutputSprite), 0, w.Top);
  }
}

bool End(LayerContext& c, TextMachinery& s, int32_t i) {
  WaveScroller& w = s.Scrollers[static_cast<size_t>(i)];
  // Only the library scroller goes; the bar and output sprites stay until the next
  // PrepareWaveScroller replaces them.
  FreeScroller(c.fxlib, c.platform, WaveScrollerCellSize(i), w.ObjectNumber);
  return false;
}

}  // namespace

int32_t WaveScrollerCellSize(int32_t i) { return i == 0 ? 16 : 32; }

void CopyWaveScrollerSlots(LayerContext& c, TextMachinery& s) {
  // One flag covers both scrollers: whichever is prepared first fills both records and both texts,
  // and later restarts leave speeds changed by a script alone.
  if (s.SlotsCopied) return;
  s.SlotsCopied = 1;
  for (int32_t i = 0; i < kWaveScrollerCount; ++i) {
    const SlotInfo& slot = SlotOf(i);
    WaveScroller& w = s.Scrollers[static_cast<size_t>(i)];
    const SlotFields f = FieldsOf(i);
    w.Amplitude = c.demo.ReadInt(f.amplitude);
    w.WaveSpeed = c.demo.ReadInt(f.wave_speed);
    w.Top = c.demo.ReadInt(f.top);
    w.ScrollSpeed = c.demo.ReadInt(f.scroll_speed);
    w.BarSpeed = c.demo.ReadInt(f.bar_speed);
    w.ObjectNumber = kScrollerObject;
    w.FontNumber = 0;
    w.TextNumber = i == 0 ? 2 : 3;
    const std::span<const uint8_t> bytes = c.demo.SlotBytes(slot);
    std::string_view text;
    if (bytes.size() > kTextOffset) {
      const auto* first = reinterpret_cast<const char*>(bytes.data() + kTextOffset);
      const size_t room = bytes.size() - kTextOffset;
      text = std::string_view(first, std::find(first, first + room, '\0') - first);
    }
    SetLibraryText(c.fxlib, w.TextNumber, text);
  }
}

void PrepareWaveScroller(LayerContext& c, TextMachinery& s, int32_t i) {
  if (i < 0 || i >= kWaveScrollerCount || !SwitchedOn(c, i)) return;
  // Has to come before the rest, which takes the text number and the wave, scroll and bar speeds
  // from the record, not from the slot.
  CopyWaveScrollerSlots(c, s);
  WaveScroller& w = s.Scrollers[static_cast<size_t>(i)];
  Platform& p = c.platform;
  const int32_t cell = WaveScrollerCellSize(i);
  const int32_t screen_w = c.settings.ScreenWidth;
  const int32_t screen_h = c.settings.ScreenHeight;
  const SlotFields f = FieldsOf(i);

  // The strip of 2 x amplitude + c rows is drawn into the back buffer's top
  // rows, so the amplitude is kept to what fits on the screen. A negative
  // amplitude gives a thinner strip whose wave starts above the screen; from
  // -c / 2 down there is no strip at all and the scroller draws nothing.
  const int32_t max_amplitude = std::max(0, (screen_h - cell) / 2);
  // On 480 rows with 32-pixel cells the limit is (480 - 32) / 2 = 224, which makes a strip of 2 *
  // 224 + 32 = 480 rows; the lower bound of -16 makes one of 0 rows.
  w.Amplitude = std::clamp(c.demo.ReadInt(f.amplitude), -cell / 2, max_amplitude);
  w.Top = c.demo.ReadInt(f.top);

  CreateScroller(c.fxlib, c.helpers, p, cell, w.ObjectNumber, w.TextNumber, w.FontNumber, w.Amplitude, 0, screen_w);
  // For the same setting the two waves drift in opposite directions. Widening before the sign
  // change matters, since the lowest 32-bit value has no positive counterpart.
  const float drift = static_cast<float>(i == 0 ? -int64_t{w.WaveSpeed} : int64_t{w.WaveSpeed});
  SetScrollerWave(c.fxlib, cell, w.ObjectNumber, 1, 1.0f, w.Amplitude, drift);
  SetScrollerSpeed(c.fxlib, cell, w.ObjectNumber, w.ScrollSpeed);
  w.StripHeight = 2 * w.Amplitude + cell;

  // Freed before the test, so a restart after a script has set the bar speed to 0 keeps no stale
  // bar.
  FreeSpriteNumber(p, w.BarSprite);
  if (w.BarSpeed != 0) {
    w.BarSprite = NewObjectNumber(c.helpers, p);
    if (CreateSprite(p, static_cast<uint32_t>(w.BarSprite), screen_w, w.StripHeight, kSpriteTexture)) {
      PaintColourBar(c, w.BarSprite, i + 1, screen_w, w.StripHeight);
    } else {
      w.BarSprite = 0;
    }
  }

  if (w.Top == -1) {
    // A top of -1 asks for centring. With 480 rows and a strip of 96, the quad gets its middle at
    // 240, the plain sprite its upper edge at (480 - 96) / 2 = 192.
    const double centre = ScriptPresent(c) ? screen_h * 0.5 : (int64_t{screen_h} - w.StripHeight) * 0.5;
    w.Top = RoundToInt32(centre);
  }
  w.CentreX = RoundToInt32(screen_w * 0.5);
  w.QuadWidth = screen_w;
  w.QuadHeight = w.StripHeight;

  FreeSpriteNumber(p, w.OutputSprite);
  w.OutputSprite = NewObjectNumber(c.helpers, p);
  // Cleared before the sprite is made, so a failed creation leaves the scroller switched off even
  // if an earlier start had worked.
  w.Prepared = 0;
  if (!CreateSprite(p, static_cast<uint32_t>(w.OutputSprite), w.QuadWidth, w.QuadHeight, kSpriteTexture)) {
    w.OutputSprite = 0;
    return;
  }
  MakeQuad(p, w.OutputSprite, w.OutputSprite, 0);
  w.Prepared = 1;
}

void PreRenderWaveScroller1(LayerContext& c, TextMachinery& s) { PreRender(c, s, 0); }
void PreRenderWaveScroller2(LayerContext& c, TextMachinery& s) { PreRender(c, s, 1); }
void DrawWaveScroller1(LayerContext& c, TextMachinery& s) { Draw(c, s, 0); }
void DrawWaveScroller2(LayerContext& c, TextMachinery& s) { Draw(c, s, 1); }
bool EndWaveScroller1(LayerContext& c, TextMachinery& s) { return End(c, s, 0); }
bool EndWaveScroller2(LayerContext& c, TextMachinery& s) { return End(c, s, 1); }

void SetWaveScrollerSpeed(LayerContext& c, TextMachinery& s, int32_t i, int32_t speed) {
  if (i < 0 || i >= kWaveScrollerCount) return;
  WaveScroller& w = s.Scrollers[static_cast<size_t>(i)];
  // Kept in the record too, so that a restart hands the same speed to the new library object.
  w.ScrollSpeed = speed;
  SetScrollerSpeed(c.fxlib, WaveScrollerCellSize(i), w.ObjectNumber, speed);
}

namespace {

template <int32_t I>
WaveScroller& Scroller(const ScriptTargetCall& t) {
  // The table's lambdas capture nothing, so the scroller's index reaches them as a template
  // argument.
  return TargetState<TextMachinery>(t).Scrollers[static_cast<size_t>(I)];
}

// Widens before adding, so script steps stop at the 32-bit limits instead of wrapping round.
int32_t Added(int32_t v, int32_t a) { return SaturateToInt32(int64_t{v} + a); }

// The quad's corners for its size and turn, centred on its display point.
template <int32_t I>
void Turn(const ScriptTargetCall& t) {
  const WaveScroller& w = Scroller<I>(t);
  if (w.OutputSprite > 0) {
    SetQuadRotation(t.c.platform, w.OutputSprite, static_cast<float>(w.QuadWidth), static_cast<float>(w.QuadHeight),
                    static_cast<float>(w.Angle));
  }
}

// The zoom sets the size: 0 keeps the prepared size (screen width by strip
// height), 100 doubles it.
template <int32_t I>
void Zoom(const ScriptTargetCall& t) {
  WaveScroller& w = Scroller<I>(t);
  // Reckoned from the prepared size and not from the current quad, so repeated zooms do not
  // compound, and a width or height set by the script is replaced. A zoom of 50 turns 640 by 96
  // into 960 by 144.
  const double sw = t.c.settings.ScreenWidth, h = w.StripHeight;
  w.QuadWidth = RoundToInt32(sw + sw * 0.01 * w.Zoom);
  w.QuadHeight = RoundToInt32(h + h * 0.01 * w.Zoom);
  Turn<I>(t);
}

template <int32_t I>
void Speed(const ScriptTargetCall& t, int32_t speed) {
  SetWaveScrollerSpeed(t.c, TargetState<TextMachinery>(t), I, speed);
}

using Call = const ScriptTargetCall&;

// Position and bar speed rows only store a value, since the pre-render and draw steps read it each
// time they run. Size, zoom and angle rows must also call Turn or Zoom, because the quad's corners
// change only there.
template <int32_t I>
constexpr ScriptPropertyRow kScrollerProperties[] = {
    {op::SetX, [](Call t) { Scroller<I>(t).CentreX = t.a; }},
    {op::SetY, [](Call t) { Scroller<I>(t).Top = t.a; }},
    {op::SetZoom,
     [](Call t) {
       Scroller<I>(t).Zoom = static_cast<float>(t.a);
       Zoom<I>(t);
     }},
    {op::SetWidth,
     [](Call t) {
       Scroller<I>(t).QuadWidth = t.a;
       Turn<I>(t);
     }},
    {op::SetHeight,
     [](Call t) {
       Scroller<I>(t).QuadHeight = t.a;
       Turn<I>(t);
     }},
    {op::SetSpeed, [](Call t) { Speed<I>(t, t.a); }},
    {op::SetRate, [](Call t) { Scroller<I>(t).BarSpeed = t.a; }},
    {op::SetAngleZ,
     [](Call t) {
       Scroller<I>(t).Angle = t.a;
       Turn<I>(t);
     }},
    {op::AddX, [](Call t) { Scroller<I>(t).CentreX = Added(Scroller<I>(t).CentreX, t.a); }},
    {op::AddY, [](Call t) { Scroller<I>(t).Top = Added(Scroller<I>(t).Top, t.a); }},
    {op::AddZoom,
     [](Call t) {
       Scroller<I>(t).Zoom = Scroller<I>(t).Zoom + static_cast<float>(t.a);
       Zoom<I>(t);
     }},
    {op::AddSpeed, [](Call t) { Speed<I>(t, Added(Scroller<I>(t).ScrollSpeed, t.a)); }},
    {op::AddRate, [](Call t) { Scroller<I>(t).BarSpeed = Added(Scroller<I>(t).BarSpeed, t.a); }},
    {op::AddWidth,
     [](Call t) {
       Scroller<I>(t).QuadWidth = Added(Scroller<I>(t).QuadWidth, t.a);
       Turn<I>(t);
     }},
    {op::AddHeight,
     [](Call t) {
       Scroller<I>(t).QuadHeight = Added(Scroller<I>(t).QuadHeight, t.a);
       Turn<I>(t);
     }},
    {op::AddAngleZ,
     [](Call t) {
       Scroller<I>(t).Angle = Added(Scroller<I>(t).Angle, t.a);
       Turn<I>(t);
     }},
};

template <int32_t I>
constexpr ScriptReadoutRow kScrollerReadouts[] = {
    {ScriptReadout::X, [](Call t) -> double { return Scroller<I>(t).CentreX; }},
    {ScriptReadout::Y, [](Call t) -> double { return Scroller<I>(t).Top; }},
    {ScriptReadout::Zoom, [](Call t) -> double { return Scroller<I>(t).Zoom; }},
    {ScriptReadout::Speed, [](Call t) -> double { return Scroller<I>(t).ScrollSpeed; }},
};

}  // namespace

const ScriptTarget kWaveScroller1Target{0, kScrollerProperties<0>, kScrollerReadouts<0>, nullptr};
const ScriptTarget kWaveScroller2Target{0, kScrollerProperties<1>, kScrollerReadouts<1>, nullptr};

}  // namespace kalv

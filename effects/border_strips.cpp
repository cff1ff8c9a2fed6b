/*
 * Draws the border marks in one of two modes chosen by the sign of Colour. PrepareBorderStrips
 * makes either the stretched sprite or the library bar, PlaceBorderStrips derives the two line
 * positions, and DrawBorderStrips reads them every frame. Placing has to follow preparing, because
 * strip mode centres by the sprite's height. The script rows write the same Lines and Speed that
 * drawing reads, so a change shows at the next draw.
 */
#include "effects/border_strips.h"

#include "base/load_resource.h"
#include "base/object_numbers.h"
#include "base/value_helpers.h"
#include "effects/common/layer_couplings.h"
#include "fxlib/raster_bars.h"
#include "layer/script_target.h"

namespace kalv {
namespace {

// Tested again at each stage, so Colour must keep its sign once PrepareBorderStrips has made only
// the bar or only the sprite.
bool StripMode(const BorderStripParams& p) { return p.Colour < 0; }

// The strip image stretched to the screen's width at its own height.
void MakeStrip(LayerContext& c, BorderStrips& s) {
  Platform& p = c.platform;
  const LoadedResource bytes = LoadResource(c.helpers, c.demo.SlotBytes(slot::Layer4Image));
  const int32_t image = NewObjectNumber(c.helpers, p);
  if (!DecodeImage(p, static_cast<uint32_t>(image), bytes.bytes)) return;
  const int32_t h = ImageHeight(p, static_cast<uint32_t>(image));
  const int32_t sprite = NewObjectNumber(c.helpers, p);
  // Sprite is set only once the stretched copy is drawn; after a failure it keeps its initial 0,
  // which DrawBorderStrips takes as nothing to draw.
  if (CreateSprite(p, static_cast<uint32_t>(sprite), c.settings.ScreenWidth, h, kSpritePlain) &&
      StartDrawing(p, DrawOutputKind::Sprite, static_cast<uint32_t>(sprite))) {
    DrawImageStretched(p, static_cast<uint32_t>(image), 0, 0, c.settings.ScreenWidth, h);
    StopDrawing(p);
    s.Sprite = sprite;
  }
  FreeImage(p, static_cast<uint32_t>(image));
}

}  // namespace

void PrepareBorderStrips(LayerContext& c, BorderStrips& s) {
  s.Params = ReadBlock<BorderStripParams>(c.demo);
  s.Position = 0;
  if (StripMode(s.Params)) {
    MakeStrip(c, s);
    return;
  }
  // The bar after layer 2's bars.
  s.Bar = PreparedRasterBarCount(c) + 1;
  CreatePlainBar(c.fxlib, c.helpers, c.platform, s.Bar, static_cast<uint32_t>(s.Params.Colour), kBorderBarHeight);
}

void PlaceBorderStrips(LayerContext& c, BorderStrips& s) {
  if (s.Params.Colour == 0) return;
  const EngineSettings& e = c.settings;
  // With a screen height of 480 and a border of 40 the lines are 39 and 440, the rows on either
  // side of the open area. A strip 10 high then goes to 34 and 435, a bar to 36 and 443.
  int64_t top = int64_t{e.BorderHeight} - 1;
  int64_t bottom = int64_t{e.ScreenHeight} - e.BorderHeight;
  if (StripMode(s.Params)) {
    // Centred on the border lines.
    const int32_t half = SpriteHeight(c.platform, static_cast<uint32_t>(s.Sprite)) / 2;
    top -= half;
    bottom -= half;
  } else {
    top -= 3;
    bottom += 3;
  }
  s.Lines = {SaturateToInt32(top), SaturateToInt32(bottom)};
}

void DrawBorderStrips(LayerContext& c, BorderStrips& s) {
  Platform& p = c.platform;
  if (!StripMode(s.Params)) {
    DrawRasterBar(c.fxlib, p, s.Bar, s.Lines[0]);
    DrawRasterBar(c.fxlib, p, s.Bar, s.Lines[1]);
    return;
  }
  if (s.Sprite == 0) return;
  const auto sprite = static_cast<uint32_t>(s.Sprite);
  const int64_t w = c.settings.ScreenWidth;
  const int64_t pos = s.Position;
  // Two copies one screen width apart leave no gap while Position stays within 0 to the width. At
  // width 640 and position 100 the top copies start at 100 and -540, the bottom ones at -100 and
  // 540.
  DrawSprite(p, sprite, SaturateToInt32(pos), s.Lines[0]);
  DrawSprite(p, sprite, SaturateToInt32(pos - w), s.Lines[0]);
  DrawSprite(p, sprite, SaturateToInt32(-pos), s.Lines[1]);
  DrawSprite(p, sprite, SaturateToInt32(w - pos), s.Lines[1]);
  // The strips move by the speed and start over once they have moved a
  // whole screen width, whichever way they move.
  int64_t next = pos + s.Params.Speed;
  // The excess is dropped, not carried over: at width 640 and speed 7, 637 leads to 644 and so to
  // 0. Exactly 640 is kept, as it looks the same as 0.
  if (next > w) next = 0;
  if (next < 0) next = w;
  s.Position = SaturateToInt32(next);
}

namespace {

// The interpreter calls the rows only for lines 0 and 1.
int32_t& Line(const ScriptTargetCall& t) { return TargetState<BorderStrips>(t).Lines[static_cast<size_t>(t.item)]; }
// Both strips share one speed, so the item makes no difference here.
int32_t& Speed(const ScriptTargetCall& t) { return TargetState<BorderStrips>(t).Params.Speed; }

using Call = const ScriptTargetCall&;

constexpr ScriptPropertyRow kBorderStripsProperties[] = {
    {op::SetY, [](Call t) { Line(t) = t.a; }},
    {op::AddY, [](Call t) { Line(t) = SaturateToInt32(int64_t{Line(t)} + t.a); }},
    {op::SetRate, [](Call t) { Speed(t) = t.a; }},
    {op::AddRate, [](Call t) { Speed(t) = SaturateToInt32(int64_t{Speed(t)} + t.a); }},
};

constexpr ScriptReadoutRow kBorderStripsReadouts[] = {
    {ScriptReadout::Y, [](Call t) -> double { return Line(t); }},
    {ScriptReadout::Speed, [](Call t) -> double { return Speed(t); }},
};

}  // namespace

const ScriptTarget kBorderStripsTarget{2, kBorderStripsProperties, kBorderStripsReadouts, nullptr};

}  // namespace kalv

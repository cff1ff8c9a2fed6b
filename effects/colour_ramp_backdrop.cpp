/*
 * Prepares a colour ramp in the effects library and has it drawn each frame.
 * PrepareColourRampBackdrop settles the base colour, fills the ramp through FillRampSegments, then
 * sets the band's place and its waves. The ramp itself lives in the library, so drawing needs
 * nothing from the layer's own record.
 */
#include "effects/colour_ramp_backdrop.h"

#include "base/value_helpers.h"
#include "fxlib/colour_ramp.h"

namespace kalv {
namespace {

// A colour from its three channels, each either the base colour's or 0.
struct Mix {
  bool r, g, b;
};

// Both ends are inclusive. Each table covers 0 to 1000 without gaps, every segment starts with the
// colour the one before ended on, and the last ends on the first one's start colour; keep this
// when editing, or the ramp shows a hard edge.
struct Segment {
  int32_t first, last;
  Mix from, to;
};

constexpr Mix RGB{true, true, true}, RG{true, true, false}, RB{true, false, true}, GB{false, true, true};
constexpr Mix R{true, false, false}, G{false, true, false}, B{false, false, true};

constexpr Segment kFourSegments[] = {
    {0, 255, RG, RGB}, {256, 500, RGB, RB}, {501, 755, RB, R}, {756, 1000, R, RG}};
constexpr Segment kTenSegments[] = {
    {0, 99, RGB, GB},   {100, 199, GB, RG}, {200, 299, RG, RB}, {300, 399, RB, B},  {400, 499, B, R},
    {500, 599, R, G},   {600, 699, G, GB},  {700, 799, GB, RG}, {800, 899, RG, RB}, {900, 1000, RB, RGB}};

// Red goes in the low byte: 200, 100, 50 with RB gives 0x3200C8. Channels must stay within 0 to
// 255, or they spill into the next one.
uint32_t Colour(Mix m, uint32_t r, uint32_t g, uint32_t b) {
  return (m.r ? r : 0u) | (m.g ? g : 0u) << 8 | (m.b ? b : 0u) << 16;
}

}  // namespace

void FillRampSegments(EffectsLibrary& lib, int32_t style, uint32_t r, uint32_t g, uint32_t b) {
  const auto fill = [&](const auto& segments) {
    for (const Segment& s : segments) FillColourRamp(lib, s.first, s.last, Colour(s.from, r, g, b), Colour(s.to, r, g, b));
  };
  // Any style other than 0 gets the ten segments.
  if (style == 0) {
    fill(kFourSegments);
  } else {
    fill(kTenSegments);
  }
}

void PrepareColourRampBackdrop(LayerContext& c, ColourRampBackdrop& s) {
  s.Params = ReadBlock<ColourRampParams>(c.demo);
  const ColourRampParams& params = s.Params;
  Platform& p = c.platform;
  SeedRandom(p, Milliseconds(p));
  uint32_t r = 0, g = 0, b = 0;
  // Only -1 asks for a random colour; other values are split with red lowest, so 0x0A141E gives
  // 30, 20, 10 and the top byte is ignored.
  if (params.BaseColour == -1) {
    r = static_cast<uint32_t>(RandomRange(p, 0, 255));
    g = static_cast<uint32_t>(RandomRange(p, 0, 255));
    b = static_cast<uint32_t>(RandomRange(p, 0, 255));
  } else {
    const auto base = static_cast<uint32_t>(params.BaseColour);
    r = base & 0xFFu;
    g = (base >> 8) & 0xFFu;
    b = (base >> 16) & 0xFFu;
  }
  FillRampSegments(c.fxlib, params.Style, r, g, b);
  // With the 3D letterbox the band is the whole screen: the 3D viewport
  // confines the quad to the rows between the borders, and the band's
  // other rows stay black.
  const EngineSettings& e = c.settings;
  // The letterbox flag comes from layer 16's block, not from this layer's own.
  const bool letterbox = c.demo.ReadInt(field::Layer16ParamsMore::Letterbox) != 0;
  const int32_t top = letterbox ? 0 : e.BorderHeight;
  const int32_t height =
      letterbox ? e.ScreenHeight : SaturateToInt32(int64_t{e.ScreenHeight} - 2 * int64_t{e.BorderHeight});
  SetupColourRamp(c.fxlib, c.helpers, p, 0, 0, top, e.ScreenWidth, height);
  SetRampWaves(c.fxlib, p, 0, params.VerticalAmplitude, params.VerticalStep, params.HorizontalAmplitude,
               params.HorizontalStep, params.ScrollSpeed);
}

void DrawColourRampBackdrop(LayerContext& c, ColourRampBackdrop&) { DrawColourRamp(c.fxlib, c.platform); }

}  // namespace kalv

/*
 * Builds, draws and steers one star field, either flat or three-dimensional, on top of the effects
 * library. Preparing reads the parameter block into the layer's record and makes the matching
 * field; drawing and the script rows then test the same Kind, so Kind must not change between two
 * prepares. The library holds the stars, while the record holds the direction, angles and spins
 * that the script's additions start from. A row that turns the field writes the record first and
 * then passes the new value on.
 */
#include "effects/starfield_layer.h"

#include <algorithm>

#include "base/load_resource.h"
#include "base/object_numbers.h"
#include "base/quad_helpers.h"
#include "base/value_helpers.h"
#include "fxlib/starfield.h"
#include "layer/script_target.h"

namespace kalv {
namespace {

constexpr float kPi = 3.1415927f;

// Preparing, drawing and the script rows share this test, because the two sorts of field use
// different library calls. A kind added below 2 would be treated as flat throughout.
bool Flat(const StarfieldParams& p) { return p.Kind < 2; }

// Bob texture t made from image bytes: a texture-capable sprite and its
// quad under one number, black transparent; the earlier ones are freed.
void LoadStarQuadTexture(LayerContext& c, int32_t t, std::span<const uint8_t> image) {
  EffectsLibrary& lib = c.fxlib;
  Platform& p = c.platform;
  int32_t& sprite = lib.BobTextures[static_cast<size_t>(t)];
  int32_t& quad = lib.BobQuads[static_cast<size_t>(t)];
  // The quad goes before the sprite it was made from. The existence checks cover numbers that were
  // freed elsewhere in the meantime.
  if (quad != 0 && QuadExists(p, static_cast<uint32_t>(quad))) FreeQuad(p, static_cast<uint32_t>(quad));
  if (sprite != 0 && SpriteExists(p, static_cast<uint32_t>(sprite))) FreeSprite(p, static_cast<uint32_t>(sprite));
  // Cleared before the new sprite is tried, so an image that fails leaves 0 in both entries and no
  // number of a freed object.
  sprite = quad = 0;
  const int32_t n = NewObjectNumber(c.helpers, p);
  if (!CreateSpriteFromImageBytes(p, static_cast<uint32_t>(n), image, kSpriteTexture)) return;
  MakeQuad(p, n, n, 0);
  sprite = n;
  quad = n;
}

void PrepareFlat(LayerContext& c, StarfieldLayer& s) {
  const StarfieldParams& params = s.Params;
  const EngineSettings& e = c.settings;
  // Worked out in 64 bits: a border can be larger than the screen.
  int64_t h = int64_t{e.ScreenHeight} - 2 * int64_t{e.BorderHeight};
  // Takes effect only with a border of 0 or 1: on a 480-line screen, border 0 gives 480 and then
  // 476, while border 40 gives 400 and keeps it.
  if (h > int64_t{e.ScreenHeight} - 4) h -= 4;
  if (params.Sprites != 0) {
    // Sprites start 8 lines further down and get 16 lines less than dots: 480 lines with border 40
    // pass 48 and 384.
    MakeStars2D(c.fxlib, c.platform, params.Count, params.LayersOrSpin, params.Speed, 0,
                SaturateToInt32(int64_t{e.BorderHeight} + 8), e.ScreenWidth, SaturateToInt32(h - 16));
    const LoadedResource image = LoadResource(c.helpers, c.demo.SlotBytes(slot::Layer3Image));
    LoadStarSprite(c.fxlib, c.helpers, c.platform, 0, image.bytes);
  } else {
    MakeStars2D(c.fxlib, c.platform, params.Count, params.LayersOrSpin, params.Speed, 0, e.BorderHeight,
                e.ScreenWidth, SaturateToInt32(h));
    // The layers as the field has them (1-10), so that no count divides
    // by zero.
    const int32_t layers = std::clamp(params.LayersOrSpin, 1, kMaxStarLayers);
    for (int32_t k = 1; k <= layers; ++k) {
      // The step is a whole number: 3 layers give 85, 170 and 255, and 10 layers give 25 up to
      // 250. The same value goes into all three colour bytes.
      const auto grey = static_cast<uint32_t>(k * (255 / layers));
      SetStarLayerColour(c.fxlib, k, grey | grey << 8 | grey << 16);
    }
  }
  SetStarDirection(c.fxlib, params.Direction);
}

void Prepare3D(LayerContext& c, StarfieldLayer& s) {
  StarfieldParams& params = s.Params;
  const EngineSettings& e = c.settings;
  // Here the last value is the screen height less one border, not two as in the flat field: 480
  // lines with border 40 pass 45 and 440.
  MakeStars3D(c.fxlib, c.platform, params.Count, params.Speed * 10.0f, 0, SaturateToInt32(int64_t{e.BorderHeight} + 5),
              e.ScreenWidth, SaturateToInt32(int64_t{e.ScreenHeight} - e.BorderHeight));
  if (params.Sprites != 0) {
    const LoadedResource image = LoadResource(c.helpers, c.demo.SlotBytes(slot::Layer3Image));
    LoadStarQuadTexture(c, kStarQuadTexture, image.bytes);
  }
  SetStar3DAngle(c.fxlib, Axis::Y, params.Direction);
  const float spin = static_cast<float>(params.LayersOrSpin) / kPi;
  // In the block the three spins are only switches: any value but 0 turns its axis on, and the
  // amount comes from LayersOrSpin. A value of 10 gives 10 / pi, about 3.18.
  if (params.SpinX != 0.0f) SetStar3DSpin(c.fxlib, Axis::X, spin);
  if (params.SpinY != 0.0f) SetStar3DSpin(c.fxlib, Axis::Y, spin);
  if (params.SpinZ != 0.0f) SetStar3DSpin(c.fxlib, Axis::Z, spin);
  // The script works with these copies.
  params.SpinX = params.SpinY = params.SpinZ = spin;
}

}  // namespace

void PrepareStarfield(LayerContext& c, StarfieldLayer& s) {
  // Reading the block again drops the script's changes to direction, speed and spins; QuadFlags is
  // not in the block and keeps its value.
  s.Params = ReadBlock<StarfieldParams>(c.demo);
  s.Turn = 0.0f;
  s.AngleX = s.AngleZ = 0.0f;
  if (Flat(s.Params)) {
    PrepareFlat(c, s);
  } else {
    Prepare3D(c, s);
  }
}

void DrawStarfield(LayerContext& c, StarfieldLayer& s) {
  const StarfieldParams& params = s.Params;
  Platform& p = c.platform;
  if (Flat(params)) {
    if (params.Sprites != 0) {
      DrawStars2DSprites(c.fxlib, p, 0);
    } else {
      DrawStars2DDots(c.fxlib, p);
    }
    if (params.Kind == 1) {
      // Set after drawing, so the first frame still has the block's direction. With a speed of 2
      // the following frames get 0, 2, 4 and so on.
      SetStarDirection(c.fxlib, s.Turn);
      s.Turn += params.Speed;
    }
    return;
  }
  if (params.Sprites != 0) {
    // The mode is switched on around this one draw and off again with the same flags, so that it
    // does not carry over to quads drawn later.
    if (s.QuadFlags != 0) SetQuadMode(p, s.QuadFlags, 1);
    DrawStars3DQuads(c.fxlib, p, kStarQuadTexture, 1);
    if (s.QuadFlags != 0) SetQuadMode(p, s.QuadFlags, 0);
  } else {
    DrawStars3DDots(c.fxlib, p);
  }
}

namespace {

constexpr float kOneOverPi = 0.31830984f;

StarfieldLayer& Field(const ScriptTargetCall& t) { return TargetState<StarfieldLayer>(t); }
bool Flat3(const ScriptTargetCall& t) { return Flat(Field(t).Params); }

// The flat field: direction (half-degrees) and speed factor.
void Direction(const ScriptTargetCall& t, float v) {
  Field(t).Params.Direction = v;
  SetStarDirection(t.c.fxlib, v);
}

// The 3D field: angle about x, y (shared with the direction) or z.
void Angle(const ScriptTargetCall& t, Axis axis, bool add) {
  StarfieldLayer& s = Field(t);
  // A reference into the record, so an addition goes on from the last value. About y that is the
  // prepared direction: 30 plus a script value of 15 gives 45.
  float& v = OnAxis(axis, s.AngleX, s.Params.Direction, s.AngleZ);
  v = add ? v + static_cast<float>(t.a) : static_cast<float>(t.a);
  SetStar3DAngle(t.c.fxlib, axis, v);
}

void Spin(const ScriptTargetCall& t, Axis axis, bool add) {
  StarfieldParams& p = Field(t).Params;
  float& v = OnAxis(axis, p.SpinX, p.SpinY, p.SpinZ);
  // The same scale as in Prepare3D: after a prepared spin of 10 (3.18), adding 5 gives about 4.77.
  const float a = static_cast<float>(t.a) * kOneOverPi;
  v = add ? v + a : a;
  SetStar3DSpin(t.c.fxlib, axis, v);
}

using Call = const ScriptTargetCall&;

// Each row acts only for the kind of field it belongs to.
constexpr ScriptPropertyRow kStarfieldProperties[] = {
    {op::SetAngleY,
     [](Call t) {
       if (Flat3(t)) Direction(t, static_cast<float>(t.a));
       else Angle(t, Axis::Y, false);
     }},
    {op::AddAngleY,
     [](Call t) {
       if (Flat3(t)) Direction(t, Field(t).Params.Direction + static_cast<float>(t.a));
       else Angle(t, Axis::Y, true);
     }},
    {op::SetSpeed, [](Call t) { if (Flat3(t)) Field(t).Params.Speed = static_cast<float>(t.a); }},
    {op::AddSpeed,
     [](Call t) { if (Flat3(t)) Field(t).Params.Speed = Field(t).Params.Speed + static_cast<float>(t.a); }},
    {op::SetAngleX, [](Call t) { if (!Flat3(t)) Angle(t, Axis::X, false); }},
    {op::SetAngleZ, [](Call t) { if (!Flat3(t)) Angle(t, Axis::Z, false); }},
    {op::AddAngleX, [](Call t) { if (!Flat3(t)) Angle(t, Axis::X, true); }},
    {op::AddAngleZ, [](Call t) { if (!Flat3(t)) Angle(t, Axis::Z, true); }},
    {op::SetSpinX, [](Call t) { if (!Flat3(t)) Spin(t, Axis::X, false); }},
    {op::SetSpinY, [](Call t) { if (!Flat3(t)) Spin(t, Axis::Y, false); }},
    {op::SetSpinZ, [](Call t) { if (!Flat3(t)) Spin(t, Axis::Z, false); }},
    {op::AddSpinX, [](Call t) { if (!Flat3(t)) Spin(t, Axis::X, true); }},
    {op::AddSpinY, [](Call t) { if (!Flat3(t)) Spin(t, Axis::Y, true); }},
    {op::AddSpinZ, [](Call t) { if (!Flat3(t)) Spin(t, Axis::Z, true); }},
    {op::QuadFlags, [](Call t) { if (!Flat3(t)) Field(t).QuadFlags = t.a; }},
};

}  // namespace

// The leading 0 stands where the text pages' table has its page count: this layer is a single
// object, and its rows use no item number.
const ScriptTarget kStarfieldTarget{0, kStarfieldProperties, {}, nullptr};

}  // namespace kalv

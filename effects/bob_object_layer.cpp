#include "effects/bob_object_layer.h"

#include <algorithm>

#include "base/load_resource.h"
#include "base/quad_helpers.h"
#include "base/value_helpers.h"
#include "fxlib/bob_object.h"
#include "fxlib/object_text.h"
#include "layer/script_target.h"
#include "platform/jcalg1/jcalg1.h"
#include "shell/param_fields.h"

namespace kalv {

void LoadBobObjectEntry(LayerContext& c, BobObjectLayer&, int32_t n) {
  ClearBobObject(c.fxlib);
  const LoadedResource text = ObjectDefinition(c.helpers, c.demo.SlotBytes(slot::Layer8Objects), n);
  LoadBobObject(c.fxlib, text.bytes);
}

void PrepareBobObject(LayerContext& c, BobObjectLayer& s) {
  EffectsLibrary& lib = c.fxlib;
  s.Params = ReadBlock<BobObjectParams>(c.demo);
  BobObjectParams& p = s.Params;
  const LoadedResource text = ObjectDefinition(c.helpers, c.demo.SlotBytes(slot::Layer8Objects), 0);
  LoadBobObject(lib, text.bytes);
  const std::span<const uint8_t> images = c.demo.SlotBytes(slot::Layer8Textures);
  for (uint32_t k = 0; k < slot::kBobTextureCount; ++k) {
    std::span<const uint8_t> image;
    if (images.size() >= (k + 1) * slot::kBobTextureSize) image = images.subspan(k * slot::kBobTextureSize, slot::kBobTextureSize);
    LoadedResource usable;
    if (!(Jcalg1IsPacked(image) && Jcalg1UnpackedSize(image) > kMaxBobTextureBytes)) {
      usable = LoadResource(c.helpers, image, 0);
    }
    LoadBobTexture(lib, c.platform, c.helpers, static_cast<int32_t>(k), usable.bytes);
  }
  const EngineSettings& e = c.settings;
  // Drawn about the drawing screen's centre in every display mode.
  p.X = p.X - static_cast<float>(e.ScreenWidth) / 2.0f;
  p.Y = p.Y - static_cast<float>(e.ScreenHeight) / 2.0f;
  if (!c.platform.windowed) {
    if (p.SwaySpeedX != 0.0f) {
      SetBobWobbleX(lib, RoundToInt32(static_cast<float>(e.ScreenWidth) / 3.0f), p.SwaySpeedX);
    }
    if (p.SwaySpeedY != 0.0f) {
      SetBobWobbleY(lib, RoundToInt32(static_cast<float>(e.ScreenHeight - e.BorderHeight) / 6.0f), p.SwaySpeedY);
    }
    if (p.SwaySpeedZ != 0.0f) SetBobWobbleZ(lib, RoundToInt32(p.Z), p.SwaySpeedZ);
  }
  SetBobOffsetX(lib, p.X);
  SetBobOffsetY(lib, p.Y);
  SetBobOffsetZ(lib, p.Z);
  SetBobAngleX(lib, p.AngleX);
  SetBobAngleY(lib, p.AngleY);
  SetBobAngleZ(lib, p.AngleZ);
  SetBobSpinZ(lib, p.SpinZ);
  SetBobSpinY(lib, p.SpinY);
  SetBobSpinX(lib, p.SpinX);
  s.Prepared = 1;
}

void DrawBobObjectLayer(LayerContext& c, BobObjectLayer& s) {
  if (s.Prepared == 0) return;
  EffectsLibrary& lib = c.fxlib;
  Platform& p = c.platform;
  if (s.QuadFlags != 0) SetQuadMode(p, s.QuadFlags, 1);
  const ObjectGrid& g = s.Grid;
  if (g.ColumnSpacing != 0 || g.RowSpacing != 0) {
    const int32_t columns = std::min(g.Columns, kMaxObjectGridExtra);
    const int32_t rows = std::min(g.Rows, kMaxObjectGridExtra);
    const float ax = GetBobAngleX(lib), ay = GetBobAngleY(lib), az = GetBobAngleZ(lib);
    const int64_t bobs = std::max<int64_t>(1, lib.BobList.Size());
    int64_t drawn = bobs;  // the last copy, drawn below
    for (int32_t col = 0; col <= columns; ++col) {
      for (int32_t row = 0; row <= rows; ++row) {
        SetBobOffsetX(lib, s.Params.X + static_cast<float>(col) * static_cast<float>(g.ColumnSpacing));
        SetBobOffsetY(lib, s.Params.Y + static_cast<float>(row) * static_cast<float>(g.RowSpacing));
        if (col == columns && row == rows) break;
        if (drawn + bobs > kMaxGridItemDraws) continue;
        drawn += bobs;
        DrawBobObject(lib, p);
        SetBobAngleX(lib, ax);
        SetBobAngleY(lib, ay);
        SetBobAngleZ(lib, az);
      }
    }
  }
  DrawBobObject(lib, p);
  if (s.QuadFlags != 0) SetQuadMode(p, s.QuadFlags, 0);
}

void ReleaseBobObject(LayerContext& c, BobObjectLayer&) { ClearBobObject(c.fxlib); }

namespace {

BobObjectLayer& Bob(const ScriptTargetCall& t) { return TargetState<BobObjectLayer>(t); }

void Offset(const ScriptTargetCall& t, int axis, bool add) {
  BobObjectParams& p = Bob(t).Params;
  float& v = axis == 0 ? p.X : axis == 1 ? p.Y : p.Z;
  v = add ? v + static_cast<float>(t.a) : static_cast<float>(t.a);
  if (axis == 0) SetBobOffsetX(t.c.fxlib, v);
  if (axis == 1) SetBobOffsetY(t.c.fxlib, v);
  if (axis == 2) SetBobOffsetZ(t.c.fxlib, v);
}

// Commands 29, 30, 31 (and 46-48) change the block's words at 0x0C, 0x10
// and 0x14, which hold the spins about z, y and x.
void Spin(const ScriptTargetCall& t, int word, bool add) {
  BobObjectParams& p = Bob(t).Params;
  float& v = word == 0 ? p.SpinZ : word == 1 ? p.SpinY : p.SpinX;
  const float a = static_cast<float>(t.a) * 0.1f;
  v = add ? v + a : a;
  if (word == 0) SetBobSpinZ(t.c.fxlib, v);
  if (word == 1) SetBobSpinY(t.c.fxlib, v);
  if (word == 2) SetBobSpinX(t.c.fxlib, v);
}

void Angle(const ScriptTargetCall& t, int axis, bool add) {
  BobObjectParams& p = Bob(t).Params;
  float& v = axis == 0 ? p.AngleX : axis == 1 ? p.AngleY : p.AngleZ;
  v = add ? v + static_cast<float>(t.a) : static_cast<float>(t.a);
  if (axis == 0) SetBobAngleX(t.c.fxlib, v);
  if (axis == 1) SetBobAngleY(t.c.fxlib, v);
  if (axis == 2) SetBobAngleZ(t.c.fxlib, v);
}

ScriptItemOutcome LoadDefinition(const ScriptTargetCall& t) {
  LoadBobObjectEntry(t.c, Bob(t), t.item);
  return ScriptItemOutcome::Continue;
}

using Call = const ScriptTargetCall&;

constexpr ScriptPropertyRow kBobProperties[] = {
    {21, [](Call t) { Offset(t, 0, false); }}, {22, [](Call t) { Offset(t, 1, false); }},
    {23, [](Call t) { Offset(t, 2, false); }}, {37, [](Call t) { Offset(t, 0, true); }},
    {38, [](Call t) { Offset(t, 1, true); }},  {39, [](Call t) { Offset(t, 2, true); }},
    {29, [](Call t) { Spin(t, 0, false); }},   {30, [](Call t) { Spin(t, 1, false); }},
    {31, [](Call t) { Spin(t, 2, false); }},   {46, [](Call t) { Spin(t, 0, true); }},
    {47, [](Call t) { Spin(t, 1, true); }},    {48, [](Call t) { Spin(t, 2, true); }},
    {32, [](Call t) { Angle(t, 0, false); }},  {33, [](Call t) { Angle(t, 1, false); }},
    {34, [](Call t) { Angle(t, 2, false); }},  {49, [](Call t) { Angle(t, 0, true); }},
    {50, [](Call t) { Angle(t, 1, true); }},   {51, [](Call t) { Angle(t, 2, true); }},
    {52, [](Call t) { Bob(t).Grid.Columns = t.a; }},
    {53, [](Call t) { Bob(t).Grid.Rows = t.a; }},
    {54, [](Call t) { Bob(t).Grid.ColumnSpacing = t.a; }},
    {55, [](Call t) { Bob(t).Grid.RowSpacing = t.a; }},
    {59, [](Call t) { Bob(t).QuadFlags = t.a; }},
};

constexpr ScriptReadoutRow kBobReadouts[] = {
    {ScriptReadout::X, [](Call t) -> double { return Bob(t).Params.X; }},
    {ScriptReadout::Y, [](Call t) -> double { return Bob(t).Params.Y; }},
    {ScriptReadout::Zoom, [](Call t) -> double { return Bob(t).Params.Z; }},
};

}  // namespace

const ScriptTarget kBobObjectTarget{0, kBobProperties, kBobReadouts, LoadDefinition};

}  // namespace kalv

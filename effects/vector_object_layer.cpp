#include "effects/vector_object_layer.h"

#include <algorithm>

#include "base/quad_helpers.h"
#include "base/value_helpers.h"
#include "fxlib/object_text.h"
#include "fxlib/vector_object.h"
#include "layer/script_target.h"
#include "shell/param_fields.h"

namespace kalv {
namespace {

constexpr int32_t kStyleWireframe = 1;
constexpr int32_t kStyleShaded = 2;
constexpr int32_t kStyleAdditive = 3;
constexpr int32_t kBitsShaded = 4;
constexpr int32_t kBitsWireframe = 8;

}  // namespace

void LoadVectorObjectEntry(LayerContext& c, VectorObjectLayer&, int32_t n) {
  const LoadedResource text = ObjectDefinition(c.helpers, c.demo.SlotBytes(slot::Layer6Objects), n);
  LoadVectorObject(c.fxlib, c.platform, c.helpers, text.bytes);
}

void PrepareVectorObject(LayerContext& c, VectorObjectLayer& s) {
  EffectsLibrary& lib = c.fxlib;
  s.Params = ReadBlock<VectorObjectParams>(c.demo);
  VectorObjectParams& p = s.Params;
  LoadVectorObjectEntry(c, s, 0);
  const EngineSettings& e = c.settings;
  // The object is drawn about the drawing screen's centre in every display
  // mode, so the screen position becomes an offset from that centre.
  p.X = p.X - static_cast<float>(e.ScreenWidth) / 2.0f;
  p.Y = p.Y - static_cast<float>(e.ScreenHeight) / 2.0f;
  if (!c.platform.windowed) {
    if (p.SwaySpeedX != 0.0f) SetVectorWobbleX(lib, e.ScreenWidth / 3, p.SwaySpeedX);
    if (p.SwaySpeedY != 0.0f) SetVectorWobbleY(lib, (e.ScreenHeight - e.BorderHeight) / 6, p.SwaySpeedY);
    if (p.SwaySpeedZ != 0.0f) SetVectorWobbleZ(lib, RoundToInt32(p.Z), p.SwaySpeedZ);
  }
  SetVectorOffsetX(lib, RoundToInt32(p.X));
  SetVectorOffsetY(lib, RoundToInt32(p.Y));
  SetVectorOffsetZ(lib, RoundToInt32(p.Z));
  SetVectorAngleX(lib, p.AngleX);
  SetVectorAngleY(lib, p.AngleY);
  SetVectorAngleZ(lib, p.AngleZ);
  SetVectorSpinX(lib, p.SpinX);
  SetVectorSpinY(lib, p.SpinY);
  SetVectorSpinZ(lib, p.SpinZ);
  if (p.Style == kStyleWireframe) {
    SetVectorWireframe(lib, 1);
    s.StyleBits = kBitsWireframe;
  } else if (p.Style == kStyleShaded) {
    MakeShadeQuads(lib, c.platform, c.helpers);
    s.StyleBits = kBitsShaded;
  } else if (p.Style == kStyleAdditive) {
    s.QuadFlags = 1;
  }
  s.Prepared = 1;
}

void SetVectorQuadFlags(LayerContext& c, VectorObjectLayer& s, int32_t flags) {
  s.QuadFlags = flags;
  if ((flags & kBitsShaded) != 0 && s.StyleBits != kBitsShaded) {
    MakeShadeQuads(c.fxlib, c.platform, c.helpers);
    s.StyleBits = kBitsShaded;
  }
  if ((flags & kBitsWireframe) != 0 && s.StyleBits != kBitsWireframe) {
    SetVectorWireframe(c.fxlib, 1);
    s.StyleBits = kBitsWireframe;
  } else if (flags != kBitsWireframe) {
    SetVectorWireframe(c.fxlib, 0);
    if (s.StyleBits == kBitsWireframe) s.StyleBits = 0;
  }
}

void DrawVectorObjectLayer(LayerContext& c, VectorObjectLayer& s) {
  if (s.Prepared == 0) return;
  EffectsLibrary& lib = c.fxlib;
  Platform& p = c.platform;
  if (s.QuadFlags != 0) SetQuadMode(p, s.QuadFlags, 1);
  const ObjectGrid& g = s.Grid;
  if (g.ColumnSpacing != 0 || g.RowSpacing != 0) {
    const int32_t columns = std::min(g.Columns, kMaxObjectGridExtra);
    const int32_t rows = std::min(g.Rows, kMaxObjectGridExtra);
    const double x = s.Params.X, y = s.Params.Y;
    // All copies share the frame's orientation; sway and point motions
    // advance once per copy.
    const float ax = GetVectorAngleX(lib), ay = GetVectorAngleY(lib), az = GetVectorAngleZ(lib);
    const int64_t faces = std::max<int64_t>(1, int64_t{lib.Vector.VectorSurfaceCount} + 1);
    int64_t drawn = faces;  // the last copy, drawn below
    for (int32_t col = 0; col <= columns; ++col) {
      for (int32_t row = 0; row <= rows; ++row) {
        SetVectorOffsetX(lib, RoundToInt32(x + static_cast<double>(col) * g.ColumnSpacing));
        SetVectorOffsetY(lib, RoundToInt32(y + static_cast<double>(row) * g.RowSpacing));
        if (col == columns && row == rows) break;
        if (drawn + faces > kMaxGridItemDraws) continue;
        drawn += faces;
        DrawVectorObject(lib, p, c.scene3d);
        SetVectorAngleX(lib, ax);
        SetVectorAngleY(lib, ay);
        SetVectorAngleZ(lib, az);
      }
    }
  }
  DrawVectorObject(lib, p, c.scene3d);
  if (s.QuadFlags != 0) SetQuadMode(p, s.QuadFlags, 0);
}

namespace {

VectorObjectLayer& Vec(const ScriptTargetCall& t) { return TargetState<VectorObjectLayer>(t); }

// Offsets: 0 x, 1 y, 2 z; the library takes them rounded.
void Offset(const ScriptTargetCall& t, int axis, bool add) {
  VectorObjectParams& p = Vec(t).Params;
  float& v = axis == 0 ? p.X : axis == 1 ? p.Y : p.Z;
  v = add ? v + static_cast<float>(t.a) : static_cast<float>(t.a);
  const int32_t r = RoundToInt32(v);
  if (axis == 0) SetVectorOffsetX(t.c.fxlib, r);
  if (axis == 1) SetVectorOffsetY(t.c.fxlib, r);
  if (axis == 2) SetVectorOffsetZ(t.c.fxlib, r);
}

void Spin(const ScriptTargetCall& t, int axis, bool add) {
  VectorObjectParams& p = Vec(t).Params;
  float& v = axis == 0 ? p.SpinX : axis == 1 ? p.SpinY : p.SpinZ;
  const float a = static_cast<float>(t.a) * 0.1f;
  v = add ? v + a : a;
  if (axis == 0) SetVectorSpinX(t.c.fxlib, v);
  if (axis == 1) SetVectorSpinY(t.c.fxlib, v);
  if (axis == 2) SetVectorSpinZ(t.c.fxlib, v);
}

void Angle(const ScriptTargetCall& t, int axis, bool add) {
  VectorObjectParams& p = Vec(t).Params;
  float& v = axis == 0 ? p.AngleX : axis == 1 ? p.AngleY : p.AngleZ;
  v = add ? v + static_cast<float>(t.a) : static_cast<float>(t.a);
  if (axis == 0) SetVectorAngleX(t.c.fxlib, v);
  if (axis == 1) SetVectorAngleY(t.c.fxlib, v);
  if (axis == 2) SetVectorAngleZ(t.c.fxlib, v);
}

ScriptItemOutcome LoadDefinition(const ScriptTargetCall& t) {
  LoadVectorObjectEntry(t.c, Vec(t), t.item);
  return ScriptItemOutcome::Continue;
}

using Call = const ScriptTargetCall&;

constexpr ScriptPropertyRow kVectorProperties[] = {
    {21, [](Call t) { Offset(t, 0, false); }}, {22, [](Call t) { Offset(t, 1, false); }},
    {23, [](Call t) { Offset(t, 2, false); }}, {37, [](Call t) { Offset(t, 0, true); }},
    {38, [](Call t) { Offset(t, 1, true); }},  {39, [](Call t) { Offset(t, 2, true); }},
    {29, [](Call t) { Spin(t, 0, false); }},   {30, [](Call t) { Spin(t, 1, false); }},
    {31, [](Call t) { Spin(t, 2, false); }},   {46, [](Call t) { Spin(t, 0, true); }},
    {47, [](Call t) { Spin(t, 1, true); }},    {48, [](Call t) { Spin(t, 2, true); }},
    {32, [](Call t) { Angle(t, 0, false); }},  {33, [](Call t) { Angle(t, 1, false); }},
    {34, [](Call t) { Angle(t, 2, false); }},  {49, [](Call t) { Angle(t, 0, true); }},
    {50, [](Call t) { Angle(t, 1, true); }},   {51, [](Call t) { Angle(t, 2, true); }},
    {52, [](Call t) { Vec(t).Grid.Columns = t.a; }},
    {53, [](Call t) { Vec(t).Grid.Rows = t.a; }},
    {54, [](Call t) { Vec(t).Grid.ColumnSpacing = t.a; }},
    {55, [](Call t) { Vec(t).Grid.RowSpacing = t.a; }},
    {59, [](Call t) { SetVectorQuadFlags(t.c, Vec(t), t.a); }},
};

constexpr ScriptReadoutRow kVectorReadouts[] = {
    {ScriptReadout::X, [](Call t) -> double { return Vec(t).Params.X; }},
    {ScriptReadout::Y, [](Call t) -> double { return Vec(t).Params.Y; }},
    {ScriptReadout::Zoom, [](Call t) -> double { return Vec(t).Params.Z; }},
};

}  // namespace

const ScriptTarget kVectorObjectTarget{0, kVectorProperties, kVectorReadouts, LoadDefinition};

}  // namespace kalv

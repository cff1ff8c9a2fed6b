#include "effects/vector_object_layer.h"

#include <algorithm>

#include "effects/common/quad_helpers.h"
#include "effects/common/value_helpers.h"
#include "fxlib/object_text.h"
#include "fxlib/vector_object.h"
#include "shell/param_fields.h"

namespace kalv {
namespace {

constexpr int32_t kStyleWireframe = 1;
constexpr int32_t kStyleShaded = 2;
constexpr int32_t kStyleAdditive = 3;
constexpr int32_t kBitsShaded = 4;
constexpr int32_t kBitsWireframe = 8;

}  // namespace

VectorObjectParams ReadVectorObjectParams(const DemoDescription& demo) {
  namespace f = field::Layer6Params;
  VectorObjectParams p;
  p.X = demo.ReadFloat(f::X);
  p.Y = demo.ReadFloat(f::Y);
  p.Z = demo.ReadFloat(f::Z);
  p.SpinX = demo.ReadFloat(f::SpinX);
  p.SpinY = demo.ReadFloat(f::SpinY);
  p.SpinZ = demo.ReadFloat(f::SpinZ);
  p.SwaySpeedX = demo.ReadFloat(f::SwaySpeedX);
  p.SwaySpeedY = demo.ReadFloat(f::SwaySpeedY);
  p.SwaySpeedZ = demo.ReadFloat(f::SwaySpeedZ);
  p.AngleX = demo.ReadFloat(f::AngleX);
  p.AngleY = demo.ReadFloat(f::AngleY);
  p.AngleZ = demo.ReadFloat(f::AngleZ);
  p.Style = demo.ReadInt(f::Style);
  return p;
}

void LoadVectorObjectEntry(LayerContext& c, VectorObjectLayer&, int32_t n) {
  const LoadedResource text = ObjectDefinition(c.helpers, c.demo.SlotBytes(slot::Layer6Objects), n);
  LoadVectorObject(c.fxlib, c.platform, c.helpers, text.bytes);
}

void PrepareVectorObject(LayerContext& c, VectorObjectLayer& s) {
  EffectsLibrary& lib = c.fxlib;
  s.Params = ReadVectorObjectParams(c.demo);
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

}  // namespace kalv

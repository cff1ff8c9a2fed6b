#include "effects/bob_object_layer.h"

#include <algorithm>

#include "effects/common/load_resource.h"
#include "effects/common/quad_helpers.h"
#include "effects/common/value_helpers.h"
#include "fxlib/bob_object.h"
#include "fxlib/object_text.h"
#include "platform/jcalg1.h"
#include "shell/param_fields.h"

namespace kalv {

BobObjectParams ReadBobObjectParams(const DemoDescription& demo) {
  namespace f = field::Layer8Params;
  BobObjectParams p;
  p.X = demo.ReadFloat(f::X);
  p.Y = demo.ReadFloat(f::Y);
  p.Z = demo.ReadFloat(f::Z);
  p.SpinZ = demo.ReadFloat(f::SpinZ);
  p.SpinY = demo.ReadFloat(f::SpinY);
  p.SpinX = demo.ReadFloat(f::SpinX);
  p.SwaySpeedX = demo.ReadFloat(f::SwaySpeedX);
  p.SwaySpeedY = demo.ReadFloat(f::SwaySpeedY);
  p.SwaySpeedZ = demo.ReadFloat(f::SwaySpeedZ);
  p.AngleX = demo.ReadFloat(f::AngleX);
  p.AngleY = demo.ReadFloat(f::AngleY);
  p.AngleZ = demo.ReadFloat(f::AngleZ);
  return p;
}

void LoadBobObjectEntry(LayerContext& c, BobObjectLayer&, int32_t n) {
  ClearBobObject(c.fxlib);
  const LoadedResource text = ObjectDefinition(c.helpers, c.demo.SlotBytes(slot::Layer8Objects), n);
  LoadBobObject(c.fxlib, text.bytes);
}

void PrepareBobObject(LayerContext& c, BobObjectLayer& s) {
  EffectsLibrary& lib = c.fxlib;
  s.Params = ReadBobObjectParams(c.demo);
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

}  // namespace kalv

// What the two 3D object layers share, the vector object (layer 6) and the
// bob object (layer 8): their start pose, their drawing in the grid of
// copies the sequence script may ask for, and their script table. Each
// layer describes itself with a record of static members:
//
//   struct Traits {
//     using Layer = ...;  // Prepared, Params (X, Y, Z, SpinX.., AngleX..), Grid, QuadFlags
//     static ObjectPose& Pose(EffectsLibrary&);
//     static int64_t DrawsPerCopy(const EffectsLibrary&);  // its faces or bobs
//     static void Draw(LayerContext&);                    // one frame of the object
//     static float LibraryOffset(float v);                 // what the library takes for offset v
//     static float CopyOffset(float base, int32_t index, int32_t spacing);  // copy `index` of a grid axis
//     static constexpr Axis kSpinWords[3];  // the axes of the block's spin words 0x0C, 0x10, 0x14
//     static void SetQuadFlags(LayerContext&, Layer&, int32_t flags);
//     static void LoadDefinition(LayerContext&, Layer&, int32_t n);  // the item commands
//   };
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/quad_helpers.h"
#include "effects/common/object_grid.h"
#include "fxlib/effects_library.h"
#include "fxlib/object_pose.h"
#include "layer/layer_context.h"
#include "layer/script_target.h"

namespace kalv {

// The block's offsets, start angles and spins, handed to the library.
template <class T, class Params>
void StartObjectPose(EffectsLibrary& lib, const Params& p) {
  ObjectPose& pose = T::Pose(lib);
  for (const Axis a : kAxes) SetObjectOffset(pose, a, T::LibraryOffset(OnAxis(a, p.X, p.Y, p.Z)));
  for (const Axis a : kAxes) SetObjectAngle(pose, a, OnAxis(a, p.AngleX, p.AngleY, p.AngleZ));
  for (const Axis a : kAxes) SetObjectSpin(pose, a, OnAxis(a, p.SpinX, p.SpinY, p.SpinZ));
}

// One frame: the grid of copies, or the object once.
template <class T>
void DrawObjectLayer(LayerContext& c, typename T::Layer& s) {
  if (s.Prepared == 0) return;
  EffectsLibrary& lib = c.fxlib;
  Platform& p = c.platform;
  ObjectPose& pose = T::Pose(lib);
  if (s.QuadFlags != 0) SetQuadMode(p, s.QuadFlags, 1);
  const ObjectGrid& g = s.Grid;
  if (g.ColumnSpacing != 0 || g.RowSpacing != 0) {
    const int32_t columns = std::min(g.Columns, kMaxObjectGridExtra);
    const int32_t rows = std::min(g.Rows, kMaxObjectGridExtra);
    // All copies share the frame's orientation; sway and motions advance
    // once per copy.
    AxisValues angles;
    for (const Axis a : kAxes) angles[a] = GetObjectAngle(pose, a);
    const int64_t per_copy = std::max<int64_t>(1, T::DrawsPerCopy(lib));
    int64_t drawn = per_copy;  // the last copy, drawn below
    for (int32_t col = 0; col <= columns; ++col) {
      for (int32_t row = 0; row <= rows; ++row) {
        SetObjectOffset(pose, Axis::X, T::CopyOffset(s.Params.X, col, g.ColumnSpacing));
        SetObjectOffset(pose, Axis::Y, T::CopyOffset(s.Params.Y, row, g.RowSpacing));
        if (col == columns && row == rows) break;
        if (drawn + per_copy > kMaxGridItemDraws) continue;
        drawn += per_copy;
        T::Draw(c);
        for (const Axis a : kAxes) SetObjectAngle(pose, a, angles[a]);
      }
    }
  }
  T::Draw(c);
  if (s.QuadFlags != 0) SetQuadMode(p, s.QuadFlags, 0);
}

// The script table: offsets (21-23, 37-39), the block's three spin words
// (29-31, 46-48, a x 0.1), angles (32-34, 49-51), each passed on to the
// library at once; the grid (52-55) and the quad-mode flags (59). Readouts
// x, y and zoom are the offsets; an item command loads definition item.
namespace object_layer {

using Call = const ScriptTargetCall&;

template <class T>
typename T::Layer& Of(Call t) {
  return TargetState<typename T::Layer>(t);
}

template <class T, Axis A, bool Add>
void Offset(Call t) {
  auto& p = Of<T>(t).Params;
  float& v = OnAxis(A, p.X, p.Y, p.Z);
  v = Add ? v + static_cast<float>(t.a) : static_cast<float>(t.a);
  SetObjectOffset(T::Pose(t.c.fxlib), A, T::LibraryOffset(v));
}

template <class T, int Word, bool Add>
void Spin(Call t) {
  constexpr Axis a = T::kSpinWords[Word];
  auto& p = Of<T>(t).Params;
  float& v = OnAxis(a, p.SpinX, p.SpinY, p.SpinZ);
  const float step = static_cast<float>(t.a) * 0.1f;
  v = Add ? v + step : step;
  SetObjectSpin(T::Pose(t.c.fxlib), a, v);
}

template <class T, Axis A, bool Add>
void Angle(Call t) {
  auto& p = Of<T>(t).Params;
  float& v = OnAxis(A, p.AngleX, p.AngleY, p.AngleZ);
  v = Add ? v + static_cast<float>(t.a) : static_cast<float>(t.a);
  SetObjectAngle(T::Pose(t.c.fxlib), A, v);
}

template <class T, int32_t ObjectGrid::*Field>
void Grid(Call t) {
  Of<T>(t).Grid.*Field = t.a;
}

template <class T>
void QuadFlags(Call t) {
  T::SetQuadFlags(t.c, Of<T>(t), t.a);
}

template <class T, Axis A>
double Readout(Call t) {
  const auto& p = Of<T>(t).Params;
  return OnAxis(A, p.X, p.Y, p.Z);
}

template <class T>
ScriptItemOutcome LoadItem(Call t) {
  T::LoadDefinition(t.c, Of<T>(t), t.item);
  return ScriptItemOutcome::Continue;
}

template <class T>
inline constexpr ScriptPropertyRow kProperties[] = {
    {op::SetX, Offset<T, Axis::X, false>},
    {op::SetY, Offset<T, Axis::Y, false>},
    {op::SetZoom, Offset<T, Axis::Z, false>},
    {op::AddX, Offset<T, Axis::X, true>},
    {op::AddY, Offset<T, Axis::Y, true>},
    {op::AddZoom, Offset<T, Axis::Z, true>},
    {op::SetSpinX, Spin<T, 0, false>},
    {op::SetSpinY, Spin<T, 1, false>},
    {op::SetSpinZ, Spin<T, 2, false>},
    {op::AddSpinX, Spin<T, 0, true>},
    {op::AddSpinY, Spin<T, 1, true>},
    {op::AddSpinZ, Spin<T, 2, true>},
    {op::SetAngleX, Angle<T, Axis::X, false>},
    {op::SetAngleY, Angle<T, Axis::Y, false>},
    {op::SetAngleZ, Angle<T, Axis::Z, false>},
    {op::AddAngleX, Angle<T, Axis::X, true>},
    {op::AddAngleY, Angle<T, Axis::Y, true>},
    {op::AddAngleZ, Angle<T, Axis::Z, true>},
    {op::GridColumns, Grid<T, &ObjectGrid::Columns>},
    {op::GridRows, Grid<T, &ObjectGrid::Rows>},
    {op::GridDx, Grid<T, &ObjectGrid::ColumnSpacing>},
    {op::GridDy, Grid<T, &ObjectGrid::RowSpacing>},
    {op::QuadFlags, QuadFlags<T>},
};

template <class T>
inline constexpr ScriptReadoutRow kReadouts[] = {
    {ScriptReadout::X, Readout<T, Axis::X>},
    {ScriptReadout::Y, Readout<T, Axis::Y>},
    {ScriptReadout::Zoom, Readout<T, Axis::Z>},
};

}  // namespace object_layer

template <class T>
constexpr ScriptTarget ObjectLayerTarget() {
  return ScriptTarget{0, object_layer::kProperties<T>, object_layer::kReadouts<T>, object_layer::LoadItem<T>};
}

}  // namespace kalv

// The grid of copies the sequence script may ask a 3D object layer (the
// vector and the bob object) to draw itself in.
#pragma once

#include <cstdint>

namespace kalv {

// Copies per axis of a grid: columns and rows above this many extra are
// cut, which bounds a frame at 32 x 32 draws of the object.
constexpr int32_t kMaxObjectGridExtra = 31;

// A grid draws at most this many faces or bobs per frame: copies past the
// budget are left out (their offsets are still set, so the last copy lands
// where it would). 256 faces or bobs still fill a 32 x 32 grid.
constexpr int64_t kMaxGridItemDraws = int64_t{1} << 18;

// 0 spacing on both axes: one copy.
struct ObjectGrid {
  int32_t Columns = 0, Rows = 0;  // extra columns and rows
  int32_t ColumnSpacing = 0, RowSpacing = 0;
};

}  // namespace kalv

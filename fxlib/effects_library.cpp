/*
 * Brings the shared effects record to its starting state and supplies the random and trigonometry
 * helpers behind the library's objects. InitEffectsLibrary has to run before the tables are
 * filled, because it zeroes the sprite numbers and texts they hold. The helpers below it neither
 * read nor change that record.
 */
#include "fxlib/effects_library.h"

#include <cmath>

#include "base/exact_maths.h"

namespace kalv {
namespace {

constexpr float kLibraryPi = 3.1415927f;
constexpr double kDegreesToRadians = 0.017453292;

template <typename T>
void Recreate(std::vector<T>& table, int32_t entries) {
  // Assigning replaces the old contents as well as the size, so a repeated call leaves no earlier
  // entry behind.
  table.assign(static_cast<size_t>(entries), T{});
}

}  // namespace

int32_t InitEffectsLibrary(EffectsLibrary& lib, Platform& p) {
  lib.LibraryPi = kLibraryPi;
  QueryScreenSize(lib, p);
  Recreate(lib.FontTable8, kLibraryTableEntries);
  Recreate(lib.FontTable16, kLibraryTableEntries);
  Recreate(lib.FontTable32, kLibraryTableEntries);
  Recreate(lib.LibraryTexts, kLibraryTableEntries);
  Recreate(lib.ScrollerTable16, kLibraryTableEntries);
  Recreate(lib.ScrollerTable32, kLibraryTableEntries);
  Recreate(lib.RasterBars, kLibraryTableEntries);
  Recreate(lib.ColourRamp, kColourRampEntries);
  Recreate(lib.StarLayerColours, kStarLayerColourEntries);
  Recreate(lib.StarSprites, kLibraryTableEntries);
  Recreate(lib.VectorColours, kLibraryTableEntries);
  Recreate(lib.VectorPoints, kVectorTableEntriesEmpty);
  Recreate(lib.VectorSurfaces, kVectorTableEntriesEmpty);
  Recreate(lib.BobTextures, kLibraryTableEntries);
  Recreate(lib.BobQuads, kLibraryTableEntries);
  lib.StarList.Clear();
  lib.StarList3D.Clear();
  lib.VectorFaces.Clear();
  lib.BobList.Clear();
  return 0;
}

int32_t QueryScreenSize(EffectsLibrary& lib, Platform& p) {
  if (p.windowed) {
    const DisplayModeInfo desktop = DesktopDisplayMode(p);
    lib.LibScreenWidth = desktop.width;
    lib.LibScreenHeight = desktop.height;
  } else {
    lib.LibScreenWidth = p.back_buffer.width;
    lib.LibScreenHeight = p.back_buffer.height;
  }
  return 0;
}

int32_t RandomRange(Platform& p, int32_t a, int32_t b) {
  const int32_t low = static_cast<int16_t>(a);
  const int32_t high = static_cast<int16_t>(b);
  const int32_t r = RandomInt(p, high - low);
  // Counts down from the upper bound: for -90..90 the draw is 0..180, where 0 gives 90 and 180
  // gives -90.
  return static_cast<int16_t>(high - r);
}

// CosD takes radians, so the angle is converted in double and only the result is narrowed to
// float.
float CosDeg(float degrees) { return static_cast<float>(CosD(static_cast<double>(degrees) * kDegreesToRadians)); }
float SinDeg(float degrees) { return static_cast<float>(SinD(static_cast<double>(degrees) * kDegreesToRadians)); }

}  // namespace kalv

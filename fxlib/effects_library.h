// The effects library's shared state: its object tables and lists, the
// library's idea of the screen size and pi, and the small maths helpers the
// library objects use. One EffectsLibrary record per engine, created by
// InitEffectsLibrary once the display is open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fxlib/bob_object_records.h"
#include "fxlib/dot_shape_record.h"
#include "fxlib/library_list.h"
#include "fxlib/sine_oscillator.h"
#include "fxlib/vector_object_records.h"
#include "platform/platform.h"

namespace kalv {

// Numbered tables hold entries 0..100.
constexpr int32_t kLibraryTableEntries = 101;
constexpr int32_t kColourRampEntries = 1002;     // 0..1001
constexpr int32_t kStarLayerColourEntries = 11;  // 0..10 (1..10 used)
constexpr int32_t kVectorTableEntriesEmpty = 2;  // points and surfaces before an object is loaded

// Element records of the tables below. Their fields arrive with the library
// objects that use them (scrollers, raster bars, star fields); until then
// each holds one zeroed field so the tables have their final shape and entry
// counts. The vector and bob records live with their objects.
struct ScrollerRecord {
  int32_t Placeholder = 0;
};
struct RasterBarRecord {
  int32_t Placeholder = 0;
};
struct StarSpriteRecord {
  int32_t Placeholder = 0;
};
struct StarRecord {
  float Placeholder = 0.0f;
};
struct Star3DRecord {
  float Placeholder = 0.0f;
};

struct EffectsLibrary {
  float LibraryPi = 0.0f;
  int32_t LibScreenWidth = 0;
  int32_t LibScreenHeight = 0;

  std::vector<int32_t> FontTable8, FontTable16, FontTable32;  // sprite numbers
  std::vector<std::string> LibraryTexts;
  std::vector<ScrollerRecord> ScrollerTable16, ScrollerTable32;
  std::vector<RasterBarRecord> RasterBars;
  std::vector<uint32_t> ColourRamp;        // engine colours
  std::vector<uint32_t> StarLayerColours;  // engine colours
  std::vector<StarSpriteRecord> StarSprites;
  LibraryList<StarRecord> StarList;
  LibraryList<Star3DRecord> StarList3D;
  std::vector<VectorColourRecord> VectorColours;
  std::vector<VectorPointRecord> VectorPoints;
  std::vector<VectorSurfaceRecord> VectorSurfaces;
  LibraryList<VectorFaceRecord> VectorFaces;
  std::vector<int32_t> BobTextures;  // sprite numbers
  std::vector<int32_t> BobQuads;     // quad numbers
  LibraryList<BobRecord> BobList;
  DotShape Dots;               // the dot shape's tables and spin angles
  VectorObjectState Vector;    // the vector object's counts, angles, offsets and sway
  BobObjectState Bob;          // the bob object's angles, offsets and sway
  std::vector<std::string> LibraryLines;  // line table of the text loaders, filled by them
};

// Sets LibraryPi, queries the screen size, recreates every table with zeroed
// entries (dropping any earlier contents) and empties the lists. Called once
// after the display is open, before any effect is prepared. Returns 0.
int32_t InitEffectsLibrary(EffectsLibrary& lib, Platform& p);

// LibScreenWidth and LibScreenHeight = the size of the display mode in use:
// in full screen the engine's screen, in a window the desktop's size (not the
// window's). Returns 0.
int32_t QueryScreenSize(EffectsLibrary& lib, Platform& p);

// A random integer from a to b inclusive (for b >= a; b when b < a). a, b
// and the result are signed 16-bit values: larger arguments are cut to
// their low 16 bits first.
int32_t RandomRange(Platform& p, int32_t a, int32_t b);

// Cosine and sine of an angle in degrees, rounded to single precision.
float CosDeg(float degrees);
float SinDeg(float degrees);

}  // namespace kalv

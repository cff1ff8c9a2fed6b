// The effects library's shared state: its object tables and lists, the
// library's idea of the screen size and pi, and the small maths helpers the
// library objects use. One EffectsLibrary record per engine, created by
// InitEffectsLibrary once the display is open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fxlib/library_list.h"
#include "fxlib/sine_oscillator.h"
#include "platform/platform.h"

namespace kalv {

// Numbered tables hold entries 0..100.
constexpr int32_t kLibraryTableEntries = 101;
constexpr int32_t kColourRampEntries = 1002;     // 0..1001
constexpr int32_t kStarLayerColourEntries = 11;  // 0..10 (1..10 used)
constexpr int32_t kVectorTableEntriesEmpty = 2;  // points and surfaces before an object is loaded

// Element records of the tables below. Their fields arrive with the library
// objects that use them (scrollers, raster bars, star fields, vector and bob
// objects); until then each holds one zeroed field so the tables have their
// final shape and entry counts.
// A scroller object (fxlib/scroller.h): its strip, its place in the text and
// how the strip reaches the back buffer.
struct ScrollerRecord {
  int32_t StripSprite = 0;  // strip width x c pixels holding the visible text
  int32_t TextNumber = 0;   // index into LibraryTexts
  int32_t FontNumber = 0;   // index into FontTable16 or FontTable32
  int32_t X = 0;            // left edge of the output on the back buffer
  int32_t Y = 0;            // top edge of the unbent strip
  int32_t StripWidth = 0;   // requested width + 2 c
  int32_t ScrollSpeed = 0;  // pixels per frame, >= 0
  int32_t Position = 0;     // 1-based index of the strip's first character
  int32_t Length = 0;       // the text's length when the object was created
  int32_t Offset = 0;       // strip x of the character at Position; may be negative
  int32_t Mode = 0;         // 0 whole strip, 1 sine slices
  float PhaseStep = 0.0f;   // phase units per slice (720 = one period)
  float Phase = 0.0f;       // phase of the first slice
  int32_t Amplitude = 0;    // pixels
  int32_t SliceWidth = 0;   // pixels per slice
  float PhaseDrift = 0.0f;  // the phase moves PhaseDrift x PhaseStep per frame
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
struct VectorColourRecord {
  int32_t Placeholder = 0;
};
struct VectorPointRecord {
  int32_t Placeholder = 0;
};
struct VectorSurfaceRecord {
  int32_t Placeholder = 0;
};
struct VectorFaceRecord {
  float Placeholder = 0.0f;
};
struct BobRecord {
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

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

// Element records of the tables below. The dot shape's, vector object's
// and bob object's records have headers of their own (fxlib/*_record.h,
// *_records.h).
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
// A raster bar (fxlib/raster_bars.h): its image and its bounce. The
// oscillator's on flag is the bar's "moving" field: 1 moves, 0 is plain.
struct RasterBarRecord {
  int32_t Sprite = 0;  // the bar's image, 0 = none
  SineOscillator Motion;
  int32_t Half = 0;  // half the bar's height (integer division)
};
// A flat star's sprite strip (fxlib/starfield.h): square frames side by side.
struct StarSpriteRecord {
  int32_t Sprite = 0;
  int32_t FrameSize = 0;  // the strip's height
  int32_t FrameCount = 0;  // width / height
};
// A flat star: its position and its depth layer (a float: layer 0 is
// replaced by the speed factor when the field is made).
struct StarRecord {
  float X = 0.0f;
  float Y = 0.0f;
  float Layer = 0.0f;
};
// A 3D star: its place in the cube, the rotation's intermediate results
// and its depth after the last draw.
struct Star3DRecord {
  float X = 0.0f;
  float Y = 0.0f;
  float Z = 0.0f;
  float T1 = 0.0f;
  float T2 = 0.0f;
  float T3 = 0.0f;
  float Depth = 0.0f;
};
// The starfields' settings besides their lists (fxlib/starfield.h).
struct StarfieldState {
  // Flat: the rectangle the stars wrap in, the speed factor and the
  // direction in half-degrees (0 right, 180 down, 360 left).
  int32_t RectX = 0, RectY = 0, RectWidth = 0, RectHeight = 0;
  float Factor = 0.0f;
  float Direction = 0.0f;
  // 3D: the window stars are drawn in, the flying speed, the angles and
  // spins about X, Y and Z (radians) and the colour-channel flags.
  int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  float Speed = 0.0f;
  float AngleX = 0.0f, AngleY = 0.0f, AngleZ = 0.0f;
  float SpinX = 0.0f, SpinY = 0.0f, SpinZ = 0.0f;
  int32_t Red = 0, Green = 0, Blue = 0;
};
// The colour-ramp backdrop's images and waves (fxlib/colour_ramp.h).
struct ColourRampState {
  int32_t Strip = 0;        // 1 x 1512 sprite: the ramp laid out as a strip
  int32_t WorkImage = 0;    // 256 x 256 sprite: columns shifted by the vertical wave
  int32_t WaveTexture = 0;  // 256 x 256 texture sprite and its quad: rows shifted
  int32_t BandTarget = 0;   // band-sized render target the quad is drawn into
  int32_t X = 0, Y = 0, Width = 0, Height = 0;  // the band
  float Position = 0.0f;    // scroll position in ramp entries
  int32_t VerticalAmplitude = 0, VerticalStep = 0, VerticalPhase = 0;
  int32_t HorizontalAmplitude = 0, HorizontalStep = 0, HorizontalPhase = 0;
  float ScrollSpeed = 0.0f;
  int32_t QuadWidth = 0;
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
  ColourRampState Ramp;
  std::vector<uint32_t> StarLayerColours;  // engine colours
  std::vector<StarSpriteRecord> StarSprites;
  LibraryList<StarRecord> StarList;
  LibraryList<Star3DRecord> StarList3D;
  StarfieldState Stars;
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

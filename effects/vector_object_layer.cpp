/*
 * Fits the library's vector object into the object-layer templates shared through object_layer.h.
 * VectorLayer is the adapter: it hands the templates the pose, the draw call, the rounding rules
 * and the script operations, and both the frame drawing and the script table are instantiated from
 * it. Preparation loads the first definition, sets up the pose and applies one style, noting in
 * StyleBits what has been made so that later script flags don't repeat it.
 */
#include "effects/vector_object_layer.h"

#include <algorithm>

#include "base/quad_helpers.h"
#include "base/value_helpers.h"
#include "effects/common/object_layer.h"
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

// The definition goes into the shared effects library, not into the layer, so the layer's
// parameters and style bits stay as they were.
void LoadVectorObjectEntry(LayerContext& c, VectorObjectLayer&, int32_t n) {
  const LoadedResource text = ObjectDefinition(c.helpers, c.demo.SlotBytes(slot::Layer6Objects), n);
  LoadVectorObject(c.fxlib, c.platform, c.helpers, text.bytes);
}

namespace {

struct VectorLayer {
  using Layer = VectorObjectLayer;
  static ObjectPose& Pose(EffectsLibrary& lib) { return lib.Vector.Pose; }
  // Widened to 64 bits before the 1 is added, so the sum can't overflow 32 bits.
  static int64_t DrawsPerCopy(const EffectsLibrary& lib) { return int64_t{lib.Vector.VectorSurfaceCount} + 1; }
  static void Draw(LayerContext& c) { DrawVectorObject(c.fxlib, c.platform, c.scene3d); }
  // The library takes offsets as whole pixels.
  static float LibraryOffset(float v) { return static_cast<float>(RoundToInt32(v)); }
  static float CopyOffset(float base, int32_t index, int32_t spacing) {
    // Multiplied in double and rounded once, after the sum, so rounding errors don't build up
    // along the grid: base 10.4, index 3 and spacing 50 give 160.4, hence 160.
    return static_cast<float>(RoundToInt32(static_cast<double>(base) + static_cast<double>(index) * spacing));
  }
  static constexpr Axis kSpinWords[3] = {Axis::X, Axis::Y, Axis::Z};
  static void SetQuadFlags(LayerContext& c, VectorObjectLayer& s, int32_t flags) { SetVectorQuadFlags(c, s, flags); }
  static void LoadDefinition(LayerContext& c, VectorObjectLayer& s, int32_t n) { LoadVectorObjectEntry(c, s, n); }
};

}  // namespace

void PrepareVectorObject(LayerContext& c, VectorObjectLayer& s) {
  EffectsLibrary& lib = c.fxlib;
  s.Params = ReadBlock<VectorObjectParams>(c.demo);
  VectorObjectParams& p = s.Params;
  LoadVectorObjectEntry(c, s, 0);
  const EngineSettings& e = c.settings;
  // The object is drawn about the drawing screen's centre in every display
  // mode, so the screen position becomes an offset from that centre.
  p.X = p.X - static_cast<float>(e.ScreenWidth) / 2.0f;
  // The result stays in the layer's own block: on a screen 480 high, a Y of 300 becomes 60.
  p.Y = p.Y - static_cast<float>(e.ScreenHeight) / 2.0f;
  if (!c.platform.windowed) {
    ObjectPose& pose = lib.Vector.Pose;
    // A speed of 0 skips the axis. The divisions are whole-number ones, so a width of 640 gives
    // 213.
    if (p.SwaySpeedX != 0.0f) SetObjectWobble(pose, Axis::X, e.ScreenWidth / 3, p.SwaySpeedX);
    if (p.SwaySpeedY != 0.0f) SetObjectWobble(pose, Axis::Y, (e.ScreenHeight - e.BorderHeight) / 6, p.SwaySpeedY);
    if (p.SwaySpeedZ != 0.0f) SetObjectWobble(pose, Axis::Z, RoundToInt32(p.Z), p.SwaySpeedZ);
  }
  StartObjectPose<VectorLayer>(lib, p);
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

// StyleBits 4 outlasts a change of flags: after shading, flags 0 leave it set, and flags 4 later
// find the quads already made. Flags 0 after wireframe switch the wireframe off and clear its bit.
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

void DrawVectorObjectLayer(LayerContext& c, VectorObjectLayer& s) { DrawObjectLayer<VectorLayer>(c, s); }

const ScriptTarget kVectorObjectTarget = ObjectLayerTarget<VectorLayer>();

}  // namespace kalv

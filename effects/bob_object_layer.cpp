/*
 * Connects the shared object-layer templates to the bob object held in the effects library.
 * BobLayer supplies what is particular to this layer, and the templates for starting the pose,
 * drawing and script access are instantiated with it. The object and its pose live in the library,
 * not in BobObjectLayer, so preparing, drawing, releasing and loading another entry all work on
 * the same one.
 */
#include "effects/bob_object_layer.h"

#include <algorithm>

#include "base/load_resource.h"
#include "base/quad_helpers.h"
#include "base/value_helpers.h"
#include "effects/common/object_layer.h"
#include "fxlib/bob_object.h"
#include "fxlib/object_text.h"
#include "layer/script_target.h"
#include "platform/jcalg1/jcalg1.h"
#include "shell/param_fields.h"

namespace kalv {

void LoadBobObjectEntry(LayerContext& c, BobObjectLayer&, int32_t n) {
  ClearBobObject(c.fxlib);
  const LoadedResource text = ObjectDefinition(c.helpers, c.demo.SlotBytes(slot::Layer8Objects), n);
  LoadBobObject(c.fxlib, text.bytes);
}

namespace {

struct BobLayer {
  using Layer = BobObjectLayer;
  static ObjectPose& Pose(EffectsLibrary& lib) { return lib.Bob.Pose; }
  static int64_t DrawsPerCopy(const EffectsLibrary& lib) { return lib.BobList.Size(); }
  static void Draw(LayerContext& c) { DrawBobObject(c.fxlib, c.platform); }
  static float LibraryOffset(float v) { return v; }
  // Copies stand at equal distances: base 10 and spacing 40 put copy 2 at 90.
  static float CopyOffset(float base, int32_t index, int32_t spacing) {
    return base + static_cast<float>(index) * static_cast<float>(spacing);
  }
  // The block holds the spins about z, y and x, in this order.
  static constexpr Axis kSpinWords[3] = {Axis::Z, Axis::Y, Axis::X};
  static void SetQuadFlags(LayerContext&, BobObjectLayer& s, int32_t flags) { s.QuadFlags = flags; }
  static void LoadDefinition(LayerContext& c, BobObjectLayer& s, int32_t n) { LoadBobObjectEntry(c, s, n); }
};

}  // namespace

void PrepareBobObject(LayerContext& c, BobObjectLayer& s) {
  EffectsLibrary& lib = c.fxlib;
  // Read afresh on every prepare, so the half screen size taken off X and Y below is not taken off
  // twice.
  s.Params = ReadBlock<BobObjectParams>(c.demo);
  BobObjectParams& p = s.Params;
  const LoadedResource text = ObjectDefinition(c.helpers, c.demo.SlotBytes(slot::Layer8Objects), 0);
  LoadBobObject(lib, text.bytes);
  const std::span<const uint8_t> images = c.demo.SlotBytes(slot::Layer8Textures);
  for (uint32_t k = 0; k < slot::kBobTextureCount; ++k) {
    std::span<const uint8_t> image;
    // The slot is a row of blocks of equal size. If it is too short for block k, the image stays
    // empty.
    if (images.size() >= (k + 1) * slot::kBobTextureSize) image = images.subspan(k * slot::kBobTextureSize, slot::kBobTextureSize);
    LoadedResource usable;
    // A packed image that would unpack to more than the limit is not loaded; LoadBobTexture then
    // gets empty bytes for this k.
    if (!(Jcalg1IsPacked(image) && Jcalg1UnpackedSize(image) > kMaxBobTextureBytes)) {
      usable = LoadResource(c.helpers, image, 0);
    }
    LoadBobTexture(lib, c.platform, c.helpers, static_cast<int32_t>(k), usable.bytes);
  }
  const EngineSettings& e = c.settings;
  ObjectPose& pose = lib.Bob.Pose;
  // Drawn about the drawing screen's centre in every display mode.
  p.X = p.X - static_cast<float>(e.ScreenWidth) / 2.0f;
  p.Y = p.Y - static_cast<float>(e.ScreenHeight) / 2.0f;
  // Sway is set up only outside a window, with a size taken from the screen: 640 wide gives 213,
  // and 480 high without borders gives 80.
  if (!c.platform.windowed) {
    if (p.SwaySpeedX != 0.0f) {
      SetObjectWobble(pose, Axis::X, RoundToInt32(static_cast<float>(e.ScreenWidth) / 3.0f), p.SwaySpeedX);
    }
    if (p.SwaySpeedY != 0.0f) {
      SetObjectWobble(pose, Axis::Y, RoundToInt32(static_cast<float>(e.ScreenHeight - e.BorderHeight) / 6.0f),
                      p.SwaySpeedY);
    }
    if (p.SwaySpeedZ != 0.0f) SetObjectWobble(pose, Axis::Z, RoundToInt32(p.Z), p.SwaySpeedZ);
  }
  // Comes after the centring above, because it is given the changed X and Y.
  StartObjectPose<BobLayer>(lib, p);
  s.Prepared = 1;
}

void DrawBobObjectLayer(LayerContext& c, BobObjectLayer& s) { DrawObjectLayer<BobLayer>(c, s); }

void ReleaseBobObject(LayerContext& c, BobObjectLayer&) { ClearBobObject(c.fxlib); }

const ScriptTarget kBobObjectTarget = ObjectLayerTarget<BobLayer>();

}  // namespace kalv

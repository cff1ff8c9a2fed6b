#include "shell/layer_dispatch.h"

#include "effects/picture_objects.h"
#include "shell/engine.h"
#include "shell/mirrored_picture.h"
#include "shell/frame_3d.h"
#include "shell/timeline.h"

namespace kalv {

// Steps whose effects this player does not have yet stay empty; they keep
// their place so that the order of the others never changes.
void PrepareEffects(Engine& e) {
  const EngineSettings& s = e.settings;
  // 1: the 3D scene, with the library taking part in creating the device.
  BeginPrepare3D(e);
  // 2: confine 3D drawing to the band between the borders.
  if (e.demo.ReadInt(kLetterboxFlagOffset) != 0) SetLetterboxViewport(e);
  // 3-10: layers 7, 19, 20, 18, 21, 14, 22, 17.
  // 11: picture objects.
  if (s.Layer23On) PreparePictureObjects(e);
  // 12-23: text pager, dot shape, character sets, text objects, function-key
  // display, starfield, colour-ramp backdrop, raster bars, border strips, logo.
  // 24: mirrored picture scroller.
  if (s.Layer1On) PrepareMirroredPicture(e);
  // 25-28: vector object, bob object, text machinery, textured shape.
  // 29: end the scene; load the timeline.
  EndPrepare3D(e);
  LoadTimeline(e);
}

void RenderLayer(Engine& e, int32_t id) {
  // A layer whose prepare flag is off was never prepared and is not drawn,
  // whatever the layer table says.
  const EngineSettings& s = e.settings;
  switch (id) {
    case 1:
      if (s.Layer1On) DrawMirroredPicture(e);
      break;
    case 23:
      if (s.Layer23On) DrawPictureObjects(e);
      break;
    default:
      break;
  }
}

}  // namespace kalv

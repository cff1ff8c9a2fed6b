// The layers' steps, run from the registry's rows: the prepare pass in its
// fixed order (shell/prepare_order.h), the pre-render steps, one layer's
// render step, the late effect, the function keys and the tail's release.
#pragma once

#include <cstdint>
#include <string>

namespace kalv {

struct Engine;
struct Platform;

// The pixel budget of one layer's quads in a frame on this screen
// (kQuadScreensPerLayer screens); the render step of every layer runs
// under it.
int64_t LayerQuadPixelBudget(const Platform& p);

// Every enabled effect's prepare step in the fixed order, then the timeline.
// False when the viewer asked the show to end (Ctrl+C, a close box) before
// every step had run: the steps left are not run.
bool PrepareEffects(Engine& e);

// Frame-loop step 3: the pre-render steps of the visible layers that have
// one, in id order.
void PreRenderLayers(Engine& e);
// Whether PreRenderLayers would run any step this frame.
bool AnyPreRenderDue(const Engine& e);

// The render step of layer `id` (0-24); ids without an effect draw nothing.
void RenderLayer(Engine& e, int32_t id);

// Before the first frame: every prepared layer's set-up step.
void SetUpLayersBeforeFirstFrame(Engine& e);

// The late effect: prepared once its start tick has come, then drawn.
void RunLateEffect(Engine& e);

// The tail: what the library holds for the layers is released.
void ReleaseLayers(Engine& e);

// The sprite of the first enabled layer that shows the desktop under the
// window, or 0.
int32_t DesktopPictureSprite(Engine& e);

// Function key `index` (0-11) for the enabled layer that runs function keys;
// returns what it did, for the trace.
std::string RunFunctionKey(Engine& e, int32_t index);

}  // namespace kalv

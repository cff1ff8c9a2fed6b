// The frame loop's use of the 3D scene: opening and closing it around the
// prepare phase and every frame, and the 3D letterbox.
#pragma once

namespace kalv {

struct Engine;

void BeginPrepare3D(Engine& e);
void SetLetterboxViewport(Engine& e);
void EndPrepare3D(Engine& e);
// Before the first frame: the device exists and culling is off.
void SetUp3DBeforeFirstFrame(Engine& e);
// Every frame: begin the scene, set the default 3D state, clear to the
// background colour (left out when the frame's own clear of the back buffer
// covers it: `pre_render_due` says whether a pre-render step draws on the
// back buffer before that clear); and the matching end.
void BeginFrame3D(Engine& e, bool pre_render_due);
void EndFrame3D(Engine& e);

}  // namespace kalv

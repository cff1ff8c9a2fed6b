// The shell's answer to the layers' show requests (effects/common/
// show_control.h): the visibility of layers in use, the screen fade and the
// end of the show, and codes meant for another layer, which go to that
// layer's row of the registry.
#pragma once

namespace kalv {

struct Engine;

// Gives the engine's layer context its show control.
void InstallShowControl(Engine& e);

}  // namespace kalv

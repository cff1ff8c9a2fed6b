// The records through which layers reach what the shell owns: the logo's
// place in the layer table, the plugin module's exports, and the music's
// tune selection.
#pragma once

namespace kalv {

struct Engine;

// Points the engine's layer context at this engine's layer table and plugin
// module. The tune selection stays empty until a music module fills
// it in.
void InstallLayerHooks(Engine& e);

}  // namespace kalv

#include "shell/layer_hooks.h"

#include "shell/engine.h"

namespace kalv {
namespace {

constexpr int32_t kLogoLayer = 9;

Engine& EngineOf(void* owner) { return *static_cast<Engine*>(owner); }


void SetLogoLayerVisible(void* owner, int32_t visible) {
  EngineOf(owner).layers[kLogoLayer].visible = visible;
}

// Only a loaded plugin module has exports; the show's plugin record decides
// whether one was loaded.
void* FindExport(void* owner, const char* name) {
  const Engine& e = EngineOf(owner);
  if (e.plugin.library.handle == nullptr || name == nullptr || name[0] == 0) return nullptr;
  return LookupExport(e.plugin.library, name);
}

void CallExport(void* owner, void* address, const char* argument) {
  const Engine& e = EngineOf(owner);
  if (e.plugin.library.handle == nullptr || address == nullptr) return;
  reinterpret_cast<void (*)(const char*)>(address)(argument);
}

}  // namespace

void InstallLayerHooks(Engine& e) {
  e.logo = LogoControl{&e, SetLogoLayerVisible};
  e.plugin_exports = PluginExports{&e, FindExport, CallExport};
}

}  // namespace kalv

#include "shell/initialise.h"
#include "shell/setup_dialog_run.h"
#include "shell/show_requests.h"

#include <cmath>
#include <vector>

#include "fxlib/effects_library.h"
#include "platform/backend/backend.h"
#include "platform/jcalg1/jcalg1.h"
#include "shell/layer_hooks.h"

namespace kalv {
namespace {

// The slot's bytes as a library image: the size stored before the slot says
// how many bytes are the image; packed images are unpacked first.
std::vector<uint8_t> PluginImage(const DemoDescription& demo) {
  std::span<const uint8_t> slot = demo.SlotBytes(slot::PluginModule);
  const int32_t size = demo.SlotNumber(slot::PluginSize);
  if (size <= 0 || slot.empty()) return {};
  std::span<const uint8_t> bytes = slot.first(std::min<size_t>(slot.size(), static_cast<size_t>(size)));
  if (Jcalg1IsPacked(bytes)) {
    Jcalg1Result unpacked = Jcalg1Decode(bytes, kMaxLibraryImageBytes);
    return unpacked.ok ? std::move(unpacked.data) : std::vector<uint8_t>{};
  }
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void* PluginExport(const Engine& e, const SlotInfo& name_slot) {
  // A name whose first four bytes are 0 is no name.
  if (e.demo.SlotEmpty(name_slot)) return nullptr;
  return LookupExport(e.plugin.library, e.demo.SlotText(name_slot));
}

// The plugin is native code from the description: it is loaded only when the
// run allows it, and never just to print the settings.
void LoadPlugin(Engine& e) {
  if (!e.settings.FunctionKeysOn || e.demo.SlotEmpty(slot::PluginModule)) return;
  if (e.options.dump_settings) return;
  if (e.platform.backend && !e.platform.backend->Abilities().loads_plugins) return;
  if (!e.options.allow_plugin) {
    e.plugin.refused = true;
    return;
  }
  const std::vector<uint8_t> image = PluginImage(e.demo);
  if (image.empty()) return;
  e.plugin.library = LoadLibraryFromMemory(image);
  if (!e.plugin.library.handle) return;
  TraceEvent(e.trace, "files", "plugin module loaded");
  e.plugin.startup = PluginExport(e, slot::PluginStartupExport);
  e.plugin.shutdown = PluginExport(e, slot::PluginShutdownExport);
  if (e.plugin.startup) reinterpret_cast<void (*)()>(e.plugin.startup)();
}

bool OpenDisplay(Engine& e) {
  EngineSettings& s = e.settings;
  Platform& p = e.platform;
  if (s.DisplayMode == 1) {
    s.DesktopModeOn = 0;
    if (!OpenFullScreen(p, s.Width, s.Height, s.Depth, s.Title)) return false;
    s.ScreenWidth = s.Width;
    s.ScreenHeight = s.Height;
    return true;
  }
  if (s.DisplayMode == 2) {
    const DisplayModeInfo desktop = DesktopDisplayMode(p);
    s.Width = desktop.width;
    s.Height = desktop.height;
  }
  // A window needs a size: 0 or less (e.g. "-W" given without a number)
  // opens the standard 640 x 480 instead.
  if (s.Width <= 0 || s.Height <= 0) {
    s.Width = 640;
    s.Height = 480;
  }
  // The sum in 64 bits: -X and -Y take any 32-bit numbers.
  const bool centred = !(s.DisplayMode == 0 && int64_t{s.WindowX} + int64_t{s.WindowY} != 0);
  const bool follows = s.ScreenFollowsWindow == 4;
  const int screen_w = follows ? s.Width : 640;
  const int screen_h = follows ? s.Height : 480;
  if (!OpenWindowScreen(p, s.WindowX, s.WindowY, s.Width, s.Height, centred, s.Title, screen_w, screen_h)) {
    return false;
  }
  s.ScreenWidth = p.back_buffer.width;
  s.ScreenHeight = p.back_buffer.height;
  return true;
}

void ShowSplash(Engine& e) {
  if (e.demo.SlotEmpty(slot::SplashImage)) return;
  Platform& p = e.platform;
  if (p.windowed) ShowDisplayWindow(p);
  std::span<const uint8_t> bytes = e.demo.SlotBytes(slot::SplashImage);
  std::vector<uint8_t> unpacked;
  if (Jcalg1IsPacked(bytes)) {
    Jcalg1Result r = Jcalg1Decode(bytes, kMaxPictureFileBytes);
    if (!r.ok) return;
    unpacked = std::move(r.data);
    bytes = unpacked;
  }
  // A number no effect can have been given yet: the top of the range.
  const uint32_t n = kMaxObjectNumber;
  if (!CreateSpriteFromImageBytes(p, n, bytes, kSpritePlain)) return;
  const int x = static_cast<int>(std::nearbyint((e.settings.ScreenWidth - SpriteWidth(p, n)) * 0.5));
  const int y = static_cast<int>(std::nearbyint((e.settings.ScreenHeight - SpriteHeight(p, n)) * 0.5));
  SelectTarget(p, kBackBuffer);
  DrawSprite(p, n, x, y);
  FreeSprite(p, n);
  Present(p);
  e.splash_shown = true;
}

}  // namespace

bool InitialiseEngine(Engine& e) {
  EngineSettings& s = e.settings;
  InstallShowControl(e);
  InstallLayerHooks(e);
  CopyLayerSettings(e.demo, s);
  LoadPlugin(e);
  s.Depth = 32;
  // The dialog may rewrite the display settings; closing it ends the show.
  if (!RunSetupDialog(e)) return false;
  CopyDisplaySettings(e.demo, s);
  if (!OpenDisplay(e)) return false;
  InitEffectsLibrary(e.fxlib, e.platform);
  ComputeDerived(s, s.ScreenWidth, s.ScreenHeight, DesktopDisplayMode(e.platform).refresh);
  SetFrameRate(e.platform, s.EffectiveFrameRate);
  SetQuadFiltering(e.platform, s.QuadFiltering != 0);
  ShowSplash(e);
  return true;
}

void ShutDownPlugin(Engine& e) {
  if (!e.plugin.library.handle) return;
  if (e.plugin.shutdown) {
    SleepMs(e.platform, 500);
    reinterpret_cast<void (*)()>(e.plugin.shutdown)();
  }
  FreeLibraryImage(e.plugin.library);
  e.plugin = PluginModule{};
}

}  // namespace kalv

/*
 * Narrows SDL's driver names to those with signs of a working service, and words the failure when
 * no display opens. ThisMachine supplies the probes: variables and paths are looked up afresh at
 * each call, while the sound card list is read once. The helpers ending in There turn those probes
 * into yes or no for the two filters, which keep the order of `known`.
 */
#include "platform/backend/sdl_drivers.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace kalv {
namespace {

bool Named(const std::string& driver, const std::vector<std::string>& names) {
  return std::find(names.begin(), names.end(), driver) != names.end();
}

// `folder`/`name` exists; false when the folder is not given.
bool ExistsIn(const DriverEnvironment& env, const std::string& folder, const std::string& name) {
  return !folder.empty() && env.exists(folder + "/" + name);
}

bool PipeWireThere(const DriverEnvironment& env) {
  if (!env.variable("PIPEWIRE_REMOTE").empty()) return true;
  const std::string runtime = env.variable("PIPEWIRE_RUNTIME_DIR");
  // PIPEWIRE_RUNTIME_DIR replaces XDG_RUNTIME_DIR instead of adding a second place to look.
  return ExistsIn(env, runtime.empty() ? env.variable("XDG_RUNTIME_DIR") : runtime, "pipewire-0");
}

bool PulseAudioThere(const DriverEnvironment& env) {
  if (!env.variable("PULSE_SERVER").empty()) return true;
  const std::string runtime = env.variable("PULSE_RUNTIME_PATH");
  const std::string xdg = env.variable("XDG_RUNTIME_DIR");
  // An empty XDG_RUNTIME_DIR must stay empty here: with "/pulse" appended it would get past
  // ExistsIn's check and test /pulse/native.
  return ExistsIn(env, runtime, "native") || ExistsIn(env, xdg.empty() ? "" : xdg + "/pulse", "native") ||
         env.exists("/run/pulse/native");
}

// The kernel's list says " --- no soundcards ---" when it has none.
bool SoundCardListed(const DriverEnvironment& env) {
  return !env.sound_cards.empty() && env.sound_cards.find("no soundcards") == std::string::npos;
}

bool WaylandThere(const DriverEnvironment& env) {
  if (!env.variable("WAYLAND_SOCKET").empty()) return true;
  std::string display = env.variable("WAYLAND_DISPLAY");
  // An absolute WAYLAND_DISPLAY is the socket's whole path; other values are names inside
  // XDG_RUNTIME_DIR.
  if (!display.empty() && display[0] == '/') return env.exists(display);
  if (display.empty()) display = "wayland-0";
  return ExistsIn(env, env.variable("XDG_RUNTIME_DIR"), display);
}

}  // namespace

DriverEnvironment ThisMachine() {
  DriverEnvironment env;
  env.variable = [](const char* name) {
    const char* value = std::getenv(name);
    // A std::string cannot be built from null, so an unset variable reads the same as an empty
    // one.
    return std::string(value ? value : "");
  };
  env.exists = [](const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
  };
  std::ifstream cards("/proc/asound/cards");
  // Read to the end by character, since files under /proc report no useful size.
  env.sound_cards.assign(std::istreambuf_iterator<char>(cards), {});
  return env;
}

std::vector<std::string> UsableSoundDrivers(const std::vector<std::string>& known, const DriverEnvironment& env) {
  std::vector<std::string> usable;
  for (const std::string& driver : known) {
    // A name matching no clause is left out: {"jack", "alsa"} with a card listed gives {"alsa"}.
    const bool works = (driver == "pipewire" && PipeWireThere(env)) || (driver == "pulseaudio" && PulseAudioThere(env)) ||
                       (driver == "alsa" && SoundCardListed(env)) || (driver == "dsp" && env.exists("/dev/dsp"));
    if (works) usable.push_back(driver);
  }
  return usable;
}

std::vector<std::string> UsableVideoDrivers(const std::vector<std::string>& known, const DriverEnvironment& env) {
  std::vector<std::string> usable;
  for (const std::string& driver : known) {
    if (Named(driver, {"offscreen", "dummy", "evdev"})) continue;
    if (driver == "x11" && env.variable("DISPLAY").empty()) continue;
    if (driver == "wayland" && !WaylandThere(env)) continue;
    // Unlike the sound filter, names not tested above are kept.
    usable.push_back(driver);
  }
  return usable;
}

std::string NoDisplayReason(const DriverEnvironment& env) {
  if (const std::string named = env.variable("SDL_VIDEODRIVER"); !named.empty()) {
    return "the video driver " + named + " (SDL_VIDEODRIVER) cannot be started";
  }
  // With both DISPLAY and WAYLAND_DISPLAY set, only the X display is named.
  if (const std::string x = env.variable("DISPLAY"); !x.empty()) return "the display " + x + " cannot be opened";
  if (const std::string w = env.variable("WAYLAND_DISPLAY"); !w.empty()) {
    return "the Wayland display " + w + " cannot be opened";
  }
  return "no display (DISPLAY is not set)";
}

}  // namespace kalv

// The choice of SDL's drivers from what the machine offers: only drivers
// whose service is there are tried, in SDL's order.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/backend/sdl_drivers.h"

namespace kalv {
namespace {

// A made-up machine: its environment variables, the paths that exist on it and the text of its
// sound card list. It stays an aggregate so that the case tables can fill it with braces, in the
// order variables, paths, cards.
struct Machine {
  std::map<std::string, std::string> variables;
  std::set<std::string> paths;
  std::string sound_cards;
};

// Both lambdas hold m by reference, so the Machine must outlive the returned environment. The
// tests pass a named object or a table entry, which does.
DriverEnvironment EnvironmentOf(const Machine& m) {
  DriverEnvironment env;
  env.variable = [&m](const char* name) {
    const auto it = m.variables.find(name);
    // An unset variable reads as an empty string, so the choosing code sees no difference between
    // unset and empty.
    return it == m.variables.end() ? std::string() : it->second;
  };
  env.exists = [&m](const std::string& path) { return m.paths.count(path) != 0; };
  env.sound_cards = m.sound_cards;
  return env;
}

// The list holds more than any case expects: sndio, jack, disk and dummy are in no expected
// result, so a choice that merely passed the list through would fail.
const std::vector<std::string> kSoundDrivers = {"pipewire", "pulseaudio", "alsa", "sndio", "dsp", "jack", "disk", "dummy"};
const std::vector<std::string> kVideoDrivers = {"x11", "wayland", "kmsdrm", "offscreen", "dummy", "evdev"};
// Both texts have the form of the Linux kernel's ALSA card list. The second is not empty, so a
// check for empty text alone would wrongly offer alsa.
const char kOneCard[] = " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n";
const char kNoCards[] = "--- no soundcards ---\n";

// Each service can be found in several ways: a server variable is enough by itself, while a
// runtime folder counts only if the socket exists in it. With XDG_RUNTIME_DIR=/r, the paths
// /r/pipewire-0 and /r/pulse/native give pipewire and pulseaudio, and a listed card adds alsa.
TEST(SdlDriversTest, SoundDriversAreThoseWhoseServiceIsThere) {
  const struct {
    const char* name;
    Machine machine;
    std::vector<std::string> expected;
  } cases[] = {
      {"nothing at all", {}, {}},
      {"the kernel lists no card", {{}, {}, kNoCards}, {}},
      {"a card", {{}, {}, kOneCard}, {"alsa"}},
      {"a PulseAudio session", {{{"XDG_RUNTIME_DIR", "/run/user/7"}}, {"/run/user/7/pulse/native"}, ""}, {"pulseaudio"}},
      {"a runtime folder without servers", {{{"XDG_RUNTIME_DIR", "/run/user/7"}}, {"/run/user/7"}, ""}, {}},
      {"PipeWire with its Pulse server and a card",
       {{{"XDG_RUNTIME_DIR", "/r"}}, {"/r/pipewire-0", "/r/pulse/native"}, kOneCard},
       {"pipewire", "pulseaudio", "alsa"}},
      {"servers named by variables", {{{"PULSE_SERVER", "tcp:host"}, {"PIPEWIRE_REMOTE", "x"}}, {}, ""},
       {"pipewire", "pulseaudio"}},
      {"their own runtime folders",
       {{{"PULSE_RUNTIME_PATH", "/p"}, {"PIPEWIRE_RUNTIME_DIR", "/w"}}, {"/p/native", "/w/pipewire-0"}, ""},
       {"pipewire", "pulseaudio"}},
      {"a system-wide PulseAudio", {{}, {"/run/pulse/native"}, ""}, {"pulseaudio"}},
      {"OSS", {{}, {"/dev/dsp"}, ""}, {"dsp"}},
      {"an empty variable names nothing", {{{"PULSE_SERVER", ""}, {"XDG_RUNTIME_DIR", ""}}, {"/pulse/native"}, ""}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UsableSoundDrivers(kSoundDrivers, EnvironmentOf(c.machine)), c.expected);
  }
  // SDL's order is kept, and a driver SDL lacks is never named.
  const Machine both{{{"XDG_RUNTIME_DIR", "/r"}}, {"/r/pipewire-0", "/r/pulse/native"}, kOneCard};
  EXPECT_EQ(UsableSoundDrivers({"alsa", "pulseaudio"}, EnvironmentOf(both)), (std::vector<std::string>{"alsa", "pulseaudio"}));
}

// DISPLAY alone is enough for x11, but wayland needs an existing socket or WAYLAND_SOCKET. A
// relative WAYLAND_DISPLAY is looked up in XDG_RUNTIME_DIR, so wayland-0 without that folder must
// not match /wayland-0, while /s/w is taken as it stands. kmsdrm is kept in every case, even
// without a display.
TEST(SdlDriversTest, VideoDriversSkipWaylandWithoutItsSocketAndTheStandIns) {
  const struct {
    const char* name;
    Machine machine;
    std::vector<std::string> expected;
  } cases[] = {
      {"no display", {}, {"kmsdrm"}},
      {"an X display", {{{"DISPLAY", ":0"}}, {}, ""}, {"x11", "kmsdrm"}},
      {"a Wayland session", {{{"XDG_RUNTIME_DIR", "/r"}, {"WAYLAND_DISPLAY", "wayland-1"}}, {"/r/wayland-1"}, ""},
       {"wayland", "kmsdrm"}},
      {"Wayland's default socket", {{{"XDG_RUNTIME_DIR", "/r"}}, {"/r/wayland-0"}, ""}, {"wayland", "kmsdrm"}},
      {"a Wayland display named but not there", {{{"XDG_RUNTIME_DIR", "/r"}, {"WAYLAND_DISPLAY", "w"}}, {"/r/wayland-0"}, ""},
       {"kmsdrm"}},
      {"a socket without a runtime folder", {{{"WAYLAND_DISPLAY", "wayland-0"}}, {"/wayland-0"}, ""}, {"kmsdrm"}},
      {"a Wayland socket by path", {{{"WAYLAND_DISPLAY", "/s/w"}}, {"/s/w"}, ""}, {"wayland", "kmsdrm"}},
      {"a socket handed over", {{{"WAYLAND_SOCKET", "5"}}, {}, ""}, {"wayland", "kmsdrm"}},
      {"X and Wayland", {{{"DISPLAY", ":1"}, {"XDG_RUNTIME_DIR", "/r"}}, {"/r/wayland-0"}, ""}, {"x11", "wayland", "kmsdrm"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UsableVideoDrivers(kVideoDrivers, EnvironmentOf(c.machine)), c.expected);
  }
}

// A driver forced through SDL_VIDEODRIVER is named before any display: the last case also sets
// DISPLAY to :5, yet the reason speaks of kmsdrm.
TEST(SdlDriversTest, NoDisplayReasonNamesWhatWasTried) {
  const struct {
    Machine machine;
    const char* expected;
  } cases[] = {
      {{}, "no display (DISPLAY is not set)"},
      {{{{"DISPLAY", ":99"}}, {}, ""}, "the display :99 cannot be opened"},
      {{{{"WAYLAND_DISPLAY", "wayland-3"}}, {}, ""}, "the Wayland display wayland-3 cannot be opened"},
      {{{{"DISPLAY", ":5"}, {"SDL_VIDEODRIVER", "kmsdrm"}}, {}, ""}, "the video driver kmsdrm (SDL_VIDEODRIVER) cannot be started"},
  };
  for (const auto& c : cases) EXPECT_EQ(NoDisplayReason(EnvironmentOf(c.machine)), c.expected);
}

}  // namespace
}  // namespace kalv

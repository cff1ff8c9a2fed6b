// Which of SDL's sound and video drivers can work on this machine, judged
// without starting any. SDL tries its drivers in turn, and a driver whose
// service is not there can make its library write to stderr while it fails
// (ALSA's "ALSA lib ..." lines on a machine without a sound card, the
// Wayland client's "XDG_RUNTIME_DIR is invalid or not set" without a
// session). Telling SDL to try only the drivers whose service is there
// keeps those lines away, and an empty list means there is nothing to open.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kalv {

// What the choice looks at: environment variables, whether a path exists,
// and the kernel's list of sound cards.
struct DriverEnvironment {
  std::function<std::string(const char* name)> variable;  // "" when unset
  std::function<bool(const std::string& path)> exists;
  std::string sound_cards;  // /proc/asound/cards; "" when the file is missing
};
DriverEnvironment ThisMachine();

// The drivers of `known` (SDL's, in its order) that can work, in that order.
// Sound: PipeWire and PulseAudio when their server's socket is there (or
// the variable that names the server is set), ALSA when the kernel lists a
// sound card, OSS when /dev/dsp exists. Others (JACK, whose library also
// complains without a server, and the disk and dummy stand-ins) only when
// named in SDL_AUDIODRIVER.
std::vector<std::string> UsableSoundDrivers(const std::vector<std::string>& known, const DriverEnvironment& env);
// Video: X11 when DISPLAY is set, Wayland when its socket is there; the
// stand-ins (offscreen, dummy) only when named in SDL_VIDEODRIVER; the rest
// as SDL has them, since they look for their devices quietly.
std::vector<std::string> UsableVideoDrivers(const std::vector<std::string>& known, const DriverEnvironment& env);

// Why no display could be opened, for one line: "the display :99 cannot be
// opened", "no display (DISPLAY is not set)", ...
std::string NoDisplayReason(const DriverEnvironment& env);

}  // namespace kalv

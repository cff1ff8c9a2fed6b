#pragma once
// The command line: the switches that write into the demo description before anything
// reads it, and the player's own "--name[=value]" options for headless runs and tracing.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kalv {

struct DemoDescription;

// Splits a parameter string (the command line after the program name) at runs of spaces
// or tabs. Double quotes group text that may contain spaces and are removed; "" on its
// own is an empty parameter. An unclosed quote runs to the end of the line.
std::vector<std::string> SplitCommandLine(std::string_view line);

// "-W", "-H", "-K", "-X", "-Y": switches followed by a number.
bool IsNumberSwitch(std::string_view p);
// A player option: any parameter starting with "--".
bool IsRunOption(std::string_view p);

// A switch's number: leading spaces skipped, an optional sign, decimal digits up to the
// first non-digit; no digits read as 0. Values beyond 32 bits are clamped.
int32_t ParseSwitchNumber(std::string_view text);

// The demo file named on the command line: the first parameter that does not begin with
// "-", is not empty and is not the number that follows a number switch. A parameter
// that begins with "-" and is not a switch is ignored, so a file named "-x" is given as
// "./-x".
std::optional<std::string> DemoFileParameter(const std::vector<std::string>& params);

// Applies the switches left to right, as long as the parameter last read (for a number
// switch, its number) is not empty; running out of parameters reads as an empty one.
// Anything that is not a switch, compared exactly and case-sensitively, is ignored.
void ApplySwitches(DemoDescription& demo, const std::vector<std::string>& params);

// The player's own options, taken from every parameter that starts with "--" and is not
// the number of a number switch ("-X --5" sets WindowX; "--5" is no option). --trace
// names only known kinds.
struct DesktopMode {
  int32_t width = 0;
  int32_t height = 0;
  int32_t refresh = 0;
  bool operator==(const DesktopMode&) const = default;
};

// The values of --scale (the bash completion offers the same).
inline constexpr const char* kScaleModes[] = {"fit", "integer", "stretch"};

struct RunOptions {
  bool headless = false;                // --headless: no window, no audio device
  std::optional<int64_t> frames;        // --frames=N: stop after N frames
  std::optional<double> seconds;        // --seconds=S: stop after S seconds of show time
  std::string png_dir;                  // --png=DIR: write frames as PNG files there
  int64_t png_every = 1;                // --png-every=K: every K-th frame
  std::string wav_file;                 // --wav=FILE: write the sound to a WAV file
  std::string export_file;              // --export=FILE: render into a video file (headless)
  std::string keys_script;              // --keys=SCRIPT: scripted key presses
  std::string shots_dir;                // --shots=DIR: where Backspace saves screenshots
  std::string play_sid;                 // --play-sid=TUNE: play one PSID tune, no demo
  std::optional<int64_t> song;          // --song=N: the tune's song for --play-sid (1-based)
  std::optional<uint64_t> seed;         // --seed=N
  std::optional<DesktopMode> desktop;   // --desktop=WxH@HZ: the desktop mode to pretend
  std::string desktop_image;            // --desktop-image=FILE|#RRGGBB: what lies on that desktop
  std::string setup_answer;             // --setup=ENTRY[,windowed][,lowquality]|cancel|close
  std::set<std::string> trace;          // --trace=a,b,c: trace kinds
  bool dump_settings = false;           // --dump-settings
  bool info = false;                    // --info: describe the demo description and end
  bool check = false;                   // --check: report what the description cannot show, and end
  bool fullscreen = false;              // --fullscreen: as the switch -S
  bool window = false;                  // --window: a window of the description's size
  std::string scale = "fit";            // --scale=fit|integer|stretch: how a window shows the screen
  bool allow_plugin = false;            // --allow-plugin: load the description's plugin module
  bool watch = false;                   // --watch: DEMO-FILE is a manifest, packed again on changes
  std::optional<double> from_seconds;   // --from=S: with --watch, each show starts at show time S
  bool version = false;                 // --version
  bool help = false;                    // --help
};

struct RunOptionsResult {
  RunOptions options;
  std::string error;  // one line; empty on success
  bool ok() const { return error.empty(); }
};

RunOptionsResult ParseRunOptions(const std::vector<std::string>& params);

// The text printed by --help.
std::string HelpText();

}  // namespace kalv

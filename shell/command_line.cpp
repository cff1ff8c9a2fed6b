// Command-line splitting, the switch scan and the player's own options.
#include "shell/command_line.h"
#include "shell/setup_dialog.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cmath>
#include <limits>
#include <type_traits>

#include "base/trace.h"
#include "platform/system/parse_decimal.h"
#include "shell/demo_description.h"
#include "shell/demo_layout.h"

namespace kalv {

// A quote only flips a flag and is not copied, so it may open or close in the middle of a
// parameter: a"b c"d gives the single parameter ab cd. There is no escape character; a backslash
// is kept as ordinary text.
std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> params;
  size_t i = 0;
  const auto is_space = [](char c) { return c == ' ' || c == '\t'; };
  while (true) {
    while (i < line.size() && is_space(line[i])) ++i;
    // Leaving before a parameter is begun keeps trailing spaces from adding an empty one. An empty
    // parameter has a meaning of its own: it ends the scan in ApplySwitches.
    if (i >= line.size()) break;
    std::string p;
    bool quoted = false;
    for (; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && is_space(c)) {
        break;
      } else {
        p += c;
      }
    }
    // Pushed even when nothing was collected, which is how "" becomes an empty parameter.
    params.push_back(std::move(p));
  }
  return params;
}

// ApplySwitches, ParseRunOptions and DemoFileParameter all ask this whether the next parameter is
// a number, so the three agree on what to skip. A switch added here also needs its own branch in
// ApplySwitches, where the last else writes WindowY.
bool IsNumberSwitch(std::string_view p) {
  return p == "-W" || p == "-H" || p == "-K" || p == "-X" || p == "-Y";
}

// The length test is what lets ApplyOption cut off two characters unchecked. A bare "--" counts as
// an option as well and is then reported as unknown, with an empty name.
bool IsRunOption(std::string_view p) { return p.size() >= 2 && p[0] == '-' && p[1] == '-'; }

// Never fails: reading stops quietly at the first character that does not fit. "12abc" gives 12,
// and "--5" gives 0 because only one sign is taken and the second "-" is no digit.
int32_t ParseSwitchNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulate the magnitude with a ceiling just past the 32-bit range so it cannot
  // overflow, then clamp.
  constexpr int64_t kCeiling = int64_t{1} << 32;
  // 64 bits leave room for the step made before the ceiling applies, at most 4294967296 * 10 + 9.
  // For "99999999999" the tenth digit makes 9999999999, which is cut to 4294967296; the eleventh
  // is cut again, and the clamp below returns 2147483647.
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kCeiling) value = kCeiling;
  }
  if (negative) value = -value;
  // The sign is applied before clamping because the negative side reaches one further: -2147483648
  // is kept as it is, while 2147483648 becomes 2147483647.
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Each switch writes into the description at once, so a later one overrides an earlier one. "-S -W
// 800" leaves DisplayMode 0 and 800 x 480, while "-W 800 -S" ends with DisplayMode 1 and 640 x
// 480. File names and "--" options match no branch and pass through.
void ApplySwitches(DemoDescription& demo, const std::vector<std::string>& params) {
  size_t next = 0;
  // Past the last parameter every read gives an empty one, which ends the scan.
  const auto take = [&]() -> std::string_view {
    // The view points into a string of params, which stays unchanged during the scan.
    return next < params.size() ? std::string_view(params[next++]) : std::string_view();
  };
  while (true) {
    std::string_view last = take();
    if (last.empty()) break;
    if (last == "-S") {
      demo.WriteInt(setting::SetupDialogOn, 0);
      demo.WriteInt(setting::DisplayMode, 1);
      demo.WriteInt(setting::Width, 640);
      demo.WriteInt(setting::Height, 480);
      demo.WriteInt(setting::DesktopModeOn, 0);
    } else if (last == "-M") {
      demo.WriteInt(setting::MusicOn, 0);
      demo.WriteInt(slot::MusicTimeLimit.offset, 0);
    } else if (last == "-@") {
      demo.WriteInt(setting::SetupDialogOn, 1);
    } else if (IsNumberSwitch(last)) {
      // The switch is kept apart because last is about to hold its number, and the test at the end
      // of this branch must look at the number.
      const std::string_view sw = last;
      // The next parameter is consumed whatever it looks like: in "-K -S" the "-S" is read as the
      // number 0 and does not act as a switch.
      last = take();
      const int32_t n = ParseSwitchNumber(last);
      if (sw == "-W" || sw == "-H") {
        // Either size switch also selects DisplayMode 0, undoing the 1 of an earlier -S. Only the
        // named side is written; the other keeps the value the description already has.
        demo.WriteInt(setting::DisplayMode, 0);
        demo.WriteInt(sw == "-W" ? setting::Width : setting::Height, n);
      } else if (sw == "-K") {
        demo.WriteInt(setting::ExitKey, n);
      } else if (sw == "-X") {
        demo.WriteInt(setting::WindowX, n);
      } else {
        demo.WriteInt(setting::WindowY, n);
      }
      // This test comes after the write, so a number switch with nothing behind it has already
      // stored 0 in its field when the scan ends.
      if (last.empty()) break;
    }
  }
}

namespace {

// Strict counterpart of ParseSwitchNumber for the "--" options: the whole text must be the number,
// and an integer too large for T is refused, not clamped. On failure out may already be
// overwritten, as with 12 for "12x", so callers parse into a local and store it only on success.
template <typename T>
bool ParseWhole(std::string_view s, T& out) {
  if (s.empty()) return false;
  if constexpr (std::is_floating_point_v<T>) {
    return ParseDecimal(s, out);
  } else {
    const char* end = s.data() + s.size();
    // from_chars skips no spaces and takes no "+", and it accepts "-" only for signed types.
    // Negative integers therefore get through here for signed targets, and the callers check the
    // range.
    const auto [ptr, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && ptr == end;
  }
}

// Splits at the first 'x' and the first '@': "1920x1080@60" has them at 4 and 9, so the height is
// the 4 characters from position 5.
bool ParseDesktop(std::string_view s, DesktopMode& out) {
  const size_t x = s.find('x');
  const size_t at = s.find('@');
  // With '@' before 'x' the length at - x - 1 would wrap around to a huge unsigned value, so that
  // order is refused first.
  if (x == std::string_view::npos || at == std::string_view::npos || at < x) return false;
  DesktopMode m;
  if (!ParseWhole(s.substr(0, x), m.width) || !ParseWhole(s.substr(x + 1, at - x - 1), m.height) ||
      !ParseWhole(s.substr(at + 1), m.refresh)) {
    return false;
  }
  // Keep the pretended desktop to sizes a drawing screen can really have.
  constexpr int32_t kMaxSide = 16384;
  if (m.width < 1 || m.width > kMaxSide || m.height < 1 || m.height > kMaxSide ||
      m.refresh < 1 || m.refresh > 1000) {
    return false;
  }
  // Stored only after every check, so a refused text leaves out as it was.
  out = m;
  return true;
}

// Applies one "--name[=value]" parameter; returns the error text, empty on success.
std::string ApplyOption(std::string_view param, RunOptions& o) {
  const std::string_view body = param.substr(2);
  // Only the first '=' separates, so "--png=a=b" has the value "a=b". Without one, eq is npos and
  // substr(0, eq) takes the whole body as the name.
  const size_t eq = body.find('=');
  const std::string_view name = body.substr(0, eq);
  // Kept besides the value because an empty value is not the same as none: "--headless=" is
  // refused by flag, while need_value refuses both "--frames" and "--frames=".
  const bool has_value = eq != std::string_view::npos;
  const std::string_view value = has_value ? body.substr(eq + 1) : std::string_view();
  const std::string shown = "--" + std::string(name);

  const auto flag = [&](bool& target) -> std::string {
    if (has_value) return "option " + shown + " takes no value";
    target = true;
    return {};
  };
  const auto need_value = [&](const char* form) -> std::string {
    if (!has_value || value.empty()) return "option " + shown + " needs a value: " + form;
    return {};
  };
  const auto bad_value = [&](const char* form) {
    return "bad value '" + std::string(value) + "' for " + shown + " (expected " + form + ")";
  };

  if (name == "headless") return flag(o.headless);
  if (name == "dump-settings") return flag(o.dump_settings);
  if (name == "info") return flag(o.info);
  if (name == "check") return flag(o.check);
  if (name == "allow-plugin") return flag(o.allow_plugin);
  if (name == "watch") return flag(o.watch);
  if (name == "version") return flag(o.version);
  if (name == "help") return flag(o.help);
  if (name == "fullscreen") return flag(o.fullscreen);
  if (name == "window") return flag(o.window);
  if (name == "scale") {
    if (auto e = need_value("--scale=fit|integer|stretch"); !e.empty()) return e;
    // value is a string_view, so each comparison is by text and not by pointer.
    if (std::find(std::begin(kScaleModes), std::end(kScaleModes), value) == std::end(kScaleModes)) {
      return bad_value("fit, integer or stretch");
    }
    o.scale = std::string(value);
    return {};
  }

  if (name == "frames") {
    if (auto e = need_value("--frames=N"); !e.empty()) return e;
    int64_t n = 0;
    if (!ParseWhole(value, n) || n < 0) return bad_value("a whole number of frames >= 0");
    o.frames = n;
    return {};
  }
  if (name == "seconds") {
    if (auto e = need_value("--seconds=S"); !e.empty()) return e;
    double s = 0;
    // The isfinite test is needed besides the range: a NaN compares false with everything and
    // would pass s < 0.
    if (!ParseWhole(value, s) || !std::isfinite(s) || s < 0) return bad_value("seconds >= 0");
    o.seconds = s;
    return {};
  }
  if (name == "from") {
    if (auto e = need_value("--from=SECONDS"); !e.empty()) return e;
    double s = 0;
    if (!ParseWhole(value, s) || !std::isfinite(s) || s < 0 || s > 86400) return bad_value("seconds 0-86400");
    o.from_seconds = s;
    return {};
  }
  if (name == "png-every") {
    if (auto e = need_value("--png-every=K"); !e.empty()) return e;
    int64_t k = 0;
    if (!ParseWhole(value, k) || k < 1) return bad_value("a whole number >= 1");
    o.png_every = k;
    return {};
  }
  if (name == "song") {
    if (auto e = need_value("--song=N"); !e.empty()) return e;
    int64_t n = 0;
    if (!ParseWhole(value, n) || n < 1 || n > 256) return bad_value("a song number 1-256");
    o.song = n;
    return {};
  }
  if (name == "seed") {
    if (auto e = need_value("--seed=N"); !e.empty()) return e;
    uint64_t n = 0;
    // The unsigned type makes the parser itself refuse "-1", so no range check follows.
    if (!ParseWhole(value, n)) return bad_value("a whole number >= 0");
    o.seed = n;
    return {};
  }
  if (name == "desktop") {
    if (auto e = need_value("--desktop=WxH@HZ"); !e.empty()) return e;
    DesktopMode m;
    if (!ParseDesktop(value, m)) return bad_value("WxH@HZ, e.g. 1920x1080@60");
    o.desktop = m;
    return {};
  }
  if (name == "setup") {
    if (auto e = need_value("--setup=ENTRY[,windowed][,lowquality]"); !e.empty()) return e;
    SetupAnswer answer;
    std::string why;
    // The parse here only validates, so that a bad answer is reported with the other option
    // errors; what is stored is the text, not the parsed answer.
    if (!ParseSetupAnswer(value, answer, why)) return "bad value '" + std::string(value) + "' for --setup: " + why;
    o.setup_answer = std::string(value);
    return {};
  }
  if (name == "trace") {
    if (auto e = need_value("--trace=KIND[,KIND...]"); !e.empty()) return e;
    std::set<std::string> kinds;
    size_t start = 0;
    // The bound is <= so that start may equal the size after a trailing comma; the next step then
    // moves it past the end. Empty pieces are dropped: "a,,b" gives two kinds, and "," gives none
    // and is refused below.
    while (start <= value.size()) {
      const size_t comma = value.find(',', start);
      const size_t stop = comma == std::string_view::npos ? value.size() : comma;
      if (stop > start) kinds.emplace(value.substr(start, stop - start));
      start = stop + 1;
    }
    if (kinds.empty()) return bad_value("a comma-separated list of trace kinds");
    // All kinds are checked before any is stored, so one unknown name leaves o.trace unchanged.
    for (const std::string& kind : kinds) {
      if (!IsTraceKind(kind)) {
        return "unknown trace kind '" + kind + "' for " + shown + " (known: " + TraceKindList() + ")";
      }
    }
    // Repeated --trace options add up, whereas for the other options with a value the last one
    // wins.
    o.trace.insert(kinds.begin(), kinds.end());
    return {};
  }
  // Options whose text is stored unchecked share this table: name, the form shown in the error,
  // and the RunOptions member to fill. Such an option needs only a row here, its member and its
  // lines in HelpText.
  struct TextOption {
    const char* name;
    const char* form;
    std::string RunOptions::*target;
  };
  static constexpr TextOption kTextOptions[] = {
      {"png", "--png=DIR", &RunOptions::png_dir},
      {"wav", "--wav=FILE", &RunOptions::wav_file},
      {"export", "--export=FILE", &RunOptions::export_file},
      {"keys", "--keys=SCRIPT", &RunOptions::keys_script},
      {"shots", "--shots=DIR", &RunOptions::shots_dir},
      {"play-sid", "--play-sid=TUNE", &RunOptions::play_sid},
      {"desktop-image", "--desktop-image=FILE|#RRGGBB", &RunOptions::desktop_image},
  };
  for (const TextOption& t : kTextOptions) {
    if (name != t.name) continue;
    if (auto e = need_value(t.form); !e.empty()) return e;
    o.*t.target = std::string(value);
    return {};
  }
  return "unknown option " + shown + " (see --help)";
}

}  // namespace

// Stops at the first bad option, and the result then still holds the options read before it.
// Unlike ApplySwitches, an empty parameter does not end this scan.
RunOptionsResult ParseRunOptions(const std::vector<std::string>& params) {
  RunOptionsResult r;
  for (size_t i = 0; i < params.size(); ++i) {
    const std::string& p = params[i];
    // A number switch takes the next parameter as its number, "--5" or
    // "--headless" included: an option is only read where no number is due.
    if (IsNumberSwitch(p)) {
      ++i;
      continue;
    }
    if (!IsRunOption(p)) continue;
    // ApplyOption's empty text for success is what ok() tests, so the error doubles as the status.
    r.error = ApplyOption(p, r.options);
    if (!r.ok()) return r;
  }
  // Checked after the loop because --from may stand before --watch. Having the option at all
  // counts, so "--from=0" without --watch is an error too.
  if (r.options.from_seconds && !r.options.watch) r.error = "--from=SECONDS is for --watch";
  return r;
}

std::string HelpText() {
  // The trace kinds come from TraceKindList, as in the error for an unknown kind, so the two lists
  // agree. The other option lines are written by hand and must follow ApplyOption.
  return "usage: kalv [DEMO-FILE] [switches] [options]\n"
         "\n"
         "DEMO-FILE  a demo description, or any file that contains one (such as a player\n"
         "           with a description appended); without it the player uses a\n"
         "           description appended to itself, else its built-in one. Other\n"
         "           parameters that begin with \"-\" are ignored: give a file whose\n"
         "           name begins with \"-\" as ./-name.\n"
         "\n"
         "switches (case-sensitive):\n"
         "  -S         no setup dialog, full screen 640 x 480, no desktop overlay\n"
         "  -M         no music\n"
         "  -W n       window of width n\n"
         "  -H n       window of height n\n"
         "  -K n       exit key: keyboard scan code n (1 is Escape)\n"
         "  -X n       window position x\n"
         "  -Y n       window position y\n"
         "  -@         show the setup dialog\n"
         "\n"
         "options:\n"
         "  --headless          run without a window or sound device\n"
         "  --fullscreen        full screen 640 x 480, as the switch -S\n"
         "  --window            a window of the description's size\n"
         "  --scale=MODE        how a window shows the picture: fit (keeps its shape,\n"
         "                      the default), integer (whole multiples) or stretch\n"
         "  --frames=N          stop after N frames\n"
         "  --seconds=S         stop after S seconds of show time\n"
         "  --png=DIR           write frames as PNG files into DIR\n"
         "  --png-every=K       write only every K-th frame (default 1)\n"
         "  --wav=FILE          write the sound to a WAV file\n"
         "  --export=FILE       render headless into a video with sound (.mp4, .mkv,\n"
         "                      .webm); needs --seconds or --frames unless the show\n"
         "                      ends by itself (a script, or the exit key in --keys)\n"
         "  --keys=SCRIPT       hold keys on frames, by scan code: FRAME:CODE or\n"
         "                      FIRST-LAST:CODE, comma separated (e.g. 300:1)\n"
         "  --shots=DIR         where Backspace saves screenshots, KALV_Shot<date>.BMP;\n"
         "                      without it the pictures folder (XDG_PICTURES_DIR,\n"
         "                      else its user-dirs.dirs entry), else the current\n"
         "                      folder; one line names each file saved\n"
         "  --seed=N            seed for anything random\n"
         "  --play-sid=TUNE     play one PSID tune without a demo: on the sound card,\n"
         "                      or with --wav=FILE into a WAV file (--seconds=S long,\n"
         "                      60 unless given)\n"
         "  --song=N            the song of --play-sid, 1 to the tune's count (default:\n"
         "                      the tune's start song)\n"
         "  --desktop=WxH@HZ    pretend desktop mode, e.g. 1920x1080@60\n"
         "  --desktop-image=FILE|#RRGGBB  what lies on the pretended desktop (a PNG,\n"
         "                      JPEG or BMP picture from its top-left corner, or a colour)\n"
         "  --setup=ANSWER      answer the setup dialog without a display and print its\n"
         "                      list: ENTRY[,windowed][,lowquality], cancel[,...] or close\n"
         "  --trace=LIST        print events on stderr; LIST is comma separated from\n"
         "                      " + TraceKindList() + "\n"
         "  --dump-settings     print the engine settings and end\n"
         "  --allow-plugin      load and run the plugin module of the description\n"
         "                      (native code; without it the plugin is not loaded)\n"
         "  --info              describe the demo description (where it was found and\n"
         "                      whether compressed, title, display, layers, slots in\n"
         "                      use, timeline) and end\n"
         "  --watch             live preview: DEMO-FILE is a manifest, packed by the\n"
         "                      kalv-pack beside kalv and played; when it or a file it\n"
         "                      names changes, it is packed again and the show restarts\n"
         "                      in the same window. A packing error is printed as one\n"
         "                      line and the last good show plays on. Headless, frames\n"
         "                      are numbered from each show's start, so --png files are\n"
         "                      rewritten, and --frames/--seconds count all shows\n"
         "  --from=SECONDS      with --watch, every show starts at that show time\n"
         "                      (the frames before it are run, not shown)\n"
         "  --check             report, one line each on stdout, what the description\n"
         "                      asks for but cannot show (a layer switched on that\n"
         "                      nothing shows, a text layer without its character\n"
         "                      set, a picture at alpha or zoom 0, ...) and end:\n"
         "                      exit 0 when there is nothing to report, else 1\n"
         "  --version           print the version and exit\n"
         "  --help              print this text and exit\n";
}

// For "-X 5 show.bin" the 5 is skipped with its switch and show.bin is returned; for "-W show.bin"
// the name is taken as the number and no file is found.
std::optional<std::string> DemoFileParameter(const std::vector<std::string>& params) {
  for (size_t i = 0; i < params.size(); ++i) {
    const std::string& p = params[i];
    if (IsNumberSwitch(p)) {
      ++i;  // the number, whatever it looks like
      continue;
    }
    // Anything else that begins with "-" is a switch, an option or ignored;
    // a file whose name begins with "-" is given as "./-name".
    if (p.empty() || p[0] == '-') continue;
    return p;
  }
  return std::nullopt;
}

}  // namespace kalv

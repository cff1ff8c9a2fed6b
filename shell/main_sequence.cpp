/*
 * Turns a command line into one run and its exit code. RunPlayer first answers the options that
 * need no show and returns early; otherwise it loads a description and hands it to RunShow.
 * RunShow builds the engine, then the backend, which may hold a pointer to the engine's trace. The
 * switches go into the description before CheckShowCanRun, because that check reads the exit key
 * and the sequence script from it. Refusals print one line on `err` and return 1 or 2.
 */
#include "shell/main_sequence.h"

#include <cmath>

#include "music/tune_player.h"
#include "platform/backend/backend.h"
#include "platform/backend/sdl_drivers.h"
#include "platform/export/video_export.h"
#include "platform/system/system.h"
#include "shell/demo_info.h"
#include "shell/engine.h"
#include "shell/frame_loop.h"
#include "shell/initialise.h"
#include "shell/layer_dispatch.h"
#include "shell/show_checks.h"
#include "shell/sound_output.h"
#include "shell/temp_folder.h"
#include "shell/version.h"

namespace kalv {
namespace {

// Outputs named on the command line must be writable before the show
// starts: a run that cannot write what was asked fails now, not silently
// or after the whole show.
std::string CheckOutputs(const RunOptions& o) {
  if (!o.png_dir.empty() && !FolderWritable(o.png_dir)) return "--png: cannot write into folder " + o.png_dir;
  if (!o.wav_file.empty() && !FileCreatable(o.wav_file)) return "--wav: cannot write " + o.wav_file;
  return {};
}

}  // namespace

// Null with a line in `error` and the exit code in `code` when the run
// cannot go on.
std::unique_ptr<Backend> ChooseBackend(const RunOptions& o, const Trace& trace, std::FILE* err, std::string& error,
                                       int& code) {
  // Preset for the failures below, which are unusable options; only the missing display changes it
  // to 1. It stays 2 on success too, so callers must test the returned pointer, not the code.
  code = 2;
  // Screenshots can be taken in a window and headless alike.
  if (!o.shots_dir.empty() && !FolderWritable(o.shots_dir)) {
    error = "--shots: cannot write into folder " + o.shots_dir;
    return nullptr;
  }
  // Checked whichever backend runs, so a picture that cannot be used fails
  // the same way with a display (which reads its own desktop) as without.
  HeadlessOptions h;
  if (!o.desktop_image.empty() && !LoadDesktopPicture(o.desktop_image, h.desktop_picture, error)) {
    error = "--desktop-image: " + error;
    return nullptr;
  }
  // An export file forces the headless backend even without --headless, and --window is then not
  // consulted.
  if (!o.headless && o.export_file.empty()) {
    SdlOptions sdl_options;
    // Any text other than "integer" or "stretch" falls back to Fit.
    sdl_options.scale = o.scale == "integer" ? WindowScale::Integer
                        : o.scale == "stretch" ? WindowScale::Stretch
                                               : WindowScale::Fit;
    // A working display returns here, so everything below sets up the headless backend only.
    if (std::unique_ptr<Backend> sdl = MakeSdlBackend(sdl_options)) return sdl;
    // A window asked for by name is not replaced by a headless run.
    if (o.window) {
      error = "--window: " + NoDisplayReason(ThisMachine());
      code = 1;
      return nullptr;
    }
    std::fprintf(err, "kalv: no display available, running headless\n");
  }
  if (o.desktop) h.desktop = DisplayModeInfo{o.desktop->width, o.desktop->height, o.desktop->refresh};
  h.png_dir = o.png_dir;
  // Clamped to 1..2^30 before the cast, so the value fits an int and is never zero: 0 becomes 1,
  // 25 stays 25.
  h.png_every = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(o.png_every, 1 << 30)));
  h.wav_path = o.wav_file;
  h.export_path = o.export_file;
  h.end_on_interrupt = true;
  if (!o.export_file.empty()) {
    if (std::string why = VideoExport::CheckTarget(o.export_file); !why.empty()) {
      error = "--export: " + why;
      return nullptr;
    }
    h.progress = StderrIsTerminal();
    if (o.seconds) h.progress_total_seconds = *o.seconds;
  }
  if (TraceOn(trace, "files")) {
    // The trace outlives the backend: both belong to the same engine.
    const Trace* t = &trace;
    h.on_file_written = [t](const std::string& path) { TraceEvent(*t, "files", "wrote " + path); };
  }
  if (!ParseKeyScript(o.keys_script, h.keys, error)) {
    error = "--keys: " + error;
    return nullptr;
  }
  // The key script is parsed before this, so a bad script leaves no new folder behind. The folder
  // must exist before CheckOutputs tests that it can be written.
  if (!o.png_dir.empty() && !CreateFolders(o.png_dir)) {
    error = "--png: cannot create folder " + o.png_dir;
    return nullptr;
  }
  // The assignment also empties `error` when the outputs pass.
  if (error = CheckOutputs(o); !error.empty()) return nullptr;
  return MakeHeadlessBackend(h);
}

namespace {

// A show ends by itself when it is limited, when its sequence script may
// quit, or when the backend's key script holds the exit key at some frame.
bool ShowEndsByItself(const Engine& e, const Backend& backend) {
  const RunOptions& o = e.options;
  // A filled sequence script slot counts as an end without being read, so this is only a "may
  // end".
  if (o.frames || o.seconds || !e.demo.SlotEmpty(slot::SequenceScript)) return true;
  // An exit key of 0 stands for scan code 1: with 0 stored, a key script entry of 1 ends the show,
  // while with 30 stored only an entry of 30 does.
  const int32_t exit_key = e.demo.ReadInt(setting::ExitKey) != 0 ? e.demo.ReadInt(setting::ExitKey) : 1;
  for (const KeyScriptEntry& k : backend.KeyScript()) {
    if (k.scan_code == exit_key) return true;
  }
  return false;
}

TunePlayRequest TunePlayRequestOf(const RunOptions& o) {
  TunePlayRequest r;
  r.file = o.play_sid;
  r.song = o.song;
  r.seconds = o.seconds;
  r.wav_file = o.wav_file;
  r.headless = o.headless;
  r.trace = o.trace;
  return r;
}

}  // namespace

int RunPlayer(const std::vector<std::string>& params, std::span<const uint8_t> builtin, std::FILE* out,
              std::FILE* err) {
  const RunOptionsResult parsed = ParseRunOptions(params);
  if (!parsed.ok()) {
    std::fprintf(err, "kalv: %s\n", parsed.error.c_str());
    return 2;
  }
  // The order of these tests decides between options given together: help wins over version, and
  // both win over playing a tune.
  if (parsed.options.help) {
    std::fputs(HelpText().c_str(), out);
    return 0;
  }
  if (parsed.options.version) {
    std::fprintf(out, "kalv %s\n", kVersion);
    return 0;
  }
  // Runs before any description is loaded, so an unusable demo file cannot stop a tune.
  if (!parsed.options.play_sid.empty()) return PlayTuneFile(TunePlayRequestOf(parsed.options), out, err);
  DemoLoadResult loaded =
      LoadDemoDescription(DemoFileParameter(params), EngineExecutablePath(), builtin,
                          [](const std::string& path, std::string& problem) {
                            return ReadWholeFile(path, UINT64_MAX, &problem);
                          });
  if (!loaded.ok()) {
    std::fprintf(err, "kalv: %s\n", loaded.error.c_str());
    return 2;
  }
  // Both --info and --check see the description as loaded, before the command line's switches are
  // applied; --info wins when both are given.
  if (parsed.options.info) {
    std::fputs((DescribeDemoSource(loaded) + DescribeDemo(loaded.demo)).c_str(), out);
    return 0;
  }
  // Findings are warnings on `out`, yet a single one makes the exit code 1, so a script can test
  // the result.
  if (parsed.options.check) {
    const std::string name = loaded.source == DemoSource::Builtin ? "built-in description" : loaded.file;
    const std::vector<ShowFinding> findings = CheckShow(loaded.demo);
    for (const ShowFinding& f : findings) std::fprintf(out, "%s: warning: %s\n", name.c_str(), f.message.c_str());
    return findings.empty() ? 0 : 1;
  }
  return RunShow(params, parsed.options, std::move(loaded.demo), out, err);
}

// The engine lives on the heap, so the address of its trace stays the same when the pointer is
// moved. The trace kinds must be set here, because ChooseBackend asks for them while it sets up
// the file callback.
std::unique_ptr<Engine> NewShowEngine(const RunOptions& options, DemoDescription demo, std::FILE* out,
                                      std::FILE* err) {
  auto e = std::make_unique<Engine>();
  e->options = options;
  e->out = out;
  e->err = err;
  e->trace.kinds = options.trace;
  e->demo = std::move(demo);
  return e;
}

// Later writes win: --window is written last, so DisplayMode ends as 0 even when the switches or
// --fullscreen chose otherwise.
void ApplyCommandLine(Engine& e, const std::vector<std::string>& params) {
  ApplySwitches(e.demo, params);
  if (e.options.fullscreen) ApplySwitches(e.demo, {"-S"});
  if (e.options.window) e.demo.WriteInt(setting::DisplayMode, 0);
}

// Uses -1 for "may run" because 0 is a real exit code. Dumping the settings lifts both refusals.
// Without a viewer, --frames=100 alone is enough to pass the first test, and so is an output file;
// an export must also have an end, or it would be written forever.
int CheckShowCanRun(const Engine& e, const Backend& backend, std::FILE* err) {
  const bool writes_files = !e.options.png_dir.empty() || !e.options.wav_file.empty() || !e.options.export_file.empty();
  if (!backend.Abilities().viewer && !writes_files && !e.options.dump_settings && !ShowEndsByItself(e, backend)) {
    std::fprintf(err, "kalv: no display and nothing to write: give --png, --wav or --export, and --seconds or --frames\n");
    return 1;
  }
  if (!e.options.export_file.empty() && !e.options.dump_settings && !ShowEndsByItself(e, backend)) {
    std::fprintf(err, "kalv: --export: the show never ends by itself; give --seconds=S or --frames=N\n");
    return 2;
  }
  return -1;
}

int RunShow(const std::vector<std::string>& params, const RunOptions& options, DemoDescription demo, std::FILE* out,
            std::FILE* err) {
  // Declared before the backend so that it is destroyed after it, as the backend may still use the
  // engine's trace.
  std::unique_ptr<Engine> e = NewShowEngine(options, std::move(demo), out, err);
  std::string error;
  int code = 0;
  std::unique_ptr<Backend> backend = ChooseBackend(e->options, e->trace, err, error, code);
  if (!backend) {
    std::fprintf(err, "kalv: %s\n", error.c_str());
    return code;
  }
  ApplyCommandLine(*e, params);
  if (const int refused = CheckShowCanRun(*e, *backend, err); refused >= 0) return refused;
  return PlayShow(*e, backend, err, nullptr);
}

}  // namespace kalv

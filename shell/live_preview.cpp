#include "shell/live_preview.h"

#include <array>
#include <cmath>
#include <memory>

#include "platform/backend/backend.h"
#include "platform/system/file_watch.h"
#include "platform/system/system.h"
#include "shell/engine.h"
#include "shell/frame_loop.h"
#include "shell/main_sequence.h"
#include "shell/manifest_packer.h"

namespace kalv {
namespace {

// How often the watched files are looked at, in real time.
constexpr uint64_t kPollMicros = 250000;

struct Preview {
  const RunOptions& options;
  std::FILE* err;
  ManifestPacker packer;
  WatchedFiles watched;
  WatchedFiles while_packing;  // `watched` as it was when packing began
  bool packing = false;
  uint64_t next_poll = 0;
  std::vector<uint8_t> next_block;  // a good packing waiting for its show
  // What the first show's setup dialog chose (display mode, width, height),
  // kept for the shows after it.
  std::optional<std::array<int32_t, 3>> display_chosen;
  // All shows together, for --frames and --seconds.
  int64_t frames_shown = 0;
  int64_t ms_shown = 0;
};

void PrintMessages(const Preview& v, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) std::fprintf(v.err, "%s\n", line.c_str());
  std::fflush(v.err);
}

// Looks at the files and the packer; true once a new show is ready.
bool NewShowReady(Preview& v) {
  if (v.packing) {
    std::optional<PackOutcome> done = PollPacking(v.packer);
    if (!done) return false;
    v.packing = false;
    PrintMessages(v, done->messages);
    v.watched = WatchAfterPacking(done->inputs, v.while_packing);
    if (!done->ok) return false;
    v.next_block = std::move(done->block);
    return true;
  }
  const uint64_t now = SteadyMicroseconds();
  if (now < v.next_poll) return false;
  v.next_poll = now + kPollMicros;
  if (!v.watched.Changed()) return false;
  v.while_packing = WatchedFiles{v.watched.paths, StampsOfFiles(v.watched.paths)};
  std::string error;
  if (!StartPacking(v.packer, error)) {
    std::fprintf(v.err, "kalv: %s\n", error.c_str());
    v.watched = v.while_packing;
    return false;
  }
  v.packing = true;
  return false;
}

bool LimitReached(const Preview& v) {
  if (v.options.frames && v.frames_shown >= *v.options.frames) return true;
  return v.options.seconds && static_cast<double>(v.ms_shown) >= *v.options.seconds * 1000.0;
}

// The frames of one show: fast-forward to --from, then frames until the show
// ends, the limit is reached or a new show is ready (then true).
bool RunPreviewFrames(Preview& v, Engine& e) {
  Platform& p = e.platform;
  const bool headless = !p.backend->Abilities().viewer;
  SetUpFrameLoop(e);
  const uint32_t show_start = Milliseconds(p);
  if (v.options.from_seconds) {
    const auto from_ms = static_cast<uint32_t>(std::llround(*v.options.from_seconds * 1000.0));
    SetFastForward(p, true);
    while (e.fade.state != kFadeEnd && Milliseconds(p) - show_start < from_ms) RunFrame(e);
    SetFastForward(p, false);
  }
  // Headless frames are paced to real time like a window's, so that files
  // changed while the preview runs land between frames as they would on a
  // screen.
  const uint64_t period = 1000000 / (static_cast<uint64_t>(std::max(1, e.settings.EffectiveFrameRate)) + 1);
  const uint64_t wall_start = SteadyMicroseconds();
  int64_t frames = 0;
  while (e.fade.state != kFadeEnd && !LimitReached(v)) {
    if (headless) {
      const uint64_t due = wall_start + static_cast<uint64_t>(frames) * period, now = SteadyMicroseconds();
      if (due > now) SleepMicroseconds(due - now);
    }
    const uint32_t before = Milliseconds(p);
    RunFrame(e);
    ++frames;
    ++v.frames_shown;
    v.ms_shown += Milliseconds(p) - before;
    if (NewShowReady(v)) return true;
  }
  return false;
}

}  // namespace

int RunLivePreview(const std::vector<std::string>& params, const RunOptions& options, std::FILE* out,
                   std::FILE* err) {
  const std::optional<std::string> manifest = DemoFileParameter(params);
  if (!manifest) {
    std::fprintf(err, "kalv: --watch needs a manifest: kalv --watch MANIFEST.toml\n");
    return 2;
  }
  if (!options.wav_file.empty() || !options.export_file.empty() || options.dump_settings || options.info) {
    std::fprintf(err, "kalv: --watch plays a show again and again: it cannot be used with --wav, --export, "
                      "--dump-settings or --info\n");
    return 2;
  }
  Preview v{options, err, {}, {}, {}, false, 0, {}, std::nullopt, 0, 0};
  v.packer.program = PackerBesidePlayer();
  v.packer.manifest = *manifest;
  v.packer.folder = MakePrivateTempFolder("kalv-watch-");
  if (v.packer.folder.empty()) {
    std::fprintf(err, "kalv: --watch: cannot make a temporary folder in %s\n", TempFilesFolder().c_str());
    return 2;
  }
  const WatchedFiles first{{*manifest}, StampsOfFiles({*manifest})};
  PackOutcome packed = PackAndWait(v.packer);
  PrintMessages(v, packed.messages);
  v.watched = WatchAfterPacking(packed.inputs, first);
  v.next_poll = SteadyMicroseconds() + kPollMicros;
  std::vector<uint8_t> block = std::move(packed.block);
  int code = packed.ok ? -1 : 1;

  // Each show runs on the options without --frames and --seconds: the
  // preview counts them over all shows.
  RunOptions show_options = options;
  show_options.frames.reset();
  show_options.seconds.reset();
  const Trace trace{options.trace};
  std::unique_ptr<Backend> backend;
  std::string error;
  if (code < 0) {
    int refused = 2;
    backend = ChooseBackend(options, trace, err, error, refused);
    if (!backend) {
      std::fprintf(err, "kalv: %s\n", error.c_str());
      code = refused;
    }
  }
  bool first_show = true;
  while (code < 0) {
    DemoLoadResult loaded = DemoFromFileBytes(block, *manifest);
    if (!loaded.ok()) {
      std::fprintf(err, "kalv: %s\n", loaded.error.c_str());
      code = 1;
      break;
    }
    std::unique_ptr<Engine> e = NewShowEngine(first_show ? options : show_options, std::move(loaded.demo), out, err);
    ApplyCommandLine(*e, params);
    if (first_show) {
      if (const int refused = CheckShowCanRun(*e, *backend, err); refused >= 0) {
        code = refused;
        break;
      }
      e->options = show_options;
    } else {
      // The setup dialog belongs to the first show; a restart goes straight
      // back into the display it chose.
      e->demo.WriteInt(setting::SetupDialogOn, 0);
      if (v.display_chosen) {
        e->demo.WriteInt(setting::DisplayMode, (*v.display_chosen)[0]);
        e->demo.WriteInt(setting::Width, (*v.display_chosen)[1]);
        e->demo.WriteInt(setting::Height, (*v.display_chosen)[2]);
      }
      std::fprintf(err, "kalv: %s packed again: the show restarts\n", manifest->c_str());
      std::fflush(err);
    }
    const bool asks_setup = first_show && e->demo.ReadInt(setting::SetupDialogOn) != 0;
    first_show = false;
    backend->RestartFrameNumbers();
    const ShowRun run{[&v](Engine& engine) { return RunPreviewFrames(v, engine); }};
    code = PlayShow(*e, backend, err, &run);
    if (asks_setup) {
      v.display_chosen = {e->demo.ReadInt(setting::DisplayMode), e->demo.ReadInt(setting::Width),
                          e->demo.ReadInt(setting::Height)};
    }
    if (code != 0 || !backend) break;
    block = std::move(v.next_block);
    code = -1;
  }
  StopChildProcess(v.packer.child);
  DeleteFolderTree(v.packer.folder);
  return code;
}

}  // namespace kalv

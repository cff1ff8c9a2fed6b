#include "shell/show_steps.h"

#include <cmath>
#include <string>

#include "platform/backend/backend.h"
#include "platform/system/system.h"
#include "shell/engine.h"
#include "shell/frame_loop.h"
#include "shell/initialise.h"
#include "shell/layer_dispatch.h"
#include "shell/show_pause.h"
#include "shell/sound_output.h"
#include "shell/temp_folder.h"

namespace kalv {
namespace {

// The pause between the show's tail and the shutdown.
constexpr uint32_t kEndPauseMs = 250;

void SetLimits(Engine& e) {
  const RunOptions& o = e.options;
  if (o.frames) e.limits.max_frames = std::max<int64_t>(0, *o.frames);
  if (o.seconds) e.limits.max_milliseconds = static_cast<int64_t>(std::llround(std::max(0.0, *o.seconds) * 1000.0));
  e.limits.start_ms = Milliseconds(e.platform);
}

// The exit document is handed to another program, so only a show the
// viewer watched on a desktop opens it (never a headless run, an export or
// a page), and only a
// regular file inside the engine's folder, links resolved: the resolved
// path is what is opened.
void OpenExitDocument(Engine& e) {
  const std::string document = e.demo.SlotText(slot::ExitDocument);
  if (document.empty()) return;
  if (!e.platform.backend || !e.platform.backend->Abilities().opens_documents) return;
  const std::string folder = EngineFolder();
  const std::string path = ResolvedFileInside(folder, document);
  if (path.empty()) {
    TraceEvent(e.trace, "files", "exit document " + document + " refused: it is no file inside the engine's folder");
    return;
  }
  if (!IsRegularFile(path)) {
    TraceEvent(e.trace, "files", "exit document " + path + " is not a file");
    return;
  }
  TraceEvent(e.trace, "files", "open exit document " + path);
  (void)OpenDocument(path, folder);  // the show is over: nothing to do when it does not open
}

// The frame loop's tail: release what the show holds and open the exit
// document; a show followed by another in the same display keeps it open.
void RunTail(Engine& e, bool keep_display) {
  Platform& p = e.platform;
  UnloadPlayer(e, e.music);
  CloseSoundOutput(e);
  ReleaseLayers(e);
  FreeAllSprites(p);
  p.quads.clear();
  p.images.clear();
  if (keep_display) {
    CloseOverlayWindow(p);
    return;
  }
  CloseDisplay(p);
  OpenExitDocument(e);
}

// What follows the tail: the temporary folder goes when the description
// asks, and the plugin is shut down. Also run when the display is lost
// mid-show, where nothing else of the show can be finished.
void CleanUpAfterShow(Engine& e) {
  if (e.demo.SlotNumber(slot::DeleteTempFolder) != 0) DeleteTempFolder(e.trace);
  ShutDownPlugin(e);
}

// One line naming what could not be opened.
std::string DisplayFailure(const EngineSettings& s) {
  const std::string size = std::to_string(s.Width) + " x " + std::to_string(s.Height);
  if (s.DisplayMode == 1) return "cannot open a full screen of " + size;
  return "cannot open a window of " + size + (s.DisplayMode == 2 ? " (the desktop's size)" : "");
}

// Start-up up to the preparation of the effects: -1 when the show goes on,
// else the exit code, the platform already shut down.
int OpenShow(Engine& e, std::unique_ptr<Backend> backend, std::FILE* err) {
  Engine* engine = &e;
  backend->SetDisplayLostHandler([engine] { CleanUpAfterShow(*engine); });
  InitPlatform(e.platform, std::move(backend), static_cast<uint32_t>(e.options.seed.value_or(0)));
  const bool initialised = InitialiseEngine(e);
  if (!initialised && e.setup_closed) {
    // The viewer closed the setup dialog: the show ends before it began.
    ShutdownPlatform(e.platform);
    return 0;
  }
  if (!initialised) {
    // The display could not be opened: the show ends at once, as a failure.
    std::fprintf(err, "kalv: %s\n", DisplayFailure(e.settings).c_str());
    SleepMs(e.platform, kEndPauseMs);
    ShutdownPlatform(e.platform);
    return 1;
  }
  if (e.plugin.refused) {
    std::fprintf(err, "kalv: the plugin module of the description is not loaded (allow it with --allow-plugin)\n");
  }
  if (e.options.dump_settings) {
    // Only the settings: no plugin, exit document or temporary folder.
    std::fputs(DumpSettings(e.settings).c_str(), e.out);
    CloseDisplay(e.platform);
    ShutdownPlatform(e.platform);
    return 0;
  }
  return -1;
}

// The show is over: its tail, then the pause before the shutdown.
void BeginEnding(Engine& e) {
  RunTail(e, false);
  CleanUpAfterShow(e);
  e.phase = ShowPhase::Ending;
  BeginPause(e, PauseKind::End, kEndPauseMs);
}

// The files the backend writes finished, and the platform shut down.
int ShutDownShow(Engine& e, std::FILE* err) {
  std::string error;
  const bool finished = FinishOutputs(e.platform, error);
  ShutdownPlatform(e.platform);
  e.phase = ShowPhase::ShutDown;
  if (!finished) {
    std::fprintf(err, "kalv: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

// A viewer's sound device that no thread of its own feeds (a page's) is
// fed while the show waits, so the music goes on as it does on a sound card;
// a headless run's stream stays what the frames alone make it.
void FeedWhileWaiting(Engine& e) {
  if (e.phase == ShowPhase::Ending || !e.platform.backend) return;
  const BackendAbilities a = e.platform.backend->Abilities();
  if (a.viewer && !a.audio_thread) FeedSoundOutput(e);
}

}  // namespace

int StartShow(Engine& e, std::unique_ptr<Backend> backend, std::FILE* err) {
  e.phase = ShowPhase::Starting;
  if (const int code = OpenShow(e, std::move(backend), err); code >= 0) {
    e.phase = ShowPhase::ShutDown;
    return code;
  }
  // A show ended while it was being prepared never starts.
  if (!PrepareEffects(e)) {
    BeginEnding(e);
    return -1;
  }
  SetLimits(e);
  StartFrameLoop(e);
  return -1;
}

ShowStep RunShowFrame(Engine& e) {
  if (e.phase == ShowPhase::Ended || e.phase == ShowPhase::ShutDown) return ShowStep::Ended;
  if (!ResumeAfterPause(e)) {
    FeedWhileWaiting(e);
    return ShowStep::Waiting;
  }
  if (e.phase == ShowPhase::Ending) {
    e.phase = ShowPhase::Ended;
    return ShowStep::Ended;
  }
  if (e.phase == ShowPhase::Starting) {
    // After the splash image's second: a limit already reached ends the
    // show before its first frame.
    e.phase = ShowPhase::Frames;
    if (RunLimitReached(e)) e.fade.state = kFadeEnd;
  }
  if (e.fade.state == kFadeEnd) {
    BeginEnding(e);
    return ShowStep::Waiting;
  }
  StartFrame(e);
  return ShowStep::Frame;
}

uint32_t ShowWaitLeftMs(Engine& e) { return PauseLeftMs(e); }

ShowStep RunShowFrameAndWait(Engine& e) {
  for (;;) {
    const ShowStep step = RunShowFrame(e);
    if (step != ShowStep::Waiting) return step;
    SleepMs(e.platform, ShowWaitLeftMs(e));
  }
}

int EndShow(Engine& e, std::FILE* err) {
  if (e.phase == ShowPhase::ShutDown) return 0;
  // A host that stops the show early still releases what it holds.
  if (e.phase == ShowPhase::Starting || e.phase == ShowPhase::Frames) {
    RunTail(e, false);
    CleanUpAfterShow(e);
  }
  e.pause = ShowPause{};
  return ShutDownShow(e, err);
}

int PlayShow(Engine& e, std::unique_ptr<Backend>& backend, std::FILE* err, const ShowRun* run) {
  if (!run) {
    if (const int code = StartShow(e, std::move(backend), err); code >= 0) return code;
    while (RunShowFrameAndWait(e) != ShowStep::Ended) {
    }
    return EndShow(e, err);
  }
  if (const int code = OpenShow(e, std::move(backend), err); code >= 0) return code;
  // A show ended while it was being prepared never starts.
  bool next_show = false;
  if (PrepareEffects(e)) {
    SetLimits(e);
    next_show = run->frames(e);
  }
  RunTail(e, next_show);
  CleanUpAfterShow(e);
  if (next_show) {
    // The display stays open for the show that follows; this engine goes.
    backend = std::move(e.platform.backend);
    backend->SetDisplayLostHandler([] {});
    return 0;
  }
  SleepMs(e.platform, kEndPauseMs);
  return ShutDownShow(e, err);
}

}  // namespace kalv

// One show in steps, for a host that owns the loop (a page's animation
// frames, a benchmark, a soak run): start the show, run one frame at a time,
// end it. The show's waits (the splash image's second, a screenshot's two
// half seconds, the pause before the shutdown) are states of its clock, so a
// step never sleeps; the native player sleeps them out and so keeps its
// frames and its timing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

namespace kalv {

class Backend;
struct Engine;

enum class ShowStep {
  Frame,    // a frame was drawn and presented (a wait may have begun after it)
  Waiting,  // the show waits (ShowWaitLeftMs says how long); nothing drawn
  Ended,    // the show is over and its tail has run: call EndShow
};

// Start-up up to the first frame: the platform on `backend`, the
// initialisation (setup dialog, display, splash image), the effects'
// preparation and the set-up before the first frame. -1 when the show is
// running; otherwise the show never started (the display could not be
// opened, the setup dialog was closed, only the settings were asked for)
// and this is the exit code, everything already shut down.
int StartShow(Engine& e, std::unique_ptr<Backend> backend, std::FILE* err);

// One step: carries on after a wait whose time has passed, then draws the
// next frame, or, once the show has ended, releases what it holds and waits
// before the shutdown.
ShowStep RunShowFrame(Engine& e);

// Milliseconds until the current wait is over (0 when none is running).
uint32_t ShowWaitLeftMs(Engine& e);

// RunShowFrame, sleeping through the waits until a frame is drawn or the
// show has ended: the native player's loop, which so keeps its timing.
ShowStep RunShowFrameAndWait(Engine& e);

// Shuts the show down (its tail first, when the host ends it early) and
// finishes the files the backend writes. Returns the exit code.
int EndShow(Engine& e, std::FILE* err);

// How PlayShow runs the frames: `frames` runs them after the set-up and says
// whether another show follows in the same display.
struct ShowRun {
  std::function<bool(Engine&)> frames;
};

// Plays the show of `e` on `backend`: initialisation, the frames (the steps
// above, or `run`), the shutdown. When `run` says another show follows, the
// display stays open and `backend` is handed back; otherwise it is closed
// and gone. Returns the exit code.
int PlayShow(Engine& e, std::unique_ptr<Backend>& backend, std::FILE* err, const ShowRun* run);

}  // namespace kalv

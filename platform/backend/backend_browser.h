// The browser backend: the show in a web page. The page owns the loop (its
// animation frames), the canvas, the keyboard and the sound (an
// AudioWorklet); the backend keeps the last presented frame for the page to
// draw, the keys the page says are held, and the sound queued for the page
// to hand to its worklet. The clock is the page's, which follows the sound
// position while sound plays.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/desktop/setup_window.h"

namespace kalv {

// What the page provides.
struct BrowserHost {
  std::function<uint32_t()> milliseconds;
  // A screenshot offered to the viewer as a PNG download named `name`.
  std::function<void(const std::vector<uint8_t>& png, const std::string& name)> download;
  DisplayModeInfo screen{1920, 1080, 60};
  // The setup dialog's clicks as the page's form recorded them, replayed
  // through the dialog's rules when the show asks for the dialog; the last
  // is Start, Cancel or Close.
  std::vector<std::pair<SetupWindowEvent, int>> setup_events;
};

// The page's side of the backend.
class BrowserPage {
 public:
  virtual ~BrowserPage() = default;
  // The frame presented last (empty before the first), valid until the
  // show's next step.
  virtual const Surface& Frame() const = 0;
  virtual uint64_t FramesPresented() const = 0;
  virtual void SetKey(int scan_code, bool held) = 0;
  virtual void ReleaseKeys() = 0;
  // Moves up to `max_frames` queued stereo frames into `out`; returns how many.
  virtual size_t TakeSound(int16_t* out, size_t max_frames) = 0;
  // The worklet's position: frames it has played since the sound opened.
  virtual void SoundPlayed(uint64_t frames) = 0;
};

struct BrowserBackendPair {
  std::unique_ptr<Backend> backend;
  BrowserPage* page = nullptr;  // the same object, owned by `backend`
};
BrowserBackendPair MakeBrowserBackend(BrowserHost host);

}  // namespace kalv

#include "platform/backend/backend_browser.h"

#include <algorithm>
#include <deque>

#include "platform/codecs/image_codec.h"
#include "platform/desktop/setup_window.h"

namespace kalv {
namespace {

// The sound the show queued, until the page takes it for its worklet.
class BrowserAudio final : public AudioDevice {
 public:
  void Queue(const int16_t* samples, size_t frames) override {
    if (closed_ || !samples) return;
    pending_.insert(pending_.end(), samples, samples + frames * 2);
    queued_total_ += frames;
  }
  uint64_t PlayedFrames() override { return std::min(played_, queued_total_); }
  uint64_t QueuedFrames() override { return queued_total_ - PlayedFrames(); }
  void DropQueued() override {
    // What the page has already taken plays out in its worklet.
    queued_total_ -= pending_.size() / 2;
    pending_.clear();
  }
  void Close() override {
    closed_ = true;
    pending_.clear();
  }
  bool IsClosed() const { return closed_; }

  size_t Take(int16_t* out, size_t max_frames) {
    const size_t frames = std::min(max_frames, pending_.size() / 2);
    std::copy_n(pending_.begin(), frames * 2, out);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(frames * 2));
    return frames;
  }
  void Played(uint64_t frames) { played_ = std::max(played_, frames); }

 private:
  std::deque<int16_t> pending_;  // interleaved, not yet taken by the page
  uint64_t queued_total_ = 0;
  uint64_t played_ = 0;
  bool closed_ = false;
};

class BrowserBackend final : public Backend, public BrowserPage {
 public:
  explicit BrowserBackend(BrowserHost host) : host_(std::move(host)) {}

  const char* Name() const override { return "browser"; }
  // A viewer watches, but the page has no threads, no desktop behind it, no
  // native code to load and no program to open documents with.
  BackendAbilities Abilities() const override {
    BackendAbilities a;
    a.viewer = true;
    a.audio_thread = false;
    a.opens_documents = false;
    a.loads_plugins = false;
    a.desktop = false;
    a.hands_over_screenshots = true;
    return a;
  }

  // The canvas shows the drawing screen at any size: full screen and window
  // are the same to the page.
  bool OpenFullScreen(int w, int h, int, const std::string&) override { return Open(w, h); }
  bool OpenWindow(int, int, int w, int h, bool, const std::string&) override { return Open(w, h); }
  void CloseDisplay() override { open_ = false; }
  void ShowWindow() override {}
  // The page draws the back buffer itself right after the step that
  // presented it: nothing draws into it before the next frame.
  void Present(const Surface& back_buffer) override {
    frame_ = &back_buffer;
    ++presented_;
  }
  // The page's animation frames set the pace.
  void SetFrameRate(int) override {}
  int PollWindowEvent() override { return 0; }
  int WaitWindowEvent(int) override { return 0; }
  void BeginWindowDrag() override {}
  std::vector<DisplayModeInfo> DisplayModes() override {
    std::vector<DisplayModeInfo> modes;
    for (const auto& [w, h] : {std::pair{400, 300}, std::pair{640, 480}, std::pair{800, 600}, std::pair{1024, 768},
                               std::pair{1280, 720}, std::pair{1920, 1080}}) {
      if (w <= host_.screen.width && h <= host_.screen.height) modes.push_back({w, h, host_.screen.refresh});
    }
    return modes;
  }
  DisplayModeInfo Desktop() override { return host_.screen; }
  int ClientWidth() override { return width_; }
  int ClientHeight() override { return height_; }
  void MoveWindowBy(int, int) override {}
  // No desktop lies under a page.
  void CaptureDesktop(int, int, Surface& out) override { std::fill(out.pixels.begin(), out.pixels.end(), Pixel{0}); }

  void KeyboardSnapshot(KeyboardState& keys) override { keys = keys_; }
  uint32_t Milliseconds() override { return host_.milliseconds ? host_.milliseconds() : 0; }
  // A page never blocks: the show's own waits are clock states, and the
  // few sleeps left (the idle delay) pass at once.
  void SleepMs(uint32_t) override {}

  bool RunSetupDialog(const SetupWindowSpec&, const std::function<SetupWindowView(SetupWindowEvent, int)>& handler,
                      SetupWindowEvent& last) override {
    if (host_.setup_events.empty()) return false;
    for (const auto& [event, selected] : host_.setup_events) {
      handler(event, selected);
      last = event;
    }
    return true;
  }

  bool HandOverScreenshot(const Surface& picture, const std::string& name) override {
    if (!host_.download) return false;
    host_.download(EncodePng(picture), name);
    return true;
  }

  AudioDevice* OpenAudio() override {
    if (!audio_ || audio_->IsClosed()) audio_ = std::make_unique<BrowserAudio>();
    return audio_.get();
  }

  // The page's side.
  const Surface& Frame() const override { return frame_ ? *frame_ : no_frame_; }
  uint64_t FramesPresented() const override { return presented_; }
  void SetKey(int scan_code, bool held) override {
    if (scan_code > 0 && scan_code < static_cast<int>(keys_.size())) keys_[static_cast<size_t>(scan_code)] = held;
  }
  void ReleaseKeys() override { keys_.fill(false); }
  size_t TakeSound(int16_t* out, size_t max_frames) override {
    return audio_ && !audio_->IsClosed() ? audio_->Take(out, max_frames) : 0;
  }
  void SoundPlayed(uint64_t frames) override {
    if (audio_) audio_->Played(frames);
  }

 private:
  bool Open(int w, int h) {
    if (w <= 0 || h <= 0 || w > kMaxSurfaceSide || h > kMaxSurfaceSide) return false;
    width_ = w;
    height_ = h;
    open_ = true;
    return true;
  }

  BrowserHost host_;
  const Surface* frame_ = nullptr;  // the engine's back buffer
  const Surface no_frame_;
  uint64_t presented_ = 0;
  KeyboardState keys_{};
  std::unique_ptr<BrowserAudio> audio_;
  int width_ = 0, height_ = 0;
  bool open_ = false;
};

}  // namespace

BrowserBackendPair MakeBrowserBackend(BrowserHost host) {
  auto backend = std::make_unique<BrowserBackend>(std::move(host));
  BrowserPage* page = backend.get();
  return {std::move(backend), page};
}

}  // namespace kalv

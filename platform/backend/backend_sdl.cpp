// The SDL2 backend: a real window or full screen, the keyboard, the clock and
// the sound card.
//
// - Picture: an SDL_Renderer with a streaming texture of the back buffer's
//   size in SDL_PIXELFORMAT_RGB888 (the back buffer's own 0x00RRGGBB
//   layout), stretched to the window's client area. Full screen uses the
//   display mode nearest the asked size; when the display has none, the
//   desktop's mode with the picture scaled to fit (aspect kept).
// - Pacing: the frame period is 1 / (frame rate + 1) s on the performance
//   counter; a wait ends once more than one period has passed since the end
//   of the previous wait. Most of it is slept, only the last ~2 ms spun. A
//   window waits first and then shows the frame (no vsync); full screen shows
//   the frame with vsync and then waits. Waiting for the scan line to pass
//   the window's bottom edge is not possible through SDL and is left out.
// - Window events: presenting dispatches every waiting SDL event and records
//   the ones the engine's window would see as messages (window, keyboard,
//   mouse, quit) as nonzero codes for PollWindowEvent: the SDL event type,
//   or kWindowEventBase + the SDL window event id for window events (a close
//   request is SDL_QUIT or kWindowEventBase + SDL_WINDOWEVENT_CLOSE).
// - Window dragging: SDL cannot start a caption drag on request. The first
//   BeginWindowDrag installs a hit test that makes the whole window
//   draggable, so from then on pressing the mouse anywhere in it moves it.
// - Desktop capture: SDL cannot read other windows' pixels. On X11 the root
//   window is read with Xlib (the engine captures before its window is
//   shown, so the picture is the desktop itself); on other window systems
//   the capture is black and one line on stderr says so.
// - Keys: SDL scan codes translated to set-1 codes (platform/backend/scancodes.h).
// - A lost display (the X server ended mid-show): Xlib calls back into the
//   backend, which runs the display-lost handler, prints one line and ends
//   the process with code 1 (platform/desktop/x11_desktop.h).
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/backend/end_signals.h"
#include "platform/backend/scancodes.h"
#include "platform/backend/sdl_drivers.h"
#include "platform/desktop/setup_window.h"
#include "platform/desktop/x11_desktop.h"

namespace kalv {
namespace {

constexpr int kDefaultFrameRate = 60;
constexpr int kWindowEventBase = 0x10000;
// Recorded events beyond this many are dropped, oldest first: the engine
// takes one per frame, and a moving mouse may make more than that.
constexpr size_t kMaxRecordedEvents = 64;
// The part of a frame wait spun rather than slept, for SDL_Delay's coarse
// wake-up.
constexpr uint64_t kSpinMilliseconds = 2;
constexpr int kBytesPerAudioFrame = 4;  // 16-bit stereo
constexpr int64_t kFarPosition = 1 << 24;

bool IsStandInDriver(const char* driver) {
  return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

SDL_HitTestResult DragAnywhere(SDL_Window*, const SDL_Point*, void*) { return SDL_HITTEST_DRAGGABLE; }

class SdlAudio final : public AudioDevice {
 public:
  explicit SdlAudio(SDL_AudioDeviceID device) : device_(device) { SDL_PauseAudioDevice(device_, 0); }
  ~SdlAudio() override { Close(); }

  void Queue(const int16_t* samples, size_t frames) override {
    std::lock_guard lock(mutex_);
    if (!device_ || !samples) return;
    // SDL takes byte counts as 32-bit values: large requests go in parts.
    constexpr size_t kChunkFrames = 1 << 20;
    while (frames > 0) {
      const size_t n = std::min(frames, kChunkFrames);
      if (SDL_QueueAudio(device_, samples, static_cast<Uint32>(n * kBytesPerAudioFrame)) != 0) return;
      queued_total_ += n;
      samples += n * 2;
      frames -= n;
    }
  }
  uint64_t PlayedFrames() override {
    std::lock_guard lock(mutex_);
    return queued_total_ - QueuedLocked();
  }
  uint64_t QueuedFrames() override {
    std::lock_guard lock(mutex_);
    return QueuedLocked();
  }
  void DropQueued() override {
    std::lock_guard lock(mutex_);
    if (!device_) return;
    queued_total_ -= QueuedLocked();
    SDL_ClearQueuedAudio(device_);
  }
  void Close() override {
    std::lock_guard lock(mutex_);
    if (!device_) return;
    // What was played stays counted; what was still queued is dropped.
    queued_total_ -= QueuedLocked();
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  bool IsOpen() {
    std::lock_guard lock(mutex_);
    return device_ != 0;
  }

 private:
  uint64_t QueuedLocked() {
    if (!device_) return 0;
    return std::min<uint64_t>(queued_total_, SDL_GetQueuedAudioSize(device_) / kBytesPerAudioFrame);
  }

  std::mutex mutex_;
  SDL_AudioDeviceID device_;
  uint64_t queued_total_ = 0;
};

// Opens the default sound card for 16-bit stereo at the player's rate; nullptr
// when there is none. No changes allowed: SDL converts to whatever the sound
// card takes.
std::unique_ptr<SdlAudio> OpenSdlAudio() {
  SDL_AudioSpec want{};
  want.freq = kAudioRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) return nullptr;
  return std::make_unique<SdlAudio>(id);
}

// The frame-period wait.
class FramePacer {
 public:
  FramePacer() : frequency_(SDL_GetPerformanceFrequency()), last_wait_end_(SDL_GetPerformanceCounter()) {}
  void Restart() { last_wait_end_ = SDL_GetPerformanceCounter(); }
  void Wait(int fps) {
    const uint64_t period = frequency_ / (static_cast<uint64_t>(fps) + 1);
    const uint64_t spin = frequency_ * kSpinMilliseconds / 1000;
    uint64_t now = SDL_GetPerformanceCounter();
    while (now - last_wait_end_ <= period) {
      const uint64_t left = period - (now - last_wait_end_);
      if (left > spin) SDL_Delay(static_cast<Uint32>((left - spin) * 1000 / frequency_));
      now = SDL_GetPerformanceCounter();
    }
    last_wait_end_ = now;
  }

 private:
  uint64_t frequency_;
  uint64_t last_wait_end_;
};

// SDL's own drivers of one kind, in the order it tries them.
std::vector<std::string> CompiledIn(int count, const char* (*name)(int)) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    if (const char* n = name(i)) names.emplace_back(n);
  }
  return names;
}

// Starts an SDL subsystem on the drivers that can work here (see
// platform/backend/sdl_drivers.h), in SDL's order, through the hint that names
// drivers; the hint is cleared again so that nothing else sees it. When the
// user names drivers in SDL_AUDIODRIVER or SDL_VIDEODRIVER, SDL takes those.
// False, with nothing started, when no driver can work.
bool InitOnUsableDrivers(Uint32 subsystem, const char* hint, const std::vector<std::string>& usable) {
  const char* named = SDL_GetHint(hint);
  if (named != nullptr && *named != '\0') return SDL_InitSubSystem(subsystem) == 0;
  if (usable.empty()) return false;
  std::string list;
  for (const std::string& driver : usable) list += (list.empty() ? "" : ",") + driver;
  SDL_SetHint(hint, list.c_str());
  const bool started = SDL_InitSubSystem(subsystem) == 0;
  SDL_ResetHint(hint);
  return started;
}

bool InitSound() {
  if (SDL_WasInit(SDL_INIT_AUDIO) != 0) return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  const std::vector<std::string> usable =
      UsableSoundDrivers(CompiledIn(SDL_GetNumAudioDrivers(), SDL_GetAudioDriver), ThisMachine());
  return InitOnUsableDrivers(SDL_INIT_AUDIO, SDL_HINT_AUDIODRIVER, usable);
}

// The Xlib display and window behind an SDL window; false when it is not an
// X11 window.
bool X11WindowOf(SDL_Window* window, void*& display, unsigned long& xwindow) {
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return false;
  display = wm.info.x11.display;
  xwindow = wm.info.x11.window;
  return true;
}

class SdlBackend final : public Backend {
 public:
  explicit SdlBackend(const SdlOptions& options) : options_(options) {
    // Text input would only bring up input methods; keys are read as state.
    SDL_StopTextInput();
    // SDL makes SIGINT and SIGTERM a quit event; a closed terminal (SIGHUP)
    // ends the show the same way instead of killing it before its tail.
    EndShowOnSignals({SIGHUP});
    SetDisplayLostHandler(nullptr);
  }
  ~SdlBackend() override {
    for (auto& device : audio_) device->Close();
    audio_.clear();
    CloseDisplay();
    if (audio_initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // Leaves SDL alone while some other part of the process still uses it.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }

  const char* Name() const override { return "sdl"; }
  BackendAbilities Abilities() const override {
    BackendAbilities a;
    a.viewer = true;
    a.audio_thread = true;
    a.opens_documents = true;
    return a;
  }

  void SetDisplayLostHandler(std::function<void()> handler) override {
    display_lost_ = [handler = std::move(handler)] {
      if (handler) handler();
      std::fputs("kalv: the display was lost during the show\n", stderr);
    };
  }

  bool OpenFullScreen(int w, int h, int, const std::string& title) override {
    CloseDisplay();
    window_pixels_ = int64_t{w} * h;
    SDL_DisplayMode want{};
    want.w = w;
    want.h = h;
    SDL_DisplayMode mode{};
    const bool have_mode = SDL_GetClosestDisplayMode(0, &want, &mode) != nullptr;
    const Uint32 flags = SDL_WINDOW_HIDDEN | (have_mode ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, have_mode ? mode.w : w,
                               have_mode ? mode.h : h, flags);
    if (!window_) return false;
    if (have_mode) SDL_SetWindowDisplayMode(window_, &mode);
    WatchDisplay();
    full_screen_ = true;
    if (!CreateRenderer(true)) {
      CloseDisplay();
      return false;
    }
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    SDL_ShowCursor(SDL_DISABLE);
    pacer_.Restart();
    return true;
  }

  bool OpenWindow(int x, int y, int w, int h, bool centred, const std::string& title) override {
    // A window still open (a show restarted by the live preview) is kept,
    // where the viewer put it, and given the new show's size and title.
    if (window_ && !full_screen_ && w > 0 && h > 0) {
      SDL_SetWindowTitle(window_, title.c_str());
      SDL_SetWindowSize(window_, w, h);
      pacer_.Restart();
      return true;
    }
    CloseDisplay();
    if (w <= 0 || h <= 0) return false;
    window_pixels_ = int64_t{w} * h;
    const int px = centred ? SDL_WINDOWPOS_CENTERED : x;
    const int py = centred ? SDL_WINDOWPOS_CENTERED : y;
    window_ = SDL_CreateWindow(title.c_str(), px, py, w, h,
                               SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window_) return false;
    WatchDisplay();
    full_screen_ = false;
    if (!CreateRenderer(false)) {
      CloseDisplay();
      return false;
    }
    pacer_.Restart();
    return true;
  }

  void CloseDisplay() override {
    CloseOverlay();
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (full_screen_) SDL_ShowCursor(SDL_ENABLE);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    full_screen_ = false;
    window_pixels_ = 0;
    drag_installed_ = false;
    texture_w_ = texture_h_ = 0;
  }

  bool RunSetupDialog(const SetupWindowSpec& spec, const SetupWindowHandler& handler, SetupWindowEvent& last) override {
    // SDL turns SIGINT and SIGTERM into a quit event; the dialog ends on it,
    // and on SIGHUP, like on its close box.
    SetupWindowSpec with_quit = spec;
    with_quit.quit_requested = [this] { return QuitWaiting() || EndSignalArrived(); };
    return RunSetupWindow(with_quit, handler, last);
  }

  // The overlay is a shaped window in colour-key mode. The shape only holds
  // while the window is drawn through its window surface without a renderer
  // (a renderer makes SDL recreate the X window and the shape is lost), so
  // the picture is copied into that surface and again on every expose; the
  // owner can only be set once the window is shown. On X11 the window is
  // made with the screen's default visual and given its default colormap
  // instead of the DirectColor visual and private colormap SDL would pick:
  // an X server without a window manager installs a window's private
  // colormap, and the desktop seen through the see-through parts then no
  // longer shows its own colours (it turned black under Xvfb).
  int64_t OverlayPixels(const OverlayWindow& o, int picture_w, int picture_h) override {
    return int64_t{o.w} * o.h + int64_t{picture_w} * picture_h;
  }
  // The window's picture (its texture of the drawing screen, or the window
  // itself, whichever is larger) and the overlay's pixels.
  int64_t PixelsHeld() override {
    return std::max(int64_t{texture_w_} * texture_h_, window_pixels_) +
           static_cast<int64_t>(overlay_pixels_.pixels.size());
  }
  bool OpenOverlay(OverlayWindow o) override {
    CloseOverlay();
    if (!window_ || full_screen_ || o.w <= 0 || o.h <= 0 || o.picture.Empty()) return false;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    overlay_pixels_.Resize(o.w, o.h);
    if (overlay_pixels_.Empty()) return false;
    for (int y = 0; y < o.h; ++y) {
      const Pixel* src = o.picture.Row(y % o.picture.height);
      for (int x = 0; x < o.w; ++x) overlay_pixels_.Row(y)[x] = src[x % o.picture.width];
    }
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) desktop.w = desktop.h = 0;
    const int x = (desktop.w - o.w) / 2 + o.dx, y = (desktop.h - o.h) / 2 + o.dy;
    void* display = nullptr;
    unsigned long xwindow = 0;
    const bool x11 = X11WindowOf(window_, display, xwindow);
    if (x11) {
      const std::string visual = std::to_string(DefaultX11VisualId(display));
      SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, visual.c_str());
    }
    overlay_ = SDL_CreateShapedWindow("", static_cast<unsigned>(x), static_cast<unsigned>(y), static_cast<unsigned>(o.w),
                                      static_cast<unsigned>(o.h), SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (x11) SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, "");
    if (!overlay_) return false;
    if (x11 && X11WindowOf(overlay_, display, xwindow)) UseDefaultX11Colormap(display, xwindow);
    SDL_Surface* shape = SDL_CreateRGBSurfaceWithFormatFrom(overlay_pixels_.pixels.data(), o.w, o.h, 32, o.w * 4,
                                                            SDL_PIXELFORMAT_RGB888);
    SDL_WindowShapeMode mode{};
    mode.mode = ShapeModeColorKey;
    mode.parameters.colorKey = SDL_Color{static_cast<Uint8>(PixelRed(o.key)), static_cast<Uint8>(PixelGreen(o.key)),
                                         static_cast<Uint8>(PixelBlue(o.key)), 255};
    const bool shaped = shape != nullptr && SDL_SetWindowShape(overlay_, shape, &mode) == 0;
    if (shape) SDL_FreeSurface(shape);
    if (!shaped) {
      CloseOverlay();
      return false;
    }
    SDL_SetWindowPosition(overlay_, x, y);
    SDL_ShowWindow(overlay_);
    SDL_SetWindowModalFor(overlay_, window_);
    DrawOverlay();
    return true;
  }
  void CloseOverlay() override {
    if (overlay_) SDL_DestroyWindow(overlay_);
    overlay_ = nullptr;
  }
  bool HasOverlay() override { return overlay_ != nullptr; }
  void ActivateOverlay() override {
    if (overlay_) SDL_RaiseWindow(overlay_);
  }

  void ShowWindow() override {
    if (!window_) return;
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    // The overlay frames the window and stays above it; a window manager
    // does that for an owned window, without one it is done here, keeping
    // the focus on the show's window.
    void* display = nullptr;
    unsigned long xwindow = 0;
    if (X11WindowOf(overlay_, display, xwindow)) RaiseX11Window(display, xwindow);
  }

  void Present(const Surface& back_buffer) override {
    if (fast_forward_) {
      skipped_micros_ += 1000000 / (static_cast<uint64_t>(fps_) + 1);
      return;
    }
    if (full_screen_) {
      Show(back_buffer);
      pacer_.Wait(fps_);
    } else {
      pacer_.Wait(fps_);
      Show(back_buffer);
    }
    DispatchEvents();
  }

  void SetFrameRate(int fps) override { fps_ = fps <= 0 ? kDefaultFrameRate : fps; }
  void SetFastForward(bool on) override {
    fast_forward_ = on;
    if (!on) pacer_.Restart();
  }

  int PollWindowEvent() override {
    if (events_.empty()) DispatchEvents();
    return TakeEvent();
  }

  // Waits up to timeout_ms (forever when negative) for an event the window
  // records; SDL events it does not record keep the wait going.
  int WaitWindowEvent(int timeout_ms) override {
    DispatchEvents();
    const uint64_t deadline = SDL_GetTicks64() + static_cast<uint64_t>(std::max(timeout_ms, 0));
    while (events_.empty()) {
      int wait = -1;
      if (timeout_ms >= 0) {
        const uint64_t now = SDL_GetTicks64();
        if (now >= deadline) break;
        wait = static_cast<int>(deadline - now);
      }
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, wait)) {
        Record(e);
        DispatchEvents();
      }
    }
    return TakeEvent();
  }

  void BeginWindowDrag() override {
    if (!window_ || full_screen_ || drag_installed_) return;
    SDL_SetWindowHitTest(window_, DragAnywhere, nullptr);
    drag_installed_ = true;
  }

  std::vector<DisplayModeInfo> DisplayModes() override {
    std::vector<DisplayModeInfo> modes;
    const int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
      SDL_DisplayMode m;
      if (SDL_GetDisplayMode(0, i, &m) == 0) modes.push_back({m.w, m.h, m.refresh_rate});
    }
    return modes;
  }

  // A refresh rate SDL does not know is reported as 60 Hz, since the engine
  // takes its frame rate from it.
  DisplayModeInfo Desktop() override {
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) != 0) return {640, 480, kDefaultFrameRate};
    return {m.w, m.h, m.refresh_rate > 0 ? m.refresh_rate : kDefaultFrameRate};
  }

  int ClientWidth() override {
    int w = 0;
    if (window_) SDL_GetWindowSize(window_, &w, nullptr);
    return w;
  }
  int ClientHeight() override {
    int h = 0;
    if (window_) SDL_GetWindowSize(window_, nullptr, &h);
    return h;
  }

  void MoveWindowBy(int dx, int dy) override {
    if (!window_ || full_screen_) return;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    // Far-off offsets park the window far off instead of overflowing.
    const auto moved = [](int at, int by) {
      return static_cast<int>(std::clamp<int64_t>(int64_t{at} + by, -kFarPosition, kFarPosition));
    };
    SDL_SetWindowPosition(window_, moved(x, dx), moved(y, dy));
  }

  void CaptureDesktop(int x, int y, Surface& out) override {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "x11") == 0 && CaptureX11Desktop(x, y, out)) return;
    std::fill(out.pixels.begin(), out.pixels.end(), 0u);
    std::fprintf(stderr, "kalv: the desktop cannot be read on this window system; it shows black\n");
  }

  void KeyboardSnapshot(KeyboardState& keys) override {
    SDL_PumpEvents();
    keys.fill(false);
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    for (int i = 0; i < count; ++i) {
      if (!state[i]) continue;
      const int code = Set1FromSdlScancode(i);
      if (code > 0) keys[static_cast<size_t>(code)] = true;
    }
  }

  // Fast-forwarded frames and sleeps move the clock without taking time.
  uint32_t Milliseconds() override { return static_cast<uint32_t>(SDL_GetTicks64() + skipped_micros_ / 1000); }
  void SleepMs(uint32_t ms) override {
    if (fast_forward_) {
      skipped_micros_ += uint64_t{ms} * 1000;
      return;
    }
    SDL_Delay(ms);
  }

  AudioDevice* OpenAudio() override {
    for (auto& device : audio_) {
      if (device->IsOpen()) return device.get();
    }
    if (!audio_initialised_) {
      if (!InitSound()) return nullptr;
      audio_initialised_ = true;
    }
    std::unique_ptr<SdlAudio> device = OpenSdlAudio();
    if (!device) return nullptr;
    audio_.push_back(std::move(device));
    return audio_.back().get();
  }

 private:
  bool CreateRenderer(bool vsync) {
    const Uint32 sync = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | sync);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    return renderer_ != nullptr;
  }

  void Show(const Surface& back_buffer) {
    if (!renderer_ || back_buffer.Empty()) return;
    if (!texture_ || texture_w_ != back_buffer.width || texture_h_ != back_buffer.height) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, back_buffer.width,
                                   back_buffer.height);
      if (!texture_) return;
      texture_w_ = back_buffer.width;
      texture_h_ = back_buffer.height;
      // Full screen keeps the picture's shape on a mode of another size; a
      // window shows it as its scale option says.
      if (full_screen_ || options_.scale != WindowScale::Stretch) {
        SDL_RenderSetLogicalSize(renderer_, texture_w_, texture_h_);
      }
      SDL_RenderSetIntegerScale(renderer_, !full_screen_ && options_.scale == WindowScale::Integer ? SDL_TRUE : SDL_FALSE);
    }
    SDL_UpdateTexture(texture_, nullptr, back_buffer.pixels.data(), back_buffer.width * 4);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  void DrawOverlay() {
    SDL_Surface* target = overlay_ ? SDL_GetWindowSurface(overlay_) : nullptr;
    if (!target) return;
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(overlay_pixels_.pixels.data(), overlay_pixels_.width,
                                                              overlay_pixels_.height, 32, overlay_pixels_.width * 4,
                                                              SDL_PIXELFORMAT_RGB888);
    if (!picture) return;
    SDL_BlitSurface(picture, nullptr, target, nullptr);
    SDL_FreeSurface(picture);
    SDL_UpdateWindowSurface(overlay_);
  }

  void DispatchEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) Record(e);
  }

  // Between frames presenting dispatches the events; during start-up, when
  // nothing presents, the quit event that SIGINT or SIGTERM leaves is looked
  // for here, at most every kQuitPollMs. SIGHUP, which SDL does not turn into
  // an event, is seen through EndSignalArrived.
  bool CloseRequested() override {
    const Uint64 now = SDL_GetTicks64();
    if (!close_requested_ && now - last_quit_poll_ms_ >= kQuitPollMs) {
      last_quit_poll_ms_ = now;
      QuitWaiting();
    }
    return close_requested_ || EndSignalArrived();
  }

  // Gathers waiting events without taking them off the queue; true once a
  // quit event has arrived.
  bool QuitWaiting() {
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) close_requested_ = true;
    return close_requested_;
  }

  // The connection behind the window (SDL's own) ends the process through
  // display_lost_ when it breaks.
  void WatchDisplay() {
    void* display = nullptr;
    unsigned long xwindow = 0;
    if (X11WindowOf(window_, display, xwindow)) WatchX11Connection(display, &display_lost_);
  }

  void Record(const SDL_Event& e) {
    if (overlay_ && e.type == SDL_WINDOWEVENT && e.window.windowID == SDL_GetWindowID(overlay_)) {
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED) DrawOverlay();
      return;  // the overlay's own events are not the show's window events
    }
    if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
      close_requested_ = true;
    }
    int code = 0;
    switch (e.type) {
      case SDL_WINDOWEVENT:
        code = kWindowEventBase + e.window.event;
        break;
      case SDL_QUIT:
      case SDL_KEYDOWN:
      case SDL_KEYUP:
      case SDL_MOUSEMOTION:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEWHEEL:
        code = static_cast<int>(e.type);
        break;
      default:
        return;
    }
    // A run of mouse moves counts as one event.
    if (code == SDL_MOUSEMOTION && !events_.empty() && events_.back() == code) return;
    if (events_.size() >= kMaxRecordedEvents) events_.pop_front();
    events_.push_back(code);
  }

  int TakeEvent() {
    if (events_.empty()) return 0;
    const int code = events_.front();
    events_.pop_front();
    return code;
  }

  SdlOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Window* overlay_ = nullptr;
  Surface overlay_pixels_;  // the overlay's picture at its size
  int64_t window_pixels_ = 0;  // the window's or the full screen's size
  SDL_Renderer* renderer_ = nullptr;
  bool close_requested_ = false;
  static constexpr Uint64 kQuitPollMs = 20;
  Uint64 last_quit_poll_ms_ = 0;
  std::function<void()> display_lost_;  // run by Xlib when the connection broke
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  bool full_screen_ = false;
  bool drag_installed_ = false;
  bool audio_initialised_ = false;
  int fps_ = kDefaultFrameRate;
  FramePacer pacer_;
  bool fast_forward_ = false;
  uint64_t skipped_micros_ = 0;
  std::deque<int> events_;
  std::vector<std::unique_ptr<SdlAudio>> audio_;
};

// Starts SDL's video; true when it runs on a driver that shows something.
// The stand-in drivers count only when SDL_VIDEODRIVER asks for them by
// name, which lets tests run the backend without a display.
bool InitVideo(bool allow_requested_stand_in) {
  const std::vector<std::string> usable =
      UsableVideoDrivers(CompiledIn(SDL_GetNumVideoDrivers(), SDL_GetVideoDriver), ThisMachine());
  if (!InitOnUsableDrivers(SDL_INIT_VIDEO | SDL_INIT_EVENTS, SDL_HINT_VIDEODRIVER, usable)) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!IsStandInDriver(driver)) return true;
  const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (allow_requested_stand_in && driver && requested && std::strcmp(requested, driver) == 0) return true;
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  return false;
}

}  // namespace

bool SdlDisplayAvailable() {
  if (!InitVideo(false)) return false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  return true;
}

std::unique_ptr<AudioDevice> OpenSoundCard() {
  if (!InitSound()) return nullptr;
  return OpenSdlAudio();
}

std::unique_ptr<Backend> MakeSdlBackend(const SdlOptions& options) {
  if (!InitVideo(true)) return nullptr;
  return std::make_unique<SdlBackend>(options);
}

}  // namespace kalv

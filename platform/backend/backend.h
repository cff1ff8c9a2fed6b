// What a display backend provides: a window or full screen showing the back
// buffer, window events, the keyboard, the clock and an audio device. Two
// implementations exist: SDL2 (a real display and sound card) and headless
// (a virtual clock, scripted keys, frames and audio written to files).
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/backend/display.h"
#include "platform/render/surface.h"

namespace kalv {

// The setup dialog's window (platform/desktop/setup_window.h).
struct SetupWindowSpec;
struct SetupWindowView;
enum class SetupWindowEvent;

// Audio output: 44.1 kHz, 16-bit, stereo; chunks are played in order.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Queues interleaved stereo frames (frames * 2 samples).
  virtual void Queue(const int16_t* samples, size_t frames) = 0;
  // Frames played so far since the device opened.
  virtual uint64_t PlayedFrames() = 0;
  // Frames queued but not yet played.
  virtual uint64_t QueuedFrames() = 0;
  // Drops what is queued and not yet played (a tune that stops is cut off
  // there rather than played out); the device stays open.
  virtual void DropQueued() {}
  virtual void Close() = 0;
};

constexpr int kAudioRate = 44100;

// What a backend can do; the shell asks these instead of the backend's name.
struct BackendAbilities {
  // Someone watches the show as it plays (a window, a page): it need not end
  // by itself or write anything, and the frames keep real time. Without a
  // viewer the clock is virtual and a run is reproducible.
  bool viewer = false;
  // Its sound device plays on a thread of its own, which the music module's
  // audio thread feeds; otherwise the frame loop feeds the device on the
  // show's clock.
  bool audio_thread = false;
  // The show may open its exit document with the desktop's program for it.
  bool opens_documents = false;
  // Native code from the description (the plugin module) can be loaded.
  bool loads_plugins = true;
  // A desktop to show through, capture and lay a window over, and a window
  // the viewer can drag.
  bool desktop = true;
  // Screenshots go to the host (a page's download) through
  // HandOverScreenshot instead of into a file.
  bool hands_over_screenshots = false;
};

// A key script: which keys are held on which frames ("F:CODE" or
// "F1-F2:CODE", comma separated).
struct KeyScriptEntry {
  uint64_t first_frame = 0, last_frame = 0;
  int scan_code = 0;
};
// Parses a key script; false with a reason, and no entries, for bad text.
bool ParseKeyScript(const std::string& text, std::vector<KeyScriptEntry>& out, std::string& error);

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;
  virtual BackendAbilities Abilities() const = 0;

  // Display. The window variant is borderless and shows a drawing screen of
  // screen_w x screen_h stretched to its w x h client area.
  [[nodiscard]] virtual bool OpenFullScreen(int w, int h, int depth, const std::string& title) = 0;
  [[nodiscard]] virtual bool OpenWindow(int x, int y, int w, int h, bool centred, const std::string& title) = 0;
  virtual void CloseDisplay() = 0;
  virtual void ShowWindow() = 0;
  // Shows the finished back buffer, paced to the frame rate.
  virtual void Present(const Surface& back_buffer) = 0;
  virtual void SetFrameRate(int fps) = 0;
  // Next window event, 0 when none is waiting.
  virtual int PollWindowEvent() = 0;
  virtual int WaitWindowEvent(int timeout_ms) = 0;
  // Starts moving the window with the mouse, as a caption drag does.
  virtual void BeginWindowDrag() = 0;
  // True once the user asked the window system to close the show (a close
  // box, Alt+F4, the session ending); stays true.
  virtual bool CloseRequested() { return false; }
  // True once the process was interrupted (Ctrl+C, SIGTERM) where the
  // backend turns that into a request of its own: the show then ends at
  // once instead of fading out. Stays true.
  virtual bool InterruptRequested() { return false; }
  virtual std::vector<DisplayModeInfo> DisplayModes() = 0;
  virtual DisplayModeInfo Desktop() = 0;
  virtual int ClientWidth() = 0;
  virtual int ClientHeight() = 0;
  virtual void MoveWindowBy(int dx, int dy) = 0;
  // The desktop's pixels under the rectangle (black where unavailable).
  virtual void CaptureDesktop(int x, int y, Surface& out) = 0;

  // Input and time.
  virtual void KeyboardSnapshot(KeyboardState& keys) = 0;
  virtual uint32_t Milliseconds() = 0;  // wraps at 2^32
  virtual void SleepMs(uint32_t ms) = 0;
  // The date and time that names files the show writes (screenshots); the
  // real one unless the backend keeps a clock of its own.
  virtual std::time_t WallClock();

  // The overlay window (one at most); false when it cannot be opened.
  [[nodiscard]] virtual bool OpenOverlay(OverlayWindow overlay) {
    (void)overlay;
    return false;
  }
  // Pixels the backend would keep for an overlay of overlay.w x overlay.h
  // (at overlay.dx, overlay.dy) whose picture is picture_w x picture_h.
  virtual int64_t OverlayPixels(const OverlayWindow& overlay, int picture_w, int picture_h) {
    (void)overlay;
    return int64_t{picture_w} * picture_h;
  }
  // Pixels the backend keeps for the show besides the drawing screen: the
  // window's picture, the overlay's, what it composes for each frame.
  virtual int64_t PixelsHeld() { return 0; }
  virtual void CloseOverlay() {}
  virtual bool HasOverlay() { return false; }
  // Makes the overlay the active window.
  virtual void ActivateOverlay() {}

  // The setup dialog on this display; false when it has none (headless).
  // The handler is a SetupWindowHandler (platform/desktop/setup_window.h),
  // spelt out so that only the backends that show the dialog need its header.
  virtual bool RunSetupDialog(const SetupWindowSpec& spec,
                              const std::function<SetupWindowView(SetupWindowEvent, int)>& handler,
                              SetupWindowEvent& last) {
    (void)spec;
    (void)handler;
    (void)last;
    return false;
  }

  // A screenshot for the host, named `name` (hands_over_screenshots).
  virtual bool HandOverScreenshot(const Surface& picture, const std::string& name) {
    (void)picture;
    (void)name;
    return false;
  }

  // The scripted key presses the backend plays; none for a real keyboard.
  virtual std::span<const KeyScriptEntry> KeyScript() const { return {}; }

  // Audio; null when no device could be opened.
  [[nodiscard]] virtual AudioDevice* OpenAudio() = 0;

  // Fast-forward (a restarted show catching up with a show time): Present
  // shows and writes nothing and does not wait, while the clock still moves
  // a frame period per frame and sleeps pass at once.
  virtual void SetFastForward(bool on) { (void)on; }
  // A new show begins in the same display: frame numbers (frame files, key
  // script) count from 0 again.
  virtual void RestartFrameNumbers() {}

  // What must still be done when the display is lost mid-show (the window
  // system's connection broke): called once, from inside the window system's
  // library on the thread that found it, with nothing of the display usable
  // any more; the backend then says so in one line and ends the process with
  // code 1. Backends without such a display never call it.
  virtual void SetDisplayLostHandler(std::function<void()> handler) { (void)handler; }

  // Finishes the files the backend writes (frames, sound, a video export);
  // false with one line when one could not be written or finished. Called
  // once the sound has closed.
  virtual bool FinishOutputs(std::string& error) {
    (void)error;
    return true;
  }
};

// What a headless desktop shows under the window: a picture from the
// desktop's top-left corner, and a colour wherever the picture does not
// reach (black unless given).
struct DesktopPicture {
  Surface picture;
  Pixel colour = 0;
};

// Reads "--desktop-image" text: "#RRGGBB" for a plain colour, else the name
// of a PNG, JPEG or BMP file. False with a reason when it cannot be used.
[[nodiscard]] bool LoadDesktopPicture(const std::string& spec, DesktopPicture& out, std::string& error);

// Copies the rectangle of the desktop at (x, y), as large as `out`, into it.
void CopyDesktopPicture(const DesktopPicture& desktop, int x, int y, Surface& out);

struct HeadlessOptions {
  DisplayModeInfo desktop{1920, 1080, 60};
  DesktopPicture desktop_picture;  // what a capture of the desktop finds
  std::string png_dir;      // write frames as PNG here when not empty
  int png_every = 1;        // every K-th frame
  std::string wav_path;     // write the audio here when not empty
  std::string export_path;  // write frames and sound as a video file here
  // A progress line on stderr while exporting (the player asks for it when
  // stderr is a terminal); the show's length in seconds when known, else 0.
  bool progress = false;
  double progress_total_seconds = 0;
  // Ctrl+C (SIGINT), SIGTERM and SIGHUP ask the show to end like the close box.
  bool end_on_interrupt = false;
  // Each Present moves the clock this many milliseconds further than the
  // frame period, as if drawing the frame had taken that long (slow frames,
  // reproducibly).
  uint32_t frame_cost_ms = 0;
  std::vector<KeyScriptEntry> keys;  // the keys held on each frame (ParseKeyScript)
  // Told the path of every frame file written (for tracing).
  std::function<void(const std::string&)> on_file_written;
};

std::unique_ptr<Backend> MakeHeadlessBackend(const HeadlessOptions& options);
// How a window shows the drawing screen: fit keeps its shape with black
// bars, integer scales it by whole multiples, stretch fills the client area.
enum class WindowScale { Fit, Integer, Stretch };
struct SdlOptions {
  WindowScale scale = WindowScale::Fit;
};
std::unique_ptr<Backend> MakeSdlBackend(const SdlOptions& options = {});  // null when no display is available
bool SdlDisplayAvailable();
// The sound card alone, without a display (the command-line tune player);
// null when there is none.
std::unique_ptr<AudioDevice> OpenSoundCard();

}  // namespace kalv

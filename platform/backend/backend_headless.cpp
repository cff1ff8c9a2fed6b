// The headless backend: no window and no sound card. Time is a virtual clock
// that only moves when the engine presents a frame, sleeps or waits, so a run
// is reproducible: the same calls give the same frames, keys and files.
//
// - Clock: microseconds since the backend was made, starting at 0. Present
//   adds one frame period (1 / (frame rate + 1) s, truncated to whole
//   microseconds) and the frame cost asked for; SleepMs and WaitWindowEvent
//   add the time asked for. A loop that waits on Milliseconds() therefore
//   always ends. The date and time (WallClock) is 1 January 2000, 00:00:00
//   local time plus that clock.
// - Frames: the frame number is the count of Present calls so far (since
//   RestartFrameNumbers, which a restarted show calls). Frame k
//   (from 0) is written as png_dir/frame_%06d.png when k is a multiple of
//   png_every.
// - Keys: the key script says which scan codes are held on which frame
//   numbers; a snapshot shows the keys of the current frame number.
// - Audio: the device plays at the pace of the clock. Played frames are
//   min(frames queued, elapsed virtual time * 44100). When the queue runs dry
//   nothing is played and no silence is inserted, so the WAV file holds
//   exactly the queued sample stream up to the played position, whatever the
//   timing of the Queue calls; samples still queued at Close are dropped.
// - Video export: each presented frame is shown from the clock time of its
//   Present; the played sound follows from the time the device opened.
// - Overlay: while an overlay window is open, each written frame shows the
//   part of the desktop that holds the window and the overlay, with the
//   frame in its window and the overlay over it (see overlay_composite.h).
// - Fast-forward: Present moves the clock and the frame number only.
// - Interrupts: with end_on_interrupt, SIGINT, SIGTERM and SIGHUP make
//   CloseRequested and InterruptRequested true, so the show ends after the
//   current frame, without its fade-out, and every file is finished.
// - Failed outputs: the first frame, sound or video file that cannot be
//   written is remembered (no later frame file is tried) and reported by
//   FinishOutputs as one line naming the file, so a full disk or a folder
//   removed mid-run never passes for success.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/backend/end_signals.h"
#include "platform/codecs/image_codec.h"
#include "platform/desktop/overlay_composite.h"
#include "platform/export/video_export.h"
#include "platform/export/wav_writer.h"
#include "platform/system/mutex.h"
#include "platform/system/system.h"

namespace kalv {
namespace {

constexpr int kDefaultFrameRate = 60;
// Keeps the frame period at 1 ms or more so that presenting always moves
// the clock.
constexpr int kMaxFrameRate = 998;
constexpr uint64_t kMicrosPerSecond = 1000000;

// The modes a typical display lists, smallest first; those larger than the
// desktop are left out and the desktop's own mode is added.
constexpr DisplayModeInfo kCommonModes[] = {
    {320, 240, 0},   {400, 300, 0},   {512, 384, 0},   {640, 480, 0},    {800, 600, 0},
    {1024, 768, 0},  {1152, 864, 0},  {1280, 720, 0},  {1280, 1024, 0},  {1366, 768, 0},
    {1600, 900, 0},  {1600, 1200, 0}, {1920, 1080, 0}, {2560, 1440, 0},  {3840, 2160, 0},
};

// The headless date and time starts at midnight on 1 January 2000, local
// time, whatever the real date: a file named after it is the same in every
// run.
std::time_t HeadlessStartTime() {
  std::tm start{};
  start.tm_year = 100;
  start.tm_mday = 1;
  start.tm_isdst = -1;
  return std::mktime(&start);
}

uint64_t FramePeriodMicros(int fps) { return kMicrosPerSecond / (static_cast<uint64_t>(fps) + 1); }

// One line for a file that could not be written, as FinishOutputs reports it.
std::string CannotWrite(const std::string& path, int error) {
  return path + ": cannot write the file: " + FileErrorText(error != 0 ? error : EIO);
}

class HeadlessAudio final : public AudioDevice {
 public:
  HeadlessAudio(const std::atomic<uint64_t>& clock, const std::string& wav_path, VideoExport* video)
      : clock_(clock), open_time_(clock.load()), video_(video) {
    if (!wav_path.empty() && !wav_.Open(wav_path)) failure_ = CannotWrite(wav_path, wav_.Error());
    wav_path_ = wav_path;
    if (video_ != nullptr) video_->StartSound(open_time_);
  }
  ~HeadlessAudio() override { Close(); }

  void Queue(const int16_t* samples, size_t frames) override {
    MutexLock lock(mutex_);
    if (closed_ || !samples || frames == 0) return;
    buffer_.insert(buffer_.end(), samples, samples + frames * 2);
    queued_total_ += frames;
    PlayDue();
  }
  uint64_t PlayedFrames() override {
    MutexLock lock(mutex_);
    PlayDue();
    return played_;
  }
  uint64_t QueuedFrames() override {
    MutexLock lock(mutex_);
    PlayDue();
    return queued_total_ - played_;
  }
  void Close() override {
    MutexLock lock(mutex_);
    if (closed_) return;
    PlayDue();
    closed_ = true;
    queued_total_ = played_;
    buffer_.clear();
    buffer_.shrink_to_fit();
    read_ = 0;
    if (wav_.IsOpen() && !wav_.Close()) failure_ = CannotWrite(wav_path_, wav_.Error());
  }
  bool IsClosed() {
    MutexLock lock(mutex_);
    return closed_;
  }
  // Why the WAV file could not be written; empty when it was (or is still
  // being) written.
  std::string Failure() {
    MutexLock lock(mutex_);
    return failure_;
  }
  // Plays what the clock has made due; the backend calls it whenever the
  // clock moves so the queue and the file keep up.
  void Advance() {
    MutexLock lock(mutex_);
    PlayDue();
  }

 private:
  void PlayDue() {
    if (closed_) return;
    const uint64_t elapsed = clock_.load() - open_time_;
    const uint64_t due = elapsed / kMicrosPerSecond * kAudioRate + elapsed % kMicrosPerSecond * kAudioRate / kMicrosPerSecond;
    const uint64_t target = std::min(queued_total_, due);
    if (target <= played_) return;
    const size_t frames = static_cast<size_t>(target - played_);
    wav_.Write(buffer_.data() + read_, frames);
    if (video_ != nullptr) video_->AddSound(buffer_.data() + read_, frames);
    read_ += frames * 2;
    played_ = target;
    // Drops the played part once it outweighs what is left.
    if (read_ > buffer_.size() / 2) {
      buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(read_));
      read_ = 0;
    }
  }

  Mutex mutex_;
  const std::atomic<uint64_t>& clock_;
  const uint64_t open_time_;
  std::vector<int16_t> buffer_;  // interleaved, from read_ on not yet played
  size_t read_ = 0;
  uint64_t queued_total_ = 0;
  uint64_t played_ = 0;
  bool closed_ = false;
  WavWriter wav_;
  std::string wav_path_;
  std::string failure_;
  VideoExport* video_;  // owned by the backend, which outlives its devices
};

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(const HeadlessOptions& options) : options_(options) {
    if (options_.png_every < 1) options_.png_every = 1;
    if (!options_.export_path.empty()) video_ = std::make_unique<VideoExport>(options_.export_path);
    if (options_.end_on_interrupt) {
      EndShowOnSignals({SIGINT, SIGTERM, SIGHUP});
    }
    started_ = std::chrono::steady_clock::now();
  }
  ~HeadlessBackend() override {
    for (auto& device : audio_) device->Close();
    if (progress_shown_) std::fputc('\n', stderr);
  }

  bool CloseRequested() override { return InterruptRequested(); }
  bool InterruptRequested() override { return options_.end_on_interrupt && EndSignalArrived(); }

  bool FinishOutputs(std::string& error) override {
    for (auto& device : audio_) {
      device->Close();
      if (std::string why = device->Failure(); failure_.empty()) failure_ = why;
    }
    if (video_) {
      if (progress_shown_) {
        ShowProgress(true);
        std::fputc('\n', stderr);
        progress_shown_ = false;
      }
      std::string why;
      if (!video_->Finish(why) && failure_.empty()) failure_ = options_.export_path + ": " + why;
      video_.reset();
    }
    error = failure_;
    return failure_.empty();
  }

  const char* Name() const override { return "headless"; }
  // No viewer: a virtual clock, the sound fed by the frame loop; the desktop
  // is a picture.
  BackendAbilities Abilities() const override { return BackendAbilities{}; }

  bool OpenFullScreen(int w, int h, int, const std::string&) override {
    width_ = w;
    height_ = h;
    return true;
  }
  bool OpenWindow(int x, int y, int w, int h, bool centred, const std::string&) override {
    width_ = w;
    height_ = h;
    const DisplayModeInfo& d = options_.desktop;
    window_ = centred ? CentredOn(d.width, d.height, w, h) : Rect{x, y, w, h};
    windowed_ = true;
    return true;
  }
  void CloseDisplay() override {
    width_ = height_ = 0;
    windowed_ = false;
    overlay_.reset();
  }

  bool OpenOverlay(OverlayWindow overlay) override {
    if (!windowed_ || overlay.w <= 0 || overlay.h <= 0) return false;
    const Rect at = OverlayPlace(overlay);
    overlay_ = std::make_unique<PlacedOverlay>(PlacedOverlay{at, std::move(overlay.picture), overlay.key});
    composed_pixels_ = ComposedPixels(at);
    return true;
  }
  int64_t OverlayPixels(const OverlayWindow& overlay, int picture_w, int picture_h) override {
    return int64_t{picture_w} * picture_h + ComposedPixels(OverlayPlace(overlay));
  }
  int64_t PixelsHeld() override {
    return overlay_ ? static_cast<int64_t>(overlay_->picture.pixels.size()) + composed_pixels_ : 0;
  }
  void CloseOverlay() override {
    overlay_.reset();
    composed_pixels_ = 0;
  }
  bool HasOverlay() override { return overlay_ != nullptr; }
  void ShowWindow() override {}

  void Present(const Surface& back_buffer) override {
    if (fast_forward_) {
      ++frame_;
      AdvanceClock(PresentMicros());
      return;
    }
    const bool writes_png = !options_.png_dir.empty() && failure_.empty() &&
                            frame_ % static_cast<uint64_t>(options_.png_every) == 0;
    Surface composed;
    if (overlay_ && (writes_png || video_)) {
      composed = CompositeOverlay(options_.desktop_picture, window_, back_buffer, overlay_->at, overlay_->picture,
                                  overlay_->key);
    }
    const Surface& shown = overlay_ ? composed : back_buffer;
    if (writes_png) WriteFrame(shown);
    if (video_) video_->AddFrame(shown, clock_.load(), FramePeriodMicros(fps_));
    ++frame_;
    shown_until_us_ = clock_.load() + FramePeriodMicros(fps_);
    AdvanceClock(PresentMicros());
    if (options_.progress) ShowProgress(false);
  }
  void SetFastForward(bool on) override { fast_forward_ = on; }
  void RestartFrameNumbers() override { frame_ = 0; }
  void SetFrameRate(int fps) override {
    fps_ = fps <= 0 ? kDefaultFrameRate : std::min(fps, kMaxFrameRate);
  }
  int PollWindowEvent() override { return 0; }
  int WaitWindowEvent(int timeout_ms) override {
    if (timeout_ms > 0) AdvanceClock(static_cast<uint64_t>(timeout_ms) * 1000);
    return 0;
  }
  void BeginWindowDrag() override {}

  std::vector<DisplayModeInfo> DisplayModes() override {
    const DisplayModeInfo& d = options_.desktop;
    std::vector<DisplayModeInfo> modes;
    for (const DisplayModeInfo& m : kCommonModes) {
      if (m.width <= d.width && m.height <= d.height) modes.push_back({m.width, m.height, d.refresh});
    }
    const auto same_size = [&](const DisplayModeInfo& m) { return m.width == d.width && m.height == d.height; };
    if (std::none_of(modes.begin(), modes.end(), same_size)) modes.push_back(d);
    std::sort(modes.begin(), modes.end(), [](const DisplayModeInfo& a, const DisplayModeInfo& b) {
      return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    return modes;
  }
  DisplayModeInfo Desktop() override { return options_.desktop; }
  std::span<const KeyScriptEntry> KeyScript() const override { return options_.keys; }
  int ClientWidth() override { return width_; }
  int ClientHeight() override { return height_; }
  // Nothing shows where the window is, so moving it changes nothing.
  void MoveWindowBy(int, int) override {}
  void CaptureDesktop(int x, int y, Surface& out) override { CopyDesktopPicture(options_.desktop_picture, x, y, out); }

  void KeyboardSnapshot(KeyboardState& keys) override {
    keys.fill(false);
    for (const KeyScriptEntry& k : options_.keys) {
      if (frame_ >= k.first_frame && frame_ <= k.last_frame) keys[static_cast<size_t>(k.scan_code)] = true;
    }
  }
  uint32_t Milliseconds() override { return static_cast<uint32_t>(clock_.load() / 1000); }
  void SleepMs(uint32_t ms) override { AdvanceClock(static_cast<uint64_t>(ms) * 1000); }
  std::time_t WallClock() override { return HeadlessStartTime() + static_cast<std::time_t>(clock_.load() / kMicrosPerSecond); }

  AudioDevice* OpenAudio() override {
    for (auto& device : audio_) {
      if (!device->IsClosed()) return device.get();
    }
    // Devices stay alive until the backend goes, so a pointer handed out
    // earlier never dangles.
    audio_.push_back(std::make_unique<HeadlessAudio>(clock_, options_.wav_path, video_.get()));
    return audio_.back().get();
  }

 private:
  // How far one Present moves the clock: a frame period and the frame cost.
  uint64_t PresentMicros() const { return FramePeriodMicros(fps_) + uint64_t{options_.frame_cost_ms} * 1000; }

  void AdvanceClock(uint64_t micros) {
    clock_.fetch_add(micros);
    for (auto& device : audio_) device->Advance();
  }

  // "frame 1200  show 19.7 s  speed 31.2x  left 0:01", redrawn in place at
  // most four times a second. The show time is where the video has got to:
  // the end of the last frame presented, at its own frame period; the
  // clock's sleeps after it (the pause before the show ends) are no part of
  // the file.
  void ShowProgress(bool last) {
    const auto now = std::chrono::steady_clock::now();
    if (!last && now - last_progress_ < std::chrono::milliseconds(250)) return;
    last_progress_ = now;
    const double show = static_cast<double>(shown_until_us_) / kMicrosPerSecond;
    const double wall = std::chrono::duration<double>(now - started_).count();
    const double speed = wall > 0 ? show / wall : 0;
    char left[32] = "";
    if (options_.progress_total_seconds > show && speed > 0) {
      const int s = static_cast<int>((options_.progress_total_seconds - show) / speed + 0.5);
      std::snprintf(left, sizeof left, "  left %d:%02d", s / 60, s % 60);
    }
    std::fprintf(stderr, "\rframe %llu  show %.1f s  speed %.1fx%s   ", static_cast<unsigned long long>(frame_), show,
                 speed, left);
    std::fflush(stderr);
    progress_shown_ = true;
  }

  void WriteFrame(const Surface& back_buffer) {
    if (back_buffer.Empty()) return;
    char name[40];
    std::snprintf(name, sizeof name, "frame_%06llu.png", static_cast<unsigned long long>(frame_));
    std::string path = options_.png_dir;
    if (path.back() != '/') path += '/';
    path += name;
    const std::vector<uint8_t> png = EncodePng(back_buffer);
    int error = 0;
    if (!WriteWholeFile(path, png, {}, &error)) {
      failure_ = CannotWrite(path, error);
      return;
    }
    if (options_.on_file_written) options_.on_file_written(path);
  }

  Rect OverlayPlace(const OverlayWindow& overlay) const {
    const DisplayModeInfo& d = options_.desktop;
    Rect at = CentredOn(d.width, d.height, overlay.w, overlay.h);
    at.x += overlay.dx;
    at.y += overlay.dy;
    return at;
  }
  // A frame written with an overlay is composed anew: the rectangle that
  // holds the window and the overlay.
  int64_t ComposedPixels(Rect overlay) const {
    if (options_.png_dir.empty() && !video_) return 0;
    const int64_t x0 = std::min(window_.x, overlay.x), y0 = std::min(window_.y, overlay.y);
    const int64_t x1 = std::max(int64_t{window_.x} + window_.w, int64_t{overlay.x} + overlay.w);
    const int64_t y1 = std::max(int64_t{window_.y} + window_.h, int64_t{overlay.y} + overlay.h);
    return (x1 - x0) * (y1 - y0);
  }

  struct PlacedOverlay {
    Rect at;
    Surface picture;
    Pixel key;
  };

  HeadlessOptions options_;
  Rect window_;  // where the window lies on the desktop
  bool windowed_ = false;
  std::unique_ptr<PlacedOverlay> overlay_;
  int64_t composed_pixels_ = 0;
  std::atomic<uint64_t> clock_{0};
  uint64_t shown_until_us_ = 0;  // where the last frame presented ends in the video
  uint64_t frame_ = 0;
  bool fast_forward_ = false;
  int fps_ = kDefaultFrameRate;
  int width_ = 0, height_ = 0;
  std::unique_ptr<VideoExport> video_;  // declared before the devices that feed it
  std::vector<std::unique_ptr<HeadlessAudio>> audio_;
  std::chrono::steady_clock::time_point started_, last_progress_;
  bool progress_shown_ = false;
  std::string failure_;  // the first output that could not be written
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend(const HeadlessOptions& options) {
  return std::make_unique<HeadlessBackend>(options);
}

}  // namespace kalv

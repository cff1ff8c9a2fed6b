// Video files with sound, written through FFmpeg's libraries: the frames the
// show presents and the sound it plays, encoded as H.264 with AAC in .mp4 and
// .mkv, or VP9 with Vorbis in .webm. Frames and sound carry their times on
// the show's clock (microseconds for frames, samples at 44.1 kHz for the
// sound), so picture and sound stay in step for any length. The file is written under a temporary name beside the target
// and renamed into place by Finish; a run that never finishes leaves nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/surface.h"

namespace kalv {

class VideoExport {
 public:
  ~VideoExport();

  // Checks the name before anything is rendered: a known extension and a
  // folder where the file can be made. "" when fine, else one line.
  static std::string CheckTarget(const std::string& path);

  // Prepares to write `path`; nothing is opened until the first frame.
  explicit VideoExport(std::string path);

  // A presented frame, shown from `shown_at_us` on the show's clock. The
  // first frame fixes the size and the nominal frame period.
  void AddFrame(const Surface& frame, uint64_t shown_at_us, uint64_t frame_period_us);
  // The sound device opened at `at_us`: the sound that follows starts there
  // (silence fills the time before it).
  void StartSound(uint64_t at_us);
  // Interleaved 16-bit stereo at 44.1 kHz, in playing order.
  void AddSound(const int16_t* samples, size_t frames);

  // Flushes the encoders, closes the file and renames it into place.
  // False with a reason when anything failed (the temporary file is removed).
  bool Finish(std::string& error);

  uint64_t FramesWritten() const;

 private:
  struct Encoder;
  std::string path_;
  std::unique_ptr<Encoder> encoder_;
};

}  // namespace kalv

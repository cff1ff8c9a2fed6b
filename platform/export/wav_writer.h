// Streams 16-bit stereo 44.1 kHz PCM into a WAV file. The samples go into a
// temporary sibling ("<path>.tmp"); Close() writes the final sizes into the
// header and renames the file over `path`, so `path` never holds a
// half-written file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kalv {

constexpr size_t kWavHeaderBytes = 44;

// The canonical 44-byte header of a 16-bit stereo 44.1 kHz file with
// `data_bytes` bytes of samples.
std::array<uint8_t, kWavHeaderBytes> WavHeader(uint32_t data_bytes);

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter() { Close(); }
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Starts a new file; false when the temporary file cannot be created.
  [[nodiscard]] bool Open(const std::string& path);
  // Appends interleaved stereo frames. Frames beyond the 4 GiB the format
  // can describe are dropped.
  void Write(const int16_t* samples, size_t frames);
  // Finishes the header and renames the file into place; false when any
  // write failed (the temporary file is then removed). Does nothing when not
  // open.
  bool Close();

  bool IsOpen() const { return file_ != nullptr; }
  uint64_t FramesWritten() const { return frames_; }
  // The errno of the first step that failed since Open (0 when none), so a
  // caller can say why the file could not be written.
  int Error() const { return error_; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  std::string temp_path_;
  uint64_t frames_ = 0;
  int error_ = 0;
};

}  // namespace kalv

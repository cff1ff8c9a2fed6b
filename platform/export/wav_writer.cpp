#include "platform/export/wav_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace kalv {
namespace {

constexpr uint32_t kChannels = 2;
constexpr uint32_t kBitsPerSample = 16;
constexpr uint32_t kSampleRate = 44100;
constexpr uint32_t kBytesPerFrame = kChannels * kBitsPerSample / 8;
// The RIFF size field (data + 36) must fit in 32 bits.
constexpr uint64_t kMaxFrames = (0xFFFFFFFFull - 36) / kBytesPerFrame;

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// The errno of a failed step, EIO when the library left none.
int FailureErrno() { return errno != 0 ? errno : EIO; }

}  // namespace

std::array<uint8_t, kWavHeaderBytes> WavHeader(uint32_t data_bytes) {
  std::array<uint8_t, kWavHeaderBytes> h{};
  uint8_t* p = h.data();
  std::copy_n("RIFF", 4, p);
  Put32(p + 4, data_bytes + 36);
  std::copy_n("WAVEfmt ", 8, p + 8);
  Put32(p + 16, 16);  // size of the fmt chunk
  Put16(p + 20, 1);   // PCM
  Put16(p + 22, kChannels);
  Put32(p + 24, kSampleRate);
  Put32(p + 28, kSampleRate * kBytesPerFrame);
  Put16(p + 32, kBytesPerFrame);
  Put16(p + 34, kBitsPerSample);
  std::copy_n("data", 4, p + 36);
  Put32(p + 40, data_bytes);
  return h;
}

bool WavWriter::Open(const std::string& path) {
  Close();
  path_ = path;
  temp_path_ = path + ".tmp";
  frames_ = 0;
  error_ = 0;
  errno = 0;
  file_ = std::fopen(temp_path_.c_str(), "wb");
  if (!file_) {
    error_ = FailureErrno();
    return false;
  }
  const auto header = WavHeader(0);
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) error_ = FailureErrno();
  return true;
}

void WavWriter::Write(const int16_t* samples, size_t frames) {
  if (!file_ || !samples || error_ != 0) return;
  frames = static_cast<size_t>(std::min<uint64_t>(frames, kMaxFrames - frames_));
  // Little-endian bytes whatever the host order.
  std::vector<uint8_t> bytes(frames * kBytesPerFrame);
  for (size_t i = 0; i < frames * kChannels; ++i) Put16(&bytes[i * 2], static_cast<uint16_t>(samples[i]));
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) error_ = FailureErrno();
  frames_ += frames;
}

bool WavWriter::Close() {
  if (!file_) return false;
  const auto header = WavHeader(static_cast<uint32_t>(frames_ * kBytesPerFrame));
  // The first failure's errno is kept; the steps after it are skipped, but
  // the file is always closed.
  errno = 0;
  if (error_ == 0 && (std::fseek(file_, 0, SEEK_SET) != 0 ||
                      std::fwrite(header.data(), 1, header.size(), file_) != header.size())) {
    error_ = FailureErrno();
  }
  errno = 0;
  if (std::fclose(file_) != 0 && error_ == 0) error_ = FailureErrno();
  file_ = nullptr;
  errno = 0;
  if (error_ == 0 && std::rename(temp_path_.c_str(), path_.c_str()) != 0) error_ = FailureErrno();
  if (error_ != 0) std::remove(temp_path_.c_str());
  return error_ == 0;
}

}  // namespace kalv

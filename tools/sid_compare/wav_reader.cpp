/*
 * Walks the RIFF chunks from byte 12, takes rate and channel count from "fmt ", and returns at the
 * first "data" chunk that follows it; other chunks are skipped. The output is reset first and
 * samples are filled only on success, though a failed read may leave the rate set. The byte
 * helpers check no bounds, so each read relies on a size test before it.
 */
#include "tools/sid_compare/wav_reader.h"

#include <cstring>

namespace kalv {
namespace {

uint32_t Le32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t Le16(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

constexpr uint16_t kPcm = 1, kExtensible = 0xFFFE;

}  // namespace

bool ReadWav(std::span<const uint8_t> bytes, MonoSound& out, std::string& error) {
  out = MonoSound{};
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    error = "not a WAV file";
    return false;
  }
  int channels = 0;
  bool have_format = false;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const uint32_t size = Le32(bytes, at + 4);
    const size_t body = at + 8;
    const size_t room = bytes.size() - body;
    if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0) {
      if (size < 16 || size > room) break;
      const uint16_t format = Le16(bytes, body);
      channels = Le16(bytes, body + 2);
      out.rate = int(Le32(bytes, body + 4));
      const uint16_t bits = Le16(bytes, body + 14);
      if ((format != kPcm && format != kExtensible) || bits != 16 || channels < 1 || channels > 8 ||
          out.rate < 1000 || out.rate > 384000) {
        error = "not 16-bit PCM at a usable rate (1 to 8 channels)";
        return false;
      }
      have_format = true;
    } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
      if (!have_format) break;
      // A writer that never finished its header may leave the size too
      // large: read what is there.
      const size_t frames = std::min<size_t>(size, room) / (2 * size_t(channels));
      out.samples.resize(frames);
      for (size_t f = 0; f < frames; ++f) {
        int32_t sum = 0;
        for (int c = 0; c < channels; ++c) sum += int16_t(Le16(bytes, body + 2 * (f * channels + c)));
        // Dividing by full scale times the channel count averages and normalises at once: stereo
        // 16384 and 0 give 16384 / 65536 = 0.25.
        out.samples[f] = float(sum) / (32768.0f * float(channels));
      }
      return true;
    }
    if (size > room) break;
    // Chunks are padded to even length, so a 5-byte body moves the position on by 6.
    at = body + size + (size & 1);
  }
  error = have_format ? "no sample data" : "no format chunk before the samples";
  return false;
}

}  // namespace kalv

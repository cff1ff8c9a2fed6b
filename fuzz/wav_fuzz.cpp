// Reads the input as a WAV file (sid_compare's reader) and, when it reads,
// folds the samples into chroma frames.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "tools/sid_compare/pitch_agreement.h"
#include "tools/sid_compare/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kalv::MonoSound sound;
  std::string error;
  if (!kalv::ReadWav(std::span<const uint8_t>(data, size), sound, error)) return 0;
  const auto frames = kalv::ChromaFrames(sound.samples, sound.rate);
  kalv::PitchAgreement(frames, frames, sound.rate);
  return 0;
}

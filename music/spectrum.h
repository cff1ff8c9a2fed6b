// The spectrum read-out ("KALV_GetFFT"): 256 band levels of the sound
// playing now, from an FFT (FFTW3) over the last 1024 samples the sound
// output played. The module is built in: it is present when the spectrum
// slot of the description is not empty (its bytes are never run).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "layer/played_sound.h"

namespace kalv {

inline constexpr int kSpectrumBands = 256;
inline constexpr int kSpectrumWindow = 1024;

struct SpectrumFft;  // the FFTW plan and its buffers

struct SpectrumModule {
  std::shared_ptr<SpectrumFft> fft;  // null: not loaded
  std::array<int16_t, kSpectrumBands> levels{};
};

// Binds the read-out when `image` (the slot's bytes) is not empty.
[[nodiscard]] bool LoadSpectrumModule(SpectrumModule& m, std::span<const uint8_t> image);
bool SpectrumModuleLoaded(const SpectrumModule& m);
void UnloadSpectrumModule(SpectrumModule& m);

// "KALV_GetFFT": the band levels of the window ending at `sound.now`. Band
// k covers 40 Hz x 2^(9k/256) up to the next band's start (40 Hz to 20 kHz,
// nine octaves); its level is 0 at -60 dB or less below a full-scale sine
// and 32767 at full scale, linear in decibels between. Null when not
// loaded.
const int16_t* SpectrumGetFft(SpectrumModule& m, const PlayedSound& sound);

// The levels of one window of samples (the read-out's core).
void SpectrumLevels(SpectrumFft& fft, std::span<const int16_t, kSpectrumWindow> samples,
                    std::array<int16_t, kSpectrumBands>& levels);

}  // namespace kalv

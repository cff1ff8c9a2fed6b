/*
 * Turns a window of recent samples into band levels on a decibel scale. Loading builds the FFT
 * plan, the window curve and the table of bins per band once; each read-out then fetches the
 * history, weights it, transforms it and takes the strongest bin of each band. The levels stay in
 * the module, so a read-out overwrites the one before.
 */
#include "music/spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>

#include "base/exact_maths.h"

namespace kalv {

// The plan is bound to the in and out buffers it was made with, so the struct owns all three and
// cannot be copied.
struct SpectrumFft {
  float* in = nullptr;
  fftwf_complex* out = nullptr;
  fftwf_plan plan = nullptr;
  std::array<float, kSpectrumWindow> window{};
  // Bins [first[k], last[k]] make band k.
  std::array<int, kSpectrumBands> first{}, last{};

  SpectrumFft() {
    in = fftwf_alloc_real(kSpectrumWindow);
    out = fftwf_alloc_complex(kSpectrumWindow / 2 + 1);
    // FFTW_ESTIMATE: the plan is chosen without timing runs, so the same
    // input gives the same output in every run.
    plan = fftwf_plan_dft_r2c_1d(kSpectrumWindow, in, out, FFTW_ESTIMATE);
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < kSpectrumWindow; ++i) window[size_t(i)] = float(0.5 - 0.5 * CosD(2 * pi * i / kSpectrumWindow));
    const double bin_hz = 44100.0 / kSpectrumWindow;
    const int top = kSpectrumWindow / 2;
    for (int k = 0; k < kSpectrumBands; ++k) {
      const double lo = 40.0 * Exp2D(9.0 * k / kSpectrumBands);
      const double hi = 40.0 * Exp2D(9.0 * (k + 1) / kSpectrumBands);
      const int a = std::clamp(int(std::lround(lo / bin_hz)), 1, top);
      // Low bands are narrower than a bin (about 43 Hz), so b is held at a or above and neighbours
      // may share a bin: band 0 gets bin 1 alone, band 255 gets bins 464 to 475. Bin 0, the DC, is
      // left out.
      const int b = std::clamp(int(std::lround(hi / bin_hz)) - 1, a, top);
      first[size_t(k)] = a;
      last[size_t(k)] = b;
    }
  }
  ~SpectrumFft() {
    if (plan) fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
  }
  SpectrumFft(const SpectrumFft&) = delete;
  SpectrumFft& operator=(const SpectrumFft&) = delete;
};

bool LoadSpectrumModule(SpectrumModule& m, std::span<const uint8_t> image) {
  if (image.size() < 4 || (image[0] | image[1] | image[2] | image[3]) == 0) return false;
  if (!m.fft) m.fft = std::make_shared<SpectrumFft>();
  return m.fft->plan != nullptr;
}

bool SpectrumModuleLoaded(const SpectrumModule& m) { return m.fft && m.fft->plan; }

void UnloadSpectrumModule(SpectrumModule& m) {
  // Copies of a module share one SpectrumFft, which lives until the last of them lets go.
  m.fft.reset();
  m.levels.fill(0);
}

void SpectrumLevels(SpectrumFft& f, std::span<const int16_t, kSpectrumWindow> samples,
                    std::array<int16_t, kSpectrumBands>& levels) {
  for (int i = 0; i < kSpectrumWindow; ++i) f.in[i] = float(samples[size_t(i)]) * f.window[size_t(i)];
  fftwf_execute(f.plan);
  // A full-scale sine peaks at 32767 x N / 4 through the Hann window.
  const float full = 32767.0f * kSpectrumWindow / 4.0f;
  for (int k = 0; k < kSpectrumBands; ++k) {
    float peak = 0;
    for (int b = f.first[size_t(k)]; b <= f.last[size_t(k)]; ++b) {
      const float re = f.out[b][0], im = f.out[b][1];
      // The squared magnitude is kept, hence 10 rather than 20 times the logarithm below.
      peak = std::max(peak, re * re + im * im);
    }
    // Silence has no logarithm; -120 dB ends up as level 0.
    const float db = peak > 0 ? 10.0f * Log10F(peak / (full * full)) : -120.0f;
    // A peak at -30 dB gives 0.5, stored as 16384; the clamp keeps louder peaks within 16 bits.
    const float level = std::clamp((db + 60.0f) / 60.0f, 0.0f, 1.0f) * 32767.0f;
    levels[size_t(k)] = int16_t(std::lround(level));
  }
}

const int16_t* SpectrumGetFft(SpectrumModule& m, const PlayedSound& sound) {
  if (!SpectrumModuleLoaded(m)) return nullptr;
  std::array<int16_t, kSpectrumWindow> samples{};
  ReadSampleHistory(sound.history, sound.now, samples);
  SpectrumLevels(*m.fft, samples, m.levels);
  return m.levels.data();
}

}  // namespace kalv

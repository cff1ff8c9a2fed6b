/*
 * Turns sound into windowed spectra, folds each into pitch-class magnitudes, and scores two such
 * sequences by correlating their vectors frame by frame. ChromaFrames runs on each sound first;
 * PitchAgreement then needs the sample rate those frames were made at, to convert seconds into
 * frames. Silence is judged against each sequence's own loudest frame and correlation ignores
 * scale, so a difference in overall volume does not lower the score.
 */
#include "tools/sid_compare/pitch_agreement.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kalv {
namespace {

// Below this share of the loudest frame's energy (-50 dB) a frame is silent.
constexpr double kSilence = 1e-5;

// Pearson correlation, -1 to 1. A vector with all 12 values equal has no variance and yields 0
// instead of a division by zero.
double Correlation(const std::array<float, 12>& x, const std::array<float, 12>& y) {
  double mx = 0, my = 0;
  for (int i = 0; i < 12; ++i) mx += x[i], my += y[i];
  mx /= 12, my /= 12;
  double sxy = 0, sxx = 0, syy = 0;
  for (int i = 0; i < 12; ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
  }
  if (sxx <= 0 || syy <= 0) return 0;
  return sxy / std::sqrt(sxx * syy);
}

// The comparison includes equality so that a sequence with no energy at all counts as silent
// throughout (0 <= 0).
std::vector<bool> Silent(const std::vector<ChromaFrame>& f) {
  double loudest = 0;
  for (const ChromaFrame& c : f) loudest = std::max(loudest, c.energy);
  std::vector<bool> out;
  for (const ChromaFrame& c : f) out.push_back(c.energy <= loudest * kSilence);
  return out;
}

}  // namespace

std::vector<ChromaFrame> ChromaFrames(const std::vector<float>& samples, int rate) {
  std::vector<ChromaFrame> out;
  if (samples.size() < size_t(kChromaWindow)) return out;
  float* in = fftwf_alloc_real(kChromaWindow);
  fftwf_complex* spectrum = fftwf_alloc_complex(kChromaWindow / 2 + 1);
  // The plan is tied to these two buffers, so every frame is copied into `in`, and both must live
  // until the plan is destroyed.
  const fftwf_plan plan = fftwf_plan_dft_r2c_1d(kChromaWindow, in, spectrum, FFTW_ESTIMATE);
  std::vector<float> window(kChromaWindow);
  for (int i = 0; i < kChromaWindow; ++i)
    window[i] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (kChromaWindow - 1)));
  // The pitch class of each spectrum bin in range, -1 outside it.
  std::vector<int> pitch_class(kChromaWindow / 2 + 1, -1);
  for (int k = 1; k <= kChromaWindow / 2; ++k) {
    const double hz = double(k) * rate / kChromaWindow;
    if (hz < kChromaLowHz || hz > kChromaHighHz) continue;
    // Middle C, 261.63 Hz, lies 9 semitones below 440 Hz: -9 + 69 = 60, and 60 % 12 = 0, the first
    // class.
    const long semitone = std::lround(12 * std::log2(hz / 440.0)) + 69;  // MIDI note
    pitch_class[k] = int(((semitone % 12) + 12) % 12);
  }
  for (size_t start = 0; start + kChromaWindow <= samples.size(); start += kChromaHop) {
    ChromaFrame f;
    for (int i = 0; i < kChromaWindow; ++i) in[i] = samples[start + i] * window[i];
    fftwf_execute(plan);
    for (int k = 0; k <= kChromaWindow / 2; ++k) {
      if (pitch_class[k] < 0) continue;
      const double power = double(spectrum[k][0]) * spectrum[k][0] + double(spectrum[k][1]) * spectrum[k][1];
      f.chroma[pitch_class[k]] += float(std::sqrt(power));
      f.energy += power;
    }
    out.push_back(f);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(spectrum);
  fftwf_free(in);
  return out;
}

namespace {

double Agreement(const std::vector<ChromaFrame>& a, const std::vector<ChromaFrame>& b, int rate) {
  const std::vector<bool> silent_a = Silent(a), silent_b = Silent(b);
  const int frames_per_second = std::max(1, rate / kChromaHop);
  // At 44100 Hz there are 21 frames per second, so lags run from -10 to 10 and a stretch is 105
  // frames.
  const int max_lag = frames_per_second / 2;
  const int stretch = 5 * frames_per_second;
  double total = 0;
  long counted = 0;
  for (size_t from = 0; from < a.size(); from += stretch) {
    const size_t to = std::min(a.size(), from + stretch);
    double best_sum = -1;
    long best_count = 0;
    for (int lag = -max_lag; lag <= max_lag; ++lag) {
      double sum = 0;
      long count = 0;
      for (size_t i = from; i < to; ++i) {
        const long j = long(i) + lag;
        // Positions before the start or past the end of b count as silence, so audible frames of a
        // there score 0.
        const bool quiet_b = j < 0 || j >= long(b.size()) || silent_b[j];
        if (silent_a[i] && quiet_b) continue;
        ++count;
        if (silent_a[i] || quiet_b) continue;
        sum += std::max(0.0, Correlation(a[i].chroma, b[j].chroma));
      }
      if (count == 0) continue;
      // Lags compete by their mean, but the sum and count are kept, so each stretch weighs in the
      // total by its counted frames.
      if (best_sum < 0 || sum / double(count) > best_sum / double(best_count)) best_sum = sum, best_count = count;
    }
    if (best_count == 0) continue;
    total += best_sum;
    counted += best_count;
  }
  return counted == 0 ? 1.0 : total / double(counted);
}

}  // namespace

// One pass visits only the frames of its first sequence; the swapped pass brings in sound that
// only the other one has, such as a longer ending.
double PitchAgreement(const std::vector<ChromaFrame>& a, const std::vector<ChromaFrame>& b, int rate) {
  return (Agreement(a, b, rate) + Agreement(b, a, rate)) / 2;
}

}  // namespace kalv

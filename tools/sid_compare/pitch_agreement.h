// How well two renders of one tune agree on the notes over time: per frame
// of about 46 ms the spectrum is folded into 12 pitch classes (a chroma
// vector), and the two renders' vectors are correlated. A render of the same
// tune on another SID model scores near 1, unrelated music near 0.2.
#pragma once

#include <array>
#include <vector>

namespace kalv {

inline constexpr int kChromaWindow = 8192;  // samples per spectrum (186 ms at 44.1 kHz)
inline constexpr int kChromaHop = 2048;     // samples between frames
inline constexpr float kChromaLowHz = 55.0f, kChromaHighHz = 4000.0f;

struct ChromaFrame {
  std::array<float, 12> chroma{};  // magnitude per pitch class, C first
  double energy = 0;               // of the spectrum in the pitch range (a DC tail is silence)
};

std::vector<ChromaFrame> ChromaFrames(const std::vector<float>& samples, int rate);

// The agreement 0..1 of two chroma sequences: the mean over frames of the
// (non-negative) correlation of their vectors. Frames silent in both count
// for nothing, frames silent in one only count 0. The second sequence may
// lag or lead: every 5 s stretch takes its best lag within +-0.5 s, which
// also absorbs the few ms a second that play rates differ by. Taken both
// ways round and averaged, so the order does not matter. Two silent sounds
// agree fully (1).
double PitchAgreement(const std::vector<ChromaFrame>& a, const std::vector<ChromaFrame>& b, int rate);

}  // namespace kalv

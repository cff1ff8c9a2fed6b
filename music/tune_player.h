// The command-line tune player (kalv --play-sid): one PSID tune through the
// SID player module, without a demo: rendered into a WAV file, or played on
// the sound card by the module's own audio thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>

namespace kalv {

struct TunePlayRequest {
  std::string file;
  std::optional<int64_t> song;     // 1-based; the tune's start song when absent
  std::optional<double> seconds;   // WAV: 60 when absent; sound card: until ended
  std::string wav_file;            // render into this file when not empty
  bool headless = false;           // no sound card: a WAV file is needed
  // --trace kinds: "music" the start, "sid" each routine call's SID writes,
  // "cpu" every instruction (by name only); "all" all but "cpu".
  std::set<std::string> trace;
};

inline constexpr double kDefaultTuneSeconds = 60.0;

// Prints one line about the tune on `out`; errors as one line on `err`.
// Returns the exit code: 0, or 2 for a file that is not a PSID tune, a song
// the tune does not have, or no way to play it.
int PlayTuneFile(const TunePlayRequest& request, std::FILE* out, std::FILE* err);

}  // namespace kalv

// sid_compare A.wav B.wav: prints how well two renders of a tune agree on
// the notes over time, 0 to 1 (see pitch_agreement.h). scripts/compare-sid.sh
// renders a tune with kalv and with a reference player and runs this.
#include <cstdio>
#include <string>

#include "platform/system/system.h"
#include "tools/sid_compare/pitch_agreement.h"
#include "tools/sid_compare/wav_reader.h"

namespace {

bool Load(const char* path, kalv::MonoSound& sound) {
  std::string error;
  const auto bytes = kalv::ReadWholeFile(path, UINT64_MAX, &error);
  if (!bytes) {
    std::fprintf(stderr, "sid_compare: %s: cannot be read (%s)\n", path, error.c_str());
    return false;
  }
  if (!kalv::ReadWav(*bytes, sound, error)) {
    std::fprintf(stderr, "sid_compare: %s: %s\n", path, error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sid_compare A.wav B.wav\n");
    return 2;
  }
  kalv::MonoSound a, b;
  if (!Load(argv[1], a) || !Load(argv[2], b)) return 1;
  if (a.rate != b.rate) {
    std::fprintf(stderr, "sid_compare: %s: %d Hz, but %s has %d Hz\n", argv[2], b.rate, argv[1], a.rate);
    return 1;
  }
  const double score = kalv::PitchAgreement(kalv::ChromaFrames(a.samples, a.rate), kalv::ChromaFrames(b.samples, b.rate), a.rate);
  std::printf("%.3f\n", score);
  return 0;
}

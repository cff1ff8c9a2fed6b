// Loads the input as a PSID tune and, when it parses, runs its init routine
// and renders a few hundred samples: the play calls its clock has due (each
// bounded) with the synthesisers of its SIDs behind them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "music/sid/psid_file.h"
#include "music/sid/sid_machine.h"
#include "music/sid/sid_render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kalv;
  PsidTune tune;
  std::string error;
  if (!ParsePsid(std::span<const uint8_t>(data, size), tune, error)) return 0;
  // A smaller bound than the player's keeps each input quick; the paths
  // taken are the same.
  auto m = std::make_unique<SidMachine>();
  m->instruction_bound = 20'000;
  const uint8_t song = ChooseSong(tune, data[size - 1] % 4);
  StartTune(*m, std::move(tune), song);
  int16_t samples[882];
  RenderTune(*m, samples, 882);
  return 0;
}

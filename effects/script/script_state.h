// The sequence script's own record: where the interpreter stands, what it
// waits for, its registers, loop and call stack, the selected target and
// items, the readouts of the targets and the fade colour. One record per
// engine; the interpreter (script_step.h) is the only code that changes it
// while the show runs.
#pragma once

#include <array>
#include <cstdint>

namespace kalv {

constexpr int kScriptTargets = 25;      // targets 0-24 have readouts
constexpr int kScriptItemTargets = 26;  // targets 0-25 have a selected item
constexpr int kScriptCallDepth = 8;

struct ScriptState {
  int32_t present = 0;          // first 32-bit word of the script slot; 0 = no script
  uint32_t position = 0;        // byte offset of the next command in the slot
  int32_t fade_red = 0;         // colour of FADE_COLOUR, 0-255 each; starts black
  int32_t fade_green = 0;
  int32_t fade_blue = 0;
  uint32_t next_count_ms = 0;   // when the tick counter advances next (frame loop)
  std::array<float, kScriptTargets> readout_x{};
  std::array<float, kScriptTargets> readout_y{};
  std::array<float, kScriptTargets> readout_zoom{};
  std::array<int32_t, kScriptTargets> readout_alpha{};
  std::array<float, kScriptTargets> readout_speed{};
  int32_t last_label = 0;       // argument of the last successful jump
  int32_t target = 0;           // selected by SELECT
  std::array<int32_t, kScriptItemTargets> item{};
  // A time wait: the step waits until the clock reaches wait_time_ms. Kept
  // with its own flag so that a clock past 2^31 ms still compares in order.
  bool waiting_for_time = false;
  uint32_t wait_time_ms = 0;
  int32_t wait_tick = 0;        // the step waits until the tick counter reaches it; <= 0 = none
  int32_t halted = 0;           // not 0: the script has ended
  int32_t call_depth = 0;       // 0-8 saved return positions
  std::array<uint32_t, kScriptCallDepth> return_positions{};
  uint32_t loop_start = 0;      // the one LOOP ... NEXT block
  bool loop_exit_set = false;
  uint32_t loop_exit = 0;
  int32_t loop_count = 0;       // remaining repetitions
  std::array<int32_t, 10> registers{};
  bool yield = false;           // the current step asks for the next one on the next frame
};

}  // namespace kalv

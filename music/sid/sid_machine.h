// The emulated machine: 64 KB of RAM, the 6502 and the SID behind the
// 0xD400-0xD7FF write window, with the loaded tune and its routines.
#pragma once

#include <array>
#include <cstdint>

#include "music/sid/cpu6502.h"
#include "music/sid/psid_file.h"
#include "music/sid/sid_synth.h"

namespace kalv {

inline constexpr uint16_t kSidFirst = 0xD400, kSidLast = 0xD7FF;
inline constexpr uint16_t kPlayVector = 0x0314;

using SidWriteTraceFn = void (*)(void* context, uint8_t reg, uint8_t value);

struct SidMachine {
  std::array<uint8_t, 0x10000> ram{};
  Cpu6502 cpu;
  SidSynth synth;
  PsidTune tune;
  uint16_t init_address = 0, play_address = 0;  // as resolved at start
  uint8_t current_song = 0;                     // the value handed to init in A
  uint32_t instruction_bound = kRoutineInstructionBound;
  // Told every SID register write when set (register traces).
  SidWriteTraceFn on_sid_write = nullptr;
  void* trace_context = nullptr;
};

// Clears RAM, CPU and synthesiser, then copies the kept tune bytes to the
// load address.
void ResetMachine(SidMachine& m);

// Runs one routine of the tune with A = a (bounded).
CallEnd CallMachineRoutine(SidMachine& m, uint16_t address, uint8_t a);

// Chooses the song for a requested 0-based index: an index at or past the
// song count (or negative) gives the header's start song. Returns the index
// to hand to the init routine.
uint8_t ChooseSong(const PsidTune& tune, int32_t requested);

// Keeps the tune, resets, resolves the routines and runs init with A =
// song. An init address of 0 means the load address; a play address of 0 is
// read from 0x0314 after one init call with A = 0.
void StartTune(SidMachine& m, PsidTune tune, uint8_t song);

// One play-routine call with A = 0.
CallEnd PlayFrame(SidMachine& m);

}  // namespace kalv

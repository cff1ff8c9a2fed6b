// The emulated machine: 64 KB of RAM, the 6502, one to three SIDs, and the
// few registers of CIA 1 and the video chip that set when the play routine
// runs, with the loaded tune and its routines.
#pragma once

#include <array>
#include <cstdint>

#include "music/sid/cpu6502.h"
#include "music/sid/play_clock.h"
#include "music/sid/psid_file.h"
#include "music/sid/sid_synth.h"

namespace kalv {

inline constexpr uint16_t kSidFirst = 0xD400, kSidLast = 0xD7FF;
// Writes to the I/O area go to the machine: the SIDs, CIA 1's timer A and
// interrupt control, the video chip's interrupt enable. What is not a SID is
// stored in RAM as well, so reads see the written byte.
inline constexpr uint16_t kIoFirst = 0xD000, kIoLast = 0xDFFF;
inline constexpr uint16_t kPlayVector = 0x0314;
// The KERNAL's PAL/NTSC flag: 1 on a PAL machine, 0 on an NTSC one.
inline constexpr uint16_t kPalFlag = 0x02A6;
inline constexpr uint16_t kCia1 = 0xDC00, kVicIrqEnable = 0xD01A;
inline constexpr int kMaxSids = 3;

// `sid` 0 is the first SID (0xD400 and its mirrors), 1 and 2 the header's
// second and third.
using SidWriteTraceFn = void (*)(void* context, uint8_t sid, uint8_t reg, uint8_t value);

struct SidMachine {
  std::array<uint8_t, 0x10000> ram{};
  Cpu6502 cpu;
  SidSynth synth;                        // the first SID
  std::array<SidSynth, 2> extra_synth;   // the second and third
  std::array<uint16_t, 2> extra_sid{};   // their addresses; 0: none
  int sid_count = 1;
  PlayClock clock;
  // A tune without a play address installs an interrupt handler: the play
  // calls then follow the interrupt it enables (raster or timer A).
  bool follow_interrupt_setup = false;
  bool in_init = false;  // the init routine runs (register traces)
  PsidTune tune;
  uint16_t init_address = 0, play_address = 0;  // as resolved at start
  uint8_t current_song = 0;                     // the value handed to init in A
  uint32_t instruction_bound = kRoutineInstructionBound;
  // Told every SID register write when set (register traces).
  SidWriteTraceFn on_sid_write = nullptr;
  void* trace_context = nullptr;
};

// SID `i` of the machine (0 the first).
SidSynth& MachineSid(SidMachine& m, int i);

// The address SID `i` is traced under: 0xD400 for the first, the header's
// address for the others.
uint16_t MachineSidAddress(const SidMachine& m, int i);

// Clears RAM, CPU and synthesisers, sets the KERNAL's PAL/NTSC flag and
// timer A latch as the tune's machine has them, then copies the kept tune
// bytes to the load address.
void ResetMachine(SidMachine& m);

// Runs one routine of the tune with A = a (bounded).
CallEnd CallMachineRoutine(SidMachine& m, uint16_t address, uint8_t a);

// Chooses the song for a requested 0-based index: an index at or past the
// song count (or negative) gives the header's start song. Returns the index
// to hand to the init routine.
uint8_t ChooseSong(const PsidTune& tune, int32_t requested);

// Keeps the tune, resets, times the song as the header says, resolves the
// routines and runs init with A = song. An init address of 0 means the load
// address; a play address of 0 is read from 0x0314 after one init call with
// A = 0.
void StartTune(SidMachine& m, PsidTune tune, uint8_t song);

// One play-routine call with A = 0 (outside the play clock).
CallEnd PlayFrame(SidMachine& m);

// The play call the clock has due: A = 0, bounded for the clock's rate
// (PlayCallBound); then the next one is scheduled.
CallEnd PlayDueCall(SidMachine& m);

}  // namespace kalv

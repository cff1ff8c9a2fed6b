// Running the 6502: one instruction, or a whole routine call.
#pragma once

#include <cstdint>

#include "music/sid/cpu_state.h"

namespace kalv {

// Executes one instruction at PC.
void StepCpu(Cpu6502& cpu);

// A := a, X := Y := P := 0, S := 0xFF, PC := address, a zero return address
// pushed; runs until PC <= 1 (where the final RTS lands), a BRK or JAM, or
// `bound` instructions.
CallEnd CallRoutine(Cpu6502& cpu, uint16_t address, uint8_t a, uint32_t bound = kRoutineInstructionBound);

}  // namespace kalv

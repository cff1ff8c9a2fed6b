// The one table of the 6502's 256 opcodes: mnemonic, addressing mode and
// operation. The interpreter dispatches through it and the disassembler
// prints from it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "music/sid/cpu_state.h"

namespace kalv {

enum class AddrMode : uint8_t {
  kImplied,
  kAccumulator,
  kImmediate,
  kZeroPage,
  kZeroPageX,
  kZeroPageY,
  kAbsolute,
  kAbsoluteX,
  kAbsoluteY,
  kIndirect,   // JMP (abs)
  kIndirectX,  // (zp,X)
  kIndirectY,  // (zp),Y
  kRelative,
};

// An operation gets the effective address (for immediate operands, the
// address of the operand byte; for branches, the target).
using OpFn = void (*)(Cpu6502& cpu, uint16_t address);

struct Opcode {
  const char* mnemonic;
  AddrMode mode;
  OpFn op;
  bool documented;
};

extern const std::array<Opcode, 256> kOpcodes;

// Bytes of an instruction in the given mode, opcode included.
int InstructionLength(AddrMode mode);

// "LDA $1234,X" for the instruction at `pc` (operand bytes read with 16-bit
// wrap); `length` receives its byte count when not null.
std::string Disassemble(const uint8_t* ram, uint16_t pc, int* length = nullptr);

// One line of an instruction trace, for the instruction about to run:
// "1003  A9 0F     LDA #$0F      A=00 X=00 Y=00 P=00 S=FD".
std::string TraceLine(const Cpu6502& cpu);

}  // namespace kalv

/*
 * Runs 6502 code held in the owner's RAM. A step looks up the opcode at PC in kOpcodes, turns its
 * addressing mode into one effective address, moves PC past the instruction and hands that address
 * to the operation. A routine call starts from fresh registers and repeats such steps until PC
 * falls to 0 or 1, or the bound is reached.
 */
#include "music/sid/cpu6502.h"

#include "music/sid/cpu_ops.h"
#include "music/sid/cpu_table.h"

namespace kalv {

void StepCpu(Cpu6502& c) {
  if (c.trace) c.trace(c.trace_context, c);
  const uint8_t* m = c.ram;
  uint16_t pc = c.r.pc;
  const Opcode& o = kOpcodes[m[pc]];
  const uint8_t b1 = m[uint16_t(pc + 1)];
  const uint16_t word = uint16_t(b1 | m[uint16_t(pc + 2)] << 8);
  uint16_t address = 0;
  switch (o.mode) {
    case AddrMode::kImplied:
    case AddrMode::kAccumulator:
      pc += 1;
      break;
    case AddrMode::kImmediate:
      address = uint16_t(pc + 1);
      pc += 2;
      break;
    case AddrMode::kZeroPage:
      address = b1;
      pc += 2;
      break;
    case AddrMode::kZeroPageX:  // indexing wraps within page 0
      c.base = b1;
      address = uint8_t(b1 + c.r.x);
      pc += 2;
      break;
    case AddrMode::kZeroPageY:
      c.base = b1;
      address = uint8_t(b1 + c.r.y);
      pc += 2;
      break;
    case AddrMode::kAbsolute:
      address = word;
      pc += 3;
      break;
    case AddrMode::kAbsoluteX:
      c.base = word;
      address = uint16_t(word + c.r.x);
      pc += 3;
      break;
    case AddrMode::kAbsoluteY:
      c.base = word;
      address = uint16_t(word + c.r.y);
      pc += 3;
      break;
    case AddrMode::kIndirect:  // the pointer's second byte is at pointer + 1, 16-bit
      address = uint16_t(m[word] | m[uint16_t(word + 1)] << 8);
      pc += 3;
      break;
    case AddrMode::kIndirectX: {  // both pointer bytes within page 0
      const uint8_t zp = uint8_t(b1 + c.r.x);
      address = uint16_t(m[zp] | m[uint8_t(zp + 1)] << 8);
      pc += 2;
      break;
    }
    case AddrMode::kIndirectY:
      c.base = uint16_t(m[b1] | m[uint8_t(b1 + 1)] << 8);
      address = uint16_t(c.base + c.r.y);
      pc += 2;
      break;
    case AddrMode::kRelative:
      pc += 2;
      // The offset counts from the next instruction: at 0x1000 with operand 0xFE (-2), pc is
      // already 0x1002 and the target is 0x1000.
      address = uint16_t(pc + int8_t(b1));
      break;
  }
  // PC must be stored before the operation runs: JSR derives its return address from it, and jumps
  // and taken branches overwrite it.
  c.r.pc = pc;
  ++c.instructions;
  o.op(c, address);
}

CallEnd CallRoutine(Cpu6502& c, uint16_t address, uint8_t a, uint32_t bound) {
  c.r = CpuRegisters{};
  c.r.a = a;
  c.r.pc = address;
  c.stop = CallEnd::kReturned;
  // The final RTS pops this and lands on 0x0001.
  CpuPush(c, 0);
  CpuPush(c, 0);
  // BRK and JAM set PC to 0, so they leave by this same test.
  for (uint32_t n = 0; c.r.pc > 1; ++n) {
    if (n == bound) return CallEnd::kBound;
    StepCpu(c);
  }
  return c.stop;
}

}  // namespace kalv

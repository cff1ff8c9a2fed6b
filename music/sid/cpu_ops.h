// The 6502's operations, one function per mnemonic (and per accumulator
// form), as the opcode table names them. Memory access helpers are inline so
// that the operations stay small.
#pragma once

#include <cstdint>

#include "music/sid/cpu_state.h"

namespace kalv {

// Constants of the two unstable immediate opcodes (ANE/XAA 0x8B, LXA 0xAB):
// A is ORed with this "magic" value before the AND, as most NMOS parts and
// the common documentation describe it.
inline constexpr uint8_t kAneMagic = 0xEE;
inline constexpr uint8_t kLxaMagic = 0xEE;

inline uint8_t CpuRead(const Cpu6502& c, uint16_t a) { return c.ram[a]; }

inline void CpuWrite(Cpu6502& c, uint16_t a, uint8_t v) {
  if (c.write_io && uint16_t(a - c.io_first) <= uint16_t(c.io_last - c.io_first)) {
    c.write_io(c.io_context, a, v);
  } else {
    c.ram[a] = v;
  }
}

// The stack pointer stops at its ends instead of wrapping.
inline void CpuPush(Cpu6502& c, uint8_t v) {
  c.ram[0x100 + c.r.s] = v;
  if (c.r.s > 0) --c.r.s;
}

inline uint8_t CpuPull(Cpu6502& c) {
  if (c.r.s < 0xFF) ++c.r.s;
  return c.ram[0x100 + c.r.s];
}

namespace op {
// Loads, stores, transfers.
void LDA(Cpu6502&, uint16_t);
void LDX(Cpu6502&, uint16_t);
void LDY(Cpu6502&, uint16_t);
void STA(Cpu6502&, uint16_t);
void STX(Cpu6502&, uint16_t);
void STY(Cpu6502&, uint16_t);
void TAX(Cpu6502&, uint16_t);
void TAY(Cpu6502&, uint16_t);
void TXA(Cpu6502&, uint16_t);
void TYA(Cpu6502&, uint16_t);
void TSX(Cpu6502&, uint16_t);
void TXS(Cpu6502&, uint16_t);
// Stack.
void PHA(Cpu6502&, uint16_t);
void PHP(Cpu6502&, uint16_t);
void PLA(Cpu6502&, uint16_t);
void PLP(Cpu6502&, uint16_t);
// Arithmetic and logic.
void ADC(Cpu6502&, uint16_t);
void SBC(Cpu6502&, uint16_t);
void AND(Cpu6502&, uint16_t);
void ORA(Cpu6502&, uint16_t);
void EOR(Cpu6502&, uint16_t);
void BIT(Cpu6502&, uint16_t);
void CMP(Cpu6502&, uint16_t);
void CPX(Cpu6502&, uint16_t);
void CPY(Cpu6502&, uint16_t);
// Increments and decrements.
void INC(Cpu6502&, uint16_t);
void DEC(Cpu6502&, uint16_t);
void INX(Cpu6502&, uint16_t);
void INY(Cpu6502&, uint16_t);
void DEX(Cpu6502&, uint16_t);
void DEY(Cpu6502&, uint16_t);
// Shifts and rotates, on memory and on A.
void ASL(Cpu6502&, uint16_t);
void LSR(Cpu6502&, uint16_t);
void ROL(Cpu6502&, uint16_t);
void ROR(Cpu6502&, uint16_t);
void ASL_A(Cpu6502&, uint16_t);
void LSR_A(Cpu6502&, uint16_t);
void ROL_A(Cpu6502&, uint16_t);
void ROR_A(Cpu6502&, uint16_t);
// Jumps and branches.
void JMP(Cpu6502&, uint16_t);
void JSR(Cpu6502&, uint16_t);
void RTS(Cpu6502&, uint16_t);
void RTI(Cpu6502&, uint16_t);
void BRK(Cpu6502&, uint16_t);
void BCC(Cpu6502&, uint16_t);
void BCS(Cpu6502&, uint16_t);
void BEQ(Cpu6502&, uint16_t);
void BNE(Cpu6502&, uint16_t);
void BMI(Cpu6502&, uint16_t);
void BPL(Cpu6502&, uint16_t);
void BVC(Cpu6502&, uint16_t);
void BVS(Cpu6502&, uint16_t);
// Status flags.
void CLC(Cpu6502&, uint16_t);
void CLD(Cpu6502&, uint16_t);
void CLI(Cpu6502&, uint16_t);
void CLV(Cpu6502&, uint16_t);
void SEC(Cpu6502&, uint16_t);
void SED(Cpu6502&, uint16_t);
void SEI(Cpu6502&, uint16_t);
void NOP(Cpu6502&, uint16_t);
// Undocumented, stable.
void SLO(Cpu6502&, uint16_t);
void RLA(Cpu6502&, uint16_t);
void SRE(Cpu6502&, uint16_t);
void RRA(Cpu6502&, uint16_t);
void SAX(Cpu6502&, uint16_t);
void LAX(Cpu6502&, uint16_t);
void DCP(Cpu6502&, uint16_t);
void ISC(Cpu6502&, uint16_t);
void ANC(Cpu6502&, uint16_t);
void ALR(Cpu6502&, uint16_t);
void ARR(Cpu6502&, uint16_t);
void SBX(Cpu6502&, uint16_t);
// Undocumented, unstable on the real chip: the usual documented models.
void ANE(Cpu6502&, uint16_t);
void LXA(Cpu6502&, uint16_t);
void SHA(Cpu6502&, uint16_t);
void SHX(Cpu6502&, uint16_t);
void SHY(Cpu6502&, uint16_t);
void TAS(Cpu6502&, uint16_t);
void LAS(Cpu6502&, uint16_t);
// Halts the real chip; here it ends the routine call as BRK does.
void JAM(Cpu6502&, uint16_t);
}  // namespace op

}  // namespace kalv

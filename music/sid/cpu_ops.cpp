/*
 * Carries out the 6502's operations on the state in Cpu6502. The caller has already resolved the
 * addressing mode and moved PC past the instruction, so an operation gets only an effective
 * address, which the implied and accumulator forms ignore. Small helpers compute a result and set
 * its flags; the mnemonic functions wrap them with memory access or registers. Undocumented
 * operations chain the same helpers, which makes the order of their flag updates matter.
 */
#include "music/sid/cpu_ops.h"

namespace kalv::op {
namespace {

inline void SetNZ(Cpu6502& c, uint8_t v) {
  c.r.p = uint8_t((c.r.p & ~(kFlagN | kFlagZ)) | (v & kFlagN) | (v == 0 ? kFlagZ : 0));
}

inline void SetFlag(Cpu6502& c, uint8_t flag, bool on) {
  c.r.p = uint8_t(on ? (c.r.p | flag) : (c.r.p & ~flag));
}

// Binary addition of v and C to A; V from signed overflow, as the NMOS chip.
inline void AddBinary(Cpu6502& c, uint8_t v) {
  const unsigned a = c.r.a;
  const unsigned sum = a + v + (c.r.p & kFlagC);
  SetFlag(c, kFlagC, sum > 0xFF);
  // V is set when both inputs share a sign that the sum lacks: 0x50 + 0x50 gives 0xA0, so V is set
  // and C is clear.
  SetFlag(c, kFlagV, (~(a ^ v) & (a ^ sum) & 0x80) != 0);
  c.r.a = uint8_t(sum);
  SetNZ(c, c.r.a);
}

// NMOS decimal addition: the digits are corrected one after the other; Z
// comes from the binary sum, N and V from the sum after the low-digit
// correction, C from the final correction.
inline void AddDecimal(Cpu6502& c, uint8_t v) {
  const unsigned a = c.r.a, carry = c.r.p & kFlagC;
  unsigned t = (a & 0x0F) + (v & 0x0F) + carry;
  // Example: 0x58 + 0x46 with C set. The low digits give 0x0F, corrected to 0x15, so t becomes
  // 0xA5 and sets N and V; the high correction makes it 0x105, which sets C and leaves 0x05 in A
  // (58 + 46 + 1 = 105).
  if (t > 0x09) t += 0x06;
  t = (t <= 0x0F) ? (t & 0x0F) + (a & 0xF0) + (v & 0xF0) : (t & 0x0F) + (a & 0xF0) + (v & 0xF0) + 0x10;
  SetFlag(c, kFlagZ, ((a + v + carry) & 0xFF) == 0);
  SetFlag(c, kFlagN, (t & 0x80) != 0);
  SetFlag(c, kFlagV, ((a ^ t) & 0x80) != 0 && ((a ^ v) & 0x80) == 0);
  if ((t & 0x1F0) > 0x90) t += 0x60;
  SetFlag(c, kFlagC, (t & 0xFF0) > 0xF0);
  c.r.a = uint8_t(t);
}

inline void Add(Cpu6502& c, uint8_t v) {
  if (c.r.p & kFlagD) {
    AddDecimal(c, v);
  } else {
    AddBinary(c, v);
  }
}

// NMOS decimal subtraction: flags as the binary subtraction sets them, A
// from the digit-corrected difference.
inline void SubtractDecimal(Cpu6502& c, uint8_t v) {
  const int a = c.r.a, borrow = (c.r.p & kFlagC) ? 0 : 1;
  const int binary = a - v - borrow;
  int lo = (a & 0x0F) - (v & 0x0F) - borrow;
  // Bit 4 of lo is set when the low digit went negative. 0x42 - 0x15 with C set: lo is -3, the
  // digit becomes 7 and the high part 0x20, so A is 0x27. For 0x00 - 0x01, t is negative, bit 8 is
  // set and the second correction gives 0x99.
  int t = (lo & 0x10) ? (((lo - 6) & 0x0F) | ((a & 0xF0) - (v & 0xF0) - 0x10))
                      : ((lo & 0x0F) | ((a & 0xF0) - (v & 0xF0)));
  if (t & 0x100) t -= 0x60;
  SetFlag(c, kFlagC, binary >= 0);
  SetFlag(c, kFlagV, ((a ^ v) & (a ^ binary) & 0x80) != 0);
  SetNZ(c, uint8_t(binary));
  c.r.a = uint8_t(t);
}

inline void Subtract(Cpu6502& c, uint8_t v) {
  if (c.r.p & kFlagD) {
    SubtractDecimal(c, v);
  } else {
    // A + ~v + C equals A - v - 1 + C modulo 256, so C set on entry means no borrow, and C set
    // afterwards means none occurred.
    AddBinary(c, uint8_t(~v));
  }
}

// An unsigned comparison that ignores the incoming C and D and leaves V alone.
inline void Compare(Cpu6502& c, uint8_t reg, uint8_t v) {
  SetFlag(c, kFlagC, reg >= v);
  SetNZ(c, uint8_t(reg - v));
}

inline uint8_t ShiftLeft(Cpu6502& c, uint8_t v) {
  SetFlag(c, kFlagC, (v & 0x80) != 0);
  v = uint8_t(v << 1);
  SetNZ(c, v);  // Z from the 8-bit result
  return v;
}

inline uint8_t ShiftRight(Cpu6502& c, uint8_t v) {
  SetFlag(c, kFlagC, (v & 0x01) != 0);
  v = uint8_t(v >> 1);
  SetNZ(c, v);
  return v;
}

inline uint8_t RotateLeft(Cpu6502& c, uint8_t v) {
  // The old C must be saved before SetFlag replaces it with the outgoing bit: 0x80 with C set
  // becomes 0x01, again with C set.
  const uint8_t in = c.r.p & kFlagC;
  SetFlag(c, kFlagC, (v & 0x80) != 0);
  v = uint8_t(v << 1 | in);
  SetNZ(c, v);
  return v;
}

inline uint8_t RotateRight(Cpu6502& c, uint8_t v) {
  // The old C moves from bit 0 to bit 7, where it enters the result.
  const uint8_t in = uint8_t((c.r.p & kFlagC) << 7);
  SetFlag(c, kFlagC, (v & 0x01) != 0);
  v = uint8_t(v >> 1 | in);
  SetNZ(c, v);
  return v;
}

inline void Branch(Cpu6502& c, bool taken, uint16_t target) {
  if (taken) c.r.pc = target;
}

// The unstable stores put value AND (high byte of the base address + 1);
// when indexing crossed a page, that value also replaces the high byte of
// the address written to.
inline void StoreHighAnd(Cpu6502& c, uint16_t a, uint8_t reg) {
  const uint8_t v = uint8_t(reg & ((c.base >> 8) + 1));
  // With base 0x12F0 and index 0x20 the address is 0x1310, a page crossing. A register value of
  // 0x01 gives v = 0x01 & 0x13 = 0x01, so the write goes to 0x0110.
  if ((c.base ^ a) & 0xFF00) a = uint16_t(v << 8 | (a & 0xFF));
  CpuWrite(c, a, v);
}

}  // namespace

void LDA(Cpu6502& c, uint16_t a) { SetNZ(c, c.r.a = CpuRead(c, a)); }
void LDX(Cpu6502& c, uint16_t a) { SetNZ(c, c.r.x = CpuRead(c, a)); }
void LDY(Cpu6502& c, uint16_t a) { SetNZ(c, c.r.y = CpuRead(c, a)); }
void STA(Cpu6502& c, uint16_t a) { CpuWrite(c, a, c.r.a); }
void STX(Cpu6502& c, uint16_t a) { CpuWrite(c, a, c.r.x); }
void STY(Cpu6502& c, uint16_t a) { CpuWrite(c, a, c.r.y); }
void TAX(Cpu6502& c, uint16_t) { SetNZ(c, c.r.x = c.r.a); }
void TAY(Cpu6502& c, uint16_t) { SetNZ(c, c.r.y = c.r.a); }
void TXA(Cpu6502& c, uint16_t) { SetNZ(c, c.r.a = c.r.x); }
void TYA(Cpu6502& c, uint16_t) { SetNZ(c, c.r.a = c.r.y); }
void TSX(Cpu6502& c, uint16_t) { SetNZ(c, c.r.x = c.r.s); }
// Unlike the other transfers, this one leaves the flags alone.
void TXS(Cpu6502& c, uint16_t) { c.r.s = c.r.x; }

void PHA(Cpu6502& c, uint16_t) { CpuPush(c, c.r.a); }
void PHP(Cpu6502& c, uint16_t) { CpuPush(c, c.r.p); }
void PLA(Cpu6502& c, uint16_t) { SetNZ(c, c.r.a = CpuPull(c)); }
void PLP(Cpu6502& c, uint16_t) { c.r.p = CpuPull(c); }

void ADC(Cpu6502& c, uint16_t a) { Add(c, CpuRead(c, a)); }
void SBC(Cpu6502& c, uint16_t a) { Subtract(c, CpuRead(c, a)); }
void AND(Cpu6502& c, uint16_t a) { SetNZ(c, c.r.a &= CpuRead(c, a)); }
void ORA(Cpu6502& c, uint16_t a) { SetNZ(c, c.r.a |= CpuRead(c, a)); }
void EOR(Cpu6502& c, uint16_t a) { SetNZ(c, c.r.a ^= CpuRead(c, a)); }
// N and V are copied from the memory byte itself, not from the AND, and A is unchanged.
void BIT(Cpu6502& c, uint16_t a) {
  const uint8_t v = CpuRead(c, a);
  SetFlag(c, kFlagZ, (c.r.a & v) == 0);
  SetFlag(c, kFlagN, (v & 0x80) != 0);
  SetFlag(c, kFlagV, (v & 0x40) != 0);
}
void CMP(Cpu6502& c, uint16_t a) { Compare(c, c.r.a, CpuRead(c, a)); }
void CPX(Cpu6502& c, uint16_t a) { Compare(c, c.r.x, CpuRead(c, a)); }
void CPY(Cpu6502& c, uint16_t a) { Compare(c, c.r.y, CpuRead(c, a)); }

// C is left alone, so a loop can count with INC or DEC in the middle of a multi-byte addition.
void INC(Cpu6502& c, uint16_t a) {
  const uint8_t v = uint8_t(CpuRead(c, a) + 1);
  CpuWrite(c, a, v);
  SetNZ(c, v);
}
void DEC(Cpu6502& c, uint16_t a) {
  const uint8_t v = uint8_t(CpuRead(c, a) - 1);
  CpuWrite(c, a, v);
  SetNZ(c, v);
}
void INX(Cpu6502& c, uint16_t) { SetNZ(c, ++c.r.x); }
void INY(Cpu6502& c, uint16_t) { SetNZ(c, ++c.r.y); }
void DEX(Cpu6502& c, uint16_t) { SetNZ(c, --c.r.x); }
void DEY(Cpu6502& c, uint16_t) { SetNZ(c, --c.r.y); }

void ASL(Cpu6502& c, uint16_t a) { CpuWrite(c, a, ShiftLeft(c, CpuRead(c, a))); }
void LSR(Cpu6502& c, uint16_t a) { CpuWrite(c, a, ShiftRight(c, CpuRead(c, a))); }
void ROL(Cpu6502& c, uint16_t a) { CpuWrite(c, a, RotateLeft(c, CpuRead(c, a))); }
void ROR(Cpu6502& c, uint16_t a) { CpuWrite(c, a, RotateRight(c, CpuRead(c, a))); }
void ASL_A(Cpu6502& c, uint16_t) { c.r.a = ShiftLeft(c, c.r.a); }
void LSR_A(Cpu6502& c, uint16_t) { c.r.a = ShiftRight(c, c.r.a); }
void ROL_A(Cpu6502& c, uint16_t) { c.r.a = RotateLeft(c, c.r.a); }
void ROR_A(Cpu6502& c, uint16_t) { c.r.a = RotateRight(c, c.r.a); }

void JMP(Cpu6502& c, uint16_t a) { c.r.pc = a; }
void JSR(Cpu6502& c, uint16_t a) {
  // A JSR at 0x1000 finds PC at 0x1003 and pushes 0x10, then 0x02; RTS pulls the low byte first
  // and adds 1, which gives 0x1003 again.
  const uint16_t back = uint16_t(c.r.pc - 1);  // last byte of the JSR
  CpuPush(c, uint8_t(back >> 8));
  CpuPush(c, uint8_t(back));
  c.r.pc = a;
}
void RTS(Cpu6502& c, uint16_t) {
  const uint8_t lo = CpuPull(c);
  const uint8_t hi = CpuPull(c);
  c.r.pc = uint16_t((hi << 8 | lo) + 1);
}
// Returns as RTS does; P is not restored.
void RTI(Cpu6502& c, uint16_t a) { RTS(c, a); }
void BRK(Cpu6502& c, uint16_t) {
  // No interrupt vector is followed: PC 0 stops the loop in CallRoutine, and c.stop tells it why.
  c.r.pc = 0;
  c.stop = CallEnd::kBrk;
}
void BCC(Cpu6502& c, uint16_t a) { Branch(c, !(c.r.p & kFlagC), a); }
void BCS(Cpu6502& c, uint16_t a) { Branch(c, c.r.p & kFlagC, a); }
void BEQ(Cpu6502& c, uint16_t a) { Branch(c, c.r.p & kFlagZ, a); }
void BNE(Cpu6502& c, uint16_t a) { Branch(c, !(c.r.p & kFlagZ), a); }
void BMI(Cpu6502& c, uint16_t a) { Branch(c, c.r.p & kFlagN, a); }
void BPL(Cpu6502& c, uint16_t a) { Branch(c, !(c.r.p & kFlagN), a); }
void BVC(Cpu6502& c, uint16_t a) { Branch(c, !(c.r.p & kFlagV), a); }
void BVS(Cpu6502& c, uint16_t a) { Branch(c, c.r.p & kFlagV, a); }

void CLC(Cpu6502& c, uint16_t) { c.r.p &= uint8_t(~kFlagC); }
void CLD(Cpu6502& c, uint16_t) { c.r.p &= uint8_t(~kFlagD); }
void CLI(Cpu6502& c, uint16_t) { c.r.p &= uint8_t(~kFlagI); }
void CLV(Cpu6502& c, uint16_t) { c.r.p &= uint8_t(~kFlagV); }
void SEC(Cpu6502& c, uint16_t) { c.r.p |= kFlagC; }
void SED(Cpu6502& c, uint16_t) { c.r.p |= kFlagD; }
void SEI(Cpu6502& c, uint16_t) { c.r.p |= kFlagI; }
// The operand, if any, is skipped by the addressing mode; reads have no
// side effect here.
void NOP(Cpu6502&, uint16_t) {}

void SLO(Cpu6502& c, uint16_t a) {
  const uint8_t v = ShiftLeft(c, CpuRead(c, a));
  CpuWrite(c, a, v);
  // N and Z are set again from A, replacing those of the shifted byte, while C stays as the shift
  // left it.
  SetNZ(c, c.r.a |= v);
}
void RLA(Cpu6502& c, uint16_t a) {
  const uint8_t v = RotateLeft(c, CpuRead(c, a));
  CpuWrite(c, a, v);
  SetNZ(c, c.r.a &= v);
}
void SRE(Cpu6502& c, uint16_t a) {
  const uint8_t v = ShiftRight(c, CpuRead(c, a));
  CpuWrite(c, a, v);
  SetNZ(c, c.r.a ^= v);
}
void RRA(Cpu6502& c, uint16_t a) {
  const uint8_t v = RotateRight(c, CpuRead(c, a));
  CpuWrite(c, a, v);
  // The bit rotated out is now in C and goes into this addition, so the rotate has to come first.
  Add(c, v);
}
void SAX(Cpu6502& c, uint16_t a) { CpuWrite(c, a, uint8_t(c.r.a & c.r.x)); }
void LAX(Cpu6502& c, uint16_t a) { SetNZ(c, c.r.a = c.r.x = CpuRead(c, a)); }
void DCP(Cpu6502& c, uint16_t a) {
  const uint8_t v = uint8_t(CpuRead(c, a) - 1);
  CpuWrite(c, a, v);
  Compare(c, c.r.a, v);
}
void ISC(Cpu6502& c, uint16_t a) {
  const uint8_t v = uint8_t(CpuRead(c, a) + 1);
  CpuWrite(c, a, v);
  // This follows D like SBC, with C as it was before the instruction, since the increment does not
  // touch it.
  Subtract(c, v);
}
void ANC(Cpu6502& c, uint16_t a) {
  SetNZ(c, c.r.a &= CpuRead(c, a));
  // C becomes a copy of N, as if the result had been shifted left.
  SetFlag(c, kFlagC, (c.r.a & 0x80) != 0);
}
void ALR(Cpu6502& c, uint16_t a) { c.r.a = ShiftRight(c, uint8_t(c.r.a & CpuRead(c, a))); }
// AND then ROR A, with C and V taken from bits 6 and 5 of the result; with
// D set, the NMOS chip corrects each digit as its decimal adder would.
void ARR(Cpu6502& c, uint16_t a) {
  const uint8_t t = uint8_t(c.r.a & CpuRead(c, a));
  const bool carry_in = c.r.p & kFlagC;
  uint8_t r = uint8_t(t >> 1 | (carry_in ? 0x80 : 0));
  if (!(c.r.p & kFlagD)) {
    SetNZ(c, r);
    SetFlag(c, kFlagC, (r & 0x40) != 0);
    SetFlag(c, kFlagV, ((r >> 6) ^ (r >> 5)) & 1);
    c.r.a = r;
    return;
  }
  // N and Z describe the rotated value before the digit corrections. Example: t = 0x55 with C
  // clear gives r = 0x2A; the low digit correction makes it 0x20 and the high one 0x80, with C set
  // and N still clear.
  SetFlag(c, kFlagN, carry_in);
  SetFlag(c, kFlagZ, r == 0);
  SetFlag(c, kFlagV, ((t ^ r) & 0x40) != 0);
  if ((t & 0x0F) + (t & 0x01) > 0x05) r = uint8_t((r & 0xF0) | ((r + 0x06) & 0x0F));
  const bool high_fix = (t & 0xF0) + (t & 0x10) > 0x50;
  if (high_fix) r = uint8_t(r + 0x60);
  SetFlag(c, kFlagC, high_fix);
  c.r.a = r;
}
// Works like a compare that keeps its difference in X: the incoming C and D play no part, and A is
// unchanged.
void SBX(Cpu6502& c, uint16_t a) {
  const uint8_t ax = uint8_t(c.r.a & c.r.x), v = CpuRead(c, a);
  SetFlag(c, kFlagC, ax >= v);
  SetNZ(c, c.r.x = uint8_t(ax - v));
}

void ANE(Cpu6502& c, uint16_t a) { SetNZ(c, c.r.a = uint8_t((c.r.a | kAneMagic) & c.r.x & CpuRead(c, a))); }
void LXA(Cpu6502& c, uint16_t a) { SetNZ(c, c.r.a = c.r.x = uint8_t((c.r.a | kLxaMagic) & CpuRead(c, a))); }
void SHA(Cpu6502& c, uint16_t a) { StoreHighAnd(c, a, uint8_t(c.r.a & c.r.x)); }
void SHX(Cpu6502& c, uint16_t a) { StoreHighAnd(c, a, c.r.x); }
void SHY(Cpu6502& c, uint16_t a) { StoreHighAnd(c, a, c.r.y); }
void TAS(Cpu6502& c, uint16_t a) {
  // S must be set first, because its new value is what the store then combines with the high byte.
  c.r.s = uint8_t(c.r.a & c.r.x);
  StoreHighAnd(c, a, c.r.s);
}
void LAS(Cpu6502& c, uint16_t a) { SetNZ(c, c.r.a = c.r.x = c.r.s = uint8_t(CpuRead(c, a) & c.r.s)); }

void JAM(Cpu6502& c, uint16_t) {
  c.r.pc = 0;
  c.stop = CallEnd::kJam;
}

}  // namespace kalv::op

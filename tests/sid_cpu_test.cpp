/*
 * Exercises the 6502 emulator at three levels: single instructions, the opcode table with its
 * disassembly, and whole routine calls. Most tests put machine code into the RAM of a Bench, set
 * the registers, run StepCpu or CallRoutine, and compare registers, memory and logged writes with
 * values worked out by hand. The table tests need no CPU and compare kOpcodes with separately
 * written lists, so a wrong table entry cannot confirm itself. Some expectations differ from a
 * real NMOS chip on purpose, such as the stack pointer that does not wrap, and must hold when the
 * core is changed.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "music/sid/cpu6502.h"
#include "music/sid/cpu_ops.h"
#include "music/sid/cpu_table.h"

namespace kalv {
namespace {

// A bare CPU on 64 KB of RAM whose write window (0xD400-0xD7FF) is logged.
struct Bench {
  // Starts as all zeros, so a byte that a test does not set reads as 0, which is also the BRK
  // opcode.
  std::array<uint8_t, 0x10000> ram{};
  std::vector<std::pair<uint16_t, uint8_t>> io_writes;
  Cpu6502 cpu;

  // The CPU keeps raw pointers to this object and its RAM. A copied or moved Bench would still
  // refer to the old one, so each test builds its own in place.
  Bench() {
    cpu.ram = ram.data();
    cpu.io_first = 0xD400;
    cpu.io_last = 0xD7FF;
    cpu.io_context = this;
    // The lambda captures nothing, so it converts to a plain function pointer, and the Bench comes
    // back through the void* context. It records the write without storing it in RAM.
    cpu.write_io = [](void* c, uint16_t a, uint8_t v) { static_cast<Bench*>(c)->io_writes.push_back({a, v}); };
  }
  // The address is 16 bits wide, so bytes loaded past 0xFFFF continue at 0x0000.
  void Load(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) ram[at++] = b;
  }
};

// Trailing values left out of a case take these defaults, so {0x55} means A = 0x55 with no flags
// set and an empty stack at S = 0xFF. The program counter is kept apart because cases start at
// 0x200.
struct Regs {
  uint8_t a = 0, x = 0, y = 0, p = 0, s = 0xFF;
};

using Pokes = std::vector<std::pair<uint16_t, uint8_t>>;

// One row of the table: the state before a single instruction and the state expected after it.
// Fields are filled by position, so a new field in the middle would shift the meaning of the rows.
struct OpCase {
  const char* name;
  std::vector<uint8_t> code;  // at 0x0200
  Regs in;
  // May hold a decoy as well as the operand. For LDA zp,X with base 0xF0 and X = 0x20 the sum
  // 0x110 wraps to 0x10, so 0x42 must be loaded, and 0x99 at 0x110 would reveal a missing wrap.
  Pokes memory_in;
  // All five registers are compared, so a register the instruction must not touch has to be
  // repeated here. For decimal 58+46+1 the low digits give 15, leaving 5 and a carry. The sum is
  // then 0xA5, which sets N and V, and the high digit correction turns it into 0x05 with C set.
  Regs out;
  // Only the listed addresses are compared, so a stray write elsewhere goes unnoticed. In the SHX
  // case, 0x12FF + 1 crosses into page 0x13. The stored value is X & 0x13 = 0x01, and it also
  // replaces the high byte of the address, giving 0x0100.
  Pokes memory_out;
  // Shows the instruction length, or the target of a jump or branch. BNE with 0xFC is -4 counted
  // from the next instruction: 0x202 - 4 = 0x1FE.
  uint16_t pc_out;
};

// Short forms that let the expected P in a row read as a set of flags, such as Z | C.
constexpr uint8_t C = kFlagC, Z = kFlagZ, D = kFlagD, V = kFlagV, N = kFlagN;

// One instruction per case. Every addressing mode, the page-0 wraps, the
// flag rules (ADC/SBC V from signed overflow, ASL Z from the byte, BIT N
// from the operand), NMOS decimal mode and the undocumented set.
const OpCase kCases[] = {
    {"LDA #", {0xA9, 0x80}, {}, {}, {0x80, 0, 0, N}, {}, 0x202},
    {"LDA zp", {0xA5, 0x10}, {0x55}, {{0x10, 0x00}}, {0x00, 0, 0, Z}, {}, 0x202},
    {"LDA zp,X wraps in page 0", {0xB5, 0xF0}, {0, 0x20}, {{0x10, 0x42}, {0x110, 0x99}}, {0x42, 0x20}, {}, 0x202},
    {"LDX zp,Y wraps in page 0", {0xB6, 0xF0}, {0, 0, 0x20}, {{0x10, 0x42}}, {0, 0x42, 0x20}, {}, 0x202},
    {"LDA abs", {0xAD, 0x34, 0x12}, {}, {{0x1234, 0x07}}, {0x07}, {}, 0x203},
    {"LDA abs,X crosses a page", {0xBD, 0xFF, 0x12}, {0, 1}, {{0x1300, 0x09}}, {0x09, 1}, {}, 0x203},
    {"LDA abs,Y wraps at 0xFFFF", {0xB9, 0xFF, 0xFF}, {0, 0, 2}, {{0x0001, 0x0B}}, {0x0B, 0, 2}, {}, 0x203},
    {"LDA (zp,X) pointer wraps in page 0",
     {0xA1, 0xFE},
     {0, 1},
     {{0xFF, 0x34}, {0x00, 0x12}, {0x1234, 0x5A}},
     {0x5A, 1},
     {},
     0x202},
    {"LDA (zp),Y high byte from 0x00",
     {0xB1, 0xFF},
     {0, 0, 1},
     {{0xFF, 0x00}, {0x00, 0x30}, {0x3001, 0xC3}},
     {0xC3, 0, 1, N},
     {},
     0x202},
    {"STA abs", {0x8D, 0x00, 0x30}, {0x77}, {}, {0x77}, {{0x3000, 0x77}}, 0x203},
    {"STA zp,X", {0x95, 0xFF}, {0x66, 2}, {}, {0x66, 2}, {{0x01, 0x66}}, 0x202},
    {"STA (zp),Y", {0x91, 0x20}, {0x44, 0, 3}, {{0x20, 0x00}, {0x21, 0x40}}, {0x44, 0, 3}, {{0x4003, 0x44}}, 0x202},

    {"ASL A of 0x80 sets Z", {0x0A}, {0x80}, {}, {0x00, 0, 0, Z | C}, {}, 0x201},
    {"ASL zp", {0x06, 0x10}, {}, {{0x10, 0x41}}, {0, 0, 0, N}, {{0x10, 0x82}}, 0x202},
    {"LSR A", {0x4A}, {0x01}, {}, {0x00, 0, 0, Z | C}, {}, 0x201},
    {"ROL A with carry", {0x2A}, {0x80, 0, 0, C}, {}, {0x01, 0, 0, C}, {}, 0x201},
    {"ROR zp with carry", {0x66, 0x10}, {0, 0, 0, C}, {{0x10, 0x02}}, {0, 0, 0, N}, {{0x10, 0x81}}, 0x202},
    {"INC zp wraps", {0xE6, 0x10}, {}, {{0x10, 0xFF}}, {0, 0, 0, Z}, {{0x10, 0x00}}, 0x202},
    {"DEC abs,X", {0xDE, 0x00, 0x30}, {0, 1}, {{0x3001, 0x00}}, {0, 1, 0, N}, {{0x3001, 0xFF}}, 0x203},

    {"ADC overflow to 0x80", {0x69, 0x00}, {0x7F, 0, 0, C}, {}, {0x80, 0, 0, N | V}, {}, 0x202},
    {"ADC 0x50+0x50", {0x69, 0x50}, {0x50}, {}, {0xA0, 0, 0, N | V}, {}, 0x202},
    {"ADC carry without overflow", {0x69, 0x01}, {0xFF}, {}, {0x00, 0, 0, Z | C}, {}, 0x202},
    {"ADC negative overflow", {0x69, 0x90}, {0xD0}, {}, {0x60, 0, 0, C | V}, {}, 0x202},
    {"SBC without borrow, no overflow", {0xE9, 0x03}, {0x05, 0, 0, C}, {}, {0x02, 0, 0, C}, {}, 0x202},
    {"SBC overflow", {0xE9, 0xB0}, {0x50, 0, 0, C}, {}, {0xA0, 0, 0, N | V}, {}, 0x202},
    {"SBC borrow", {0xE9, 0x01}, {0x00}, {}, {0xFE, 0, 0, N}, {}, 0x202},
    {"CMP equal", {0xC9, 0x40}, {0x40}, {}, {0x40, 0, 0, Z | C}, {}, 0x202},
    {"CPX below", {0xE0, 0x41}, {0, 0x40}, {}, {0, 0x40, 0, N}, {}, 0x202},
    {"BIT: N and V from the operand, Z from the AND",
     {0x24, 0x10},
     {0x01},
     {{0x10, 0xC0}},
     {0x01, 0, 0, N | V | Z},
     {},
     0x202},
    {"BIT clears N and V", {0x2C, 0x00, 0x30}, {0xFF, 0, 0, N | V}, {{0x3000, 0x01}}, {0xFF}, {}, 0x203},

    // N and V come from the sum after the low digit is corrected (0xA5).
    {"ADC decimal 58+46+1", {0x69, 0x46}, {0x58, 0, 0, D | C}, {}, {0x05, 0, 0, D | C | N | V}, {}, 0x202},
    {"ADC decimal 12+34", {0x69, 0x34}, {0x12, 0, 0, D}, {}, {0x46, 0, 0, D}, {}, 0x202},
    {"ADC decimal 99+1: Z from binary, N from the corrected sum",
     {0x69, 0x01},
     {0x99, 0, 0, D},
     {},
     {0x00, 0, 0, D | C | N},
     {},
     0x202},
    {"SBC decimal", {0xE9, 0x12}, {0x46, 0, 0, D | C}, {}, {0x34, 0, 0, D | C}, {}, 0x202},
    {"SBC decimal borrow", {0xE9, 0x01}, {0x00, 0, 0, D | C}, {}, {0x99, 0, 0, D | N}, {}, 0x202},
    {"SBC decimal 40-13", {0xE9, 0x13}, {0x40, 0, 0, D | C}, {}, {0x27, 0, 0, D | C}, {}, 0x202},

    {"BNE taken backwards", {0xD0, 0xFC}, {}, {}, {}, {}, 0x1FE},
    {"BEQ not taken", {0xF0, 0x10}, {}, {}, {}, {}, 0x202},
    {"BMI taken forwards", {0x30, 0x10}, {0, 0, 0, N}, {}, {0, 0, 0, N}, {}, 0x212},
    {"JMP abs", {0x4C, 0x34, 0x12}, {}, {}, {}, {}, 0x1234},
    {"TXS, no flags", {0x9A}, {0, 0x00}, {}, {0, 0x00, 0, 0, 0x00}, {}, 0x201},
    {"TSX sets flags", {0xBA}, {0, 0, 0, 0, 0x80}, {}, {0, 0x80, 0, N, 0x80}, {}, 0x201},
    {"PHP pushes P unchanged", {0x08}, {0, 0, 0, C | N}, {}, {0, 0, 0, C | N, 0xFE}, {{0x1FF, C | N}}, 0x201},
    {"PLP", {0x28}, {0, 0, 0, 0, 0xFE}, {{0x1FF, 0xFF}}, {0, 0, 0, 0xFF, 0xFF}, {}, 0x201},
    {"SED", {0xF8}, {}, {}, {0, 0, 0, D}, {}, 0x201},

    {"LAX zp", {0xA7, 0x10}, {}, {{0x10, 0x81}}, {0x81, 0x81, 0, N}, {}, 0x202},
    {"LAX (zp),Y", {0xB3, 0x20}, {0, 0, 1}, {{0x20, 0x00}, {0x21, 0x40}, {0x4001, 0x05}}, {0x05, 0x05, 1}, {}, 0x202},
    {"SAX zp,Y", {0x97, 0x10}, {0xF0, 0x3C, 1}, {}, {0xF0, 0x3C, 1}, {{0x11, 0x30}}, 0x202},
    {"DCP zp", {0xC7, 0x10}, {0x10}, {{0x10, 0x11}}, {0x10, 0, 0, Z | C}, {{0x10, 0x10}}, 0x202},
    {"ISC zp", {0xE7, 0x10}, {0x20, 0, 0, C}, {{0x10, 0x0F}}, {0x10, 0, 0, C}, {{0x10, 0x10}}, 0x202},
    {"ISC decimal", {0xE7, 0x10}, {0x46, 0, 0, C | D}, {{0x10, 0x11}}, {0x34, 0, 0, C | D}, {{0x10, 0x12}}, 0x202},
    {"SLO abs", {0x0F, 0x00, 0x30}, {0x02}, {{0x3000, 0x81}}, {0x02, 0, 0, C}, {{0x3000, 0x02}}, 0x203},
    {"RLA zp", {0x27, 0x10}, {0xFF, 0, 0, C}, {{0x10, 0x80}}, {0x01, 0, 0, C}, {{0x10, 0x01}}, 0x202},
    {"SRE zp", {0x47, 0x10}, {0x01}, {{0x10, 0x03}}, {0x00, 0, 0, Z | C}, {{0x10, 0x01}}, 0x202},
    {"RRA zp", {0x67, 0x10}, {0x01, 0, 0, C}, {{0x10, 0x02}}, {0x82, 0, 0, N}, {{0x10, 0x81}}, 0x202},
    {"ANC #", {0x0B, 0x80}, {0xFF}, {}, {0x80, 0, 0, N | C}, {}, 0x202},
    {"ANC # (0x2B)", {0x2B, 0x7F}, {0xFF, 0, 0, C}, {}, {0x7F}, {}, 0x202},
    {"ALR #", {0x4B, 0x03}, {0xFF}, {}, {0x01, 0, 0, C}, {}, 0x202},
    {"ARR #", {0x6B, 0xFF}, {0xFF}, {}, {0x7F, 0, 0, C}, {}, 0x202},
    {"ARR # carry in, V from bits 6 and 5", {0x6B, 0x40}, {0xFF, 0, 0, C}, {}, {0xA0, 0, 0, N | V}, {}, 0x202},
    {"ARR # decimal", {0x6B, 0xFF}, {0xFF, 0, 0, D}, {}, {0xD5, 0, 0, D | C}, {}, 0x202},
    {"SBX #", {0xCB, 0x01}, {0x0F, 0xF3}, {}, {0x0F, 0x02, 0, C}, {}, 0x202},
    {"SBC # (0xEB)", {0xEB, 0x03}, {0x05, 0, 0, C}, {}, {0x02, 0, 0, C}, {}, 0x202},
    {"NOP (0x1A) is one byte", {0x1A}, {}, {}, {}, {}, 0x201},
    {"NOP # (0x80) is two bytes", {0x80, 0xFF}, {}, {}, {}, {}, 0x202},
    {"NOP zp (0x04)", {0x04, 0x10}, {}, {}, {}, {}, 0x202},
    {"NOP zp,X (0xF4)", {0xF4, 0x10}, {}, {}, {}, {}, 0x202},
    {"NOP abs (0x0C) is three bytes", {0x0C, 0x00, 0xD4}, {}, {}, {}, {}, 0x203},
    {"NOP abs,X (0xFC)", {0xFC, 0x00, 0x30}, {}, {}, {}, {}, 0x203},

    {"ANE # (A | 0xEE) & X & imm", {0x8B, 0xFF}, {0x00, 0xFF}, {}, {0xEE, 0xFF, 0, N}, {}, 0x202},
    {"LXA # (A | 0xEE) & imm", {0xAB, 0x0F}, {0x01}, {}, {0x0F, 0x0F}, {}, 0x202},
    {"SHA abs,Y", {0x9F, 0x00, 0x12}, {0xFF, 0x0F, 1}, {}, {0xFF, 0x0F, 1}, {{0x1201, 0x03}}, 0x203},
    {"SHA (zp),Y", {0x93, 0x20}, {0xFF, 0xFF, 0}, {{0x20, 0x00}, {0x21, 0x40}}, {0xFF, 0xFF}, {{0x4000, 0x41}}, 0x202},
    {"SHX abs,Y crossing a page takes the value as high byte",
     {0x9E, 0xFF, 0x12},
     {0, 0x01, 1},
     {},
     {0, 0x01, 1},
     {{0x0100, 0x01}},
     0x203},
    {"SHY abs,X", {0x9C, 0x00, 0x20}, {0, 2, 0xFF}, {}, {0, 2, 0xFF}, {{0x2002, 0x21}}, 0x203},
    {"TAS abs,Y", {0x9B, 0x00, 0x20}, {0xF0, 0x3F, 0}, {}, {0xF0, 0x3F, 0, 0, 0x30}, {{0x2000, 0x20}}, 0x203},
    {"LAS abs,Y", {0xBB, 0x00, 0x20}, {0, 0, 0, 0, 0x3F}, {{0x2000, 0xF3}}, {0x33, 0x33, 0, 0, 0x33}, {}, 0x203},
};

// Each case gets a new Bench, so no memory or flags leak from one row into the next, and exactly
// one StepCpu is run.
TEST(SidCpu, OpcodeCases) {
  for (const OpCase& c : kCases) {
    // Adds the case name to each failure message, since the line number is the same for all rows.
    SCOPED_TRACE(c.name);
    Bench b;
    uint16_t at = 0x200;
    for (uint8_t byte : c.code) b.ram[at++] = byte;
    // Applied after the code bytes, so a poke at 0x200 or just above would replace the instruction
    // under test.
    for (auto [a, v] : c.memory_in) b.ram[a] = v;
    b.cpu.r = {c.in.a, c.in.x, c.in.y, c.in.p, c.in.s, 0x200};
    StepCpu(b.cpu);
    EXPECT_EQ(b.cpu.r.a, c.out.a);
    EXPECT_EQ(b.cpu.r.x, c.out.x);
    EXPECT_EQ(b.cpu.r.y, c.out.y);
    EXPECT_EQ(b.cpu.r.p, c.out.p) << "flags";
    EXPECT_EQ(b.cpu.r.s, c.out.s);
    EXPECT_EQ(b.cpu.r.pc, c.pc_out);
    for (auto [a, v] : c.memory_out) EXPECT_EQ(b.ram[a], v) << "at " << a;
  }
}

// Pins the totals of the NMOS set: 151 documented opcodes and 12 that lock up the processor.
// Marking an undocumented opcode as documented, or losing a JAM entry, changes a sum.
TEST(SidCpu, TableHoldsTheDocumentedSetAndEveryOpcodeHasAnOperation) {
  int documented = 0;
  for (int i = 0; i < 256; ++i) {
    // A fatal assertion, so the loop ends at the first entry without an operation.
    ASSERT_NE(kOpcodes[i].op, nullptr) << i;
    ASSERT_EQ(std::string(kOpcodes[i].mnemonic).size(), 3u) << i;
    documented += kOpcodes[i].documented;
  }
  EXPECT_EQ(documented, 151);
  int jams = 0;
  for (const Opcode& o : kOpcodes) jams += std::string(o.mnemonic) == "JAM";
  EXPECT_EQ(jams, 12);
}

// Instruction lengths of the NMOS opcode matrix, one row of 16 per line,
// written out independently of the table's addressing modes.
constexpr const char* kLengths[16] = {
    "1212222212123333", "2212222213133333", "3212222212123333", "2212222213133333",
    "1212222212123333", "2212222213133333", "1212222212123333", "2212222213133333",
    "2222222212123333", "2212222213133333", "2222222212123333", "2212222213133333",
    "2222222212123333", "2212222213133333", "2222222212123333", "2212222213133333",
};

// Lengths catch most wrong modes but cannot tell zp,X from zp,Y or abs,X from abs,Y, which are
// equally long. The explicit opcode sets below settle those.
TEST(SidCpu, TableModesMatchTheOpcodeMatrix) {
  for (int i = 0; i < 256; ++i) {
    // The high nibble picks the row and the low nibble the column. Opcode 0x6C is row 6, column
    // 12, which holds '3', and subtracting '0' turns the digit into a number.
    EXPECT_EQ(InstructionLength(kOpcodes[i].mode), kLengths[i >> 4][i & 15] - '0') << std::hex << i;
  }
  // These four load or store X, so the index has to come from Y.
  const std::set<int> zero_page_y = {0x96, 0x97, 0xB6, 0xB7};
  const std::set<int> absolute_y = {0x19, 0x1B, 0x39, 0x3B, 0x59, 0x5B, 0x79, 0x7B, 0x99, 0x9B,
                                    0x9E, 0x9F, 0xB9, 0xBB, 0xBE, 0xBF, 0xD9, 0xDB, 0xF9, 0xFB};
  for (int i = 0; i < 256; ++i) {
    // Compared in both directions: a listed opcode must have the mode and an unlisted one must
    // not.
    EXPECT_EQ(kOpcodes[i].mode == AddrMode::kZeroPageY, zero_page_y.count(i) == 1) << std::hex << i;
    EXPECT_EQ(kOpcodes[i].mode == AddrMode::kAbsoluteY, absolute_y.count(i) == 1) << std::hex << i;
    EXPECT_EQ(kOpcodes[i].mode == AddrMode::kIndirect, i == 0x6C) << std::hex << i;
    // The mask matches 0x10, 0x30 and so on up to 0xF0, the eight conditional branches.
    EXPECT_EQ(kOpcodes[i].mode == AddrMode::kRelative, (i & 0x1F) == 0x10) << std::hex << i;
  }
}

// Covers how operands are printed: 16-bit values are stored low byte first, so 8D 18 D4 reads
// $D418. Branches show their target instead of the offset: 0xFE is -2 from 0x202, hence $0200.
TEST(SidCpu, DisassemblesFromTheTable) {
  struct Case {
    std::vector<uint8_t> code;
    const char* text;
    int length;
  } cases[] = {
      {{0xEA}, "NOP", 1},
      {{0x0A}, "ASL A", 1},
      {{0xA9, 0x0F}, "LDA #$0F", 2},
      {{0xB5, 0x12}, "LDA $12,X", 2},
      {{0xB6, 0x12}, "LDX $12,Y", 2},
      {{0x8D, 0x18, 0xD4}, "STA $D418", 3},
      {{0x7D, 0x00, 0x10}, "ADC $1000,X", 3},
      {{0x6C, 0xFF, 0x12}, "JMP ($12FF)", 3},
      {{0x01, 0x20}, "ORA ($20,X)", 2},
      {{0x13, 0x20}, "SLO ($20),Y", 2},
      {{0xD0, 0xFE}, "BNE $0200", 2},
      {{0x1C, 0x00, 0x30}, "NOP $3000,X", 3},
      {{0x02}, "JAM", 1},
  };
  for (const Case& c : cases) {
    Bench b;
    for (size_t i = 0; i < c.code.size(); ++i) b.ram[0x200 + i] = c.code[i];
    int length = 0;
    EXPECT_EQ(Disassemble(b.ram.data(), 0x200, &length), c.text);
    EXPECT_EQ(length, c.length) << c.text;
  }
}

// The columns have fixed widths. One-byte INX is padded so that its text and registers line up
// with those of three-byte STA. P=81 is N | C, 0x80 + 0x01.
TEST(SidCpu, TraceLineShowsAddressBytesTextAndRegisters) {
  Bench b;
  b.Load(0x1003, {0x8D, 0x18, 0xD4});
  b.cpu.r = {0x0F, 0x01, 0x02, C | N, 0xFD, 0x1003};
  EXPECT_EQ(TraceLine(b.cpu), "1003  8D 18 D4  STA $D418     A=0F X=01 Y=02 P=81 S=FD");
  b.Load(0x2000, {0xE8});
  b.cpu.r.pc = 0x2000;
  EXPECT_EQ(TraceLine(b.cpu), "2000  E8        INX           A=0F X=01 Y=02 P=81 S=FD");
}

// The pointer sits at the end of a page. Its low byte 0x34 comes from 0x12FF and its high byte
// 0x56 from 0x1300, giving 0x5634. Wrapping within the page would give 0x9934.
TEST(SidCpu, JmpIndirectUsesAPlain16BitIncrement) {
  Bench b;
  b.Load(0x200, {0x6C, 0xFF, 0x12});
  b.ram[0x12FF] = 0x34;
  b.ram[0x1300] = 0x56;
  b.ram[0x1200] = 0x99;  // where a page-wrapping chip would read
  b.cpu.r.pc = 0x200;
  StepCpu(b.cpu);
  EXPECT_EQ(b.cpu.r.pc, 0x5634);
}

// The stack pointer saturates instead of wrapping: a push at S = 0 still writes to 0x100, and a
// pull at S = 0xFF still reads 0x1FF.
TEST(SidCpu, StackPointerStopsAtItsEnds) {
  Bench b;
  b.Load(0x200, {0x48, 0x48});  // PHA PHA at S = 0
  b.cpu.r = {0x11, 0, 0, 0, 0x00, 0x200};
  StepCpu(b.cpu);
  EXPECT_EQ(b.cpu.r.s, 0x00);
  // A different value shows that the second push lands on the same byte as the first.
  b.cpu.r.a = 0x22;
  StepCpu(b.cpu);
  EXPECT_EQ(b.cpu.r.s, 0x00);
  EXPECT_EQ(b.ram[0x100], 0x22);
  EXPECT_EQ(b.ram[0x1FF], 0x00) << "no wrap to the top";

  Bench c;
  c.Load(0x200, {0x68});  // PLA at S = 0xFF
  c.ram[0x1FF] = 0x80;
  c.cpu.r = {0, 0, 0, 0, 0xFF, 0x200};
  StepCpu(c.cpu);
  EXPECT_EQ(c.cpu.r.s, 0xFF);
  EXPECT_EQ(c.cpu.r.a, 0x80);
  EXPECT_EQ(c.cpu.r.p, N);
}

// Only two bytes are pulled, and 1 is added as for RTS: 0x1233 becomes 0x1234. Pulling P first, as
// the real chip does, would take 0x33 as flags and move S one byte further.
TEST(SidCpu, RtiReturnsLikeRtsAndKeepsP) {
  Bench b;
  b.Load(0x200, {0x40});
  b.ram[0x1FE] = 0x33;  // low byte of the return address - 1
  b.ram[0x1FF] = 0x12;
  b.cpu.r = {0, 0, 0, C, 0xFD, 0x200};
  StepCpu(b.cpu);
  EXPECT_EQ(b.cpu.r.pc, 0x1234);
  EXPECT_EQ(b.cpu.r.p, C);
  EXPECT_EQ(b.cpu.r.s, 0xFF);
}

// Each block ends a call in another way, and the result code must tell them apart.
TEST(SidCpu, RoutineCallsEndAtTheFinalRtsBrkOrJam) {
  {
    Bench b;  // JSR 0x0210; RTS / 0x0210: INX; RTS
    b.Load(0x200, {0x20, 0x10, 0x02, 0x60});
    b.Load(0x210, {0xE8, 0x60});
    EXPECT_EQ(CallRoutine(b.cpu, 0x200, 7), CallEnd::kReturned);
    EXPECT_EQ(b.cpu.r.x, 1);
    EXPECT_EQ(b.cpu.r.a, 7);
    // A return address of 0 plus 1 gives 1, so this value marks the RTS of the outermost routine.
    // The inner RTS goes back to 0x203 and the call carries on.
    EXPECT_EQ(b.cpu.r.pc, 0x0001);
    EXPECT_EQ(b.cpu.r.s, 0xFF);
  }
  {
    Bench b;  // LDA #1; BRK; LDA #2
    b.Load(0x200, {0xA9, 0x01, 0x00, 0xA9, 0x02});
    EXPECT_EQ(CallRoutine(b.cpu, 0x200, 0), CallEnd::kBrk);
    // A would be 2 if execution went on past the BRK.
    EXPECT_EQ(b.cpu.r.a, 1);
    EXPECT_EQ(b.cpu.r.pc, 0);
  }
  // The same twelve opcodes that the table test counts as JAM. X staying 5 shows that nothing
  // after them is run.
  for (uint8_t jam : {0x02, 0x12, 0x22, 0x32, 0x42, 0x52, 0x62, 0x72, 0x92, 0xB2, 0xD2, 0xF2}) {
    Bench b;  // LDX #5; JAM; LDX #6
    b.Load(0x200, {0xA2, 0x05, jam, 0xA2, 0x06});
    EXPECT_EQ(CallRoutine(b.cpu, 0x200, 0), CallEnd::kJam) << int(jam);
    EXPECT_EQ(b.cpu.r.x, 5);
  }
  {
    Bench b;  // a routine at 0 or 1 does not run at all
    b.Load(0x0000, {0xE8, 0x60});
    EXPECT_EQ(CallRoutine(b.cpu, 0x0001, 0), CallEnd::kReturned);
    // The end of the call is recognised before the first fetch, so the INX at address 0 does not
    // count.
    EXPECT_EQ(b.cpu.instructions, 0u);
  }
}

TEST(SidCpu, RoutineCallStartsFromClearedRegisters) {
  Bench b;
  // PHP has to come first, because PLA and TXA change the flags. The saved P travels through A,
  // which overwrites the argument 9.
  b.Load(0x200, {0x08, 0x68, 0x85, 0x10, 0x8A, 0x85, 0x11, 0x60});  // PHP PLA STA $10 TXA STA $11 RTS
  // Leftover values in every register, so a call that failed to clear P or X would store something
  // other than 0.
  b.cpu.r = {1, 2, 3, 0xFF, 0x40, 0};
  EXPECT_EQ(CallRoutine(b.cpu, 0x200, 9), CallEnd::kReturned);
  EXPECT_EQ(b.ram[0x10], 0x00) << "P starts at 0";
  EXPECT_EQ(b.ram[0x11], 0x00) << "X starts at 0";
}

// The bound counts instructions, not loop passes. With 1001 of them, INX runs 501 times and JMP
// 500 times, so the 8-bit X ends at 501 - 256 = 245.
TEST(SidCpu, InstructionBoundCutsAnEndlessLoop) {
  Bench b;
  b.Load(0x200, {0xE8, 0x4C, 0x00, 0x02});  // INX; JMP 0x0200
  EXPECT_EQ(CallRoutine(b.cpu, 0x200, 0, 1001), CallEnd::kBound);
  EXPECT_EQ(b.cpu.instructions, 1001u);
  EXPECT_EQ(b.cpu.r.x, 501 & 0xFF);
  EXPECT_EQ(kRoutineInstructionBound, 1'000'000u);
  Bench d;
  d.Load(0x200, {0x4C, 0x00, 0x02});
  // Without a fourth argument the default bound applies, and the count must match it exactly.
  EXPECT_EQ(CallRoutine(d.cpu, 0x200, 0), CallEnd::kBound);
  EXPECT_EQ(d.cpu.instructions, uint64_t(kRoutineInstructionBound));
}

// Both ends of the window are inclusive: 0xD7FF is logged, while 0xD800 is ordinary RAM.
TEST(SidCpu, WritesInTheWindowLeaveRamAlone) {
  Bench b;
  // STA $D418; STA $D7FF; STA $D800; INC $D400 (reads RAM, writes the window)
  b.Load(0x200, {0x8D, 0x18, 0xD4, 0x8D, 0xFF, 0xD7, 0x8D, 0x00, 0xD8, 0xEE, 0x00, 0xD4, 0x60});
  // INC must read this RAM byte and send 0x42 to the log, leaving 0x41 in place. Reads are not
  // redirected by the window.
  b.ram[0xD400] = 0x41;
  CallRoutine(b.cpu, 0x200, 0x0F);
  EXPECT_EQ(b.ram[0xD418], 0x00);
  EXPECT_EQ(b.ram[0xD7FF], 0x00);
  EXPECT_EQ(b.ram[0xD800], 0x0F);
  EXPECT_EQ(b.ram[0xD400], 0x41);
  // Listed in program order, so a reordered, doubled or dropped write fails the comparison.
  const std::vector<std::pair<uint16_t, uint8_t>> want = {{0xD418, 0x0F}, {0xD7FF, 0x0F}, {0xD400, 0x42}};
  EXPECT_EQ(b.io_writes, want);
}

// The hook runs while pc still points at the instruction about to execute. Called afterwards, it
// would miss LDA and begin with INX.
TEST(SidCpu, TraceSeesEveryInstructionBeforeItRuns) {
  Bench b;
  b.Load(0x200, {0xA9, 0x01, 0xE8, 0x60});
  std::vector<std::string> lines;
  // The CPU holds just a pointer to this vector, so it has to outlive the CallRoutine below.
  b.cpu.trace_context = &lines;
  b.cpu.trace = [](void* c, const Cpu6502& cpu) {
    static_cast<std::vector<std::string>*>(c)->push_back(Disassemble(cpu.ram, cpu.r.pc));
  };
  CallRoutine(b.cpu, 0x200, 0);
  const std::vector<std::string> want = {"LDA #$01", "INX", "RTS"};
  EXPECT_EQ(lines, want);
}

}  // namespace
}  // namespace kalv

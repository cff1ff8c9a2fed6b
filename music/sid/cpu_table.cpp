/*
 * Holds the table that ties an opcode byte to its mnemonic, addressing mode and operation, and
 * turns instructions into text for traces. StepCpu indexes the table directly with the byte
 * fetched from RAM, so a row's position is its opcode and the hex labels are only for the reader;
 * all 256 rows must stay present and in order. The text side is a chain: a trace line asks the
 * disassembler for the instruction, which reads the same table and takes its size from the
 * addressing mode. That side only reads RAM and registers, so tracing does not change how a tune
 * runs.
 */
#include "music/sid/cpu_table.h"

#include <cstdio>

#include "music/sid/cpu_ops.h"

namespace kalv {

using M = AddrMode;

// Rows of 16 as in the datasheet's opcode matrix (high nibble, low nibble).
// The undocumented entries behave as the NMOS chip does; the one-, two- and
// three-byte NOPs skip their operands by their addressing mode.
const std::array<Opcode, 256> kOpcodes = {{
    /* 00 */ {"BRK", M::kImplied, op::BRK, true},
    /* 01 */ {"ORA", M::kIndirectX, op::ORA, true},
    /* 02 */ {"JAM", M::kImplied, op::JAM, false},
    /* 03 */ {"SLO", M::kIndirectX, op::SLO, false},
    /* 04 */ {"NOP", M::kZeroPage, op::NOP, false},
    /* 05 */ {"ORA", M::kZeroPage, op::ORA, true},
    /* 06 */ {"ASL", M::kZeroPage, op::ASL, true},
    /* 07 */ {"SLO", M::kZeroPage, op::SLO, false},
    /* 08 */ {"PHP", M::kImplied, op::PHP, true},
    /* 09 */ {"ORA", M::kImmediate, op::ORA, true},
    /* 0A */ {"ASL", M::kAccumulator, op::ASL_A, true},
    /* 0B */ {"ANC", M::kImmediate, op::ANC, false},
    /* 0C */ {"NOP", M::kAbsolute, op::NOP, false},
    /* 0D */ {"ORA", M::kAbsolute, op::ORA, true},
    /* 0E */ {"ASL", M::kAbsolute, op::ASL, true},
    /* 0F */ {"SLO", M::kAbsolute, op::SLO, false},
    /* 10 */ {"BPL", M::kRelative, op::BPL, true},
    /* 11 */ {"ORA", M::kIndirectY, op::ORA, true},
    /* 12 */ {"JAM", M::kImplied, op::JAM, false},
    /* 13 */ {"SLO", M::kIndirectY, op::SLO, false},
    /* 14 */ {"NOP", M::kZeroPageX, op::NOP, false},
    /* 15 */ {"ORA", M::kZeroPageX, op::ORA, true},
    /* 16 */ {"ASL", M::kZeroPageX, op::ASL, true},
    /* 17 */ {"SLO", M::kZeroPageX, op::SLO, false},
    /* 18 */ {"CLC", M::kImplied, op::CLC, true},
    /* 19 */ {"ORA", M::kAbsoluteY, op::ORA, true},
    /* 1A */ {"NOP", M::kImplied, op::NOP, false},
    /* 1B */ {"SLO", M::kAbsoluteY, op::SLO, false},
    /* 1C */ {"NOP", M::kAbsoluteX, op::NOP, false},
    /* 1D */ {"ORA", M::kAbsoluteX, op::ORA, true},
    /* 1E */ {"ASL", M::kAbsoluteX, op::ASL, true},
    /* 1F */ {"SLO", M::kAbsoluteX, op::SLO, false},
    /* 20 */ {"JSR", M::kAbsolute, op::JSR, true},
    /* 21 */ {"AND", M::kIndirectX, op::AND, true},
    /* 22 */ {"JAM", M::kImplied, op::JAM, false},
    /* 23 */ {"RLA", M::kIndirectX, op::RLA, false},
    /* 24 */ {"BIT", M::kZeroPage, op::BIT, true},
    /* 25 */ {"AND", M::kZeroPage, op::AND, true},
    /* 26 */ {"ROL", M::kZeroPage, op::ROL, true},
    /* 27 */ {"RLA", M::kZeroPage, op::RLA, false},
    /* 28 */ {"PLP", M::kImplied, op::PLP, true},
    /* 29 */ {"AND", M::kImmediate, op::AND, true},
    /* 2A */ {"ROL", M::kAccumulator, op::ROL_A, true},
    /* 2B */ {"ANC", M::kImmediate, op::ANC, false},
    /* 2C */ {"BIT", M::kAbsolute, op::BIT, true},
    /* 2D */ {"AND", M::kAbsolute, op::AND, true},
    /* 2E */ {"ROL", M::kAbsolute, op::ROL, true},
    /* 2F */ {"RLA", M::kAbsolute, op::RLA, false},
    /* 30 */ {"BMI", M::kRelative, op::BMI, true},
    /* 31 */ {"AND", M::kIndirectY, op::AND, true},
    /* 32 */ {"JAM", M::kImplied, op::JAM, false},
    /* 33 */ {"RLA", M::kIndirectY, op::RLA, false},
    /* 34 */ {"NOP", M::kZeroPageX, op::NOP, false},
    /* 35 */ {"AND", M::kZeroPageX, op::AND, true},
    /* 36 */ {"ROL", M::kZeroPageX, op::ROL, true},
    /* 37 */ {"RLA", M::kZeroPageX, op::RLA, false},
    /* 38 */ {"SEC", M::kImplied, op::SEC, true},
    /* 39 */ {"AND", M::kAbsoluteY, op::AND, true},
    /* 3A */ {"NOP", M::kImplied, op::NOP, false},
    /* 3B */ {"RLA", M::kAbsoluteY, op::RLA, false},
    /* 3C */ {"NOP", M::kAbsoluteX, op::NOP, false},
    /* 3D */ {"AND", M::kAbsoluteX, op::AND, true},
    /* 3E */ {"ROL", M::kAbsoluteX, op::ROL, true},
    /* 3F */ {"RLA", M::kAbsoluteX, op::RLA, false},
    /* 40 */ {"RTI", M::kImplied, op::RTI, true},
    /* 41 */ {"EOR", M::kIndirectX, op::EOR, true},
    /* 42 */ {"JAM", M::kImplied, op::JAM, false},
    /* 43 */ {"SRE", M::kIndirectX, op::SRE, false},
    /* 44 */ {"NOP", M::kZeroPage, op::NOP, false},
    /* 45 */ {"EOR", M::kZeroPage, op::EOR, true},
    /* 46 */ {"LSR", M::kZeroPage, op::LSR, true},
    /* 47 */ {"SRE", M::kZeroPage, op::SRE, false},
    /* 48 */ {"PHA", M::kImplied, op::PHA, true},
    /* 49 */ {"EOR", M::kImmediate, op::EOR, true},
    /* 4A */ {"LSR", M::kAccumulator, op::LSR_A, true},
    /* 4B */ {"ALR", M::kImmediate, op::ALR, false},
    /* 4C */ {"JMP", M::kAbsolute, op::JMP, true},
    /* 4D */ {"EOR", M::kAbsolute, op::EOR, true},
    /* 4E */ {"LSR", M::kAbsolute, op::LSR, true},
    /* 4F */ {"SRE", M::kAbsolute, op::SRE, false},
    /* 50 */ {"BVC", M::kRelative, op::BVC, true},
    /* 51 */ {"EOR", M::kIndirectY, op::EOR, true},
    /* 52 */ {"JAM", M::kImplied, op::JAM, false},
    /* 53 */ {"SRE", M::kIndirectY, op::SRE, false},
    /* 54 */ {"NOP", M::kZeroPageX, op::NOP, false},
    /* 55 */ {"EOR", M::kZeroPageX, op::EOR, true},
    /* 56 */ {"LSR", M::kZeroPageX, op::LSR, true},
    /* 57 */ {"SRE", M::kZeroPageX, op::SRE, false},
    /* 58 */ {"CLI", M::kImplied, op::CLI, true},
    /* 59 */ {"EOR", M::kAbsoluteY, op::EOR, true},
    /* 5A */ {"NOP", M::kImplied, op::NOP, false},
    /* 5B */ {"SRE", M::kAbsoluteY, op::SRE, false},
    /* 5C */ {"NOP", M::kAbsoluteX, op::NOP, false},
    /* 5D */ {"EOR", M::kAbsoluteX, op::EOR, true},
    /* 5E */ {"LSR", M::kAbsoluteX, op::LSR, true},
    /* 5F */ {"SRE", M::kAbsoluteX, op::SRE, false},
    /* 60 */ {"RTS", M::kImplied, op::RTS, true},
    /* 61 */ {"ADC", M::kIndirectX, op::ADC, true},
    /* 62 */ {"JAM", M::kImplied, op::JAM, false},
    /* 63 */ {"RRA", M::kIndirectX, op::RRA, false},
    /* 64 */ {"NOP", M::kZeroPage, op::NOP, false},
    /* 65 */ {"ADC", M::kZeroPage, op::ADC, true},
    /* 66 */ {"ROR", M::kZeroPage, op::ROR, true},
    /* 67 */ {"RRA", M::kZeroPage, op::RRA, false},
    /* 68 */ {"PLA", M::kImplied, op::PLA, true},
    /* 69 */ {"ADC", M::kImmediate, op::ADC, true},
    /* 6A */ {"ROR", M::kAccumulator, op::ROR_A, true},
    /* 6B */ {"ARR", M::kImmediate, op::ARR, false},
    /* 6C */ {"JMP", M::kIndirect, op::JMP, true},
    /* 6D */ {"ADC", M::kAbsolute, op::ADC, true},
    /* 6E */ {"ROR", M::kAbsolute, op::ROR, true},
    /* 6F */ {"RRA", M::kAbsolute, op::RRA, false},
    /* 70 */ {"BVS", M::kRelative, op::BVS, true},
    /* 71 */ {"ADC", M::kIndirectY, op::ADC, true},
    /* 72 */ {"JAM", M::kImplied, op::JAM, false},
    /* 73 */ {"RRA", M::kIndirectY, op::RRA, false},
    /* 74 */ {"NOP", M::kZeroPageX, op::NOP, false},
    /* 75 */ {"ADC", M::kZeroPageX, op::ADC, true},
    /* 76 */ {"ROR", M::kZeroPageX, op::ROR, true},
    /* 77 */ {"RRA", M::kZeroPageX, op::RRA, false},
    /* 78 */ {"SEI", M::kImplied, op::SEI, true},
    /* 79 */ {"ADC", M::kAbsoluteY, op::ADC, true},
    /* 7A */ {"NOP", M::kImplied, op::NOP, false},
    /* 7B */ {"RRA", M::kAbsoluteY, op::RRA, false},
    /* 7C */ {"NOP", M::kAbsoluteX, op::NOP, false},
    /* 7D */ {"ADC", M::kAbsoluteX, op::ADC, true},
    /* 7E */ {"ROR", M::kAbsoluteX, op::ROR, true},
    /* 7F */ {"RRA", M::kAbsoluteX, op::RRA, false},
    /* 80 */ {"NOP", M::kImmediate, op::NOP, false},
    /* 81 */ {"STA", M::kIndirectX, op::STA, true},
    /* 82 */ {"NOP", M::kImmediate, op::NOP, false},
    /* 83 */ {"SAX", M::kIndirectX, op::SAX, false},
    /* 84 */ {"STY", M::kZeroPage, op::STY, true},
    /* 85 */ {"STA", M::kZeroPage, op::STA, true},
    /* 86 */ {"STX", M::kZeroPage, op::STX, true},
    /* 87 */ {"SAX", M::kZeroPage, op::SAX, false},
    /* 88 */ {"DEY", M::kImplied, op::DEY, true},
    /* 89 */ {"NOP", M::kImmediate, op::NOP, false},
    /* 8A */ {"TXA", M::kImplied, op::TXA, true},
    /* 8B */ {"ANE", M::kImmediate, op::ANE, false},
    /* 8C */ {"STY", M::kAbsolute, op::STY, true},
    /* 8D */ {"STA", M::kAbsolute, op::STA, true},
    /* 8E */ {"STX", M::kAbsolute, op::STX, true},
    /* 8F */ {"SAX", M::kAbsolute, op::SAX, false},
    /* 90 */ {"BCC", M::kRelative, op::BCC, true},
    /* 91 */ {"STA", M::kIndirectY, op::STA, true},
    /* 92 */ {"JAM", M::kImplied, op::JAM, false},
    /* 93 */ {"SHA", M::kIndirectY, op::SHA, false},
    /* 94 */ {"STY", M::kZeroPageX, op::STY, true},
    /* 95 */ {"STA", M::kZeroPageX, op::STA, true},
    /* 96 */ {"STX", M::kZeroPageY, op::STX, true},
    /* 97 */ {"SAX", M::kZeroPageY, op::SAX, false},
    /* 98 */ {"TYA", M::kImplied, op::TYA, true},
    /* 99 */ {"STA", M::kAbsoluteY, op::STA, true},
    /* 9A */ {"TXS", M::kImplied, op::TXS, true},
    /* 9B */ {"TAS", M::kAbsoluteY, op::TAS, false},
    /* 9C */ {"SHY", M::kAbsoluteX, op::SHY, false},
    /* 9D */ {"STA", M::kAbsoluteX, op::STA, true},
    /* 9E */ {"SHX", M::kAbsoluteY, op::SHX, false},
    /* 9F */ {"SHA", M::kAbsoluteY, op::SHA, false},
    /* A0 */ {"LDY", M::kImmediate, op::LDY, true},
    /* A1 */ {"LDA", M::kIndirectX, op::LDA, true},
    /* A2 */ {"LDX", M::kImmediate, op::LDX, true},
    /* A3 */ {"LAX", M::kIndirectX, op::LAX, false},
    /* A4 */ {"LDY", M::kZeroPage, op::LDY, true},
    /* A5 */ {"LDA", M::kZeroPage, op::LDA, true},
    /* A6 */ {"LDX", M::kZeroPage, op::LDX, true},
    /* A7 */ {"LAX", M::kZeroPage, op::LAX, false},
    /* A8 */ {"TAY", M::kImplied, op::TAY, true},
    /* A9 */ {"LDA", M::kImmediate, op::LDA, true},
    /* AA */ {"TAX", M::kImplied, op::TAX, true},
    /* AB */ {"LXA", M::kImmediate, op::LXA, false},
    /* AC */ {"LDY", M::kAbsolute, op::LDY, true},
    /* AD */ {"LDA", M::kAbsolute, op::LDA, true},
    /* AE */ {"LDX", M::kAbsolute, op::LDX, true},
    /* AF */ {"LAX", M::kAbsolute, op::LAX, false},
    /* B0 */ {"BCS", M::kRelative, op::BCS, true},
    /* B1 */ {"LDA", M::kIndirectY, op::LDA, true},
    /* B2 */ {"JAM", M::kImplied, op::JAM, false},
    /* B3 */ {"LAX", M::kIndirectY, op::LAX, false},
    /* B4 */ {"LDY", M::kZeroPageX, op::LDY, true},
    /* B5 */ {"LDA", M::kZeroPageX, op::LDA, true},
    /* B6 */ {"LDX", M::kZeroPageY, op::LDX, true},
    /* B7 */ {"LAX", M::kZeroPageY, op::LAX, false},
    /* B8 */ {"CLV", M::kImplied, op::CLV, true},
    /* B9 */ {"LDA", M::kAbsoluteY, op::LDA, true},
    /* BA */ {"TSX", M::kImplied, op::TSX, true},
    /* BB */ {"LAS", M::kAbsoluteY, op::LAS, false},
    /* BC */ {"LDY", M::kAbsoluteX, op::LDY, true},
    /* BD */ {"LDA", M::kAbsoluteX, op::LDA, true},
    /* BE */ {"LDX", M::kAbsoluteY, op::LDX, true},
    /* BF */ {"LAX", M::kAbsoluteY, op::LAX, false},
    /* C0 */ {"CPY", M::kImmediate, op::CPY, true},
    /* C1 */ {"CMP", M::kIndirectX, op::CMP, true},
    /* C2 */ {"NOP", M::kImmediate, op::NOP, false},
    /* C3 */ {"DCP", M::kIndirectX, op::DCP, false},
    /* C4 */ {"CPY", M::kZeroPage, op::CPY, true},
    /* C5 */ {"CMP", M::kZeroPage, op::CMP, true},
    /* C6 */ {"DEC", M::kZeroPage, op::DEC, true},
    /* C7 */ {"DCP", M::kZeroPage, op::DCP, false},
    /* C8 */ {"INY", M::kImplied, op::INY, true},
    /* C9 */ {"CMP", M::kImmediate, op::CMP, true},
    /* CA */ {"DEX", M::kImplied, op::DEX, true},
    /* CB */ {"SBX", M::kImmediate, op::SBX, false},
    /* CC */ {"CPY", M::kAbsolute, op::CPY, true},
    /* CD */ {"CMP", M::kAbsolute, op::CMP, true},
    /* CE */ {"DEC", M::kAbsolute, op::DEC, true},
    /* CF */ {"DCP", M::kAbsolute, op::DCP, false},
    /* D0 */ {"BNE", M::kRelative, op::BNE, true},
    /* D1 */ {"CMP", M::kIndirectY, op::CMP, true},
    /* D2 */ {"JAM", M::kImplied, op::JAM, false},
    /* D3 */ {"DCP", M::kIndirectY, op::DCP, false},
    /* D4 */ {"NOP", M::kZeroPageX, op::NOP, false},
    /* D5 */ {"CMP", M::kZeroPageX, op::CMP, true},
    /* D6 */ {"DEC", M::kZeroPageX, op::DEC, true},
    /* D7 */ {"DCP", M::kZeroPageX, op::DCP, false},
    /* D8 */ {"CLD", M::kImplied, op::CLD, true},
    /* D9 */ {"CMP", M::kAbsoluteY, op::CMP, true},
    /* DA */ {"NOP", M::kImplied, op::NOP, false},
    /* DB */ {"DCP", M::kAbsoluteY, op::DCP, false},
    /* DC */ {"NOP", M::kAbsoluteX, op::NOP, false},
    /* DD */ {"CMP", M::kAbsoluteX, op::CMP, true},
    /* DE */ {"DEC", M::kAbsoluteX, op::DEC, true},
    /* DF */ {"DCP", M::kAbsoluteX, op::DCP, false},
    /* E0 */ {"CPX", M::kImmediate, op::CPX, true},
    /* E1 */ {"SBC", M::kIndirectX, op::SBC, true},
    /* E2 */ {"NOP", M::kImmediate, op::NOP, false},
    /* E3 */ {"ISC", M::kIndirectX, op::ISC, false},
    /* E4 */ {"CPX", M::kZeroPage, op::CPX, true},
    /* E5 */ {"SBC", M::kZeroPage, op::SBC, true},
    /* E6 */ {"INC", M::kZeroPage, op::INC, true},
    /* E7 */ {"ISC", M::kZeroPage, op::ISC, false},
    /* E8 */ {"INX", M::kImplied, op::INX, true},
    /* E9 */ {"SBC", M::kImmediate, op::SBC, true},
    /* EA */ {"NOP", M::kImplied, op::NOP, true},
    /* EB */ {"SBC", M::kImmediate, op::SBC, false},
    /* EC */ {"CPX", M::kAbsolute, op::CPX, true},
    /* ED */ {"SBC", M::kAbsolute, op::SBC, true},
    /* EE */ {"INC", M::kAbsolute, op::INC, true},
    /* EF */ {"ISC", M::kAbsolute, op::ISC, false},
    /* F0 */ {"BEQ", M::kRelative, op::BEQ, true},
    /* F1 */ {"SBC", M::kIndirectY, op::SBC, true},
    /* F2 */ {"JAM", M::kImplied, op::JAM, false},
    /* F3 */ {"ISC", M::kIndirectY, op::ISC, false},
    /* F4 */ {"NOP", M::kZeroPageX, op::NOP, false},
    /* F5 */ {"SBC", M::kZeroPageX, op::SBC, true},
    /* F6 */ {"INC", M::kZeroPageX, op::INC, true},
    /* F7 */ {"ISC", M::kZeroPageX, op::ISC, false},
    /* F8 */ {"SED", M::kImplied, op::SED, true},
    /* F9 */ {"SBC", M::kAbsoluteY, op::SBC, true},
    /* FA */ {"NOP", M::kImplied, op::NOP, false},
    /* FB */ {"ISC", M::kAbsoluteY, op::ISC, false},
    /* FC */ {"NOP", M::kAbsoluteX, op::NOP, false},
    /* FD */ {"SBC", M::kAbsoluteX, op::SBC, true},
    /* FE */ {"INC", M::kAbsoluteX, op::INC, true},
    /* FF */ {"ISC", M::kAbsoluteX, op::ISC, false},
}};

// The size in bytes, opcode included, follows from the addressing mode alone. StepCpu does not
// call this but moves PC by amounts written into its own switch, so the two must agree: a change
// made only here would alter the bytes shown in a trace, not the execution. BRK is listed as
// implied and therefore counts as one byte.
int InstructionLength(AddrMode mode) {
  switch (mode) {
    case M::kImplied:
    // The accumulator forms name A in the text, but A takes no operand byte, so ASL A is as short
    // as an implied instruction.
    case M::kAccumulator:
      return 1;
    case M::kAbsolute:
    case M::kAbsoluteX:
    case M::kAbsoluteY:
    // This is the JMP through a 16-bit pointer. The two indexed indirect modes hold a zero page
    // address instead, and so fall under the default with two bytes.
    case M::kIndirect:
      return 3;
    // One operand byte: immediate, the zero page modes, both indexed indirect modes and relative.
    // A mode added to AddrMode also lands here until it gets a case of its own, so a new
    // three-byte mode would be reported one byte short.
    default:
      return 2;
  }
}

// Writes the instruction at pc in the usual assembler notation without executing it. The notation
// shows the operand as it stands in the code, not the address the CPU would reach after indexing
// or following a pointer; a branch is the exception and shows its target. The index registers are
// not needed, so RAM and an address are enough. RAM must be the full 65,536 bytes, because pc may
// have any value.
std::string Disassemble(const uint8_t* ram, uint16_t pc, int* length) {
  const Opcode& o = kOpcodes[ram[pc]];
  // The casts wrap the operand addresses as StepCpu does: for an instruction at 0xFFFF the two
  // bytes come from 0x0000 and 0x0001. Both are fetched whatever the length, which is harmless
  // because the cases below use only what their mode has.
  const unsigned b1 = ram[uint16_t(pc + 1)], b2 = ram[uint16_t(pc + 2)];
  // The low byte comes first in memory: the operand bytes 0x34 0x12 give 0x1234.
  const unsigned word = b1 | b2 << 8;
  // The longest texts, such as "JMP ($1234)" or "LDA $1234,X", have 11 characters, so the buffer
  // has room to spare. It starts without contents, so each addressing mode used in the table needs
  // a case that fills it.
  char text[32];
  switch (o.mode) {
    case M::kImplied: std::snprintf(text, sizeof text, "%s", o.mnemonic); break;
    case M::kAccumulator: std::snprintf(text, sizeof text, "%s A", o.mnemonic); break;
    case M::kImmediate: std::snprintf(text, sizeof text, "%s #$%02X", o.mnemonic, b1); break;
    // The number of digits tells the modes apart: "LDA $12" is the two-byte zero page form, while
    // "LDA $0012" is the three-byte absolute form that reaches the same address.
    case M::kZeroPage: std::snprintf(text, sizeof text, "%s $%02X", o.mnemonic, b1); break;
    case M::kZeroPageX: std::snprintf(text, sizeof text, "%s $%02X,X", o.mnemonic, b1); break;
    case M::kZeroPageY: std::snprintf(text, sizeof text, "%s $%02X,Y", o.mnemonic, b1); break;
    case M::kAbsolute: std::snprintf(text, sizeof text, "%s $%04X", o.mnemonic, word); break;
    case M::kAbsoluteX: std::snprintf(text, sizeof text, "%s $%04X,X", o.mnemonic, word); break;
    case M::kAbsoluteY: std::snprintf(text, sizeof text, "%s $%04X,Y", o.mnemonic, word); break;
    // The address shown is that of the pointer. The jump target is not looked up, since it depends
    // on what RAM holds when the instruction runs.
    case M::kIndirect: std::snprintf(text, sizeof text, "%s ($%04X)", o.mnemonic, word); break;
    // The place of the index follows the order of work in StepCpu: here X is added to the zero
    // page address before the pointer is fetched, whereas in the next case Y is added to the
    // pointer after it has been fetched.
    case M::kIndirectX: std::snprintf(text, sizeof text, "%s ($%02X,X)", o.mnemonic, b1); break;
    case M::kIndirectY: std::snprintf(text, sizeof text, "%s ($%02X),Y", o.mnemonic, b1); break;
    case M::kRelative:
      // The target is worked out as StepCpu does it. The cast to int8_t makes the offset signed:
      // at 0x1000 the operand 0xFB means -5, so the target is 0x1000 + 2 - 5 = 0x0FFD. The cast to
      // uint16_t wraps at the ends of memory: 0xFFFE with operand 0x10 gives 0x0010. The outer
      // cast supplies the unsigned value that %X expects.
      std::snprintf(text, sizeof text, "%s $%04X", o.mnemonic, unsigned(uint16_t(pc + 2 + int8_t(b1))));
      break;
  }
  // A caller that wants only the text may pass null.
  if (length) *length = InstructionLength(o.mode);
  // The return type makes a std::string from the local buffer, so the caller gets its own copy.
  return text;
}

// Formats one line from the CPU's present state: the address, the raw bytes, the instruction and
// the registers. StepCpu calls its trace hook before decoding, so a line made from within the hook
// shows the registers as they are before the instruction takes effect; its results appear in the
// line after it. The CPU is taken as const and nothing in it is altered.
std::string TraceLine(const Cpu6502& cpu) {
  int length = 1;
  const std::string text = Disassemble(cpu.ram, cpu.r.pc, &length);
  // Three bytes at three characters each, plus the final zero, need 10 places.
  char bytes[12] = "";
  for (int i = 0; i < length; ++i) {
    // Each byte takes two digits and a space, so byte i starts at 3 * i and overwrites the zero
    // that ended the previous one. For A9 0F the result is "A9 0F " with its trailing space. The
    // cast wraps the address, so an instruction that runs past 0xFFFF shows the same bytes that
    // the disassembler read.
    std::snprintf(bytes + 3 * i, sizeof bytes - 3 * i, "%02X ", cpu.ram[uint16_t(cpu.r.pc + i)]);
  }
  char line[96];
  // The fixed widths keep the registers in one column whatever the instruction: 9 characters hold
  // the bytes of a three-byte instruction, and 13 hold the longest instruction text of 11. A whole
  // line is 54 characters, well within the buffer; widening a column or adding a register has to
  // keep that true. There is no line break at the end, so a caller that writes several lines must
  // add its own.
  std::snprintf(line, sizeof line, "%04X  %-9s %-13s A=%02X X=%02X Y=%02X P=%02X S=%02X", cpu.r.pc, bytes,
                text.c_str(), cpu.r.a, cpu.r.x, cpu.r.y, cpu.r.p, cpu.r.s);
  return line;
}

}  // namespace kalv

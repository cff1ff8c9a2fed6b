// kalv-pack's script assembler and disassembler: the text form's commands,
// labels, registers and comments, its one-line errors, and the round trip
// from bytes to text and back.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "effects/script/script_commands.h"
#include "tools/kalv_pack/script_assembler.h"

namespace kalv::pack {
namespace {

using Commands = std::vector<std::pair<int32_t, int32_t>>;

// Each pair becomes four bytes, opcode first, with the low byte of each value before the high one.
// The cast to 16 bits drops the sign and anything above it: -100 is 0xFF9C and goes out as 9C FF,
// and -1 and 0xFFFF give the same two bytes.
std::vector<uint8_t> Bytes(const Commands& commands) {
  std::vector<uint8_t> out;
  for (const auto& [o, a] : commands) {
    for (const auto v : {static_cast<uint16_t>(o), static_cast<uint16_t>(a)}) {
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
  return out;
}

// The script as its whole 5,120 bytes.
std::vector<uint8_t> Proper(std::vector<uint8_t> b) {
  // The zero bytes that fill the rest read as END 0 commands, so a short script and the same
  // script with trailing zero commands compare equal. An input above kScriptBytes would be cut
  // instead.
  b.resize(kScriptBytes, 0);
  return b;
}

// In the expected pairs a label is opcode 5 with its number as argument, and the jumps 6 and 7
// carry the number they go to. A register is 0x7FF0 plus its digit, whether it stands as the
// opcode (R0 = 7) or as an argument (SET_X R3).
TEST(ScriptAssemblerTest, CommandsLabelsRegistersAndComments) {
  const char* text =
      "; a comment line\n"
      "start:                # the first label gets number 1\n"
      "    WAIT 4\n"
      "    select 11         ; names in any case\n"
      "    SET_ZOOM -100\n"
      "    ON 25\n"
      "    R0 = 7\n"
      "    R1=R3\n"
      "    SET_X R3\n"
      "    FADE_COLOUR 0xF0F\n"
      "    SET_ANGLE_Z 0xFFFF    # 16 bits, read as -1\n"
      "    GOSUB sub\n"
      "    GOTO start\n"
      "    GOTO 44\n"
      "L44: RETURN\n"
      "sub: NEXT\n"
      "    RAW 95 R9\n"
      "    END\n";
  const ScriptAssembly a = AssembleScript(text);
  // A failed assembly ends the test here with its line and reason, before the bytes are compared.
  ASSERT_TRUE(a.ok) << a.error_line << ": " << a.error;
  // "sub" takes 2: 1 is start's, 44 is written as a number.
  EXPECT_EQ(a.bytes, Bytes({{5, 1},
                            {12, 4},
                            {16, 11},
                            {23, -100},
                            {1, 25},
                            {0x7FF0, 7},
                            {0x7FF1, 0x7FF3},
                            {21, 0x7FF3},
                            {91, 0xF0F},
                            {34, -1},
                            {7, 2},
                            {6, 1},
                            {6, 44},
                            {5, 44},
                            {8, 0},
                            {5, 2},
                            {10, 0},
                            {95, 0x7FF9},
                            {0, 0}}));
}

// A named label must take a number that nothing else in the script uses, even where that use comes
// later in the text or is just a jump. Here LABEL 1, GOTO 2 and L3 hold 1 to 3, so a becomes 4 and
// b becomes 5, and the jumps to them follow.
TEST(ScriptAssemblerTest, AutomaticLabelsAvoidNumbersTheScriptUses) {
  const ScriptAssembly a = AssembleScript("a:\nLABEL 1\nGOTO 2\nL3:\nb:\nGOTO a\nGOTO b\n");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.bytes, Bytes({{5, 4}, {5, 1}, {6, 2}, {5, 3}, {5, 5}, {6, 4}, {6, 5}}));
}

// The reported line is the one that holds the faulty text, counted from 1 with blank lines
// included. For a jump to a label that does not exist it is the jump's own line, though that can
// be known just after the whole text has been read.
TEST(ScriptAssemblerTest, ErrorsNameTheLineAndTheReason) {
  struct Case {
    std::string text;
    uint32_t line;
    std::string reason;
  };
  std::string long_script;
  // The <= writes one line more than fits, 1,281 in all, so the error is expected on the last
  // line.
  for (uint32_t i = 0; i <= kScriptCommandCount; ++i) long_script += "WAIT 1\n";
  const Case cases[] = {
      {"WAIT 1\nWIAT 2\n", 2, "unknown command 'WIAT'"},
      {"SET_X 65536\n", 1, "argument 65536 is outside 16 bits (-32768 to 65535)"},
      {"\n\nSET_X -32769\n", 3, "argument -32769 is outside 16 bits (-32768 to 65535)"},
      {"GOTO there\nhere:\n", 1, "unknown label 'there'"},
      {long_script, kScriptCommandCount + 1, "the script has more than 1280 commands"},
      {"WAIT\n", 1, "WAIT needs an argument"},
      {"a:\na:\n", 2, "label 'a' is already defined on line 1"},
      {"WAIT 1 2\n", 1, "unexpected '2' after the command"},
      {"SET_X foo\n", 1, "bad argument 'foo' (a number or R0-R9)"},
      {"R0 7\n", 1, "a register is set as R0 = VALUE"},
      {"R0 = R12\n", 1, "bad argument 'R12' (a number or R0-R9)"},
      {"R1:\n", 1, "bad label name 'R1'"},
      {"L40000:\n", 1, "label number of 'L40000' is above 32767"},
      {"RAW 70000 1\n", 1, "opcode 70000 is outside 16 bits"},
  };
  for (const Case& c : cases) {
    const ScriptAssembly a = AssembleScript(c.text);
    EXPECT_FALSE(a.ok) << c.reason;
    EXPECT_EQ(a.error_line, c.line) << c.reason;
    EXPECT_EQ(a.error, c.reason);
  }
  // Exactly 1,280 commands fit.
  long_script.resize(long_script.size() - 7);
  // The seven characters cut off are one "WAIT 1" with its newline, which takes the script from
  // 1,281 commands back to the limit.
  EXPECT_TRUE(AssembleScript(long_script).ok);
}

// Label 3 becomes a name at its first place, and the second one has to stay a LABEL command
// because a name can be defined once. GOTO 9 keeps its number, as no label 9 exists, and -2 cannot
// form a label name. RETURN shows its argument when it is not 0. The END in the middle is printed
// because commands follow it, while the zero commands that pad the script to its full size are
// left out.
TEST(ScriptAssemblerTest, DisassemblyNamesLabelsAndJumps) {
  const std::vector<uint8_t> script = Proper(Bytes({{5, 3},
                                                    {6, 3},
                                                    {6, 9},
                                                    {5, 3},
                                                    {5, -2},
                                                    {0x7FF2, 0x7FF0},
                                                    {91, 0xFFF},
                                                    {91, -1},
                                                    {8, 0},
                                                    {8, 6},
                                                    {0, 0},
                                                    {200, -7},
                                                    {43, 0x7FF9}}));
  EXPECT_EQ(DisassembleScript(script),
            "L3:\n"
            "    GOTO L3\n"
            "    GOTO 9\n"
            "    LABEL 3\n"
            "    LABEL -2\n"
            "    R2 = R0\n"
            "    FADE_COLOUR 0xFFF\n"
            "    FADE_COLOUR -1\n"
            "    RETURN\n"
            "    RETURN 6\n"
            "    END\n"
            "    RAW 200 -7\n"
            "    ADD_ITEM R9\n");
}

// The fixed seed gives the same 200 scripts on each run, so a failure can be repeated; the failing
// text is printed with it.
TEST(ScriptAssemblerTest, AnyScriptAssemblesBackToItsBytes) {
  // Random commands: mostly named ones with small arguments, some labels and
  // jumps, registers, unused opcodes and any 16-bit values.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    Commands commands;
    const int n = static_cast<int>(rng() % 60) + 1;
    for (int i = 0; i < n; ++i) {
      const uint32_t kind = rng() % 6;
      const int32_t any = static_cast<int16_t>(static_cast<uint16_t>(rng()));
      // The range is -2 to 9, narrow enough for labels and jumps in one script to meet on the same
      // number and to repeat it.
      const int32_t small = static_cast<int32_t>(rng() % 12) - 2;
      switch (kind) {
        case 0: commands.push_back({static_cast<int32_t>(rng() % 95), small}); break;
        // Opcodes 5 to 7 are the label and the two jumps, the commands whose text depends on the
        // rest of the script.
        case 1: commands.push_back({5 + static_cast<int32_t>(rng() % 3), small}); break;
        case 2: commands.push_back({kScriptFirstRegister + static_cast<int32_t>(rng() % 10), any}); break;
        // The argument runs from the first register to 11 above it, so it also takes two values
        // just past R9, which have to survive as plain numbers.
        case 3: commands.push_back({static_cast<int32_t>(rng() % 95), kScriptFirstRegister + small + 2}); break;
        case 4: commands.push_back({any, any}); break;
        default: commands.push_back({static_cast<int32_t>(rng() % 95), any}); break;
      }
    }
    const std::vector<uint8_t> script = Proper(Bytes(commands));
    const std::string text = DisassembleScript(script);
    const ScriptAssembly a = AssembleScript(text);
    ASSERT_TRUE(a.ok) << a.error_line << ": " << a.error << "\n" << text;
    // The assembled side is filled up as well, because the text leaves out trailing zero commands
    // and so assembles to fewer bytes than the script had.
    EXPECT_EQ(Proper(a.bytes), script) << text;
  }
}

}  // namespace
}  // namespace kalv::pack

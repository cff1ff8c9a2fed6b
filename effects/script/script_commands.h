// The sequence script's commands: their names, their arguments and the
// script's binary layout (the opcodes themselves are op:: names of
// layer/script_opcodes.h, which the layers' tables use too). The
// interpreter, its trace, kalv-pack's assembler and its disassembler all
// read this one table, so a name means the same everywhere.
#pragma once

#include <cstdint>
#include <string_view>

#include "layer/script_opcodes.h"

namespace kalv {

// The script proper: up to 1,280 commands of 4 bytes (16-bit opcode, 16-bit
// argument, both signed little-endian) from the first byte of the script
// slot, which is 8 bytes longer.
constexpr uint32_t kScriptCommandBytes = 4;
constexpr uint32_t kScriptBytes = 5120;
constexpr uint32_t kScriptCommandCount = kScriptBytes / kScriptCommandBytes;

// Opcodes 32752-32761 (and arguments of those values) name registers 0-9.
constexpr int32_t kScriptFirstRegister = 0x7FF0;
constexpr int32_t kScriptRegisterCount = 10;
constexpr bool IsScriptRegister(int32_t v) {
  return v >= kScriptFirstRegister && v < kScriptFirstRegister + kScriptRegisterCount;
}

// Switch subjects besides the layer ids 0-24.
constexpr int32_t kScriptSubjectMusic = 25;
constexpr int32_t kScriptSubjectFade = 26;
constexpr int32_t kScriptSubjectAllLayers = 27;

// What a switch command, SELECT or SWAP_LAYER fails to name with this
// argument ("subject (0-24 a layer, ...)"), or null when it names something
// the player has, when it is a register (its value is only known while the
// show runs) or when the command names nothing.
constexpr const char* MissingScriptSubject(int32_t opcode, int32_t argument) {
  if (IsScriptRegister(argument)) return nullptr;
  if (opcode >= op::On && opcode <= op::Toggle && (argument < 0 || argument > kScriptSubjectAllLayers)) {
    return "subject (0-24 a layer, 25 the music, 26 the screen fade, 27 every layer)";
  }
  if (opcode == op::Select && (argument < 0 || argument > kScriptSubjectMusic)) {
    return "target (0-24 a layer, 25 the music)";
  }
  if (opcode == op::SwapLayer && (argument < 0 || argument >= kScriptSubjectMusic)) return "layer (0-24)";
  return nullptr;
}

// What a command's argument is, for the assembler and disassembler.
enum class ScriptArgument : uint8_t {
  Number,    // a number (or a register)
  Optional,  // usually left out (0); kept when a script has another value
  Label,     // a label number: the assembler also takes a label name
  Colour,    // a 12-bit colour 0xRGB
};

struct ScriptCommandName {
  int32_t opcode;
  std::string_view name;
  ScriptArgument argument;
};

inline constexpr ScriptCommandName kScriptCommandNames[] = {
    {op::End, "END", ScriptArgument::Optional},
    {op::On, "ON", ScriptArgument::Number},
    {op::Off, "OFF", ScriptArgument::Number},
    {op::Random, "RANDOM", ScriptArgument::Number},
    {op::Toggle, "TOGGLE", ScriptArgument::Number},
    {op::Label, "LABEL", ScriptArgument::Label},
    {op::Goto, "GOTO", ScriptArgument::Label},
    {op::Gosub, "GOSUB", ScriptArgument::Label},
    {op::Return, "RETURN", ScriptArgument::Optional},
    {op::Loop, "LOOP", ScriptArgument::Number},
    {op::Next, "NEXT", ScriptArgument::Optional},
    {op::Break, "BREAK", ScriptArgument::Optional},
    {op::Wait, "WAIT", ScriptArgument::Number},
    {op::WaitTick, "WAIT_TICK", ScriptArgument::Number},
    {op::SetTick, "SET_TICK", ScriptArgument::Number},
    {op::TickLength, "TICK_LENGTH", ScriptArgument::Number},
    {op::Select, "SELECT", ScriptArgument::Number},
    {op::SetItem, "SET_ITEM", ScriptArgument::Number},
    {op::SwapLayer, "SWAP_LAYER", ScriptArgument::Number},
    {op::Style, "STYLE", ScriptArgument::Number},
    {op::RandomStyle, "RANDOM_STYLE", ScriptArgument::Number},
    {op::SetX, "SET_X", ScriptArgument::Number},
    {op::SetY, "SET_Y", ScriptArgument::Number},
    {op::SetZoom, "SET_ZOOM", ScriptArgument::Number},
    {op::SetWidth, "SET_WIDTH", ScriptArgument::Number},
    {op::SetHeight, "SET_HEIGHT", ScriptArgument::Number},
    {op::SetSpeed, "SET_SPEED", ScriptArgument::Number},
    {op::SetRate, "SET_RATE", ScriptArgument::Number},
    {op::SetAlpha, "SET_ALPHA", ScriptArgument::Number},
    {op::SetSpinX, "SET_SPIN_X", ScriptArgument::Number},
    {op::SetSpinY, "SET_SPIN_Y", ScriptArgument::Number},
    {op::SetSpinZ, "SET_SPIN_Z", ScriptArgument::Number},
    {op::SetAngleX, "SET_ANGLE_X", ScriptArgument::Number},
    {op::SetAngleY, "SET_ANGLE_Y", ScriptArgument::Number},
    {op::SetAngleZ, "SET_ANGLE_Z", ScriptArgument::Number},
    {op::SetFirstFrame, "SET_FIRST_FRAME", ScriptArgument::Number},
    {op::SetLastFrame, "SET_LAST_FRAME", ScriptArgument::Number},
    {op::AddX, "ADD_X", ScriptArgument::Number},
    {op::AddY, "ADD_Y", ScriptArgument::Number},
    {op::AddZoom, "ADD_ZOOM", ScriptArgument::Number},
    {op::AddSpeed, "ADD_SPEED", ScriptArgument::Number},
    {op::AddRate, "ADD_RATE", ScriptArgument::Number},
    {op::AddAlpha, "ADD_ALPHA", ScriptArgument::Number},
    {op::AddItem, "ADD_ITEM", ScriptArgument::Number},
    {op::AddWidth, "ADD_WIDTH", ScriptArgument::Number},
    {op::AddHeight, "ADD_HEIGHT", ScriptArgument::Number},
    {op::AddSpinX, "ADD_SPIN_X", ScriptArgument::Number},
    {op::AddSpinY, "ADD_SPIN_Y", ScriptArgument::Number},
    {op::AddSpinZ, "ADD_SPIN_Z", ScriptArgument::Number},
    {op::AddAngleX, "ADD_ANGLE_X", ScriptArgument::Number},
    {op::AddAngleY, "ADD_ANGLE_Y", ScriptArgument::Number},
    {op::AddAngleZ, "ADD_ANGLE_Z", ScriptArgument::Number},
    {op::GridColumns, "GRID_COLUMNS", ScriptArgument::Number},
    {op::GridRows, "GRID_ROWS", ScriptArgument::Number},
    {op::GridDx, "GRID_DX", ScriptArgument::Number},
    {op::GridDy, "GRID_DY", ScriptArgument::Number},
    {op::CopyItem, "COPY_ITEM", ScriptArgument::Number},
    {op::MirrorX, "MIRROR_X", ScriptArgument::Optional},
    {op::MirrorY, "MIRROR_Y", ScriptArgument::Optional},
    {op::QuadFlags, "QUAD_FLAGS", ScriptArgument::Number},
    {op::Refresh, "REFRESH", ScriptArgument::Optional},
    // Conditionals: the next command is skipped unless the value compares
    // with the argument as named.
    {op::IfXAbove, "IF_X_ABOVE", ScriptArgument::Number},
    {op::IfYAbove, "IF_Y_ABOVE", ScriptArgument::Number},
    {op::IfZoomAbove, "IF_ZOOM_ABOVE", ScriptArgument::Number},
    {op::IfAlphaAbove, "IF_ALPHA_ABOVE", ScriptArgument::Number},
    {op::IfTickAbove, "IF_TICK_ABOVE", ScriptArgument::Number},
    {op::IfItemAbove, "IF_ITEM_ABOVE", ScriptArgument::Number},
    {op::IfRandomAbove, "IF_RANDOM_ABOVE", ScriptArgument::Number},
    {op::IfXBelow, "IF_X_BELOW", ScriptArgument::Number},
    {op::IfYBelow, "IF_Y_BELOW", ScriptArgument::Number},
    {op::IfZoomBelow, "IF_ZOOM_BELOW", ScriptArgument::Number},
    {op::IfAlphaBelow, "IF_ALPHA_BELOW", ScriptArgument::Number},
    {op::IfTickBelow, "IF_TICK_BELOW", ScriptArgument::Number},
    {op::IfItemBelow, "IF_ITEM_BELOW", ScriptArgument::Number},
    {op::IfRandomBelow, "IF_RANDOM_BELOW", ScriptArgument::Number},
    {op::IfXEquals, "IF_X_EQUALS", ScriptArgument::Number},
    {op::IfYEquals, "IF_Y_EQUALS", ScriptArgument::Number},
    {op::IfZoomEquals, "IF_ZOOM_EQUALS", ScriptArgument::Number},
    {op::IfAlphaEquals, "IF_ALPHA_EQUALS", ScriptArgument::Number},
    {op::IfTickEquals, "IF_TICK_EQUALS", ScriptArgument::Number},
    {op::IfItemEquals, "IF_ITEM_EQUALS", ScriptArgument::Number},
    {op::IfRandomEquals, "IF_RANDOM_EQUALS", ScriptArgument::Number},
    {op::SetVolume, "SET_VOLUME", ScriptArgument::Number},
    {op::AddVolume, "ADD_VOLUME", ScriptArgument::Number},
    {op::FadeColour, "FADE_COLOUR", ScriptArgument::Colour},
    {op::Flash, "FLASH", ScriptArgument::Number},
    {op::Halt, "HALT", ScriptArgument::Optional},
    {op::Quit, "QUIT", ScriptArgument::Optional},
};

// The named command of `opcode`, or nullptr (registers and unused opcodes).
constexpr const ScriptCommandName* FindScriptCommand(int32_t opcode) {
  for (const ScriptCommandName& c : kScriptCommandNames) {
    if (c.opcode == opcode) return &c;
  }
  return nullptr;
}

// The command named `name` (upper case), or nullptr.
constexpr const ScriptCommandName* FindScriptCommand(std::string_view name) {
  for (const ScriptCommandName& c : kScriptCommandNames) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

}  // namespace kalv

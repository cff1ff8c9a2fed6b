// The 6502's state: registers, the memory it reads, the write window and the
// hooks its owner sets. The CPU reads RAM directly and sends writes inside
// one address window to a handler of its owner's choosing; it knows nothing
// of what lives behind that window.
#pragma once

#include <cstdint>

namespace kalv {

// Status bits.
inline constexpr uint8_t kFlagC = 0x01, kFlagZ = 0x02, kFlagI = 0x04, kFlagD = 0x08, kFlagV = 0x40,
                         kFlagN = 0x80;

// Instructions one routine call may execute before it is cut off: a play
// routine of a real tune runs a few thousand, an init routine that builds
// tables a few hundred thousand; one million is about 4 ms of this
// interpreter, so a tune stuck in a loop still leaves the audio thread time
// to keep the ring full.
inline constexpr uint32_t kRoutineInstructionBound = 1'000'000;

struct CpuRegisters {
  uint8_t a = 0, x = 0, y = 0, p = 0, s = 0xFF;
  uint16_t pc = 0;
};

using IoWriteFn = void (*)(void* context, uint16_t address, uint8_t value);
struct Cpu6502;
using InstructionTraceFn = void (*)(void* context, const Cpu6502& cpu);

// How a routine call ended.
enum class CallEnd : uint8_t { kReturned, kBrk, kJam, kBound };

struct Cpu6502 {
  CpuRegisters r;
  uint8_t* ram = nullptr;  // 65,536 bytes
  // Writes to io_first..io_last go to write_io and not to RAM.
  uint16_t io_first = 0, io_last = 0;
  IoWriteFn write_io = nullptr;
  void* io_context = nullptr;
  // Called before every instruction when set (instruction traces).
  InstructionTraceFn trace = nullptr;
  void* trace_context = nullptr;
  // Set by BRK and the JAM opcodes, which end the running routine.
  CallEnd stop = CallEnd::kReturned;
  // Address before indexing, kept by the indexed modes for the unstable
  // stores whose value depends on its high byte.
  uint16_t base = 0;
  uint64_t instructions = 0;  // executed since the CPU was set up
};

}  // namespace kalv

#include "music/sid/sid_machine.h"

#include <algorithm>
#include <utility>

namespace kalv {
namespace {

void WriteSid(void* context, uint16_t address, uint8_t value) {
  SidMachine& m = *static_cast<SidMachine*>(context);
  const uint8_t reg = address & 0x1F;
  WriteSidRegister(m.synth, reg, value);
  if (m.on_sid_write) m.on_sid_write(m.trace_context, reg, value);
}

// The CPU keeps pointers into the machine; set them before every use so
// that the record may have been moved.
void Wire(SidMachine& m) {
  m.cpu.ram = m.ram.data();
  m.cpu.io_first = kSidFirst;
  m.cpu.io_last = kSidLast;
  m.cpu.write_io = WriteSid;
  m.cpu.io_context = &m;
}

}  // namespace

void ResetMachine(SidMachine& m) {
  m.ram.fill(0);
  m.cpu.r = CpuRegisters{};
  ResetSynth(m.synth);
  // ParsePsid already cut the data at 0xFFFF; the min keeps a hand-made
  // tune record inside the memory as well.
  const size_t room = m.ram.size() - m.tune.load_address;
  std::copy_n(m.tune.data.begin(), std::min(room, m.tune.data.size()), m.ram.begin() + m.tune.load_address);
  Wire(m);
}

CallEnd CallMachineRoutine(SidMachine& m, uint16_t address, uint8_t a) {
  Wire(m);
  return CallRoutine(m.cpu, address, a, m.instruction_bound);
}

uint8_t ChooseSong(const PsidTune& tune, int32_t requested) {
  if (requested >= 0 && requested < tune.song_count) return uint8_t(requested);
  return uint8_t(std::max<int>(tune.start_song, 1) - 1);
}

void StartTune(SidMachine& m, PsidTune tune, uint8_t song) {
  m.tune = std::move(tune);
  ResetMachine(m);
  m.current_song = song;
  m.init_address = m.tune.init_address ? m.tune.init_address : m.tune.load_address;
  m.play_address = m.tune.play_address;
  if (m.play_address == 0) {
    CallMachineRoutine(m, m.init_address, 0);
    m.play_address = uint16_t(m.ram[kPlayVector] | m.ram[kPlayVector + 1] << 8);
  }
  CallMachineRoutine(m, m.init_address, song);
}

CallEnd PlayFrame(SidMachine& m) { return CallMachineRoutine(m, m.play_address, 0); }

}  // namespace kalv

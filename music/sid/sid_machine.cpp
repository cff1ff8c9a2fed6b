#include "music/sid/sid_machine.h"

#include <algorithm>
#include <utility>

namespace kalv {
namespace {

void TraceSidWrite(SidMachine& m, int sid, uint8_t reg, uint8_t value) {
  if (m.on_sid_write) m.on_sid_write(m.trace_context, uint8_t(sid), reg, value);
}

// CIA 1: timer A's latch and start bit set the play rate of a CIA-timed
// song; enabling timer A's interrupt times a handler-driven tune by it.
void WriteCia1(SidMachine& m, uint8_t reg, uint8_t value) {
  PlayClock& c = m.clock;
  switch (reg) {
    case 0x04: c.latch = uint16_t((c.latch & 0xFF00) | value); break;
    case 0x05: c.latch = uint16_t((c.latch & 0x00FF) | value << 8); break;
    case 0x0D:
      if (m.follow_interrupt_setup && (value & 0x81) == 0x81) c.timing = PlayTiming::kCiaTimer;
      break;
    case 0x0E: c.running = value & 1; break;
    default: break;
  }
}

void WriteIo(void* context, uint16_t address, uint8_t value) {
  SidMachine& m = *static_cast<SidMachine*>(context);
  for (int i = 1; i < m.sid_count; ++i) {
    if ((address & ~0x1F) == m.extra_sid[i - 1]) {
      const uint8_t reg = address & 0x1F;
      WriteSidRegister(m.extra_synth[i - 1], reg, value);
      TraceSidWrite(m, i, reg, value);
      return;
    }
  }
  if (address >= kSidFirst && address <= kSidLast) {
    const uint8_t reg = address & 0x1F;
    WriteSidRegister(m.synth, reg, value);
    TraceSidWrite(m, 0, reg, value);
    return;
  }
  m.ram[address] = value;
  if ((address & 0xFF00) == kCia1) {
    WriteCia1(m, address & 0x0F, value);
  } else if (address < 0xD400 && (address & 0x3F) == (kVicIrqEnable & 0x3F)) {
    // The video chip's registers repeat every 64 bytes; bit 0 enables
    // the raster interrupt, which comes once a frame.
    if (m.follow_interrupt_setup && (value & 1)) m.clock.timing = PlayTiming::kFrame;
  }
}

// The CPU keeps pointers into the machine; set them before every use so
// that the record may have been moved.
void Wire(SidMachine& m) {
  m.cpu.ram = m.ram.data();
  m.cpu.io_first = kIoFirst;
  m.cpu.io_last = kIoLast;
  m.cpu.write_io = WriteIo;
  m.cpu.io_context = &m;
}

CallEnd CallBounded(SidMachine& m, uint16_t address, uint8_t a, uint32_t bound) {
  Wire(m);
  return CallRoutine(m.cpu, address, a, bound);
}

}  // namespace

SidSynth& MachineSid(SidMachine& m, int i) { return i == 0 ? m.synth : m.extra_synth[i - 1]; }

uint16_t MachineSidAddress(const SidMachine& m, int i) { return i == 0 ? kSidFirst : m.extra_sid[i - 1]; }

void ResetMachine(SidMachine& m) {
  m.ram.fill(0);
  m.cpu.r = CpuRegisters{};
  ResetSynth(m.synth);
  for (SidSynth& s : m.extra_synth) ResetSynth(s);
  m.extra_sid = {};
  m.sid_count = 1;
  for (uint16_t address : {m.tune.second_sid, m.tune.third_sid}) {
    if (address != 0) m.extra_sid[m.sid_count++ - 1] = address;
  }
  const bool ntsc = TuneIsNtsc(m.tune);
  m.clock = MakePlayClock(ntsc, PlayTiming::kFrame);
  m.follow_interrupt_setup = false;
  m.in_init = false;
  // What the KERNAL leaves for a tune to read: the PAL/NTSC flag and
  // timer A's latch (its 60 Hz interrupt).
  m.ram[kPalFlag] = ntsc ? 0 : 1;
  m.ram[kCia1 + 4] = uint8_t(m.clock.latch);
  m.ram[kCia1 + 5] = uint8_t(m.clock.latch >> 8);
  // ParsePsid already cut the data at 0xFFFF; the min keeps a hand-made
  // tune record inside the memory as well.
  const size_t room = m.ram.size() - m.tune.load_address;
  std::copy_n(m.tune.data.begin(), std::min(room, m.tune.data.size()), m.ram.begin() + m.tune.load_address);
  Wire(m);
}

CallEnd CallMachineRoutine(SidMachine& m, uint16_t address, uint8_t a) {
  return CallBounded(m, address, a, m.instruction_bound);
}

uint8_t ChooseSong(const PsidTune& tune, int32_t requested) {
  if (requested >= 0 && requested < tune.song_count) return uint8_t(requested);
  return uint8_t(std::max<int>(tune.start_song, 1) - 1);
}

void StartTune(SidMachine& m, PsidTune tune, uint8_t song) {
  m.tune = std::move(tune);
  ResetMachine(m);
  m.current_song = song;
  m.clock.timing = SongUsesCiaTimer(m.tune, song) ? PlayTiming::kCiaTimer : PlayTiming::kFrame;
  m.init_address = m.tune.init_address ? m.tune.init_address : m.tune.load_address;
  m.play_address = m.tune.play_address;
  m.follow_interrupt_setup = m.play_address == 0;
  m.in_init = true;
  if (m.play_address == 0) {
    CallMachineRoutine(m, m.init_address, 0);
    m.play_address = uint16_t(m.ram[kPlayVector] | m.ram[kPlayVector + 1] << 8);
  }
  CallMachineRoutine(m, m.init_address, song);
  m.in_init = false;
}

CallEnd PlayFrame(SidMachine& m) { return CallMachineRoutine(m, m.play_address, 0); }

CallEnd PlayDueCall(SidMachine& m) {
  const CallEnd end = CallBounded(m, m.play_address, 0, PlayCallBound(m.clock, m.instruction_bound));
  SchedulePlay(m.clock);
  return end;
}

}  // namespace kalv

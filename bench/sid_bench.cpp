// The SID player's two hot loops against a plain memcpy of the same amount
// of data, registered as "ours/<case>" and "ref/<case>" (main_bench.cpp
// prints the ratio of each pair):
//   sid_synth_3voices_filter: 882 samples of all three voices through the
//     filter; counter x_realtime = seconds of audio per second of one core
//     (goal >= 500).
//   sid_render_3sids: 882 samples of a three-SID tune as the player renders
//     them (a play call, then each SID set up as above, mixed); counter
//     x_realtime (goal >= 300). The reference copies the three SIDs'
//     samples.
//   sid_cpu_play_loop: a play-routine-like 6502 loop writing the SID;
//     counter instructions/s (goal >= 100 M). The reference copies one byte
//     per instruction executed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "music/sid/sid_machine.h"
#include "music/sid/sid_render.h"
#include "music/sid/sid_ring.h"
#include "music/sid/sid_synth.h"

namespace kalv {
namespace {

// Three gated voices (pulse, sawtooth, noise+triangle), sync and ring on
// voice 1, voices 1 and 2 through a resonant low+band pass filter.
void SetUpSynth(SidSynth& s) {
  ResetSynth(s);
  const uint8_t regs[] = {
      0x00, 0x11, 0x00, 0x08, 0x41, 0x09, 0xA0,  // voice 1: pulse
      0x80, 0x07, 0x00, 0x00, 0x27, 0x2A, 0xC8,  // voice 2: saw, sync, ring, gate
      0x40, 0x1C, 0x00, 0x06, 0x91, 0x00, 0xF4,  // voice 3: noise + triangle
      0x05, 0x40, 0xF3, 0x3F,                    // filter: voices 1, 2; LP+BP; volume 15
  };
  for (int r = 0; r < kSidRegisters; ++r) WriteSidRegister(s, uint8_t(r), regs[r]);
}

void SynthOurs(benchmark::State& state) {
  SidSynth s;
  SetUpSynth(s);
  int16_t out[kChunkFrames];
  for (auto _ : state) {
    Synthesise(s, out, kChunkFrames);
    benchmark::DoNotOptimize(out);
  }
  const double audio_seconds = double(state.iterations()) * kChunkFrames / kSidRate;
  state.counters["x_realtime"] = benchmark::Counter(audio_seconds, benchmark::Counter::kIsRate);
}

void SynthRef(benchmark::State& state) {
  std::vector<int16_t> from(kChunkFrames, 1), to(kChunkFrames);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kChunkFrames * sizeof(int16_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}

void RenderThreeOurs(benchmark::State& state) {
  auto m = std::make_unique<SidMachine>();
  m->tune.second_sid = 0xD420;
  m->tune.third_sid = 0xDE00;
  m->tune.load_address = 0x1000;
  m->tune.data = {0x60};  // the play routine: RTS
  ResetMachine(*m);
  m->play_address = 0x1000;
  for (int i = 0; i < kMaxSids; ++i) SetUpSynth(MachineSid(*m, i));
  int16_t out[kChunkFrames];
  for (auto _ : state) {
    RenderTune(*m, out, kChunkFrames);
    benchmark::DoNotOptimize(out);
  }
  const double audio_seconds = double(state.iterations()) * kChunkFrames / kSidRate;
  state.counters["x_realtime"] = benchmark::Counter(audio_seconds, benchmark::Counter::kIsRate);
}

void RenderThreeRef(benchmark::State& state) {
  std::vector<int16_t> from(3 * kChunkFrames, 1), to(3 * kChunkFrames);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size() * sizeof(int16_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}

// 256 rounds over three "voices": load, add, store to RAM and the SID,
// rotate and mix into a zero-page byte; about 7,700 instructions a call.
const uint8_t kPlayLoop[] = {
    0xA9, 0x00,              // LDA #0
    0x85, 0xF0,              // STA $F0
    0xA2, 0x02,              // outer: LDX #2
    0xBD, 0x00, 0x11,        // inner: LDA $1100,X
    0x18,                    // CLC
    0x7D, 0x10, 0x11,        // ADC $1110,X
    0x9D, 0x00, 0x11,        // STA $1100,X
    0x9D, 0x00, 0xD4,        // STA $D400,X
    0x2A,                    // ROL A
    0x45, 0xF1,              // EOR $F1
    0x85, 0xF1,              // STA $F1
    0xCA,                    // DEX
    0x10, 0xEB,              // BPL inner
    0xC6, 0xF0,              // DEC $F0
    0xD0, 0xE5,              // BNE outer
    0x60,                    // RTS
};

uint64_t InstructionsPerCall() {
  auto m = std::make_unique<SidMachine>();
  ResetMachine(*m);
  std::memcpy(m->ram.data() + 0x1000, kPlayLoop, sizeof kPlayLoop);
  CallMachineRoutine(*m, 0x1000, 0);
  return m->cpu.instructions;
}

void CpuOurs(benchmark::State& state) {
  auto m = std::make_unique<SidMachine>();
  ResetMachine(*m);
  std::memcpy(m->ram.data() + 0x1000, kPlayLoop, sizeof kPlayLoop);
  for (int i = 0; i < 0x20; ++i) m->ram[0x1110 + i] = uint8_t(i * 37 + 1);
  const uint64_t before = m->cpu.instructions;
  for (auto _ : state) {
    if (CallMachineRoutine(*m, 0x1000, 0) != CallEnd::kReturned) {
      state.SkipWithError("the loop did not return");
      return;
    }
  }
  state.counters["instructions/s"] =
      benchmark::Counter(double(m->cpu.instructions - before), benchmark::Counter::kIsRate);
}

void CpuRef(benchmark::State& state) {
  const size_t n = size_t(InstructionsPerCall());
  std::vector<uint8_t> from(n, 1), to(n);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), n);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(SynthOurs)->Name("ours/sid_synth_3voices_filter")->Unit(benchmark::kMicrosecond);
BENCHMARK(SynthRef)->Name("ref/sid_synth_3voices_filter")->Unit(benchmark::kMicrosecond);
BENCHMARK(RenderThreeOurs)->Name("ours/sid_render_3sids")->Unit(benchmark::kMicrosecond);
BENCHMARK(RenderThreeRef)->Name("ref/sid_render_3sids")->Unit(benchmark::kMicrosecond);
BENCHMARK(CpuOurs)->Name("ours/sid_cpu_play_loop")->Unit(benchmark::kMicrosecond);
BENCHMARK(CpuRef)->Name("ref/sid_cpu_play_loop")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kalv

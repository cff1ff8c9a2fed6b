// When the play routine runs: the frame interrupt of a PAL or NTSC machine,
// or CIA 1's timer A as the header asks and the tune programs it, on whole
// samples of the output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music/sid/play_clock.h"
#include "tests/sid_test_tunes.h"

namespace kalv {
namespace {

using namespace sid_test;

// The output samples at which the play calls of the timing tunes (which set
// voice 1's pitch on every call) wrote the SID.
struct CallSamples {
  const SidMachine* machine = nullptr;
  std::vector<uint64_t> samples;
};

void RecordPlayCall(void* context, uint8_t sid, uint8_t reg, uint8_t) {
  CallSamples& c = *static_cast<CallSamples*>(context);
  if (sid == 0 && reg == 1 && !c.machine->in_init) c.samples.push_back(c.machine->clock.sample);
}

TEST(SidTiming, PlayCallsComeAtTheRateTheHeaderAndTheTuneSet) {
  struct Case {
    const char* tune;
    int32_t song;
    std::vector<uint64_t> first_calls;  // samples of the first four play calls
    int calls_in_a_second;
    uint8_t pal_flag;  // $02A6 as init found it
  } cases[] = {
      // 4926 cycles of 985,248 Hz: 220.49 samples.
      {"cia_rate", 0, {0, 221, 441, 662}, 201, 1},
      // The KERNAL's latch $4025: 16422 cycles, 735.05 samples.
      {"cia_default", 0, {0, 736, 1471, 2206}, 60, 1},
      // 60 frames a second.
      {"ntsc", 0, {0, 735, 1470, 2205}, 60, 0},
      // A handler on timer A at 9852 cycles (440.98 samples), and one on the
      // raster interrupt where the header says CIA: once a frame.
      {"irq_handler", 0, {0, 441, 882, 1323}, 101, 1},
      {"irq_handler", 1, {0, 882, 1764, 2646}, 50, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.tune) + " song " + std::to_string(k.song + 1));
    auto p = StartTestTune(k.tune, k.song);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->machine.ram[0xC001], k.pal_flag);
    CallSamples calls{&p->machine, {}};
    p->machine.on_sid_write = RecordPlayCall;
    p->machine.trace_context = &calls;
    for (int i = 0; i < 50; ++i) ASSERT_NE(SidRenderNextChunk(*p), nullptr);
    EXPECT_EQ(p->machine.ram[0xC000], k.calls_in_a_second) << "the tune's own count";
    ASSERT_GE(calls.samples.size(), 4u);
    EXPECT_EQ(std::vector<uint64_t>(calls.samples.begin(), calls.samples.begin() + 4), k.first_calls);
  }
}

TEST(SidTiming, TheSameTuneGivesTheSameBytesEveryRun) {
  for (const char* name : {"cia_rate", "irq_handler"}) {
    std::vector<int16_t> runs[2];
    for (std::vector<int16_t>& run : runs) {
      auto p = StartTestTune(name);
      ASSERT_NE(p, nullptr) << name;
      for (int i = 0; i < 30; ++i) {
        const int16_t* chunk = SidRenderNextChunk(*p);
        run.insert(run.end(), chunk, chunk + 2 * kChunkFrames);
      }
    }
    EXPECT_EQ(runs[0], runs[1]) << name;
  }
}

TEST(SidTiming, TheTimerFollowsItsLatchAndStartBit) {
  struct Step {
    uint16_t latch;
    bool running;
    uint64_t samples_to_next;  // after a play call at sample 0
  } steps[] = {
      {4925, true, 221},
      {0x4025, true, 736},
      {0, true, 1},   // never more than one call a sample
      {4925, false, UINT64_MAX},  // a stopped timer calls no more
  };
  for (const Step& s : steps) {
    PlayClock c = MakePlayClock(false, PlayTiming::kCiaTimer);
    c.latch = s.latch;
    c.running = s.running;
    ASSERT_EQ(SamplesToNextPlay(c), 0u);
    SchedulePlay(c);
    EXPECT_EQ(SamplesToNextPlay(c), s.samples_to_next) << s.latch;
    EXPECT_EQ(c.calls, 1u);
  }
}

TEST(SidTiming, FastRatesBoundEachCallInProportion) {
  PlayClock c = MakePlayClock(false, PlayTiming::kFrame);
  EXPECT_EQ(PlayCallBound(c, 1'000'000), 1'000'000u);
  c.timing = PlayTiming::kCiaTimer;
  c.latch = 0x4025;  // 735 of 882 samples
  EXPECT_EQ(PlayCallBound(c, 1'000'000), 833'394u);
  c.latch = 0;  // one sample
  EXPECT_EQ(PlayCallBound(c, 1'000'000), 1'133u);
  EXPECT_EQ(PlayCallBound(c, 50'000), 1'000u) << "a floor for any real routine";
  c.latch = 0xFFFF;  // slower than a frame
  EXPECT_EQ(PlayCallBound(c, 1'000'000), 1'000'000u);
}

}  // namespace
}  // namespace kalv

/*
 * Drives the SID player through KALV_Music, which starts or stops a tune on a SidPlayer and writes
 * the outcome back into the command. After a start, chunks reach the ring when a test calls
 * SidRenderNextChunk, when SidRenderDue catches up with a show time, or when a worker thread feeds
 * the device that options.open_audio returned. That option must be set before the start, and while
 * the thread runs SidRenderNextChunk gives null. The test tune leaves marks in the machine's RAM,
 * such as the song number init got and a count of play calls, and the tests read progress from
 * them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "music/sid/kalv_music.h"
#include "music/sid/sid_player.h"
#include "platform/backend/backend.h"
#include "tests/sid_test_tune.h"

namespace kalv {
namespace {

using namespace sid_test;
using Bytes = std::vector<uint8_t>;

// A positive size means the tune's bytes lie at the address in the memory passed along; a size of
// 0 or below means a zero-terminated file name lies there instead. The song is a 0-based index.
MusicCommand StartCommand(int32_t size, int32_t song = 0, int32_t address = 0) {
  MusicCommand c;
  c.command = kMusicStart;
  c.tune_address = address;
  c.tune_size = size;
  c.song = song;
  return c;
}

TEST(SidPlayer, StartWritesTheSongCountAndPlays) {
  auto p = std::make_unique<SidPlayer>();
  const Bytes tune = TuneFile();
  MusicCommand c = StartCommand(int32_t(tune.size()), 1);
  EXPECT_EQ(KALV_Music(*p, c, tune), 1);
  EXPECT_EQ(c.playing, 1);
  EXPECT_EQ(c.song_count, 5);
  EXPECT_EQ(c.song, 1) << "a song of the tune is kept";
  EXPECT_EQ(c.length_seconds, 0);
  EXPECT_EQ(p->machine.ram[kInitA], 1);

  MusicCommand stop;
  stop.command = kMusicStop;
  // The flag goes in as 1, so the 0 read back below must have been written by the stop.
  stop.playing = c.playing;
  EXPECT_EQ(KALV_Music(*p, stop, {}), 0);
  EXPECT_EQ(stop.playing, 0);
  EXPECT_FALSE(p->playing);
  EXPECT_EQ(p->machine.ram[kInitA], 0) << "stop resets the machine";
}

TEST(SidPlayer, SongAboveTheCountStartsTheStartSong) {
  auto p = std::make_unique<SidPlayer>();
  const Bytes tune = TuneFile(kPlay, 5, 3);
  // With 5 songs the valid indexes are 0 to 4, so 5 is the first one too high, and a negative
  // index is refused the same way. The header counts its start song from 1, hence 3 becomes index
  // 2.
  for (int32_t requested : {5, 9, -2}) {
    MusicCommand c = StartCommand(int32_t(tune.size()), requested);
    ASSERT_EQ(KALV_Music(*p, c, tune), 1);
    EXPECT_EQ(c.song, 2) << "overwritten with the 0-based index of the start song";
    EXPECT_EQ(p->machine.ram[kInitA], 2);
  }
  // Index 0 is a real choice, not a request for the default: it is kept although the start song is
  // another one.
  MusicCommand c = StartCommand(int32_t(tune.size()), 0);
  ASSERT_EQ(KALV_Music(*p, c, tune), 1);
  EXPECT_EQ(c.song, 0);
  EXPECT_EQ(p->machine.ram[kInitA], 0);
}

TEST(SidPlayer, BadStartsDoNotPlay) {
  const Bytes tune = TuneFile();
  Bytes not_a_tune = tune;
  not_a_tune[0] = 'X';
  struct Case {
    const char* name;
    MusicCommand c;
    const Bytes* memory;
  } cases[] = {
      {"not a PSID tune", StartCommand(int32_t(tune.size())), &not_a_tune},
      {"size past the memory", StartCommand(int32_t(tune.size()) + 1), &tune},
      {"address past the memory", StartCommand(16, 0, int32_t(tune.size())), &tune},
      {"negative address", StartCommand(16, 0, -4), &tune},
      {"file name without a zero byte", StartCommand(-1), &tune},
  };
  for (Case& k : cases) {
    auto p = std::make_unique<SidPlayer>();
    // Set beforehand so that a refused start has to clear it; a flag left untouched would fail the
    // check.
    k.c.playing = 1;
    EXPECT_EQ(KALV_Music(*p, k.c, *k.memory), 0) << k.name;
    EXPECT_EQ(k.c.playing, 0) << k.name;
    EXPECT_FALSE(p->playing) << k.name;
    EXPECT_EQ(SidRenderNextChunk(*p), nullptr) << k.name;
  }
}

TEST(SidPlayer, OtherCommandsDoNothing) {
  auto p = std::make_unique<SidPlayer>();
  const Bytes tune = TuneFile();
  MusicCommand c = StartCommand(int32_t(tune.size()));
  ASSERT_EQ(KALV_Music(*p, c, tune), 1);
  for (int32_t command : {kMusicVolume, 3, -1}) {
    // The copy carries playing = 1 from the start. A return of 0 here does not mean the tune
    // ended: both the flag and the player keep running.
    MusicCommand other = c;
    other.command = command;
    EXPECT_EQ(KALV_Music(*p, other, tune), 0);
    EXPECT_EQ(other.playing, 1);
    EXPECT_TRUE(p->playing);
  }
}

TEST(SidPlayer, TuneReadFromANamedFile) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kalv_sid_player_test";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "tune.sid").string();
  const Bytes tune = TuneFile();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the player opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(tune.data()), std::streamsize(tune.size()));

  Bytes memory(path.begin(), path.end());
  memory.push_back(0);
  auto p = std::make_unique<SidPlayer>();
  // Both sizes select the file name. The bytes read then belong to the player, in file_tune, until
  // the stop empties it.
  for (int32_t size : {0, -1}) {
    MusicCommand c = StartCommand(size, 2);
    EXPECT_EQ(KALV_Music(*p, c, memory), 1) << size;
    EXPECT_EQ(p->file_tune, tune) << "the buffer read is held until stop";
    EXPECT_EQ(p->machine.ram[kInitA], 2);
    MusicCommand stop;
    stop.command = kMusicStop;
    stop.playing = 1;
    KALV_Music(*p, stop, memory);
    EXPECT_TRUE(p->file_tune.empty());
  }

  Bytes missing(path.begin(), path.end());
  // The extra letter turns the name into tune.sidx, which does not exist in the folder.
  missing.insert(missing.end(), {'x', 0});
  MusicCommand c = StartCommand(-1);
  EXPECT_EQ(KALV_Music(*p, c, missing), 0);
  const std::string folder_name = dir.string();
  Bytes folder(folder_name.begin(), folder_name.end());
  folder.push_back(0);
  EXPECT_EQ(KALV_Music(*p, c, folder), 0) << "a folder is not a tune file";
  std::filesystem::remove_all(dir);
}

TEST(SidPlayer, ChunksCallPlayOnceAndFillBothChannels) {
  auto p = std::make_unique<SidPlayer>();
  const Bytes tune = TuneFile();
  MusicCommand c = StartCommand(int32_t(tune.size()));
  ASSERT_EQ(KALV_Music(*p, c, tune), 1);
  bool sound = false;
  for (int i = 0; i < 20; ++i) {
    const int16_t* chunk = SidRenderNextChunk(*p);
    ASSERT_NE(chunk, nullptr);
    // The ring holds 56448 / 3528 = 16 chunks, so 20 rounds pass its end: chunk 16 lands at
    // position 0 again and next_chunk finishes at 4. A returned pointer is therefore good only
    // until its position is rendered again.
    EXPECT_EQ(chunk, p->ring.samples.data() + (i % kRingChunks) * kChunkFrames * 2) << "ring position";
    for (int f = 0; f < kChunkFrames; ++f) {
      ASSERT_EQ(chunk[2 * f], chunk[2 * f + 1]);
      sound |= chunk[2 * f] != 0;
    }
    EXPECT_EQ(p->machine.ram[kPlayCount], i + 1);
  }
  EXPECT_TRUE(sound);
  EXPECT_EQ(p->ring.next_chunk, 20u % kRingChunks);
  EXPECT_EQ(kChunkBytes, 3528);
  EXPECT_EQ(sizeof(p->ring.samples), 56448u);
}

TEST(SidPlayer, TwoPlayersSideBySideRenderTheSameBytes) {
  auto a = std::make_unique<SidPlayer>();
  auto b = std::make_unique<SidPlayer>();
  const Bytes tune = TuneFile();
  MusicCommand ca = StartCommand(int32_t(tune.size()));
  MusicCommand cb = ca;
  ASSERT_EQ(KALV_Music(*a, ca, tune), 1);
  ASSERT_EQ(KALV_Music(*b, cb, tune), 1);
  for (int i = 0; i < 40; ++i) SidRenderNextChunk(*a);  // a runs ahead
  // A restart of a gives the bytes b renders from its own start.
  std::vector<int16_t> from_a, from_b;
  // Starting again without a stop must clear all state of the 40 chunks already rendered, in the
  // machine, the synthesiser and the ring, or the bytes would differ from those of b.
  ASSERT_EQ(KALV_Music(*a, ca, tune), 1);
  for (int i = 0; i < 50; ++i) {
    const int16_t* x = SidRenderNextChunk(*a);
    // Copied out at once, because 50 chunks overwrite the ring's positions several times.
    from_a.insert(from_a.end(), x, x + 2 * kChunkFrames);
    const int16_t* y = SidRenderNextChunk(*b);
    from_b.insert(from_b.end(), y, y + 2 * kChunkFrames);
  }
  EXPECT_EQ(from_a, from_b);
}

// Chunk n is due at 20 x n ms, so ms / 20 + 1 chunks are due in all. At 1000 ms that is 51, and
// with 2 already rendered the call makes 49. The steps build on each other and must stay in rising
// order.
TEST(SidPlayer, ChunksFollowTheShowClock) {
  auto p = std::make_unique<SidPlayer>();
  const Bytes tune = TuneFile();
  MusicCommand c = StartCommand(int32_t(tune.size()));
  ASSERT_EQ(KALV_Music(*p, c, tune), 1);
  int frames = 0;
  auto sink = [&](const int16_t*, int n) { frames += n; };
  struct Step {
    uint64_t ms;
    int rendered;
    uint64_t total;
  } steps[] = {{0, 1, 1}, {19, 0, 1}, {20, 1, 2}, {20, 0, 2}, {1000, 49, 51}, {1010, 0, 51}, {1020, 1, 52}};
  for (const Step& s : steps) {
    EXPECT_EQ(SidRenderDue(*p, s.ms, sink), s.rendered) << s.ms;
    EXPECT_EQ(p->ring.chunks_rendered, s.total) << s.ms;
  }
  EXPECT_EQ(frames, 52 * kChunkFrames);
}

// A sound device under the test's control: frames played advance only when
// the test says so.
class FakeDevice final : public AudioDevice {
 public:
  // Runs on the player's audio thread while the test reads the total, hence the lock. Just the
  // count is kept; the samples are dropped.
  void Queue(const int16_t* samples, size_t frames) override {
    std::lock_guard lock(mutex_);
    ASSERT_NE(samples, nullptr);
    queued_ += frames;
  }
  uint64_t PlayedFrames() override { return played_.load(); }
  // The frames still waiting. The subtraction is unsigned, so a test must never move played_ past
  // what was queued.
  uint64_t QueuedFrames() override {
    std::lock_guard lock(mutex_);
    return queued_ - played_.load();
  }
  void Close() override { closed_ = true; }
  // The running total, which does not fall as frames are played, so tests can compare it with
  // exact numbers.
  uint64_t Queued() {
    std::lock_guard lock(mutex_);
    return queued_;
  }
  std::atomic<uint64_t> played_{0};
  std::atomic<bool> closed_{false};

 private:
  std::mutex mutex_;
  uint64_t queued_ = 0;
};

// Polls for about 2 seconds at most (400 x 5 ms) and returns as soon as the condition holds. The
// condition is called many times, so it must have no side effects.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 400 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return done();
}

TEST(SidPlayer, AudioThreadKeepsTheRingAheadOfTheDevice) {
  // Declared before the player so that it is destroyed after it: the player's thread works through
  // a plain pointer to this object.
  FakeDevice device;
  auto p = std::make_unique<SidPlayer>();
  int opened = 0;
  p->options.open_audio = [&]() -> AudioDevice* {
    ++opened;
    return &device;
  };
  const Bytes tune = TuneFile();
  MusicCommand c = StartCommand(int32_t(tune.size()));
  ASSERT_EQ(KALV_Music(*p, c, tune), 1);
  EXPECT_EQ(opened, 1);
  const uint64_t ring = uint64_t(kRingChunks) * kChunkFrames;
  ASSERT_TRUE(WaitFor([&] { return device.Queued() == ring; }));
  EXPECT_EQ(SidRenderNextChunk(*p), nullptr) << "the thread owns the machine";
  // The device moves into chunk 2: chunks 0 and 1 are rendered again.
  device.played_ = 2 * kChunkFrames + 10;
  ASSERT_TRUE(WaitFor([&] { return device.Queued() == ring + 2 * kChunkFrames; }));
  // The wait above ends the moment the total matches. This pause gives a thread that renders too
  // far the time to show it.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(device.Queued(), ring + 2 * kChunkFrames) << "nothing past the chunk playing";

  MusicCommand stop;
  stop.command = kMusicStop;
  stop.playing = 1;
  EXPECT_EQ(KALV_Music(*p, stop, {}), 0);
  EXPECT_TRUE(device.closed_);
  // Checked without waiting: the thread must be over by the time the stop returns.
  EXPECT_FALSE(WorkerThreadRunning(p->thread));
}

TEST(SidPlayer, NoDeviceNoPlayback) {
  auto p = std::make_unique<SidPlayer>();
  // An opener that returns null makes the start fail. That differs from leaving the option unset,
  // as the tests above do, where the tune starts and the caller renders the chunks.
  p->options.open_audio = []() -> AudioDevice* { return nullptr; };
  const Bytes tune = TuneFile();
  MusicCommand c = StartCommand(int32_t(tune.size()));
  EXPECT_EQ(KALV_Music(*p, c, tune), 0);
  EXPECT_EQ(c.playing, 0);
}

TEST(SidPlayer, RegisterWritesCanBeTraced) {
  auto p = std::make_unique<SidPlayer>();
  std::vector<std::pair<uint8_t, uint8_t>> writes;
  // Hook and context are set before the start because the writes of interest come from init,
  // during the start itself. The hook gets the context back as its first argument.
  p->machine.trace_context = &writes;
  p->machine.on_sid_write = [](void* c, uint8_t sid, uint8_t reg, uint8_t v) {
    EXPECT_EQ(sid, 0) << "a tune of one SID";
    static_cast<std::vector<std::pair<uint8_t, uint8_t>>*>(c)->push_back({reg, v});
  };
  const Bytes tune = TuneFile();
  MusicCommand c = StartCommand(int32_t(tune.size()));
  ASSERT_EQ(KALV_Music(*p, c, tune), 1);
  // The whole list is compared, so order counts: the control register 4, whose bit 0 is the gate,
  // is written after the envelope registers 5 and 6.
  const std::vector<std::pair<uint8_t, uint8_t>> want = {{24, 0x0F}, {1, 0x30}, {5, 0x09}, {6, 0xF0}, {4, 0x21}};
  EXPECT_EQ(writes, want);
}

}  // namespace
}  // namespace kalv

namespace kalv {
namespace {

TEST(SidPlayer, APlayerGoingAwayEndsItsAudioThread) {
  FakeDevice device;
  {
    auto p = std::make_unique<SidPlayer>();
    p->options.open_audio = [&]() -> AudioDevice* { return &device; };
    const Bytes tune = TuneFile();
    MusicCommand c = StartCommand(int32_t(tune.size()));
    ASSERT_EQ(KALV_Music(*p, c, tune), 1);
    // The thread has to be alive when the block ends, otherwise the player's destructor would have
    // nothing to stop and the test would prove nothing.
    ASSERT_TRUE(WorkerThreadRunning(p->thread));
  }
  EXPECT_TRUE(device.closed_);
}

}  // namespace
}  // namespace kalv

namespace kalv {
namespace {

TEST(SidPlayer, StartWhilePlayingEndsTheRunningThreadFirst) {
  FakeDevice first, second;
  auto p = std::make_unique<SidPlayer>();
  FakeDevice* next = &first;
  // Hands out the first device on the first call and the second on any later one, so each start
  // gets its own.
  p->options.open_audio = [&]() -> AudioDevice* { return std::exchange(next, &second); };
  const Bytes tune = TuneFile();
  MusicCommand c = StartCommand(int32_t(tune.size()), 1);
  ASSERT_EQ(KALV_Music(*p, c, tune), 1);
  // Neither device plays anything, so a full ring is the most the first can receive. Waiting for
  // it here fixes the number that is compared again after the restart.
  ASSERT_TRUE(WaitFor([&] { return first.Queued() == uint64_t(kRingChunks) * kChunkFrames; }));
  c.song = 3;
  ASSERT_EQ(KALV_Music(*p, c, tune), 1);
  EXPECT_TRUE(first.closed_) << "the first device was closed before the restart";
  EXPECT_FALSE(second.closed_);
  ASSERT_TRUE(WaitFor([&] { return second.Queued() == uint64_t(kRingChunks) * kChunkFrames; }));
  EXPECT_EQ(first.Queued(), uint64_t(kRingChunks) * kChunkFrames) << "nothing more went to the first";
  MusicCommand stop;
  stop.command = kMusicStop;
  KALV_Music(*p, stop, {});
  EXPECT_TRUE(second.closed_);
}

}  // namespace
}  // namespace kalv

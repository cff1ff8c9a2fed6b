// The engine's side of the music: music packs and their tune files, tune
// selection by subsong and by pack index, the named music file, the time
// limit, and headless sound that repeats byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "effects/script/script_commands.h"
#include "music/music_pack.h"
#include "music/music_player.h"
#include "music/sid/sid_player.h"
#include "platform/jcalg1/jcalg1.h"
#include "shell/engine.h"
#include "shell/main_sequence.h"
#include "shell/temp_folder.h"
#include "tests/script_engine.h"
#include "tests/sid_test_tune.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The test tune under a name of its own, so that tests can tell tunes apart.
Bytes NamedTune(const std::string& name, uint16_t songs = 1) {
  // start_song counts from 1 while the engine counts subsongs from 0, so a tune made here begins
  // with current_song at 0.
  PsidHeaderFields f;
  f.init_address = sid_test::kInit;
  f.play_address = sid_test::kPlay;
  f.songs = songs;
  f.start_song = 1;
  f.name = name;
  return WritePsid(f, sid_test::TuneProgram());
}

// Gives the same empty string for a missing player and for a stopped one; a test that must tell
// them apart also looks at player itself. The name is read up to its first zero byte.
std::string PlayingName(const Engine& e) {
  if (!e.music.player || !e.music.player->playing) return "";
  return std::string(e.music.player->machine.tune.name.data());
}

// A file that cannot be opened gives an empty vector, so a comparison with the expected bytes
// fails instead of throwing.
Bytes ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Writes v with its low byte first: 0x20 becomes 20 00 00 00. There is no bounds check, so b must
// already hold at least at + 4 bytes.
void PutWordAt(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Patches the offset and size words of one table entry and checks that PackTunes drops that entry
// without disturbing its neighbours.
TEST(MusicPack, TunesAreTakenOnlyWhenTheyLieInsideThePack) {
  Bytes pack = BuildMusicPack(std::vector<Bytes>{Bytes{1, 2, 3}, Bytes{}, Bytes{4, 5}});
  ASSERT_TRUE(IsMusicPack(pack));
  const size_t end = pack.size();
  struct Case {
    const char* what;
    uint32_t offset, size;
    bool taken;
  };
  // The first two cases sit on either side of the limit: end - 1 plus 1 is exactly end, plus 2 is
  // one too many. In the fourth, 0xFFFFFFF0 + 0x20 wraps to 0x10, which would look like a small,
  // valid end if the sum were checked in 32 bits.
  const Case cases[] = {
      {"the last byte of the pack", uint32_t(end - 1), 1, true},
      {"one byte past the end", uint32_t(end - 1), 2, false},
      {"an offset past the end", uint32_t(end + 10), 1, false},
      {"a sum that wraps 32 bits", 0xFFFFFFF0u, 0x20, false},
      {"a size of 0", 0, 0, false},
  };
  for (const Case& c : cases) {
    Bytes p = pack;
    // Table entries are 8 bytes from position 8, offset word first, so entry 5 has its offset at
    // 48 and its size at 52. The pack was built with three tunes, so the change leaves tunes 0 to
    // 2 alone.
    PutWordAt(p, 8 + 8 * 5, c.offset);
    PutWordAt(p, 12 + 8 * 5, c.size);
    const auto tunes = PackTunes(p);
    EXPECT_EQ(!tunes[5].empty(), c.taken) << c.what;
    EXPECT_EQ(tunes[0].size(), 3u) << c.what;
    EXPECT_TRUE(tunes[1].empty()) << c.what;
  }
  // A pack cut inside its table: entries that leave the data are no tunes.
  const Bytes cut(pack.begin(), pack.begin() + 20);
  // Twenty bytes hold the 8 bytes before the table, entry 0 and just the offset word of entry 1,
  // so PackTunes must also refrain from reading table words past the end.
  const auto tunes = PackTunes(cut);
  for (const auto& t : tunes) EXPECT_TRUE(t.empty());
  EXPECT_FALSE(IsMusicPack(Bytes{'M', 'P', 'A'}));
}

TEST(MusicTimeLimit, TheFlagIsASwitchOrALimitInSeconds) {
  struct Case {
    int32_t flag, length;
    uint32_t ms;
  };
  // Each row is flag, reported length in seconds, expected milliseconds. A result of 0 means no
  // limit, which is also what flag 1 gives when the length is missing or negative. The last row
  // would be about 2.1 million million ms and is held at 4000000000 instead of wrapping.
  const Case cases[] = {
      {0, 0, 0},     {0, 120, 0},       // off
      {1, 0, 0},     {1, 90, 90000},    // a switch: the reported length
      {2, 0, 2000},  {45, 0, 45000},    // no length: seconds
      {45, 30, 30000},                  // a reported length wins
      {-5, 0, 0},    {1, -3, 0},
      {0x7FFFFFFF, 0, 4000000000u},     // kept inside 32 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MusicTimeLimitMs(c.flag, c.length), c.ms) << c.flag << " " << c.length;
  }
}

// An engine with a headless platform and its sound output, music on, the
// module slot marked and the temporary folder in a folder of the test's own.
class MusicEngine : public ::testing::Test {
 protected:
  // Named after the process and the test, so test programs running side by side do not share
  // files.
  fs::path root;
  fs::path tune_folder;  // where TempPath puts the tune files
  std::unique_ptr<Engine> e;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fs::temp_directory_path() / ("kalv_music_test_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(root);
    fs::create_directories(root);
    setenv("TMPDIR", root.c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    tune_folder = root / ("Hollowfen-" + std::to_string(::getuid())) / "KALV";
    e = std::make_unique<Engine>();
    InitPlatform(e->platform, MakeHeadlessBackend(HeadlessOptions{}), 1);
    e->settings.MusicOn = 1;
    e->demo.WriteInt(setting::MusicOn, 1);
    MarkModule(*e);
    e->music.output = e->platform.backend->OpenAudio();
    e->music.temp_path = TempPath;
    e->music.named_files_folder = (root / "player").string() + "/";
    fs::create_directories(root / "player");
  }
  void TearDown() override {
    e.reset();
    unsetenv("TMPDIR");
    fs::remove_all(root);
  }

  // Puts the marker at the start of the module slot. Without it SetUpMusic creates no player, even
  // for a valid tune.
  static void MarkModule(Engine& engine) {
    std::span<uint8_t> module = engine.demo.SlotBytes(slot::MusicModule);
    std::copy(std::begin(kBuiltInPlayerMarker), std::end(kBuiltInPlayerMarker), module.begin());
  }
  // Clears the whole area before copying, so a short path put in after longer data still ends in a
  // zero byte. data must fit the slot; nothing here checks it. length is the byte count of the
  // data, or -1 when the area holds a file name.
  void SetMusic(const Bytes& data, int32_t length, int32_t first_tune = 0) {
    std::span<uint8_t> area = e->demo.SlotBytes(slot::MusicData);
    std::fill(area.begin(), area.end(), uint8_t{0});
    std::copy(data.begin(), data.end(), area.begin());
    e->demo.WriteInt(slot::MusicLength.offset, length);
    e->demo.WriteInt(slot::MusicFirstTune.offset, first_tune);
  }
  // The length of -1 marks the area as a path. The engine leaves the slots in the same form once
  // it has written a pack's tunes to files.
  void SetMusicFile(const std::string& name) {
    SetMusic(Bytes(name.begin(), name.end()), -1);
  }
  fs::path TuneFile(int i) const { return tune_folder / (std::to_string(i) + ".tmp"); }
  // Reads the path field of entry i: start of the table, plus i whole entries, plus the position
  // of the field within an entry.
  std::string EntryPath(int i) const {
    return e->demo.ReadText(slot::FunctionKeyTable.offset + uint32_t(i) * slot::kFunctionKeyEntrySize +
                                slot::kFunctionKeyTunePathOffset,
                            slot::kFunctionKeyTunePathSize);
  }
  // Moves the show's clock on and renders what is due, as frames would.
  void PlayFor(uint32_t ms) {
    // The headless clock moves without real waiting, so an hour costs no hour. FeedMusic has to
    // follow, because it is the call that renders the chunks that have become due.
    SleepMs(e->platform, ms);
    FeedMusic(*e, e->music);
  }
  // A restart sets the count back to 0. The tests rely on this: an equal count means the tune was
  // left alone, a lower one that it began again.
  uint64_t ChunksRendered() const { return e->music.player ? e->music.player->ring.chunks_rendered : 0; }
};

// Tunes 0-4 of a pack, tune 3 missing.
std::vector<Bytes> PackTunesWithAGap() {
  std::vector<Bytes> tunes;
  // The gap is an empty entry and not a left-out one, so that tune 4 keeps index 4.
  for (int i = 0; i < 5; ++i) tunes.push_back(i == 3 ? Bytes{} : NamedTune("Tune " + std::to_string(i)));
  return tunes;
}

TEST_F(MusicEngine, APackWritesItsTunesAndAMissingOneSelectsNothing) {
  const std::vector<Bytes> tunes = PackTunesWithAGap();
  const Bytes pack = BuildMusicPack(tunes);
  // The pack starts with tune 1, not 0, which shows that the first-tune slot is obeyed.
  SetMusic(pack, int32_t(pack.size()), 1);
  SetUpMusic(*e, e->music, false);

  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    if (i == 3) {
      EXPECT_FALSE(fs::exists(TuneFile(3)));
      EXPECT_EQ(EntryPath(3), "");
    } else {
      EXPECT_EQ(ReadBytes(TuneFile(i)), tunes[size_t(i)]);
      EXPECT_EQ(EntryPath(i), TuneFile(i).string());
    }
  }
  // The first tune is read from its file from now on.
  EXPECT_EQ(e->demo.SlotNumber(slot::MusicLength), -1);
  // The data slot now holds the path of tune 1 in place of the pack, in line with the length of
  // -1.
  EXPECT_EQ(e->demo.SlotText(slot::MusicData), TuneFile(1).string());
  EXPECT_EQ(PlayingName(*e), "Tune 1");
  EXPECT_TRUE(e->music.tune_selection);

  PlayFor(200);
  const uint64_t chunks = ChunksRendered();
  // With a count of 0, the check for no restart below would pass whatever happened.
  ASSERT_GT(chunks, 0u);
  SelectTune(*e, e->music, 3);  // no tune 3
  EXPECT_EQ(PlayingName(*e), "Tune 1");
  EXPECT_EQ(ChunksRendered(), chunks) << "nothing restarted";
  // Ends on tune 2, the tune the next loop expects to find still playing.
  for (int n : {4, 0, 2}) {
    SelectTune(*e, e->music, n);
    EXPECT_EQ(PlayingName(*e), "Tune " + std::to_string(n));
    EXPECT_EQ(e->music.record.volume, 100) << "the volume survives the switch";
  }
  // One below the range, one whose entry got no tune from this pack, and one past the last
  // function key, whose index is 11.
  for (int n : {-1, 5, 12}) {
    SelectTune(*e, e->music, n);
    EXPECT_EQ(PlayingName(*e), "Tune 2") << n;
  }
}

// A path counts as a tune file when the engine itself wrote it from a pack. The file used here is
// a real, playable tune, so following its path would show up as a changed name.
TEST_F(MusicEngine, TunePathsInTheDescriptionItselfAreNotTaken) {
  const Bytes other = NamedTune("Smuggled");
  const fs::path file = root / "other.sid";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(other.data()), std::streamsize(other.size()));
  // Blanks the field before copying so that no old text follows the new path. text must fit the
  // field, since the copy is not limited.
  const auto put_path = [&](int i, const std::string& text) {
    std::span<uint8_t> table = e->demo.SlotBytes(slot::FunctionKeyTable);
    const size_t at = size_t(i) * slot::kFunctionKeyEntrySize + slot::kFunctionKeyTunePathOffset;
    std::fill_n(table.begin() + at, slot::kFunctionKeyTunePathSize, uint8_t{0});
    std::copy(text.begin(), text.end(), table.begin() + at);
  };
  // Entry 5's value field holds a text of its own (here a path): a pack
  // without tune 5 leaves it, and it selects nothing.
  put_path(5, file.string());
  // Entry 1 does have a tune in the pack, so this text must give way to the tune's path, checked
  // at the end.
  put_path(1, "3");
  const Bytes pack = BuildMusicPack(PackTunesWithAGap());
  SetMusic(pack, int32_t(pack.size()));
  SetUpMusic(*e, e->music, false);
  EXPECT_EQ(EntryPath(5), file.string()) << "the value text is kept";
  PlayFor(100);
  // Playing on unchanged is proved by name and count together; the name alone would miss a restart
  // of tune 0.
  const uint64_t before = ChunksRendered();
  SelectTune(*e, e->music, 5);
  EXPECT_EQ(PlayingName(*e), "Tune 0");
  EXPECT_EQ(ChunksRendered(), before) << "nothing restarted";
  // An entry that gets a tune has its value text replaced by the path.
  EXPECT_EQ(EntryPath(1), TuneFile(1).string());
}

// With a single tune, selection goes by subsong. The tune has one subsong, so index 2 selects
// nothing, and the path in entry 2 must not be used in its place.
TEST_F(MusicEngine, WithoutAPackNoValueTextIsTakenForATuneFile) {
  const Bytes other = NamedTune("Smuggled");
  const fs::path file = root / "other.sid";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(other.data()), std::streamsize(other.size()));
  std::span<uint8_t> table = e->demo.SlotBytes(slot::FunctionKeyTable);
  const std::string path = file.string();
  std::copy(path.begin(), path.end(), table.begin() + 2 * slot::kFunctionKeyEntrySize + slot::kFunctionKeyTunePathOffset);
  const Bytes tune = NamedTune("Single");
  SetMusic(tune, int32_t(tune.size()));
  SetUpMusic(*e, e->music, false);
  SelectTune(*e, e->music, 2);
  EXPECT_EQ(PlayingName(*e), "Single");
}

TEST_F(MusicEngine, APackedPackIsUnpackedBeforeItIsRecognised) {
  const Bytes pack = BuildMusicPack(PackTunesWithAGap());
  const Bytes packed = Jcalg1Encode(pack);
  ASSERT_TRUE(Jcalg1IsPacked(packed));
  // The length slot gets the packed size, as that is what lies in the area. First tune 4 checks
  // that the index is applied to the unpacked pack.
  SetMusic(packed, int32_t(packed.size()), 4);
  SetUpMusic(*e, e->music, false);
  EXPECT_TRUE(fs::exists(TuneFile(0)));
  EXPECT_FALSE(fs::exists(TuneFile(3)));
  EXPECT_EQ(PlayingName(*e), "Tune 4");
}

TEST_F(MusicEngine, PackEntriesOutsideThePackWriteNoFile) {
  Bytes pack = BuildMusicPack(PackTunesWithAGap());
  // Position 12 + 8 * 2 = 28 is the size word of entry 2. A size equal to the whole pack overruns
  // it, because the tune's data does not begin at 0.
  PutWordAt(pack, 12 + 8 * 2, uint32_t(pack.size()));  // tune 2 runs past the end
  SetMusic(pack, int32_t(pack.size()), 2);
  SetUpMusic(*e, e->music, false);
  EXPECT_TRUE(fs::exists(TuneFile(1)));
  EXPECT_FALSE(fs::exists(TuneFile(2)));
  EXPECT_EQ(PlayingName(*e), "") << "the first tune is the one that is missing";
  EXPECT_EQ(e->music.record.playing, 0);
  // A silent start does not stop later selections: the other tunes were written and can still be
  // chosen.
  SelectTune(*e, e->music, 1);
  EXPECT_EQ(PlayingName(*e), "Tune 1");
}

TEST_F(MusicEngine, MusicOffWritesNoTuneFileAndPlaysNothing) {
  const Bytes pack = BuildMusicPack(PackTunesWithAGap());
  SetMusic(pack, int32_t(pack.size()));
  e->settings.MusicOn = 0;
  // The calls after SetUpMusic are made on purpose: each has to respect the switch by itself, as
  // key handling or a script could reach it with the music off.
  SetUpMusic(*e, e->music, false);
  LoadPlayer(*e, e->music);
  StartMusic(*e, e->music);
  SelectTune(*e, e->music, 1);
  // Looks at the parent folder, so even creating an empty temporary folder counts as a failure.
  EXPECT_FALSE(fs::exists(tune_folder.parent_path()));
  EXPECT_EQ(e->music.player, nullptr);
  EXPECT_EQ(e->music.record.volume, 100) << "the volume is set before the first frame all the same";
  EXPECT_FALSE(FeedMusic(*e, e->music));
}

TEST_F(MusicEngine, WithoutAModuleTheShowIsSilent) {
  std::span<uint8_t> module = e->demo.SlotBytes(slot::MusicModule);
  // Takes back the marker from SetUp. The music is on and the tune valid, so its absence is the
  // one reason for silence.
  std::fill(module.begin(), module.end(), uint8_t{0});
  const Bytes tune = NamedTune("Alone");
  SetMusic(tune, int32_t(tune.size()));
  SetUpMusic(*e, e->music, false);
  EXPECT_EQ(e->music.player, nullptr);
  EXPECT_EQ(e->music.record.playing, 0);
}

TEST_F(MusicEngine, ASequenceScriptLeavesTheStartToTheScript) {
  const Bytes tune = NamedTune("Scripted");
  SetMusic(tune, int32_t(tune.size()));
  // The last argument says that a sequence script is in charge: the music is prepared, but the
  // start is left to the script and the timing stays unstarted.
  SetUpMusic(*e, e->music, true);
  EXPECT_EQ(PlayingName(*e), "");
  EXPECT_FALSE(e->music.timing.started);
}

TEST_F(MusicEngine, FiveSubsongsAreSelectedByTheirIndex) {
  const Bytes tune = NamedTune("Five", 5);
  SetMusic(tune, int32_t(tune.size()));
  SetUpMusic(*e, e->music, false);
  ASSERT_EQ(e->music.record.song_count, 5);
  EXPECT_TRUE(e->music.tune_selection);
  EXPECT_EQ(e->music.player->machine.current_song, 0);
  struct Case {
    int32_t n;
    int song;
    bool restarts;
  };
  // The cases run in order on one player and depend on each other: 5, 11 and -1 lie outside the
  // five subsongs and must leave 4 playing, and the final 0 restarts because it differs from 4.
  const Case cases[] = {
      {3, 3, true}, {3, 3, false},  // the subsong already playing: nothing
      {4, 4, true}, {5, 4, false}, {11, 4, false}, {-1, 4, false}, {0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    PlayFor(100);
    const uint64_t before = ChunksRendered();
    ASSERT_GT(before, 0u);
    SelectTune(*e, e->music, c.n);
    ASSERT_TRUE(e->music.player);
    EXPECT_EQ(e->music.player->machine.current_song, c.song);
    EXPECT_EQ(e->music.record.song, c.song);
    // The count before was above 0, so a restart makes it fall, while an ignored selection leaves
    // it equal.
    EXPECT_EQ(ChunksRendered() < before, c.restarts);
  }
}

// A music file named by the description is read only from the player's
// folder (links resolved, as for the exit document), and only when it is a
// regular file of sane size.
TEST_F(MusicEngine, ANamedMusicFileIsReadOnlyWhenItIsARegularFileOfSaneSizeInsideThePlayersFolder) {
  const Bytes tune = NamedTune("From a file");
  const auto write = [&](const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  };
  const fs::path player = root / "player";
  write(player / "tune.sid", tune);
  fs::create_directories(player / "tunes");
  write(player / "tunes" / "intro.sid", tune);
  ASSERT_EQ(mkfifo((player / "fifo").c_str(), 0600), 0);
  Bytes big = tune;
  big.resize(size_t(kMaxMusicFileBytes) + 1, 0);
  write(player / "large.sid", big);
  // The same tune outside the folder, by name and through links.
  write(root / "outside.sid", tune);
  fs::create_symlink("../outside.sid", player / "linked.sid");
  fs::create_symlink(root, player / "up");
  fs::create_symlink("tune.sid", player / "again.sid");
  struct Case {
    std::string name;
    bool plays;
  };
  const Case cases[] = {
      {"tune.sid", true},         {"tunes/intro.sid", true},      {"again.sid", true},
      {"tunes", false},           {"fifo", false},                {"large.sid", false},
      {"missing.sid", false},     {(root / "outside.sid").string(), false},
      {"../outside.sid", false},  {"linked.sid", false},          {"up/outside.sid", false},
      {(player / "tune.sid").string(), false},  // absolute, even inside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnloadPlayer(*e, e->music);
    SetMusicFile(c.name);
    e->music.timing.started = false;
    SetUpMusic(*e, e->music, false);  // a FIFO must not block here
    EXPECT_EQ(PlayingName(*e), c.plays ? "From a file" : "");
  }
}

TEST_F(MusicEngine, TheTimeLimitRestartsTheTuneFromTheBeginning) {
  const Bytes tune = NamedTune("Limited");
  SetMusic(tune, int32_t(tune.size()));
  e->demo.WriteInt(slot::MusicTimeLimit.offset, 2);  // two seconds
  SetUpMusic(*e, e->music, false);
  ASSERT_EQ(e->music.timing.limit_ms, 2000u);
  // At 1990 ms the feed covers chunks due up to 2050 ms, numbers 0 to 102, so 103 have been
  // rendered and the limit is still 10 ms away.
  PlayFor(1990);
  CheckTimeLimit(*e, e->music);
  EXPECT_GT(ChunksRendered(), 90u) << "not yet";
  PlayFor(10);
  CheckTimeLimit(*e, e->music);
  // CheckTimeLimit restarts but does not feed, so the new count is exactly 0 until the next
  // PlayFor.
  EXPECT_EQ(ChunksRendered(), 0u) << "started again";
  EXPECT_EQ(PlayingName(*e), "Limited");
  EXPECT_EQ(e->music.player->machine.ram[sid_test::kPlayCount], 0) << "the machine was reset";
  // Now 3000 ms after the first start but 1000 ms after the second. A limit still measured from
  // the first start would restart here and leave 0 chunks instead of 54.
  PlayFor(1000);
  CheckTimeLimit(*e, e->music);
  EXPECT_GT(ChunksRendered(), 40u) << "counted from the restart";
}

TEST_F(MusicEngine, HeadlessChunksFollowTheShowsClock) {
  const Bytes tune = NamedTune("Clocked");
  SetMusic(tune, int32_t(tune.size()));
  SetUpMusic(*e, e->music, false);
  FeedMusic(*e, e->music);
  // Chunk k is due at 20 k ms; the feed renders 60 ms ahead.
  EXPECT_EQ(ChunksRendered(), 4u);
  PlayFor(1000);
  // At 1000 ms the feed reaches 1060 ms; 1060 / 20 = 53, and chunks 0 to 53 make 54.
  EXPECT_EQ(ChunksRendered(), 54u);
  // The tune's play routine runs once per chunk, so its own counter in the machine's memory must
  // agree with the ring's.
  EXPECT_EQ(e->music.player->machine.ram[sid_test::kPlayCount], 54);
  // What was queued is also the played-sound history.
  std::vector<int16_t> window(256);
  ReadSampleHistory(e->played_sound.history, e->music.output->PlayedFrames(), window);
  // Single zero samples are normal in a waveform; the check fails only when the whole window is
  // silent.
  EXPECT_NE(std::count(window.begin(), window.end(), 0), 256) << "the sawtooth is in the history";
}

TEST_F(MusicEngine, AJumpOfTheClockIsCaughtUpOnlyFiveSecondsAtATime) {
  const Bytes tune = NamedTune("Jumping");
  SetMusic(tune, int32_t(tune.size()));
  SetUpMusic(*e, e->music, false);
  PlayFor(3600u * 1000u);  // an hour's sleep
  // Five seconds are 250 chunks of 20 ms. Catching up in full would render about 180000 chunks in
  // one call.
  EXPECT_EQ(ChunksRendered(), 250u);
  PlayFor(20);
  // One more chunk for 20 ms shows that the rest of the hour was dropped and is not worked off in
  // later feeds.
  EXPECT_EQ(ChunksRendered(), 251u) << "the tune goes on from there";
}

TEST_F(MusicEngine, TracesNameEachCommandAndEachCallsRegisterWrites) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  e->trace.out = out;
  e->trace.kinds = {"music", "sid"};
  const Bytes tune = NamedTune("Traced");
  SetMusic(tune, int32_t(tune.size()));
  SetUpMusic(*e, e->music, false);
  PlayFor(20);
  // Unloading comes before the trace is read, since it produces the stop line checked at the end.
  UnloadPlayer(*e, e->music);
  std::rewind(out);
  std::string text;
  for (int ch; (ch = std::fgetc(out)) != EOF;) text += char(ch);
  std::fclose(out);
  EXPECT_NE(text.find("music: KALV_Music start (" + std::to_string(tune.size()) + " bytes, song 0): 1, song 0 of 1"),
            std::string::npos)
      << text;
  // The test tune's init sets volume, frequency, envelope and waveform;
  // its play routine writes no register.
  EXPECT_NE(text.find("sid: init: D418=0F D401=30 D405=09 D406=F0 D404=21\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("sid: play"), std::string::npos) << text;
  EXPECT_NE(text.find("music: KALV_Music stop (volume 100): 0"), std::string::npos) << text;
}

TEST_F(MusicEngine, TheInstructionTraceIsOnlyGivenByName) {
  // The kind "all" must leave out the instruction trace, while "cpu" switches it on.
  for (const char* kind : {"all", "cpu"}) {
    SCOPED_TRACE(kind);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    e->trace.out = out;
    e->trace.kinds = {kind};
    UnloadPlayer(*e, e->music);
    const Bytes tune = NamedTune("Stepped");
    SetMusic(tune, int32_t(tune.size()));
    e->music.timing.started = false;
    // No chunk is fed in this test; starting the tune already runs machine code, which is enough
    // to fill the trace.
    SetUpMusic(*e, e->music, false);
    UnloadPlayer(*e, e->music);
    std::rewind(out);
    std::string text;
    for (int ch; (ch = std::fgetc(out)) != EOF;) text += char(ch);
    std::fclose(out);
    // In 6502 code 8D is STA with a full address, low byte first, so 01 C0 reads as $C001.
    const bool traced = text.find("cpu: 1000  8D 01 C0  STA $C001") != std::string::npos;
    EXPECT_EQ(traced, std::string(kind) == "cpu") << text;
  }
  // The temporary file is closed by now, so the trace gets a valid stream again before TearDown
  // destroys the engine.
  e->trace.out = stderr;
  e->trace.kinds.clear();
}

// F1-F12 in a running show: F2 selects subsong 1, F6-F12 nothing (the tune
// has five), holding the same key again nothing, F1 subsong 0.
TEST(MusicShow, FunctionKeysSelectSubsongsThroughTheKeyHandling) {
  auto e = std::make_unique<Engine>();
  e->demo.WriteInt(setting::MusicOn, 1);
  e->demo.WriteInt(setting::DisplayMode, 0);
  e->demo.WriteInt(setting::Width, 64);
  e->demo.WriteInt(setting::Height, 48);
  std::span<uint8_t> module = e->demo.SlotBytes(slot::MusicModule);
  std::copy(std::begin(kBuiltInPlayerMarker), std::end(kBuiltInPlayerMarker), module.begin());
  const Bytes tune = NamedTune("Keys", 5);
  std::copy(tune.begin(), tune.end(), e->demo.SlotBytes(slot::MusicData).begin());
  e->demo.WriteInt(slot::MusicLength.offset, int32_t(tune.size()));
  HeadlessOptions o;
  o.keys = KeysOf("5:60,10:64,15:88,20:60,25:59");
  ASSERT_TRUE(StartHeadlessShow(*e, o));
  struct Step {
    int frames;
    int32_t song;
  };
  for (const Step& s : {Step{7, 1}, Step{5, 1}, Step{5, 1}, Step{5, 1}, Step{5, 0}}) {
    for (int i = 0; i < s.frames; ++i) RunFrame(*e);
    EXPECT_EQ(e->music.record.song, s.song) << "after frame " << e->frame_count;
  }
}

// A sound card as the audio thread sees it: it takes what is queued and
// plays nothing, so the thread fills its ring once and then waits.
class QuietCard final : public AudioDevice {
 public:
  void Queue(const int16_t*, size_t frames) override { queued += frames; }
  uint64_t PlayedFrames() override { return 0; }
  uint64_t QueuedFrames() override { return queued; }
  void DropQueued() override {
    queued = 0;
    ++dropped;
  }
  void Close() override { ++closed; }
  // Atomic because the player's thread changes these while the test reads them.
  std::atomic<uint64_t> queued{0};
  std::atomic<int> dropped{0}, closed{0};
};

TEST_F(MusicEngine, ASoundCardIsFedByTheModulesThreadAndAStopCutsItsQueue) {
  QuietCard card;
  e->music.output = &card;
  // The player now fills the device from a thread of its own, and FeedMusic no longer has to
  // render.
  e->music.own_thread = true;
  const Bytes tune = NamedTune("Threaded");
  SetMusic(tune, int32_t(tune.size()));
  SetUpMusic(*e, e->music, false);
  ASSERT_EQ(e->music.record.playing, 1);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // 882 frames are 20 ms at 44100 Hz, so 16 chunks make 14112 frames. The deadline turns a thread
  // that never delivers into a failed check instead of an endless loop.
  while (card.queued < 16u * 882u && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(card.queued, 16u * 882u) << "the whole ring, then it waits for the card";
  EXPECT_TRUE(FeedMusic(*e, e->music)) << "the frame loop adds no silence";
  // The spectrum read-out sees what the thread queued.
  std::vector<int16_t> window(1024);
  ReadSampleHistory(e->played_sound.history, 16u * 882u, window);
  EXPECT_NE(std::count(window.begin(), window.end(), 0), 1024);
  StopMusic(*e, e->music);
  EXPECT_EQ(card.dropped, 1) << "a stopped tune is not played out";
  EXPECT_EQ(card.closed, 0) << "the card stays the show's";
  // Stopping keeps the player object and clears its playing flag; FeedMusic then returns false, as
  // it does with no player.
  EXPECT_FALSE(e->music.player->playing);
  EXPECT_FALSE(FeedMusic(*e, e->music));
}

// A whole headless show: a tune of five subsongs switched by F2 and F4
// while a WAV file is written. Two runs give the same bytes.
TEST(MusicShow, HeadlessSoundIsTheSameEveryRunAcrossTuneSwitches) {
  const fs::path dir = fs::temp_directory_path() / ("kalv_music_show_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  DemoDescription demo;
  demo.WriteInt(setting::MusicOn, 1);
  demo.WriteInt(setting::DisplayMode, 0);
  demo.WriteInt(setting::Width, 64);
  demo.WriteInt(setting::Height, 48);
  // At 50 frames a second the 120 frames below last 2.4 seconds.
  demo.WriteInt(setting::FrameRate, 50);
  std::span<uint8_t> module = demo.SlotBytes(slot::MusicModule);
  std::copy(std::begin(kBuiltInPlayerMarker), std::end(kBuiltInPlayerMarker), module.begin());
  const Bytes tune = NamedTune("Show", 5);
  std::span<uint8_t> area = demo.SlotBytes(slot::MusicData);
  std::copy(tune.begin(), tune.end(), area.begin());
  demo.WriteInt(slot::MusicLength.offset, int32_t(tune.size()));
  std::vector<Bytes> runs;
  for (const char* run : {"a", "b"}) {
    RunOptions o;
    o.headless = true;
    o.frames = 120;
    // Keys held over a range of frames: the switches to subsongs 1 and 3 fall at about 0.6 and 1.4
    // seconds, well inside the recording.
    o.keys_script = "30-35:60,70-75:62";  // F2, then F4
    o.wav_file = (dir / (std::string(run) + ".wav")).string();
    ASSERT_EQ(RunShow({}, o, demo, stdout, stderr), 0);
    runs.push_back(ReadBytes(o.wav_file));
  }
  // 44 header bytes plus two seconds of 16-bit stereo at 44100 Hz, 352844 bytes in all. Stopping
  // here on a short file also keeps the begin() + 44 below within the data.
  ASSERT_GT(runs[0].size(), 44u + 4u * 44100u * 2u);
  EXPECT_EQ(runs[0], runs[1]);
  // Two silent files would also be equal, so at least one byte after the header must differ from
  // zero.
  EXPECT_NE(std::count(runs[0].begin() + 44, runs[0].end(), uint8_t{0}), std::ptrdiff_t(runs[0].size() - 44))
      << "the tune is heard";
  fs::remove_all(dir);
}

// A whole headless show whose sequence script owns the music: the tune
// plays only from the script's ON 25, and its time limit counts from the
// latest ON 25. Frames last 1/61 s and ticks 100 ms (a tick every seventh
// frame): the first step runs at 16 ms, its WAIT 10 ends on the tick at
// 1,065 ms, after which 66 frames have been presented; a limit of 2 s from
// there is seen on the tick at 3,147 ms (193 frames). A second ON 25 at
// 2,114 ms (130 frames) moves the limit to the tick at 4,196 ms (257).
TEST(MusicShow, TheSequenceScriptAloneStartsTheMusic) {
  struct Case {
    const char* what;
    Script script;
    int32_t time_limit;
    int first_playing_frame;  // frames presented when it plays; -1: never, 0: before the first
    int restart_frame;        // frames presented when the limit restarts the tune; -1: never
  };
  const Case cases[] = {
      {"no ON 25", {{op::Wait, 10}, {op::End, 0}}, 0, -1, -1},
      {"OFF 25 first", {{op::Off, 25}, {op::Wait, 10}, {op::End, 0}}, 0, -1, -1},
      {"ON 25 after a second", {{op::Wait, 10}, {op::On, 25}, {op::Wait, 100}, {op::End, 0}}, 2, 66, 193},
      {"ON 25 again while playing",
       {{op::Wait, 10}, {op::On, 25}, {op::Wait, 10}, {op::On, 25}, {op::Wait, 100}, {op::End, 0}}, 2, 66, 257},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto e = std::make_unique<Engine>();
    e->demo.WriteInt(setting::MusicOn, 1);
    e->demo.WriteInt(setting::DisplayMode, 0);
    e->demo.WriteInt(setting::Width, 64);
    e->demo.WriteInt(setting::Height, 48);
    e->demo.WriteInt(slot::TimelineHeader.offset + field::TimelineHeader::TickLength.OffsetIn(), 4);
    std::span<uint8_t> module = e->demo.SlotBytes(slot::MusicModule);
    std::copy(std::begin(kBuiltInPlayerMarker), std::end(kBuiltInPlayerMarker), module.begin());
    const Bytes tune = NamedTune("Scripted");
    std::copy(tune.begin(), tune.end(), e->demo.SlotBytes(slot::MusicData).begin());
    e->demo.WriteInt(slot::MusicLength.offset, int32_t(tune.size()));
    e->demo.WriteInt(slot::MusicTimeLimit.offset, c.time_limit);
    WriteScript(e->demo, c.script);
    ASSERT_TRUE(StartHeadlessShow(*e));
    int first_playing = e->music.record.playing != 0 ? 0 : -1;
    int restart = -1;
    uint32_t tune_start = e->music.tune_start_ms;
    while (e->frame_count < 300) {
      RunFrame(*e);
      const int frame = int(e->frame_count);
      const bool playing = e->music.record.playing != 0;
      if (playing && first_playing < 0) {
        first_playing = frame;
      } else if (playing && restart < 0 && e->music.tune_start_ms != tune_start) {
        restart = frame;
      }
      tune_start = e->music.tune_start_ms;
    }
    EXPECT_EQ(first_playing, c.first_playing_frame);
    EXPECT_EQ(restart, c.restart_frame);
  }
}

}  // namespace
}  // namespace kalv

/*
 * Takes PSID files from bytes to a running tune. TuneFile and WritePsid build a file, ParsePsid
 * turns it into a PsidTune or returns false with an error text, and StartTune loads that into a
 * SidMachine and runs its init code, after which PlayFrame calls the play code. Most tests damage
 * or vary a few header bytes and check the parsed fields; the later ones look at RAM and SID
 * registers to see what the program did.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "music/sid/psid_file.h"
#include "music/sid/sid_machine.h"
#include "tests/sid_test_tune.h"

namespace kalv {
namespace {

using namespace sid_test;
using Bytes = std::vector<uint8_t>;

TEST(SidPsid, ReadsTheHeaderAsTheTuneDescription) {
  // Both values have a high byte set: 0x0105 is 261 as a 16-bit number, yet the tune must report 5
  // songs.
  Bytes file = TuneFile(kPlay, 0x0105, 0x0203);
  file[8] = 0x20;  // the header's own load address is not read
  file[9] = 0x00;
  PsidTune t;
  std::string error;
  ASSERT_TRUE(ParsePsid(file, t, error)) << error;
  EXPECT_EQ(t.load_address, 0x1000);
  EXPECT_EQ(t.init_address, kInit);
  EXPECT_EQ(t.play_address, kPlay);
  EXPECT_EQ(t.song_count, 5) << "low byte of the song count";
  EXPECT_EQ(t.start_song, 3) << "low byte of the start song";
  // The data block opens with the two-byte load address, which counts neither as program nor as
  // length.
  EXPECT_EQ(t.data_length, file.size() - (0x7C + 2));
  EXPECT_EQ(t.data, TuneProgram());
  EXPECT_STREQ(t.name.data(), "Test tune");
  EXPECT_STREQ(t.author.data(), "kalv");
  EXPECT_STREQ(t.released.data(), "2026");
}

TEST(SidPsid, VersionOneHeaderAt0x76) {
  Bytes file = TuneFile();
  // Takes out the 6 bytes that version 2 added, 0x76 to 0x7B. The data block moves down to 0x76,
  // so the data offset in byte 7 has to follow.
  file.erase(file.begin() + 0x76, file.begin() + 0x7C);
  file[5] = 1;
  file[7] = 0x76;
  PsidTune t;
  std::string error;
  ASSERT_TRUE(ParsePsid(file, t, error)) << error;
  EXPECT_EQ(t.load_address, 0x1000);
  EXPECT_EQ(t.data, TuneProgram());
}

// Each case breaks one thing in a good file. The cuts sit on the limits: 0x75 bytes is one short
// of the smallest header, and 0x7D leaves one byte of the two-byte load address.
TEST(SidPsid, BadHeadersAreRefused) {
  const Bytes good = TuneFile();
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"shorter than the names", Bytes(good.begin(), good.begin() + 0x75)},
      {"other magic", [&] {
         Bytes b = good;
         std::memcpy(b.data(), "RSID", 4);
         return b;
       }()},
      {"data offset inside the header", [&] {
         Bytes b = good;
         b[7] = 0x20;
         return b;
       }()},
      {"data offset with a high byte", [&] {
         // With the low byte 0x7C this makes the offset 0x017C.
         Bytes b = good;
         b[6] = 0x01;
         return b;
       }()},
      {"data offset past the file", [&] {
         Bytes b = good;
         b[7] = 0xF0;
         return b;
       }()},
      {"no load address", Bytes(good.begin(), good.begin() + 0x7D)},
  };
  for (const Case& c : cases) {
    PsidTune t;
    std::string error;
    EXPECT_FALSE(ParsePsid(c.file, t, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  // Just the load address and no program is a tune of no bytes.
  PsidTune t;
  std::string error;
  // 0x7E bytes are the 0x7C of the header plus the two address bytes.
  EXPECT_TRUE(ParsePsid(Bytes(good.begin(), good.begin() + 0x7E), t, error));
  EXPECT_EQ(t.data_length, 0);
}

// A header byte b stands for the address 0xD000 + 16 x b, so 0x42 gives 0xD420 and 0xE0 gives
// 0xDE00. It counts only when even and from 0x42 to 0x7E or from 0xE0 to 0xFE; otherwise the
// address is 0, meaning no such SID. A third SID at the second's address is dropped too.
TEST(SidPsid, ExtraSidAddressesFromVersion3And4Headers) {
  struct Case {
    const char* name;
    uint16_t version;
    uint8_t second, third;  // header bytes 0x7A and 0x7B
    uint16_t want_second, want_third;
  } cases[] = {
      {"version 3: a second SID", 3, 0x42, 0xE0, 0xD420, 0},
      {"version 4: a third as well", 4, 0x42, 0xE0, 0xD420, 0xDE00},
      {"the ends of both ranges", 4, 0x7E, 0xFE, 0xD7E0, 0xDFE0},
      {"$D500 alone as the third", 4, 0x00, 0x50, 0, 0xD500},
      {"odd bytes name no place", 4, 0x43, 0xE1, 0, 0},
      {"the first SID's place and colour RAM", 4, 0x40, 0x80, 0, 0},
      {"below $D420 and above $D7E0", 4, 0x41, 0xDE, 0, 0},
      {"a third in the second's place", 4, 0x50, 0x50, 0xD500, 0},
      {"version 2 has none", 2, 0x42, 0xE0, 0, 0},
  };
  for (const Case& c : cases) {
    PsidHeaderFields f;
    f.second_sid = c.second;
    f.third_sid = c.third;
    Bytes file = WritePsid(f, TuneProgram());
    // The writer makes version 2 files, so the version is changed afterwards; the header keeps its
    // length.
    file[5] = uint8_t(c.version);
    PsidTune t;
    std::string error;
    ASSERT_TRUE(ParsePsid(file, t, error)) << c.name;
    EXPECT_EQ(t.second_sid, c.want_second) << c.name;
    EXPECT_EQ(t.third_sid, c.want_third) << c.name;
  }
  // A version-1 header ends before those bytes.
  PsidTune t;
  std::string error;
  Bytes v1 = TuneFile();
  v1.erase(v1.begin() + 0x76, v1.begin() + 0x7C);
  v1[5] = 1;
  v1[7] = 0x76;
  ASSERT_TRUE(ParsePsid(v1, t, error));
  // Offset 0x76 now holds the load address, bytes 0x00 and 0x10. Read as flags they would give
  // 0x0010, so 0 shows that the version was respected.
  EXPECT_EQ(t.flags, 0);
  EXPECT_EQ(t.second_sid, 0);
}

TEST(SidPsid, SpeedBitsAndClockFromTheHeader) {
  PsidHeaderFields f;
  f.speed = 0x80000005;  // songs 1, 3 and 32 on
  // Bits 2 and 3 of the flags hold the clock, and NTSC needs bit 3 without bit 2. 0x000C has both
  // and counts as not NTSC; 0x0038 has other bits set as well, but 0x0038 & 0x000C is 0x0008.
  struct Clock {
    uint16_t flags;
    bool ntsc;
  } clocks[] = {{0x0000, false}, {0x0004, false}, {0x0008, true}, {0x000C, false}, {0x0038, true}};
  for (const Clock& k : clocks) {
    f.flags = k.flags;
    PsidTune t;
    std::string error;
    ASSERT_TRUE(ParsePsid(WritePsid(f, TuneProgram()), t, error));
    EXPECT_EQ(t.flags, k.flags);
    EXPECT_EQ(TuneIsNtsc(t), k.ntsc) << k.flags;
    EXPECT_EQ(t.speed, 0x80000005u);
    const bool want[] = {true, false, true, false};
    // The song is a 0-based index and picks the speed bit of the same number: 0x80000005 has bits
    // 0, 2 and 31 set.
    for (uint8_t song = 0; song < 4; ++song) EXPECT_EQ(SongUsesCiaTimer(t, song), want[song]) << int(song);
    EXPECT_TRUE(SongUsesCiaTimer(t, 31));
    EXPECT_TRUE(SongUsesCiaTimer(t, 200)) << "songs past 32 take bit 31";
    EXPECT_FALSE(SongUsesCiaTimer(t, 30));
  }
}

TEST(SidPsid, DataPassing0xFFFFIsCut) {
  PsidHeaderFields f;
  f.load_address = 0xFFF0;
  Bytes program(32);
  // No byte is zero, so a program wrapping round to page 0 would show up in the RAM check below.
  for (size_t i = 0; i < program.size(); ++i) program[i] = uint8_t(0xA0 + i);
  PsidTune t;
  std::string error;
  ASSERT_TRUE(ParsePsid(WritePsid(f, program), t, error));
  // From 0xFFF0 to 0xFFFF there is room for 16 of the 32 bytes.
  EXPECT_EQ(t.data_length, 16);
  ASSERT_EQ(t.data.size(), 16u);
  auto m = std::make_unique<SidMachine>();
  m->tune = t;
  // The reset copies the program into RAM, so the tune has to be in the machine first.
  ResetMachine(*m);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m->ram[0xFFF0 + i], 0xA0 + i);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m->ram[i], 0) << "no wrap into page 0";

  f.load_address = 0x0000;  // a program filling all of memory and more
  // 70000 bytes are 4464 more than memory holds. The length left, 0x10000, no longer fits 16 bits.
  ASSERT_TRUE(ParsePsid(WritePsid(f, Bytes(70000, 0xEA)), t, error));
  EXPECT_EQ(t.data_length, 0x10000u);
  EXPECT_EQ(t.data.size(), 0x10000u);
}

TEST(SidPsid, SongChoice) {
  PsidTune t;
  t.song_count = 5;
  t.start_song = 3;
  struct Case {
    int32_t requested;
    uint8_t song;
  } cases[] = {{0, 0}, {4, 4}, {5, 2}, {200, 2}, {-1, 2}};
  for (const Case& c : cases) EXPECT_EQ(ChooseSong(t, c.requested), c.song) << c.requested;
  // Taking 1 from it, as for other start songs, would give 255 in the uint8_t result.
  t.start_song = 0;  // a broken start song counts as the first
  EXPECT_EQ(ChooseSong(t, 9), 0);
}

uint8_t Ram(const SidMachine& m, uint16_t at) { return m.ram[at]; }

// Without a play address in the header, the start has to run init once to learn the address from
// the vector, then again for the song itself. The counters kept in RAM by the test program show
// how often each routine ran.
TEST(SidPsid, PlayAddressZeroRunsInitTwice) {
  PsidTune t;
  std::string error;
  ASSERT_TRUE(ParsePsid(TuneFile(0), t, error));
  auto m = std::make_unique<SidMachine>();
  StartTune(*m, t, 2);
  EXPECT_EQ(m->play_address, kPlay) << "from the vector at 0x0314";
  EXPECT_EQ(Ram(*m, kInitCount), 2);
  EXPECT_EQ(Ram(*m, kInitA), 2) << "the second call gets the song";
  PlayFrame(*m);
  PlayFrame(*m);
  EXPECT_EQ(Ram(*m, kPlayCount), 2);

  ASSERT_TRUE(ParsePsid(TuneFile(kPlay), t, error));
  // The same machine is used again on purpose: its counters stood at 2, so 1 and 0 below prove
  // that RAM was cleared.
  StartTune(*m, t, 4);
  EXPECT_EQ(Ram(*m, kInitCount), 1) << "a play address in the header: init once";
  EXPECT_EQ(Ram(*m, kInitA), 4);
  EXPECT_EQ(Ram(*m, kPlayCount), 0) << "the machine was reset";
}

TEST(SidPsid, InitAddressZeroMeansTheLoadAddress) {
  PsidTune t;
  std::string error;
  // The last argument is the init address, here 0.
  ASSERT_TRUE(ParsePsid(TuneFile(kPlay, 1, 1, 0), t, error));
  auto m = std::make_unique<SidMachine>();
  StartTune(*m, t, 0);
  EXPECT_EQ(m->init_address, 0x1000);
  EXPECT_EQ(Ram(*m, kInitCount), 1);
  EXPECT_EQ(m->synth.reg[1], 0x30) << "init wrote the SID";
  EXPECT_EQ(m->synth.reg[24], 0x0F);
  EXPECT_EQ(Ram(*m, 0xD418), 0) << "and not RAM";
}

TEST(SidPsid, WriterMakesAVersionTwoHeader) {
  PsidHeaderFields f;
  // The two bytes of the address differ, so a swapped byte order is noticed: header fields are
  // big-endian, while the address in the data block is little-endian.
  f.load_address = 0x1234;
  f.init_address = 0x1234;
  f.play_address = 0x1240;
  f.songs = 3;
  f.start_song = 2;
  f.name = std::string(40, 'x');  // cut to 31 characters and a zero
  const Bytes file = WritePsid(f, Bytes{0xEA, 0x60});
  ASSERT_EQ(file.size(), 0x7Cu + 4);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "PSID");
  EXPECT_EQ(file[5], 2);
  EXPECT_EQ(file[7], 0x7C);
  EXPECT_EQ(file[10], 0x12);
  EXPECT_EQ(file[11], 0x34);
  EXPECT_EQ(file[13], 0x40);
  EXPECT_EQ(file[15], 3);
  EXPECT_EQ(file[17], 2);
  // The name field is 32 bytes from offset 22, so its last character is at 52 and the closing zero
  // at 53.
  EXPECT_EQ(file[22 + 30], 'x');
  EXPECT_EQ(file[22 + 31], 0);
  EXPECT_EQ(file[0x7C], 0x34) << "load address little-endian in the data block";
  EXPECT_EQ(file[0x7D], 0x12);
}

}  // namespace
}  // namespace kalv

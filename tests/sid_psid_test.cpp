/*
 * Builds PSID files in memory, damages or edits single bytes, and checks what ParsePsid makes of
 * them. Parsed tunes then go into a SidMachine, where StartTune runs init and PlayFrame runs play;
 * counters the test program keeps in RAM show how often each ran and with which song. WritePsid is
 * tested both as a source of input and byte by byte.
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
  Bytes file = TuneFile(kPlay, 0x0105, 0x0203);
  // Puts 0x2000 in the header, while the first two bytes of the data block still say 0x1000, the
  // address expected below.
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
  EXPECT_EQ(t.data_length, file.size() - (0x7C + 2));
  EXPECT_EQ(t.data, TuneProgram());
  EXPECT_STREQ(t.name.data(), "Test tune");
  EXPECT_STREQ(t.author.data(), "kalv");
  EXPECT_STREQ(t.released.data(), "2026");
}

TEST(SidPsid, VersionOneHeaderAt0x76) {
  Bytes file = TuneFile();
  // Removes the six bytes by which the version 2 header is longer. The data offset in byte 7 has
  // to move along, or parsing would start inside the program.
  file.erase(file.begin() + 0x76, file.begin() + 0x7C);
  file[5] = 1;
  file[7] = 0x76;
  PsidTune t;
  std::string error;
  ASSERT_TRUE(ParsePsid(file, t, error)) << error;
  EXPECT_EQ(t.load_address, 0x1000);
  EXPECT_EQ(t.data, TuneProgram());
}

TEST(SidPsid, BadHeadersAreRefused) {
  const Bytes good = TuneFile();
  // The cut sizes sit on the limits: 0x75 is one byte short of the smallest header, and 0x7D
  // leaves one of the two load address bytes. One byte more, 0x7E, is accepted below.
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
  EXPECT_TRUE(ParsePsid(Bytes(good.begin(), good.begin() + 0x7E), t, error));
  EXPECT_EQ(t.data_length, 0);
}

TEST(SidPsid, DataPassing0xFFFFIsCut) {
  PsidHeaderFields f;
  // From 0xFFF0 there is room for 0x10000 - 0xFFF0 = 16 bytes, so half of the 32 are dropped.
  f.load_address = 0xFFF0;
  Bytes program(32);
  for (size_t i = 0; i < program.size(); ++i) program[i] = uint8_t(0xA0 + i);
  PsidTune t;
  std::string error;
  ASSERT_TRUE(ParsePsid(WritePsid(f, program), t, error));
  EXPECT_EQ(t.data_length, 16);
  ASSERT_EQ(t.data.size(), 16u);
  auto m = std::make_unique<SidMachine>();
  // The tune must be in place before the reset, which copies its data into RAM.
  m->tune = t;
  ResetMachine(*m);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m->ram[0xFFF0 + i], 0xA0 + i);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m->ram[i], 0) << "no wrap into page 0";

  f.load_address = 0x0000;  // a program filling all of memory and more
  ASSERT_TRUE(ParsePsid(WritePsid(f, Bytes(70000, 0xEA)), t, error));
  EXPECT_EQ(t.data_length, 0x10000u);
  EXPECT_EQ(t.data.size(), 0x10000u);
}

TEST(SidPsid, SongChoice) {
  PsidTune t;
  t.song_count = 5;
  t.start_song = 3;
  // Requests are 0-based and the start song 1-based: 0 to 4 pass through, anything else gives 3 -
  // 1 = 2.
  struct Case {
    int32_t requested;
    uint8_t song;
  } cases[] = {{0, 0}, {4, 4}, {5, 2}, {200, 2}, {-1, 2}};
  for (const Case& c : cases) EXPECT_EQ(ChooseSong(t, c.requested), c.song) << c.requested;
  t.start_song = 0;  // a broken start song counts as the first
  EXPECT_EQ(ChooseSong(t, 9), 0);
}

uint8_t Ram(const SidMachine& m, uint16_t at) { return m.ram[at]; }

TEST(SidPsid, PlayAddressZeroRunsInitTwice) {
  PsidTune t;
  std::string error;
  ASSERT_TRUE(ParsePsid(TuneFile(0), t, error));
  auto m = std::make_unique<SidMachine>();
  // With no play address, the first init run has to install the vector that play is then read
  // from. The count of 2 also shows that RAM is not cleared between the two runs.
  StartTune(*m, t, 2);
  EXPECT_EQ(m->play_address, kPlay) << "from the vector at 0x0314";
  EXPECT_EQ(Ram(*m, kInitCount), 2);
  EXPECT_EQ(Ram(*m, kInitA), 2) << "the second call gets the song";
  PlayFrame(*m);
  PlayFrame(*m);
  EXPECT_EQ(Ram(*m, kPlayCount), 2);

  ASSERT_TRUE(ParsePsid(TuneFile(kPlay), t, error));
  // Reuses the same machine: without a reset the init count would reach 3.
  StartTune(*m, t, 4);
  EXPECT_EQ(Ram(*m, kInitCount), 1) << "a play address in the header: init once";
  EXPECT_EQ(Ram(*m, kInitA), 4);
  EXPECT_EQ(Ram(*m, kPlayCount), 0) << "the machine was reset";
}

TEST(SidPsid, InitAddressZeroMeansTheLoadAddress) {
  PsidTune t;
  std::string error;
  ASSERT_TRUE(ParsePsid(TuneFile(kPlay, 1, 1, 0), t, error));
  auto m = std::make_unique<SidMachine>();
  StartTune(*m, t, 0);
  EXPECT_EQ(m->init_address, 0x1000);
  EXPECT_EQ(Ram(*m, kInitCount), 1);
  EXPECT_EQ(m->synth.reg[24], 0x0F) << "init wrote the SID";
  EXPECT_EQ(Ram(*m, 0xD418), 0) << "and not RAM";
}

TEST(SidPsid, WriterMakesAVersionTwoHeader) {
  PsidHeaderFields f;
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
  // Header fields are big-endian, so 0x1234 is stored as 0x12, 0x34, the reverse of the data
  // block's load address.
  EXPECT_EQ(file[10], 0x12);
  EXPECT_EQ(file[11], 0x34);
  EXPECT_EQ(file[13], 0x40);
  EXPECT_EQ(file[15], 3);
  EXPECT_EQ(file[17], 2);
  EXPECT_EQ(file[22 + 30], 'x');
  EXPECT_EQ(file[22 + 31], 0);
  EXPECT_EQ(file[0x7C], 0x34) << "load address little-endian in the data block";
  EXPECT_EQ(file[0x7D], 0x12);
}

}  // namespace
}  // namespace kalv

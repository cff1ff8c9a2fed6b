// sid_compare's WAV reader and its pitch-over-time agreement.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "tools/sid_compare/pitch_agreement.h"
#include "tools/sid_compare/wav_reader.h"

namespace kalv {
namespace {

// WAV numbers are little-endian, so the low byte goes first: 0x1234 becomes 34 12.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, uint16_t(v));
  Put16(b, uint16_t(v >> 16));
}
// Copies exactly four characters without a terminator, so a shorter tag needs its space, as in
// "fmt ".
void Tag(std::vector<uint8_t>& b, const char* t) { b.insert(b.end(), t, t + 4); }

// The defaults describe a readable mono file, and each case changes only what it is about.
// Designated initialisers must name the fields in the order declared here.
struct WavParts {
  uint16_t format = 1, channels = 1, bits = 16;
  uint32_t rate = 44100;
  bool format_first = true;
  // Interleaved when there are several channels: left, right, left, right.
  std::vector<int16_t> samples;
  uint32_t data_size_extra = 0;  // a data size claiming more than is there
};

std::vector<uint8_t> MakeWav(const WavParts& p) {
  std::vector<uint8_t> fmt, data, b;
  Put16(fmt, p.format);
  Put16(fmt, p.channels);
  Put32(fmt, p.rate);
  // Bytes per second, with two bytes a sample whatever `bits` says: 88200 for the defaults. The
  // 8-bit case thus differs only in its bits field.
  Put32(fmt, p.rate * p.channels * 2);
  Put16(fmt, uint16_t(p.channels * 2));
  Put16(fmt, p.bits);
  for (int16_t s : p.samples) Put16(data, uint16_t(s));
  std::vector<uint8_t> chunks;
  // `extra` raises only the size written in the header, not the body. No padding is added here, so
  // a body of odd length needs its pad byte from the caller.
  auto chunk = [&](const char* tag, const std::vector<uint8_t>& body, uint32_t extra) {
    Tag(chunks, tag);
    Put32(chunks, uint32_t(body.size()) + extra);
    chunks.insert(chunks.end(), body.begin(), body.end());
  };
  chunk("LIST", {1, 2, 3}, 0);  // an odd-sized chunk to skip, with its pad byte
  chunks.push_back(0);
  if (p.format_first) chunk("fmt ", fmt, 0);
  chunk("data", data, p.data_size_extra);
  if (!p.format_first) chunk("fmt ", fmt, 0);
  Tag(b, "RIFF");
  // Counts the "WAVE" tag and the chunks really present; data_size_extra is not included.
  Put32(b, uint32_t(4 + chunks.size()));
  Tag(b, "WAVE");
  b.insert(b.end(), chunks.begin(), chunks.end());
  return b;
}

// Samples are scaled by 1/32768 and channels averaged: 16384 and 0 average to 8192, which gives
// 0.25.
TEST(SidCompare, ReadsSixteenBitPcmAsMono) {
  struct Case {
    const char* name;
    WavParts parts;
    std::vector<float> want;
  } cases[] = {
      {"mono", {.samples = {0, 16384, -32768}}, {0.0f, 0.5f, -1.0f}},
      {"stereo averaged", {.channels = 2, .samples = {16384, 0, -16384, -16384}}, {0.25f, -0.5f}},
      {"extensible format", {.format = 0xFFFE, .samples = {8192}}, {0.25f}},
      {"data size past the end: what is there", {.samples = {8192, 8192}, .data_size_extra = 100}, {0.25f, 0.25f}},
  };
  for (const Case& c : cases) {
    MonoSound s;
    std::string error;
    ASSERT_TRUE(ReadWav(MakeWav(c.parts), s, error)) << c.name << ": " << error;
    EXPECT_EQ(s.rate, 44100) << c.name;
    // Exact comparison works because every expected value is a fraction a float holds without
    // rounding.
    EXPECT_EQ(s.samples, c.want) << c.name;
  }
}

TEST(SidCompare, RejectsWhatItCannotRead) {
  std::vector<uint8_t> truncated = MakeWav({.samples = {1, 2}});
  // The RIFF header takes 12 bytes and the padded LIST chunk 12 more, so the format chunk starts
  // at byte 24 and the cut falls in its size field.
  truncated.resize(30);  // inside the format chunk
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string error;
  } cases[] = {
      {"empty", {}, "not a WAV file"},
      {"not RIFF", std::vector<uint8_t>(64, 'x'), "not a WAV file"},
      {"8-bit", MakeWav({.bits = 8, .samples = {1}}), "not 16-bit PCM at a usable rate (1 to 8 channels)"},
      {"float", MakeWav({.format = 3, .samples = {1}}), "not 16-bit PCM at a usable rate (1 to 8 channels)"},
      {"no channels", MakeWav({.channels = 0, .samples = {1}}), "not 16-bit PCM at a usable rate (1 to 8 channels)"},
      {"rate 0", MakeWav({.rate = 0, .samples = {1}}), "not 16-bit PCM at a usable rate (1 to 8 channels)"},
      {"samples before the format", MakeWav({.format_first = false, .samples = {1}}),
       "no format chunk before the samples"},
      {"cut in the format chunk", truncated, "no format chunk before the samples"},
  };
  for (const Case& c : cases) {
    MonoSound s;
    std::string error;
    EXPECT_FALSE(ReadWav(c.bytes, s, error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

constexpr int kRate = 44100;

// A melody of (frequency, seconds) notes; 0 Hz is a rest. `saw` plays it as
// a sawtooth instead of a sine.
std::vector<float> Play(const std::vector<std::pair<double, double>>& notes, bool saw = false, double delay = 0) {
  // The delay is leading silence: 0.2 s puts 8820 zero samples in front and makes the result that
  // much longer.
  std::vector<float> out(size_t(delay * kRate), 0.0f);
  double phase = 0;
  for (const auto& [hz, seconds] : notes) {
    for (int i = 0; i < int(seconds * kRate); ++i) {
      // The phase counts cycles from 0 up to 1 and runs on from note to note, so the wave does not
      // jump where the pitch changes. A rest adds 0 and leaves it where it was.
      phase = std::fmod(phase + hz / kRate, 1.0);
      out.push_back(hz == 0 ? 0.0f : saw ? float(0.3 * (2 * phase - 1)) : float(0.3 * std::sin(2 * std::numbers::pi * phase)));
    }
  }
  return out;
}

double Agree(const std::vector<float>& a, const std::vector<float>& b) {
  return PitchAgreement(ChromaFrames(a, kRate), ChromaFrames(b, kRate), kRate);
}

TEST(SidCompare, SameNotesAgreeOtherNotesDoNot) {
  // A, C#, E, rest, D, F#: half a second each, twice over.
  std::vector<std::pair<double, double>> tune;
  // Twelve notes of half a second make six seconds of sound.
  for (int r = 0; r < 2; ++r)
    for (double hz : {440.0, 554.37, 659.26, 0.0, 587.33, 739.99}) tune.push_back({hz, 0.5});
  std::vector<std::pair<double, double>> up = tune;  // a semitone higher
  // One semitone is a factor of 2^(1/12), so 440 Hz becomes about 466.2 Hz. A rest stays 0.
  for (auto& n : up) n.first *= std::pow(2.0, 1.0 / 12);
  const std::vector<float> sine = Play(tune);
  const std::vector<float> silence(sine.size(), 0.0f);
  struct Case {
    const char* name;
    std::vector<float> other;
    double low, high;
  } cases[] = {
      {"itself", sine, 0.999, 1.0},
      {"another timbre", Play(tune, true), 0.8, 1.0},
      {"played 0.2 s late", Play(tune, false, 0.2), 0.9, 1.0},
      {"a semitone higher", Play(up), 0.0, 0.3},
      {"silence", silence, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    const double score = Agree(sine, c.other);
    EXPECT_GE(score, c.low) << c.name;
    EXPECT_LE(score, c.high) << c.name;
    // Swapping the arguments must give the same score, so neither render counts as the reference.
    EXPECT_DOUBLE_EQ(Agree(c.other, sine), score) << c.name << ": the order does not matter";
  }
  // Silence against silence scores 1, though silence against the melody scores 0 above.
  EXPECT_EQ(Agree(silence, silence), 1.0) << "two silent renders agree";
  // Input without any samples counts as agreement too, and must not end in a division by zero.
  EXPECT_EQ(Agree({}, {}), 1.0);
}

}  // namespace
}  // namespace kalv

#include "platform/jcalg1/jcalg1.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/jcalg1_reference.h"

namespace kalv {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::filesystem::path VectorDir() {
  return std::filesystem::path(KALV_SOURCE_DIR) / "tests" / "data" / "jcalg1";
}

uint32_t Le32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

void PutLe32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// Deterministic pseudo-random bytes.
struct Lcg {
  uint32_t state;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

// Writes a stream code by code and keeps the bytes it must decode to, copying
// matches one byte at a time as the format defines them.
class StreamBuilder {
 public:
  void Bits(uint32_t value, unsigned count) {
    for (int i = int(count) - 1; i >= 0; --i) bits_.push_back((value >> i) & 1);
  }
  void Gamma(uint32_t v) {
    int top = 31;
    while (!((v >> top) & 1)) --top;
    for (int i = top - 1; i >= 0; --i) {
      Bits((v >> i) & 1, 1);
      Bits(i > 0, 1);
    }
  }

  void Literal(uint8_t byte) {
    Bits(1, 1);
    Bits(uint8_t(byte - offset_), width_);
    expected_.push_back(byte);
  }
  void Width(unsigned width, uint8_t offset) {
    Bits(1, 3);
    Bits(0, 4);
    Bits(0, 1);
    Bits(width - 7, 1);
    if (width == 7) Bits(offset, 8);
    width_ = width;
    offset_ = width == 7 ? offset : 0;
  }
  // Long match written as (distance, gamma value); the decoder adds the
  // length bonus, so the caller states the length it expects to be copied.
  void Long(uint32_t distance, uint32_t written, uint32_t copied) {
    Bits(1, 2);
    Gamma((distance >> base_) + 3);
    if (base_ > 0) Bits(distance & ((1u << base_) - 1), base_);
    Gamma(written);
    Copy(distance, copied);
    last_ = distance;
  }
  void Repeat(uint32_t length) {
    Bits(1, 2);
    Gamma(2);
    Gamma(length);
    Copy(last_, length);
  }
  void Short(uint32_t distance, uint32_t length) {
    Bits(0, 3);
    Bits(distance, 7);
    Bits(length - 2, 2);
    Copy(distance, length);
    last_ = distance;
  }
  void Phrase(uint32_t distance) {
    Bits(1, 3);
    Bits(distance + 1, 4);
    Copy(distance, 1);
  }
  void Zero() {
    Bits(1, 3);
    Bits(1, 4);
    expected_.push_back(0);
  }
  void Raw(const Bytes& bytes) {  // a multiple of 256 bytes
    Bits(1, 3);
    Bits(0, 4);
    Bits(1, 1);
    for (size_t i = 0; i < bytes.size(); ++i) {
      Bits(bytes[i], 8);
      if (i % 256 == 255) Bits(i + 1 < bytes.size(), 1);
    }
    expected_.insert(expected_.end(), bytes.begin(), bytes.end());
  }
  void Base(unsigned base) {
    unsigned n = base < 16 ? 1 : base < 32 ? 2 : 3;
    Bits(0, 10);
    Bits(n, 2);
    Bits(base, n + 3);
    base_ = base;
  }
  void End() { Bits(0, 12); }

  // The block with header; the stream is padded with zero bits to whole words.
  Bytes Block(bool with_checksum = true) const {
    return BlockWithSize(uint32_t(expected_.size()), with_checksum);
  }
  Bytes BlockWithSize(uint32_t size, bool with_checksum = true) const {
    Bytes out(kJcalg1HeaderSize);
    out[0] = 'J';
    out[1] = 'C';
    PutLe32(out, 2, size);
    PutLe32(out, 6, with_checksum ? Jcalg1Checksum(expected_) : 0);
    for (size_t w = 0; w < bits_.size(); w += 32) {
      uint32_t word = 0;
      for (size_t i = 0; i < 32; ++i) {
        word = word << 1 | (w + i < bits_.size() ? bits_[w + i] : 0);
      }
      out.resize(out.size() + 4);
      PutLe32(out, out.size() - 4, word);
    }
    return out;
  }
  const Bytes& expected() const { return expected_; }

 private:
  void Copy(uint32_t distance, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
      size_t from = expected_.size() - distance;
      expected_.push_back(from < expected_.size() ? expected_[from] : 0xEE);
    }
  }
  std::vector<uint8_t> bits_;
  Bytes expected_;
  unsigned width_ = 8;
  uint8_t offset_ = 0;
  unsigned base_ = 8;
  uint32_t last_ = 1;
};

// ---------------------------------------------------------------------------

TEST(Jcalg1Vectors, EveryReferenceBlockDecodesToItsOriginal) {
  int pairs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VectorDir())) {
    if (entry.path().extension() != ".jc") continue;
    std::string name = entry.path().filename().string();
    std::string stem = name.substr(0, name.find('.'));
    SCOPED_TRACE(name);
    Bytes packed = ReadFile(entry.path());
    Bytes original = jcalg1_reference::Original(stem);
    ASSERT_FALSE(packed.empty());
    ASSERT_FALSE(original.empty()) << "no original, or it does not match originals.txt";
    EXPECT_TRUE(Jcalg1IsPacked(packed));
    EXPECT_EQ(Jcalg1UnpackedSize(packed), original.size());
    uint32_t checksum = Le32(packed, 6);
    if (checksum != 0) {
      EXPECT_EQ(checksum, Jcalg1Checksum(original));
    }
    Jcalg1Result result = Jcalg1Decode(packed);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.data == original);
    ++pairs;
  }
  EXPECT_GE(pairs, 10);
}

TEST(Jcalg1Checksum, MatchesHandComputedValues) {
  struct Case {
    Bytes data;
    uint32_t sum;
  };
  const Case cases[] = {
      {{}, 0},
      {{1, 2, 3}, 0},                          // fewer than 4 bytes
      {{1, 0, 0, 0}, 2},                       // 1, then 1 ^ 3
      {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF},  // the xor term wraps to 0
      {{1, 0, 0, 0, 1, 0, 0, 0}, 0},           // 2 + 1 = 3, 3 ^ 3
      {{1, 0, 0, 0, 2}, 0x06000003},           // tail word is bytes 1..4
  };
  for (const Case& c : cases) EXPECT_EQ(Jcalg1Checksum(c.data), c.sum);
}

TEST(Jcalg1Header, MarkAndSize) {
  EXPECT_FALSE(Jcalg1IsPacked(Bytes{}));
  EXPECT_FALSE(Jcalg1IsPacked(Bytes{'J'}));
  EXPECT_FALSE(Jcalg1IsPacked(Bytes{'J', 'D'}));
  EXPECT_TRUE(Jcalg1IsPacked(Bytes{'J', 'C'}));
  Bytes header = {'J', 'C', 0x34, 0x12, 0, 0x80, 0, 0, 0, 0};
  EXPECT_EQ(Jcalg1UnpackedSize(header), 0x80001234u);
  EXPECT_EQ(Jcalg1UnpackedSize(Bytes(header.begin(), header.begin() + 9)), 0u);
  header[1] = 'X';
  EXPECT_EQ(Jcalg1UnpackedSize(header), 0u);
}

// A stream that uses every code: both literal widths (7 bits with an
// offset that wraps), short matches, one-byte phrases and the zero byte, raw
// blocks, long matches at each length-bonus boundary, index-base changes
// and last-distance repeats.
StreamBuilder EveryCodeStream() {
  StreamBuilder s;
  s.Width(7, 0x40);
  for (uint8_t c : Bytes{'A', 'B', 'C', 'D', 0x40, 0xBF}) s.Literal(c);
  s.Width(8, 0);
  s.Literal('x');
  s.Short(2, 3);
  s.Phrase(1);
  s.Zero();
  Bytes raw(512);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i * 37 + 11);
  s.Raw(raw);
  s.Phrase(14);
  s.Long(5, 3, 7);  // distance <= 127: +4
  s.Repeat(9);
  s.Long(515, 2, 2);
  s.Long(512, 65000, 65000);  // enough output for distances of 64 KiB
  s.Base(4);
  s.Long(1000, 4, 5);
  s.Base(16);  // needs the 5-bit form
  s.Long(0x10007, 2, 5);
  s.Base(0);
  s.Long(300, 2, 2);
  s.Base(8);
  struct Bonus {
    uint32_t distance, written, copied;
  };
  for (Bonus b :
       {Bonus{127, 2, 6}, Bonus{128, 2, 2}, Bonus{0x27E, 2, 2}, Bonus{0x27F, 2, 3},
        Bonus{0x37FE, 2, 3}, Bonus{0x37FF, 2, 4}, Bonus{0xFFFF, 3, 5}, Bonus{0x10000, 2, 5}}) {
    s.Long(b.distance, b.written, b.copied);
  }
  s.Repeat(2);  // distance 0x10000, no bonus
  s.Short(127, 5);
  s.Short(1, 2);
  s.Width(7, 0xF0);
  s.Literal(0xF5);
  s.Literal(0x6F);  // 0x7F + 0xF0 wraps
  s.End();
  return s;
}

TEST(Jcalg1Decode, HandBuiltStreamWithEveryCode) {
  StreamBuilder s = EveryCodeStream();
  const Bytes& want = s.expected();
  ASSERT_EQ(want.size(), 65000u + 512 + 84);  // sanity of the builder itself
  for (bool with_checksum : {true, false}) {
    Jcalg1Result r = Jcalg1Decode(s.Block(with_checksum));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.data == want);
  }
  // Spot checks that do not depend on the builder's copy model.
  EXPECT_EQ(want[0], 'A');
  EXPECT_EQ(want[5], 0xBF);
  EXPECT_EQ(Bytes(want.begin() + 6, want.begin() + 12), (Bytes{'x', 0xBF, 'x', 0xBF, 0xBF, 0}));
  EXPECT_EQ(want[12], 11);
  EXPECT_EQ(want[12 + 511], uint8_t(511 * 37 + 11));
  EXPECT_EQ(want[want.size() - 2], 0xF5);
  EXPECT_EQ(want.back(), 0x6F);
}

TEST(Jcalg1Decode, RefusesCorruptStreams) {
  struct Case {
    const char* what;
    Bytes block;
    const char* reason;  // part of the expected error
  };
  std::vector<Case> cases;
  auto stream = [](auto build) {
    StreamBuilder s;
    build(s);
    return s;
  };
  {
    StreamBuilder s = stream([](StreamBuilder& s) {
      s.Literal('a');
      s.Short(2, 2);
      s.End();
    });
    cases.push_back({"short match before the start", s.Block(), "before the start"});
  }
  {
    StreamBuilder s = stream([](StreamBuilder& s) {
      s.Literal('a');
      s.Phrase(3);
      s.End();
    });
    cases.push_back({"phrase before the start", s.Block(), "before the start"});
  }
  {
    StreamBuilder s = stream([](StreamBuilder& s) {
      s.Repeat(4);  // last distance 1 with no output yet
      s.End();
    });
    cases.push_back({"repeat at the start", s.Block(), "before the start"});
  }
  {
    StreamBuilder s = stream([](StreamBuilder& s) {
      for (int i = 0; i < 10; ++i) s.Literal(uint8_t(i));
      s.Long(4000, 2, 3);
      s.End();
    });
    cases.push_back({"long match before the start", s.Block(), "before the start"});
  }
  {
    StreamBuilder s = stream([](StreamBuilder& s) {
      s.Literal('a');
      s.Base(0);
      s.Long(0, 2, 6);  // distance 0 would copy unwritten bytes
      s.End();
    });
    cases.push_back({"distance 0", s.Block(), "distance 0"});
  }
  {
    StreamBuilder s = stream([](StreamBuilder& s) {
      for (int i = 0; i < 8; ++i) s.Literal('a');
      s.Long(1, 2000, 2004);
      s.End();
    });
    cases.push_back({"match past the header's size", s.BlockWithSize(100), "larger than"});
    cases.push_back({"literal past the size", s.BlockWithSize(5), "larger than"});
    cases.push_back({"ends before the size", s.BlockWithSize(2013), "ended before"});
    cases.push_back({"forged huge size", s.BlockWithSize(0xFFFFFFFFu), "ended before"});
    Bytes flipped = s.Block();
    flipped[6] ^= 0x01;
    cases.push_back({"checksum", flipped, "checksum"});
    Bytes extra = s.Block();
    extra.resize(extra.size() - 4);
    cases.push_back({"last word missing", extra, "truncated"});
  }
  {
    StreamBuilder s = stream([](StreamBuilder& s) {
      s.Literal('a');
      s.Bits(1, 2);  // long match whose gamma never ends
      for (int i = 0; i < 40; ++i) s.Bits(3, 2);
      s.End();
    });
    cases.push_back({"gamma too large", s.BlockWithSize(1000), "too large"});
  }
  {
    StreamBuilder s = stream([](StreamBuilder& s) {
      s.Bits(1, 3);  // raw blocks, then the input ends
      s.Bits(0, 4);
      s.Bits(1, 1);
      for (int i = 0; i < 100; ++i) s.Bits(0xFF, 8);
    });
    cases.push_back({"raw block cut short", s.BlockWithSize(0xFFFFFFFFu), "truncated"});
  }
  cases.push_back({"no stream", Bytes{'J', 'C', 1, 0, 0, 0, 0, 0, 0, 0}, "truncated"});
  cases.push_back({"wrong mark", Bytes{'J', 'D', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "\"JC\""});
  for (size_t n = 0; n < kJcalg1HeaderSize; ++n) {
    cases.push_back({"short header", Bytes{'J', 'C', 0, 0, 0, 0, 0, 0, 0, 0}, "header"});
    cases.back().block.resize(n);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No bound: the stream itself must be refused whatever its header says.
    Jcalg1Result r = Jcalg1Decode(c.block, UINT32_MAX);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
    EXPECT_TRUE(r.data.empty());
  }
}

// A header size above what the caller can use is refused before decoding, so
// a few bytes claiming gigabytes (and really producing them: a long run of one
// byte) cost nothing; a size within the bound decodes as before.
TEST(Jcalg1Decode, RefusesASizeAboveTheCallersBound) {
  const Bytes run(200000, 'x');
  const Bytes packed = Jcalg1Encode(run);
  ASSERT_LT(packed.size(), 200u);
  struct Case {
    uint32_t bound;
    bool ok;
  };
  for (const Case c : {Case{199999, false}, Case{200000, true}, Case{0, false}, Case{UINT32_MAX, true}}) {
    SCOPED_TRACE(c.bound);
    const Jcalg1Result r = Jcalg1Decode(packed, c.bound);
    EXPECT_EQ(r.ok, c.ok);
    if (!c.ok) {
      EXPECT_NE(r.error.find("above the bound"), std::string::npos) << r.error;
    }
  }
  // The default bound is the resource bound: a header claiming 2 GiB is refused.
  Bytes forged = packed;
  PutLe32(forged, 2, 0x80000000u);
  PutLe32(forged, 6, 0);
  EXPECT_NE(Jcalg1Decode(forged).error.find("above the bound"), std::string::npos);
}

TEST(Jcalg1Decode, RefusesEveryTruncation) {
  Bytes hand = EveryCodeStream().Block();
  Bytes mixed = ReadFile(VectorDir() / "mixed_50k.w64k.jc");
  ASSERT_FALSE(mixed.empty());
  for (const Bytes* block : {&hand, &mixed}) {
    size_t step = block->size() > 4000 ? 97 : 1;
    std::vector<size_t> cuts;
    for (size_t n = 0; n < block->size(); n += step) cuts.push_back(n);
    for (size_t n = block->size() - 9; n < block->size(); ++n) cuts.push_back(n);
    for (size_t n : cuts) {
      Jcalg1Result r = Jcalg1Decode(std::span(block->data(), n));
      EXPECT_FALSE(r.ok) << "cut at " << n;
    }
  }
}

TEST(Jcalg1Decode, FlippedBitsAreCaught) {
  Bytes original(3000);
  Lcg rng{7};
  for (size_t i = 0; i < original.size(); ++i) {
    original[i] = i % 50 < 30 ? uint8_t("the quick brown fox "[i % 20]) : uint8_t(rng.Next());
  }
  Bytes packed = Jcalg1Encode(original);
  int refused = 0;
  for (int round = 0; round < 600; ++round) {
    Bytes bad = packed;
    size_t bit = kJcalg1HeaderSize * 8 + rng.Next() % ((bad.size() - kJcalg1HeaderSize) * 8);
    bad[bit / 8] ^= uint8_t(1u << (bit % 8));
    Jcalg1Result r = Jcalg1Decode(bad);
    if (r.ok) {
      // Padding bits flip harmlessly. Rarely a flip changes a byte and a later
      // copy of it so that the weak checksum cancels; such output must still
      // have the size and the checksum of the header.
      EXPECT_EQ(r.data.size(), original.size());
      EXPECT_EQ(Jcalg1Checksum(r.data), Le32(bad, 6));
    } else {
      ++refused;
    }
  }
  EXPECT_GT(refused, 550);
}

TEST(Jcalg1Decode, RandomStreamsFailCleanly) {
  Lcg rng{99};
  for (int round = 0; round < 500; ++round) {
    Bytes block(kJcalg1HeaderSize + rng.Next() % 400);
    for (auto& b : block) b = uint8_t(rng.Next());
    block[0] = 'J';
    block[1] = 'C';
    uint32_t size = rng.Next() % 5000;
    PutLe32(block, 2, size);
    Jcalg1Result r = Jcalg1Decode(block);
    if (r.ok) {
      EXPECT_EQ(r.data.size(), size);
    } else {
      EXPECT_FALSE(r.error.empty());
    }
  }
}

// ---------------------------------------------------------------------------

struct Sample {
  const char* name;
  Bytes data;
};

std::vector<Sample> Samples() {
  std::vector<Sample> out;
  Lcg rng{12345};
  auto random = [&](size_t n) {
    Bytes b(n);
    for (auto& x : b) x = uint8_t(rng.Next());
    return b;
  };
  static const char* const kWords[] = {"the ",  "engine ", "draws ", "a ",      "scroller ",
                                       "over ", "stars ",  "and ",   "music. ", "\n"};
  auto text = [&](size_t n) {
    Bytes b;
    while (b.size() < n) {
      for (const char* c = kWords[rng.Next() % 10]; *c && b.size() < n; ++c) b.push_back(*c);
    }
    return b;
  };
  for (size_t n : {0, 1, 2, 3, 4, 5}) {
    out.push_back({"tiny random", random(n)});
    out.push_back({"tiny zeros", Bytes(n, 0)});
  }
  out.push_back({"zeros", Bytes(70000, 0)});
  out.push_back({"text", text(40000)});
  out.push_back({"random", random(20000)});
  Bytes narrow(10000);
  for (auto& x : narrow) x = uint8_t(0x30 + rng.Next() % 100);
  out.push_back({"narrow range", narrow});
  for (size_t period : {2, 3, 4, 7, 300, 5000}) {
    Bytes base = random(period);
    Bytes b(30000);
    for (size_t i = 0; i < b.size(); ++i) b[i] = base[i % period];
    out.push_back({"pattern", b});
  }
  Bytes pixels(40000);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 4 == 0 ? uint8_t(i / 4 * 3) : 0x10;
  out.push_back({"pixels", pixels});
  // Over a MiB of mixed content: blocks of random data, text and runs
  // repeated from far back.
  Bytes large;
  Bytes chunk = text(30000);
  while (large.size() < 1200000) {
    switch (rng.Next() % 4) {
      case 0: {
        Bytes r = random(1 + rng.Next() % 3000);
        large.insert(large.end(), r.begin(), r.end());
        break;
      }
      case 1:
        large.insert(large.end(), chunk.begin(), chunk.begin() + rng.Next() % chunk.size());
        break;
      case 2:
        large.insert(large.end(), 1 + rng.Next() % 700, uint8_t(rng.Next()));
        break;
      default: {
        if (large.empty()) break;
        size_t from = rng.Next() % large.size();
        size_t n = std::min<size_t>(large.size() - from, 1 + rng.Next() % 20000);
        Bytes copy(large.begin() + from, large.begin() + from + n);
        large.insert(large.end(), copy.begin(), copy.end());
        break;
      }
    }
  }
  out.push_back({"large mixed", large});
  return out;
}

TEST(Jcalg1Encode, RoundTripsAtSeveralWindows) {
  for (const Sample& sample : Samples()) {
    std::vector<uint32_t> windows = {1, 100, 1024, 65536, 1u << 20};
    if (sample.data.size() > 100000) windows = {4096, 1u << 20};
    for (uint32_t window : windows) {
      SCOPED_TRACE(std::string(sample.name) + " size " + std::to_string(sample.data.size()) +
                   " window " + std::to_string(window));
      Bytes packed = Jcalg1Encode(sample.data, window);
      ASSERT_GE(packed.size(), kJcalg1HeaderSize + 4);
      EXPECT_EQ((packed.size() - kJcalg1HeaderSize) % 4, 0u);
      EXPECT_EQ(Jcalg1UnpackedSize(packed), sample.data.size());
      EXPECT_EQ(Le32(packed, 6), Jcalg1Checksum(sample.data));
      Jcalg1Result r = Jcalg1Decode(packed);
      ASSERT_TRUE(r.ok) << r.error;
      EXPECT_TRUE(r.data == sample.data);
    }
  }
}

// A decode reports where the packed data ends: the block's own length, up to
// the word that holds the end code even when that word is all zero, whatever
// follows it (a slot's zero fill or other bytes).
TEST(Jcalg1Decode, ReportsWhereThePackedDataEnds) {
  std::vector<std::pair<std::string, Bytes>> blocks = {{"every code", EveryCodeStream().Block()}};
  for (const auto& entry : std::filesystem::directory_iterator(VectorDir())) {
    if (entry.path().extension() == ".jc") blocks.push_back({entry.path().filename().string(), ReadFile(entry.path())});
  }
  for (const Sample& sample : Samples()) blocks.push_back({sample.name, Jcalg1Encode(sample.data)});
  int zero_endings = 0;
  for (const auto& [name, block] : blocks) {
    SCOPED_TRACE(name);
    ASSERT_GE(block.size(), kJcalg1HeaderSize + 4);
    zero_endings += Le32(block, block.size() - 4) == 0;
    for (const Bytes& tail : {Bytes{}, Bytes(4, 0), Bytes(70, 0), Bytes{0xFF, 0x01, 0x80, 0x00, 0x7F}}) {
      Bytes followed = block;
      followed.insert(followed.end(), tail.begin(), tail.end());
      const Jcalg1Result r = Jcalg1Decode(followed);
      ASSERT_TRUE(r.ok) << r.error;
      EXPECT_EQ(r.packed_size, block.size()) << tail.size() << " bytes after the block";
    }
  }
  EXPECT_GE(zero_endings, 3) << "blocks whose last word is all zero";
}

TEST(Jcalg1Encode, SizesShowWhichCodesItUses) {
  struct Case {
    const char* what;
    Bytes data;
    size_t at_most;
  };
  Lcg rng{5};
  Bytes random(65536);
  for (auto& x : random) x = uint8_t(rng.Next());
  Bytes narrow(20000);
  for (auto& x : narrow) x = uint8_t(0x80 + rng.Next() % 128);
  Bytes text;
  while (text.size() < 50000) {
    static const char* const kWords[] = {"fade ", "in ",     "the ",  "logo ",
                                         "then ", "scroll ", "text ", "\n"};
    for (const char* c = kWords[rng.Next() % 8]; *c; ++c) text.push_back(*c);
  }
  const Case cases[] = {
      // The empty stream: width code and end code in one word.
      {"empty", {}, kJcalg1HeaderSize + 4},
      // One literal fits in the first word with the width and end codes.
      {"one byte", {'A'}, kJcalg1HeaderSize + 4},
      // A run is one literal and one long repeat.
      {"zeros", Bytes(65536, 0), kJcalg1HeaderSize + 16},
      // Raw blocks cost 8 bits a byte plus one bit per 256; literals cost 9.
      {"random", random, random.size() + random.size() / 200 + 32},
      // Seven-bit literals with an offset cost 8 bits.
      {"narrow range", narrow, narrow.size() + 32},
      // A small vocabulary packs far below a quarter.
      {"text", text, text.size() / 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes packed = Jcalg1Encode(c.data);
    EXPECT_LE(packed.size(), c.at_most);
    Jcalg1Result r = Jcalg1Decode(packed);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.data == c.data);
  }
}

TEST(Jcalg1Encode, KeepsMatchesInsideTheWindow) {
  // The same 4 KiB twice: a window that reaches back packs the copy away.
  Lcg rng{77};
  Bytes half(4096);
  for (auto& x : half) x = uint8_t(rng.Next());
  Bytes data = half;
  data.insert(data.end(), half.begin(), half.end());
  Bytes narrow = Jcalg1Encode(data, 1024);
  Bytes wide = Jcalg1Encode(data, 4096);
  EXPECT_GT(narrow.size(), data.size() * 95 / 100);
  EXPECT_LT(wide.size(), half.size() + 200);
  for (const Bytes* p : {&narrow, &wide}) {
    Jcalg1Result r = Jcalg1Decode(*p);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.data == data);
  }
}

// Walks a packed stream code by code and returns every index base it sets;
// empty with `ok` false when the stream does not parse.
std::vector<uint32_t> IndexBasesSet(const Bytes& packed, bool& ok) {
  std::vector<uint32_t> bases;
  size_t word = kJcalg1HeaderSize;
  int bit = 32;
  uint32_t current = 0;
  ok = false;
  auto next = [&]() -> int {
    if (bit == 32) {
      if (word + 4 > packed.size()) throw std::out_of_range("stream ends");
      current = Le32(packed, word);
      word += 4;
      bit = 0;
    }
    return (current >> (31 - bit++)) & 1;
  };
  auto bits = [&](unsigned n) {
    uint32_t v = 0;
    while (n--) v = v << 1 | uint32_t(next());
    return v;
  };
  auto gamma = [&] {
    uint32_t v = 1;
    do v = 2 * v + uint32_t(next());
    while (next());
    return v;
  };
  try {
    unsigned base = 8, width = 8;
    for (;;) {
      if (next()) {
        bits(width);
      } else if (next()) {
        if (gamma() > 2) bits(base);
        gamma();
      } else if (!next()) {
        const uint32_t d = bits(7), n = bits(2);
        if (d == 0 && n == 0) break;
        if (d == 0) bases.push_back(base = bits(n + 3));
      } else if (bits(4) == 0) {
        if (next()) {
          do bits(8 * 256);
          while (next());
        } else if ((width = 7 + unsigned(next())) == 7) {
          bits(8);
        }
      }
    }
  } catch (const std::out_of_range&) {
    return {};
  }
  ok = true;
  return bases;
}

// Real decompressors of the format run away on an index base of 0; the
// published compressor was only seen to set 9 and 10 (besides the default
// 8), so those are all the encoder may write. Runs of one byte between
// repeated 3- and 4-byte patterns made it choose base 0 before.
TEST(Jcalg1Encode, WritesOnlyIndexBasesTheRealCompressorUses) {
  std::vector<Sample> samples = Samples();
  Lcg rng{3};
  Bytes runs;
  while (runs.size() < 20000) {
    runs.insert(runs.end(), 7 + rng.Next() % 33, uint8_t(rng.Next()));
    Bytes pattern(rng.Next() % 2 ? 3 : 4);
    for (auto& x : pattern) x = uint8_t(rng.Next());
    for (uint32_t k = 3 + rng.Next() % 9; k > 0; --k) runs.insert(runs.end(), pattern.begin(), pattern.end());
  }
  samples.push_back({"runs and short patterns", runs});
  for (const char* stem : {"far_repeats", "image_256k", "mixed_50k"}) {
    samples.push_back({stem, jcalg1_reference::Original(stem)});
  }
  bool provoked_a_change = false;
  for (const Sample& sample : samples) {
    for (uint32_t window : {1024u, 65536u, 1u << 20}) {
      SCOPED_TRACE(std::string(sample.name) + " window " + std::to_string(window));
      const Bytes packed = Jcalg1Encode(sample.data, window);
      bool ok = false;
      for (uint32_t base : IndexBasesSet(packed, ok)) {
        EXPECT_TRUE(base == 9 || base == 10) << "index base " << base;
        provoked_a_change = true;
      }
      EXPECT_TRUE(ok);
      const Jcalg1Result r = Jcalg1Decode(packed);
      ASSERT_TRUE(r.ok) << r.error;
      EXPECT_TRUE(r.data == sample.data);
    }
  }
  // Some input must have made the encoder leave the default base, or the
  // walk above proves nothing.
  EXPECT_TRUE(provoked_a_change);
}

TEST(Jcalg1Encode, PacksReferenceOriginalsAsWellAsTheReference) {
  // Within 2% of the published compressor at the same window.
  for (const char* stem : {"text_300k", "image_256k", "mixed_50k"}) {
    SCOPED_TRACE(stem);
    Bytes original = jcalg1_reference::Original(stem);
    Bytes reference = ReadFile(VectorDir() / (std::string(stem) + ".w64k.jc"));
    ASSERT_FALSE(original.empty());
    Bytes packed = Jcalg1Encode(original, 65536);
    EXPECT_LE(packed.size(), reference.size() * 102 / 100);
    Jcalg1Result r = Jcalg1Decode(packed);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.data == original);
  }
}

TEST(Jcalg1Encode, PacksNoLargerThanTheReferenceAtItsWindow) {
  // Every reference block at the window it was packed with, the picture and
  // the far repeats at 64 KiB and more included: ours is never larger. Where
  // the deep match search pays, the limit (in thousandths of the reference)
  // is below what a shallow search reaches (far_repeats 955 and 960,
  // text_300k 957 at 64 KiB).
  struct Case {
    const char* stem;
    const char* window_name;
    uint32_t window;
    size_t per_mille;
  };
  const Case cases[] = {
      {"image_256k", "w64k", 65536, 1000},     {"far_repeats", "w64k", 65536, 950},
      {"far_repeats", "w256k", 262144, 955},   {"text_300k", "w64k", 65536, 952},
      {"text_300k", "w1k", 1024, 1000},        {"mixed_50k", "w64k", 65536, 1000},
      {"narrow_literals", "w64k", 65536, 1000}, {"zeros_64k", "w64k", 65536, 1000},
      {"one", "w64k", 65536, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stem) + "." + c.window_name);
    Bytes original = jcalg1_reference::Original(c.stem);
    Bytes reference =
        ReadFile(VectorDir() / (std::string(c.stem) + "." + c.window_name + ".jc"));
    ASSERT_FALSE(original.empty());
    ASSERT_FALSE(reference.empty());
    Bytes packed = Jcalg1Encode(original, c.window);
    EXPECT_LE(packed.size() * 1000, reference.size() * c.per_mille);
    Jcalg1Result r = Jcalg1Decode(packed);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.data == original);
  }
}

}  // namespace
}  // namespace kalv

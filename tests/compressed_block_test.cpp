// The compressed demo description at the end of a player: the tail kalv-pack
// writes, the guards of its reader, and the order in which the player looks
// for its block.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/codecs/zstd_codec.h"
#include "shell/compressed_block.h"
#include "shell/demo_description.h"
#include "shell/demo_layout.h"
#include "tests/file_bytes.h"

namespace kalv {
namespace {

void PutLe(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A hand-made zstd frame of RLE blocks of 128 KiB: it names `named` bytes
// as its content (none when nullopt) and produces `produced` bytes of `fill`.
// A few bytes of input can so claim or produce any size.
std::vector<uint8_t> RleFrame(std::optional<uint64_t> named, uint64_t produced, uint8_t fill = 0) {
  std::vector<uint8_t> f = {0x28, 0xB5, 0x2F, 0xFD};
  if (named) {
    f.push_back(0xE0);  // single segment, 8-byte content size
    PutLe(f, *named, 8);
  } else {
    f.push_back(0x00);  // no content size; a window of 128 KiB follows
    f.push_back(0x38);
  }
  constexpr uint64_t kBlock = 128 * 1024;
  do {
    const uint64_t n = std::min(kBlock, produced);
    produced -= n;
    PutLe(f, (n << 3) | (1u << 1) | (produced == 0 ? 1u : 0u), 3);
    f.push_back(fill);
  } while (produced > 0);
  return f;
}

// The length and mark that end a tail, for a frame of `frame_size` bytes,
// taken from a real tail so that the test does not restate the mark.
std::vector<uint8_t> Trailer(uint32_t frame_size) {
  const std::vector<uint8_t> real = CompressedBlockTail(MarkedBlock(1));
  std::vector<uint8_t> t;
  PutLe(t, frame_size, 4);
  t.insert(t.end(), real.end() - 8, real.end());
  return t;
}

std::vector<uint8_t> TailOf(const std::vector<uint8_t>& frame) {
  return Concat({frame, Trailer(static_cast<uint32_t>(frame.size()))});
}

TEST(CompressedBlock, TailRoundTripsAndIsSmall) {
  const std::vector<uint8_t> block = MarkedBlock(321);
  const std::vector<uint8_t> tail = CompressedBlockTail(block);
  EXPECT_LT(tail.size(), 4096u);
  const std::vector<uint8_t> file = Concat({Junk(777), tail});
  EXPECT_EQ(CompressedTailSize(file), tail.size());
  const std::optional<std::vector<uint8_t>> back = CompressedTailBlock(file);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, block);
  // Only the end of a file counts.
  EXPECT_EQ(CompressedTailSize(Concat({tail, Junk(1)})), 0u);
  EXPECT_EQ(CompressedTailSize(block), 0u);
}

constexpr uint64_t kRest = kDemoBlockSize - kDemoMagicSize;

// Every one of these is refused without reading outside the input or
// allocating more than one block (the sanitizer build would fail on a
// terabyte allocation).
TEST(CompressedBlock, DamagedAndHostileTailsAreRefused) {
  const std::vector<uint8_t> block = MarkedBlock(5);
  // The frame holds the block after its magic.
  const std::vector<uint8_t> rest(block.begin() + kDemoMagicSize, block.end());
  const std::vector<uint8_t> good = ZstdCompress(rest);
  ASSERT_GT(good.size(), 20u);
  std::vector<uint8_t> flipped = good;
  flipped[good.size() / 2] ^= 0x40;
  std::vector<uint8_t> bad_sum = good;
  bad_sum.back() ^= 1;  // the frame's checksum is its last 4 bytes
  const std::vector<uint8_t> cut(good.begin(), good.end() - 7);
  const std::vector<uint8_t> whole_block = ZstdCompress(block);
  std::vector<uint8_t> longer = rest;
  longer.push_back(0);
  const std::vector<uint8_t> shorter(rest.begin(), rest.end() - 1);
  const std::vector<uint8_t> good_tail = TailOf(good);
  std::vector<uint8_t> length_too_big = TailOf(good);
  length_too_big[good.size()] = 0xFF;
  length_too_big[good.size() + 3] = 0x7F;
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  const Case cases[] = {
      {"a byte of the stream changed", TailOf(flipped)},
      {"checksum changed", TailOf(bad_sum)},
      {"stream cut short", TailOf(cut)},
      {"file cut inside the trailer", std::vector<uint8_t>(good_tail.begin(), good_tail.end() - 1)},
      {"length past the file's start", Concat({Junk(3), length_too_big})},
      {"length 0", Concat({Junk(40), Trailer(0)})},
      {"only the trailer", Trailer(12)},
      {"a block of another size: one byte more", TailOf(ZstdCompress(longer))},
      {"a block of another size: one byte less", TailOf(ZstdCompress(shorter))},
      {"the whole block, magic included", TailOf(whole_block)},
      {"bytes after the frame", TailOf(Concat({good, Junk(5)}))},
      {"two frames", TailOf(Concat({good, good}))},
      {"frame that names no size", TailOf(RleFrame(std::nullopt, kRest))},
      {"frame naming a terabyte", TailOf(RleFrame(1ull << 40, 1ull << 17))},
      {"frame naming the size but producing more", TailOf(RleFrame(kRest, kRest + 100000))},
      {"frame naming the size but producing less", TailOf(RleFrame(kRest, kRest - 1))},
      {"not a zstd frame", TailOf(Junk(300))},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(CompressedTailBlock(Concat({Junk(64), c.file})).has_value()) << c.what;
  }
  // The frame helper itself makes frames the reader takes, and the good
  // frame is taken.
  EXPECT_TRUE(CompressedTailBlock(TailOf(RleFrame(kRest, kRest, 7))).has_value());
  EXPECT_EQ(CompressedTailBlock(good_tail), block);
}

TEST(CompressedBlock, PlayerReadsPlainAndCompressedAppendedBlocks) {
  const std::vector<uint8_t> program = Junk(5000);
  const std::vector<uint8_t> compressed_tail = CompressedBlockTail(MarkedBlock(777));
  std::vector<uint8_t> damaged_tail = compressed_tail;
  damaged_tail[damaged_tail.size() / 2] ^= 0x21;
  std::map<std::string, std::vector<uint8_t>> files = {
      {"/bin/plain", Concat({program, MarkedBlock(444)})},
      {"/bin/packed", Concat({program, compressed_tail})},
      {"/bin/damaged", Concat({program, damaged_tail})},
      {"/bin/cut", Concat({program, std::vector<uint8_t>(compressed_tail.begin(), compressed_tail.end() - 3)})},
      // A raw block inside the program (as a copy it carries) and a tail.
      {"/bin/both", Concat({program, MarkedBlock(888), Junk(9), compressed_tail})},
      {"/bin/raw_then_damaged", Concat({program, MarkedBlock(888), Junk(9), damaged_tail})},
  };
  const ReadFileFunction read = [&](const std::string& path, std::string&) -> std::optional<std::vector<uint8_t>> {
    const auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  };
  const std::vector<uint8_t> builtin = MarkedBlock(555);
  struct Case {
    std::optional<std::string> file;  // given on the command line
    std::string self;
    DemoSource source;
    int32_t marker;  // 0: an error is expected
    bool compressed;
  };
  const Case cases[] = {
      {std::nullopt, "/bin/plain", DemoSource::Appended, 444, false},
      {std::nullopt, "/bin/packed", DemoSource::Appended, 777, true},
      {std::nullopt, "/bin/both", DemoSource::Appended, 777, true},
      // A damaged block of our own is passed over silently, as if there were none.
      {std::nullopt, "/bin/damaged", DemoSource::Builtin, 555, false},
      {std::nullopt, "/bin/cut", DemoSource::Builtin, 555, false},
      {std::nullopt, "/bin/raw_then_damaged", DemoSource::Builtin, 555, false},
      // Another player given as the demo file.
      {"/bin/packed", "/bin/plain", DemoSource::File, 777, true},
      {"/bin/plain", "/bin/packed", DemoSource::File, 444, false},
      {"/bin/both", "", DemoSource::File, 777, true},
      {"/bin/raw_then_damaged", "", DemoSource::File, 888, false},
      {"/bin/damaged", "/bin/packed", DemoSource::File, 0, false},
  };
  for (const Case& c : cases) {
    const DemoLoadResult r = LoadDemoDescription(c.file, c.self, builtin, read);
    const std::string what = c.file.value_or("(none)") + " self " + c.self;
    EXPECT_EQ(r.source, c.source) << what;
    if (c.marker == 0) {
      EXPECT_EQ(r.error, "/bin/damaged: the compressed demo description at its end is damaged") << what;
      continue;
    }
    ASSERT_TRUE(r.ok()) << what << ": " << r.error;
    EXPECT_EQ(r.demo.ReadInt(setting::Width), c.marker) << what;
    EXPECT_EQ(r.demo.bytes.size(), kDemoBlockSize) << what;
    EXPECT_EQ(r.compressed, c.compressed) << what;
    if (c.compressed) {
      EXPECT_EQ(r.stored_size, compressed_tail.size() - kCompressedTailTrailer) << what;
      EXPECT_EQ(r.offset, files[c.file.value_or(c.self)].size() - compressed_tail.size()) << what;
    }
  }
}

}  // namespace
}  // namespace kalv

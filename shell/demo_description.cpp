// Bounds-checked access to the demo description and the search for its block.
#include "shell/demo_description.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "shell/compressed_block.h"

namespace kalv {

namespace {

// True when [offset, offset + size) lies inside a block of `total` bytes; written so
// that no sum can overflow.
bool Inside(uint64_t offset, uint64_t size, uint64_t total) {
  // Order matters: with offset above total the unsigned subtraction would wrap to a huge number.
  // For total 16, offset 12 with size 4 passes (4 <= 4) and offset 13 fails (4 > 3).
  return offset <= total && size <= total - offset;
}

}  // namespace

DemoDescription DemoDescription::FromBytes(std::span<const uint8_t> data) {
  DemoDescription d;
  const size_t n = std::min<size_t>(data.size(), kDemoBlockSize);
  // An empty span may carry a null pointer, which memcpy must not get even for length 0.
  if (n > 0) std::memcpy(d.bytes.data(), data.data(), n);
  return d;
}

// Joins the bytes by shifts, so the value is little-endian on any host and the offset needs no
// alignment: 40 01 00 00 reads as 320.
uint32_t DemoDescription::ReadUint(uint32_t offset) const {
  if (!Inside(offset, 4, bytes.size())) return 0;
  const uint8_t* p = bytes.data() + offset;
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

int32_t DemoDescription::ReadInt(uint32_t offset) const {
  return static_cast<int32_t>(ReadUint(offset));
}

float DemoDescription::ReadFloat(uint32_t offset) const {
  const uint32_t bits = ReadUint(offset);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

bool DemoDescription::WriteInt(uint32_t offset, int32_t value) {
  if (!Inside(offset, 4, bytes.size())) return false;
  // Unsigned shifts split a negative value into its two's complement bytes: -2 is stored as FE FF
  // FF FF.
  const uint32_t v = static_cast<uint32_t>(value);
  uint8_t* p = bytes.data() + offset;
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
  return true;
}

std::string DemoDescription::ReadText(uint32_t offset, uint32_t bound) const {
  if (offset >= bytes.size()) return {};
  const size_t limit = std::min<size_t>(bound, bytes.size() - offset);
  const auto begin = bytes.begin() + offset;
  const auto end = std::find(begin, begin + static_cast<std::ptrdiff_t>(limit), uint8_t{0});
  return std::string(begin, end);
}

std::span<const uint8_t> DemoDescription::SlotBytes(const SlotInfo& slot) const {
  if (!Inside(slot.offset, slot.capacity, bytes.size())) return {};
  return std::span<const uint8_t>(bytes).subspan(slot.offset, slot.capacity);
}

std::span<uint8_t> DemoDescription::SlotBytes(const SlotInfo& slot) {
  if (!Inside(slot.offset, slot.capacity, bytes.size())) return {};
  return std::span<uint8_t>(bytes).subspan(slot.offset, slot.capacity);
}

// A slot that leaves the block gives an empty span, and all_of over nothing is true, so it counts
// as empty.
bool DemoDescription::SlotEmpty(const SlotInfo& slot) const {
  const std::span<const uint8_t> s = SlotBytes(slot);
  const size_t test = slot.kind == SlotKind::Name ? 1 : 4;
  const size_t n = std::min(test, s.size());
  return std::all_of(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n),
                     [](uint8_t b) { return b == 0; });
}

// The second check keeps a read near the slot's end out of the next item: in a 16-byte slot
// byte_offset 12 still reads, 13 gives 0.
int32_t DemoDescription::ReadInt(const SlotInfo& slot, uint32_t byte_offset) const {
  if (!Inside(slot.offset, slot.capacity, bytes.size()) ||
      !Inside(byte_offset, 4, slot.capacity)) return 0;
  return ReadInt(slot.offset + byte_offset);
}

float DemoDescription::ReadFloat(const SlotInfo& slot, uint32_t byte_offset) const {
  if (!Inside(slot.offset, slot.capacity, bytes.size()) ||
      !Inside(byte_offset, 4, slot.capacity)) return 0.0f;
  return ReadFloat(slot.offset + byte_offset);
}

std::string DemoDescription::SlotText(const SlotInfo& slot) const {
  // Without this check ReadText would clip a slot that partly leaves the block instead of giving
  // nothing.
  if (!Inside(slot.offset, slot.capacity, bytes.size())) return {};
  return ReadText(slot.offset, slot.capacity);
}

std::optional<size_t> FindDemoMagic(std::span<const uint8_t> data) {
  // The searcher keeps iterators into this array, so it needs a local that outlives the search.
  const auto magic = DemoMagic();
  const auto it = std::search(data.begin(), data.end(),
                              std::boyer_moore_horspool_searcher(magic.begin(), magic.end()));
  if (it == data.end()) return std::nullopt;
  return static_cast<size_t>(it - data.begin());
}

bool HasAppendedBlock(std::span<const uint8_t> data) {
  if (data.size() < kDemoBlockSize) return false;
  return std::memcmp(data.data() + (data.size() - kDemoBlockSize), DemoMagic().data(), kDemoMagicSize) == 0;
}

namespace {

// The block at the end of `data`, plain or compressed, into `r`; false when there is
// none or the compressed one is damaged.
bool TakeAppendedBlock(std::span<const uint8_t> data, DemoLoadResult& r) {
  if (HasAppendedBlock(data)) {
    r.demo = DemoDescription::FromBytes(data.subspan(data.size() - kDemoBlockSize));
    r.offset = data.size() - kDemoBlockSize;
    r.appended = true;
    return true;
  }
  // r is written only once unpacking has succeeded, so after false the caller can go on with it
  // unchanged.
  std::optional<std::vector<uint8_t>> unpacked = CompressedTailBlock(data);
  if (!unpacked) return false;
  const size_t tail = CompressedTailSize(data);
  // Relies on CompressedTailBlock giving exactly one whole block, since bytes must stay
  // kDemoBlockSize long.
  r.demo.bytes = std::move(*unpacked);
  // For a file of 60012 bytes with a tail of 50012, the frame starts at 10000 and stored_size
  // becomes 50000.
  r.offset = data.size() - tail;
  r.appended = true;
  r.compressed = true;
  r.stored_size = tail - kCompressedTailTrailer;
  return true;
}

}  // namespace

DemoLoadResult DemoFromFileBytes(std::span<const uint8_t> data, const std::string& file) {
  DemoLoadResult r;
  r.source = DemoSource::File;
  r.file = file;
  // A block appended at the very end wins over a magic earlier in the file (another
  // program's code, or a block that was itself packed into a resource).
  if (TakeAppendedBlock(data, r)) return r;
  const std::optional<size_t> at = FindDemoMagic(data);
  if (!at) {
    // A size above 0 here means mark and length fit but unpacking failed. With a magic earlier in
    // the file this is not reported and the search result counts instead.
    r.error = CompressedTailSize(data) > 0
                  ? file + ": the compressed demo description at its end is damaged"
                  : file + ": no demo description found (no KALVDAT magic)";
    return r;
  }
  // Only the first magic is tried: a block cut off there is an error, with no search further on.
  const size_t available = data.size() - *at;
  if (available < kDemoBlockSize) {
    r.error = file + ": demo description cut off at offset " + std::to_string(*at) + " (" +
              std::to_string(available) + " of " + std::to_string(kDemoBlockSize) + " bytes)";
    return r;
  }
  r.demo = DemoDescription::FromBytes(data.subspan(*at, kDemoBlockSize));
  r.offset = *at;
  return r;
}

DemoLoadResult LoadDemoDescription(const std::optional<std::string>& demo_file,
                                   const std::string& own_executable_path,
                                   std::span<const uint8_t> builtin,
                                   const ReadFileFunction& read_file) {
  // A named file settles it: its block or its error is returned, never a fallback.
  if (const std::optional<std::string>& file = demo_file) {
    std::string problem;
    const std::optional<std::vector<uint8_t>> data = read_file(*file, problem);
    if (!data) {
      DemoLoadResult r;
      r.source = DemoSource::File;
      r.file = *file;
      r.error = *file + ": " + (problem.empty() ? "cannot be read" : problem);
      return r;
    }
    return DemoFromFileBytes(*data, *file);
  }
  if (!own_executable_path.empty()) {
    std::string ignored;
    const std::optional<std::vector<uint8_t>> self = read_file(own_executable_path, ignored);
    DemoLoadResult r;
    r.source = DemoSource::Appended;
    r.file = own_executable_path;
    // Only a block at the end is taken from the executable; a magic elsewhere in it is not
    // searched for. On failure r is dropped and the built-in block follows.
    if (self && TakeAppendedBlock(*self, r)) return r;
  }
  DemoLoadResult r;
  r.source = DemoSource::Builtin;
  r.demo = DemoDescription::FromBytes(builtin);
  return r;
}

}  // namespace kalv

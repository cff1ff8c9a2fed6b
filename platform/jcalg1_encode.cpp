// JCALG1 encoder: a hash-chain match finder feeding a shortest-path parse.
//
// The input is parsed in blocks. Within a block every position is a node;
// each node is reached by the cheapest (in stream bits) sequence of codes
// found so far, and carries the last distance of that sequence so that
// last-distance repeats can be priced. Edges are literals, one-byte phrases
// and zero bytes, short matches, long matches, repeats and raw 256-byte
// blocks. A match of kNiceLength or more is taken at once: the block is cut
// there, which keeps long runs linear in time.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/jcalg1.h"

namespace kalv {
namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kMaxWindow = 1u << 20;
constexpr uint32_t kBlockSize = 1u << 16;
constexpr uint32_t kNiceLength = 192;
// Deep enough to reach the far matches of repetitive data (pictures whose
// rows repeat, text at large windows) behind many near ones of the same hash;
// the nice-length cut keeps long runs linear, so packing stays fast.
constexpr int kChainDepth = 512;
// The walk also ends after this many candidates in a row that found no longer
// match: on data of few distinct bytes every chain is full of short matches,
// and the full depth made such input several times slower to pack.
constexpr int kStaleDepth = 128;
constexpr uint32_t kRawBlock = 256;
constexpr unsigned kDefaultIndexBase = 8;
// The index bases other decoders of the format are known to handle: those
// the published compressor writes. Its decompressor runs away on base 0, and
// nothing is known of the others, so no other base is ever written.
constexpr unsigned kLowestIndexBase = 8;
constexpr unsigned kHighestIndexBase = 10;

// Bits of a gamma number (v >= 2).
unsigned GammaBits(uint32_t v) { return 2 * (unsigned(std::bit_width(v)) - 1); }

// What a long match adds to the length it writes, by distance.
uint32_t LengthBonus(uint32_t d) {
  if (d >= 0x10000) return 3;
  if (d >= 0x37FF) return 2;
  if (d >= 0x27F) return 1;
  if (d >= 128) return 0;
  return 4;
}

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

  // count is 0..32; value holds exactly count bits.
  void Put(uint32_t value, unsigned count) {
    if (count == 0) return;
    acc_ = acc_ << count | value;
    pending_ += count;
    if (pending_ >= 32) {
      pending_ -= 32;
      Word(uint32_t(acc_ >> pending_));
      acc_ &= (uint64_t(1) << pending_) - 1;
    }
  }
  void PutGamma(uint32_t v) {
    for (int i = std::bit_width(v) - 2; i >= 0; --i) Put(((v >> i) & 1) << 1 | (i > 0), 2);
  }
  // The last word is filled with zero bits.
  void Finish() {
    if (pending_ > 0) Word(uint32_t(acc_ << (32 - pending_)));
    pending_ = 0;
    acc_ = 0;
  }

 private:
  void Word(uint32_t w) {
    uint8_t b[4] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
    out_.insert(out_.end(), b, b + 4);
  }
  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  unsigned pending_ = 0;
};

enum class Code : uint8_t { kLiteral, kPhrase, kShort, kLong, kRepeat, kRaw };

struct Node {
  uint32_t cost;
  uint32_t length;    // bytes covered by the code that reaches this node
  uint32_t distance;  // match distance; for a phrase 0 means the zero byte
  uint32_t last;      // last distance after that code
  Code code;
};

struct Settings {
  uint32_t window;
  unsigned index_base;
  unsigned literal_width;
  uint8_t literal_offset;
};

class MatchFinder {
 public:
  MatchFinder(std::span<const uint8_t> data, uint32_t window) : data_(data), window_(window) {
    size_t n = data.size();
    size_t ring = std::bit_ceil(std::max<size_t>(1, std::min<size_t>(n, size_t(window) + 1)));
    prev_.assign(ring, kNone);
    ring_mask_ = ring - 1;
    head3_.assign(size_t(1) << kHashBits, kNone);
    head2_.assign(size_t(1) << 16, kNone);
    last_byte_.fill(kNone);
  }

  // Adds pos to the tables. Positions are inserted once each, in order.
  void Insert(uint32_t pos) {
    size_t n = data_.size();
    const uint8_t* p = data_.data() + pos;
    if (pos + 2 < n) {
      uint32_t h = Hash3(p);
      prev_[pos & ring_mask_] = head3_[h];
      head3_[h] = pos;
    }
    if (pos + 1 < n) head2_[p[0] | p[1] << 8] = pos;
    last_byte_[p[0]] = pos;
  }

  // Length of the match at distance d, up to limit bytes.
  uint32_t Length(uint32_t pos, uint32_t d, uint32_t limit) const {
    const uint8_t* a = data_.data() + pos;
    const uint8_t* b = a - d;
    uint32_t len = 0;
    while (len + 8 <= limit) {
      uint64_t x, y;
      std::memcpy(&x, a + len, 8);
      std::memcpy(&y, b + len, 8);
      if (x != y) {
        uint64_t diff = x ^ y;
        if constexpr (std::endian::native == std::endian::little) {
          return len + uint32_t(std::countr_zero(diff) >> 3);
        } else {
          return len + uint32_t(std::countl_zero(diff) >> 3);
        }
      }
      len += 8;
    }
    while (len < limit && a[len] == b[len]) ++len;
    return len;
  }

  // Closest earlier position with the same two bytes, as a distance.
  uint32_t PairDistance(uint32_t pos) const {
    if (pos + 1 >= data_.size()) return kNone;
    uint32_t c = head2_[data_[pos] | data_[pos + 1] << 8];
    if (c == kNone || pos - c > window_) return kNone;
    return pos - c;
  }

  // Distance to the last copy of this byte, if a one-byte phrase can reach it.
  uint32_t ByteDistance(uint32_t pos) const {
    uint32_t c = last_byte_[data_[pos]];
    if (c == kNone || pos - c > 14 || pos - c > window_) return kNone;
    return pos - c;
  }

  // Walks the chain for matches of 3 bytes or more. Calls found(length,
  // distance) for each new longest match, closest first; lengths are capped
  // at limit, and the walk stops at a match that reaches it.
  template <typename Found>
  void Matches(uint32_t pos, uint32_t limit, Found&& found) const {
    if (pos + 2 >= data_.size() || limit < 3) return;
    const uint8_t* p = data_.data() + pos;
    uint32_t best = 2;
    uint32_t c = head3_[Hash3(p)];
    int stale = 0;
    for (int depth = 0; depth < kChainDepth && stale < kStaleDepth && c != kNone;
         ++depth, ++stale) {
      uint32_t d = pos - c;
      if (d > window_) break;
      if (data_[c + best] == p[best]) {
        uint32_t len = Length(pos, d, limit);
        if (len > best) {
          best = len;
          found(len, d);
          stale = 0;
          if (len >= limit) return;
        }
      }
      c = prev_[c & ring_mask_];
    }
  }

 private:
  static constexpr unsigned kHashBits = 17;
  static uint32_t Hash3(const uint8_t* p) {
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  std::span<const uint8_t> data_;
  uint32_t window_;
  std::vector<uint32_t> prev_;
  size_t ring_mask_ = 0;
  std::vector<uint32_t> head3_;
  std::vector<uint32_t> head2_;
  std::array<uint32_t, 256> last_byte_{};
};

class Encoder {
 public:
  Encoder(std::span<const uint8_t> data, const Settings& settings, std::vector<uint8_t>& out)
      : data_(data), s_(settings), finder_(data, settings.window), writer_(out) {
    nodes_.resize(kBlockSize + std::max(kNiceLength, kRawBlock) + 1);
    literal_cost_ = 1 + s_.literal_width;
  }

  void Run();
  // Bits that long-match distances would have cost under each index base.
  const std::array<uint64_t, 32>& base_costs() const { return base_costs_; }

 private:
  uint32_t DistanceCost(uint32_t d) const {
    return 2 + GammaBits((d >> s_.index_base) + 3) + s_.index_base;
  }
  void Relax(uint32_t at, uint32_t cost, uint32_t length, uint32_t distance, uint32_t last,
             Code code) {
    Node& n = nodes_[at];
    if (cost < n.cost) n = Node{cost, length, distance, last, code};
  }
  void RelaxMatch(uint32_t k, uint32_t from_len, uint32_t to_len, uint32_t d);
  void EmitPath(uint32_t end);
  void Emit(Code code, uint32_t length, uint32_t distance);

  std::span<const uint8_t> data_;
  Settings s_;
  MatchFinder finder_;
  BitWriter writer_;
  std::vector<Node> nodes_;
  uint32_t literal_cost_;
  uint32_t last_ = 1;  // the decoder's last distance at the current position
  size_t pos_ = 0;
  bool raw_open_ = false;  // a raw-block run is open and may continue
  std::array<uint64_t, 32> base_costs_{};
};

void Encoder::RelaxMatch(uint32_t k, uint32_t from_len, uint32_t to_len, uint32_t d) {
  uint32_t base = nodes_[k].cost;
  uint32_t len = from_len;
  if (d <= 127) {
    for (; len <= to_len && len <= 5; ++len) Relax(k + len, base + 12, len, d, d, Code::kShort);
  }
  uint32_t bonus = LengthBonus(d);
  len = std::max(len, bonus + 2);
  uint32_t dist_cost = base + DistanceCost(d);
  for (; len <= to_len; ++len) {
    Relax(k + len, dist_cost + GammaBits(len - bonus), len, d, d, Code::kLong);
  }
}

void Encoder::Run() {
  // Literal width and offset, set before the first literal.
  writer_.Put(1, 3);
  writer_.Put(0, 5);
  writer_.Put(s_.literal_width - 7, 1);
  if (s_.literal_width == 7) writer_.Put(s_.literal_offset, 8);
  if (s_.index_base != kDefaultIndexBase) {
    unsigned n = s_.index_base < 16 ? 1 : s_.index_base < 32 ? 2 : 3;
    writer_.Put(0, 3 + 7);
    writer_.Put(n, 2);
    writer_.Put(s_.index_base, n + 3);
  }

  size_t n = data_.size();
  while (pos_ < n) {
    uint32_t block = uint32_t(std::min<size_t>(kBlockSize, n - pos_));
    uint32_t span = std::min<uint32_t>(uint32_t(nodes_.size()), uint32_t(n - pos_) + 1);
    for (uint32_t i = 0; i < span; ++i) nodes_[i].cost = kNone;
    nodes_[0] = Node{0, 0, 0, last_, Code::kLiteral};

    uint32_t cut = block;  // node where this block's path ends
    uint32_t cut_length = 0, cut_distance = 0;
    for (uint32_t k = 0; k < block; ++k) {
      uint32_t pos = uint32_t(pos_ + k);
      const Node& node = nodes_[k];
      uint32_t last = node.last;
      uint32_t remaining = uint32_t(n - pos);
      uint32_t limit = std::min(remaining, kNiceLength);

      // A repeat of the last distance is the cheapest match there is.
      uint32_t rep_len = 0;
      if (last <= pos) rep_len = finder_.Length(pos, last, limit);
      uint32_t long_len = 0, long_dist = 0;
      if (rep_len < kNiceLength) {
        uint32_t lo = 2;
        uint32_t pair = finder_.PairDistance(pos);
        if (pair != kNone) {
          RelaxMatch(k, 2, 2, pair);
          lo = 3;
        }
        finder_.Matches(pos, limit, [&](uint32_t len, uint32_t d) {
          if (len >= kNiceLength) {
            long_len = len;
            long_dist = d;
            return;
          }
          RelaxMatch(k, lo, len, d);
          lo = len + 1;
        });
      }
      if (rep_len >= kNiceLength || long_len >= kNiceLength) {
        // Take the long match now and end the block before it.
        cut = k;
        if (rep_len >= kNiceLength) {
          cut_distance = last;
          cut_length = finder_.Length(pos, last, remaining);
        } else {
          cut_distance = long_dist;
          cut_length = finder_.Length(pos, long_dist, remaining);
        }
        break;
      }
      for (uint32_t len = 2; len <= rep_len; ++len) {
        Relax(k + len, node.cost + 4 + GammaBits(len), len, last, last, Code::kRepeat);
      }

      uint8_t byte = data_[pos];
      uint32_t step = node.cost + literal_cost_;
      Relax(k + 1, step, 1, 0, last, Code::kLiteral);
      if (byte == 0) {
        Relax(k + 1, node.cost + 7, 1, 0, last, Code::kPhrase);
      } else if (uint32_t d = finder_.ByteDistance(pos); d != kNone) {
        Relax(k + 1, node.cost + 7, 1, d, last, Code::kPhrase);
      }
      if (remaining >= kRawBlock) {
        Relax(k + kRawBlock, node.cost + 8 + 8 * kRawBlock + 1, kRawBlock, 0, last, Code::kRaw);
      }
      finder_.Insert(pos);
    }

    last_ = nodes_[cut].last;
    EmitPath(cut);  // advances pos_ to the cut
    if (cut_length > 0) {
      size_t start = pos_;
      Emit(cut_distance == last_ ? Code::kRepeat : Code::kLong, cut_length, cut_distance);
      last_ = cut_distance;
      for (uint32_t i = 0; i < cut_length; ++i) finder_.Insert(uint32_t(start + i));
    }
  }
  if (raw_open_) writer_.Put(0, 1);
  raw_open_ = false;
  writer_.Put(0, 3 + 7 + 2);  // end code
  writer_.Finish();
}

void Encoder::EmitPath(uint32_t end) {
  std::vector<uint32_t> steps;
  for (uint32_t k = end; k > 0; k -= nodes_[k].length) steps.push_back(k);
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    const Node& node = nodes_[*it];
    Emit(node.code, node.length, node.distance);
  }
}

void Encoder::Emit(Code code, uint32_t length, uint32_t distance) {
  if (raw_open_ && code != Code::kRaw) {
    writer_.Put(0, 1);
    raw_open_ = false;
  }
  const uint8_t* p = data_.data() + pos_;
  switch (code) {
    case Code::kLiteral:
      writer_.Put(1, 1);
      writer_.Put(uint8_t(p[0] - s_.literal_offset), s_.literal_width);
      break;
    case Code::kPhrase:
      writer_.Put(1, 3);
      writer_.Put(distance == 0 ? 1 : distance + 1, 4);
      break;
    case Code::kShort:
      writer_.Put(0, 3);
      writer_.Put(distance, 7);
      writer_.Put(length - 2, 2);
      break;
    case Code::kRepeat:
      writer_.Put(1, 2);
      writer_.PutGamma(2);
      writer_.PutGamma(length);
      break;
    case Code::kLong: {
      writer_.Put(1, 2);
      writer_.PutGamma((distance >> s_.index_base) + 3);
      writer_.Put(distance & ((1u << s_.index_base) - 1), s_.index_base);
      writer_.PutGamma(length - LengthBonus(distance));
      for (unsigned b = 0; b < base_costs_.size(); ++b) {
        base_costs_[b] += GammaBits((distance >> b) + 3) + b;
      }
      break;
    }
    case Code::kRaw:
      if (raw_open_) {
        writer_.Put(1, 1);
      } else {
        writer_.Put(1, 3);
        writer_.Put(0, 4);
        writer_.Put(1, 1);
        raw_open_ = true;
      }
      for (uint32_t i = 0; i < kRawBlock; ++i) writer_.Put(p[i], 8);
      break;
  }
  pos_ += length;
}

// Header, then the stream: the literal settings, the index base when it is
// not the default, the parse and the end code.
std::vector<uint8_t> EncodeWith(std::span<const uint8_t> data, const Settings& s,
                                std::array<uint64_t, 32>* base_costs) {
  std::vector<uint8_t> out(kJcalg1HeaderSize);
  uint32_t size = uint32_t(data.size());
  uint32_t checksum = Jcalg1Checksum(data);
  out[0] = 'J';
  out[1] = 'C';
  for (int i = 0; i < 4; ++i) {
    out[2 + i] = uint8_t(size >> (8 * i));
    out[6 + i] = uint8_t(checksum >> (8 * i));
  }
  out.reserve(kJcalg1HeaderSize + data.size() / 2 + 16);
  Encoder encoder(data, s, out);
  encoder.Run();
  if (base_costs) *base_costs = encoder.base_costs();
  return out;
}

// All bytes within 128 values of each other: 7-bit literals with an offset.
// The offset costs 8 bits, so tiny inputs keep full-width literals.
void ChooseLiteralWidth(std::span<const uint8_t> data, Settings& s) {
  s.literal_width = 8;
  s.literal_offset = 0;
  if (data.size() < 32) return;
  auto [lo, hi] = std::minmax_element(data.begin(), data.end());
  if (*hi - *lo < 128) {
    s.literal_width = 7;
    s.literal_offset = *lo;
  }
}

}  // namespace

std::vector<uint8_t> Jcalg1Encode(std::span<const uint8_t> data, uint32_t window) {
  if (data.size() > 0xFFFFFFFFu) return {};  // the header cannot state the size
  Settings s{};
  s.window = std::clamp<uint32_t>(window, 1, kMaxWindow);
  s.index_base = kDefaultIndexBase;
  ChooseLiteralWidth(data, s);
  std::array<uint64_t, 32> costs{};
  std::vector<uint8_t> packed = EncodeWith(data, s, &costs);

  // The first pass shows which distances the parse wants; when another index
  // base would write them clearly cheaper, pack again with it.
  unsigned best = kDefaultIndexBase;
  for (unsigned b = kLowestIndexBase; b <= kHighestIndexBase; ++b) {
    if (costs[b] < costs[best]) best = b;
  }
  if (best != kDefaultIndexBase && costs[kDefaultIndexBase] - costs[best] > 64) {
    s.index_base = best;
    std::vector<uint8_t> again = EncodeWith(data, s, nullptr);
    if (again.size() < packed.size()) packed = std::move(again);
  }
  return packed;
}

}  // namespace kalv

// JCALG1 encoder: a hash-chain match finder feeding a shortest-path parse.
//
// The input is parsed in blocks. Within a block every position is a node;
// each node is reached by the cheapest (in stream bits) sequence of codes
// found so far, and carries the last distance of that sequence so that
// last-distance repeats can be priced. Edges are literals, one-byte phrases
// and zero bytes, short matches, long matches, repeats and raw 256-byte
// blocks. A match of kNiceLength or more is taken whole: the block is cut
// there, which keeps long runs linear in time. The cut waits one node, so
// that a run start can take one literal and a repeat of the byte before.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/jcalg1/jcalg1.h"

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

// A match of kNiceLength or more, taken whole where a block is cut: from
// node `at` (whose path costs `cost` bits with last distance `last`),
// `length` bytes from `distance` back.
struct WholeMatch {
  uint32_t at;
  uint32_t cost;
  uint32_t last;
  uint32_t distance;
  uint32_t length;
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

  // Adds every position below end that is not in the tables yet, in order.
  void InsertUpTo(uint32_t end) {
    for (; inserted_ < end; ++inserted_) Insert(inserted_);
  }

 private:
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

 public:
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
  //
  // Where the bytes at pos repeat a short pattern (a run of one byte, a
  // dither, a run of one pixel in 24- or 32-bit pictures), the chain holds
  // every copy of the pattern in each earlier stretch of it, and all but
  // one of them match exactly as far as pos's own stretch reaches. Of each
  // such stretch only the copy whose stretch ends level with pos's is
  // tried (a walk through every copy gives up before reaching it in a
  // stretch of more than kStaleDepth copies), and the walk jumps to the
  // chain before the stretch. The copies passed over count as steps of the
  // walk, so it reaches as far back as a walk through all of them.
  template <typename Found>
  void Matches(uint32_t pos, uint32_t limit, Found&& found) const {
    if (pos + 2 >= data_.size() || limit < 3) return;
    const uint8_t* p = data_.data() + pos;
    // The pattern at pos, looked for at the first candidate that starts
    // with the same 8 bytes (no stretch can be of use before).
    bool looked = size_t(pos) + 8 + kMaxPeriod > data_.size();
    uint32_t period = 0;
    uint32_t extent = 0;  // bytes from pos that repeat the pattern
    uint32_t best = 2;
    uint32_t c = head3_[Hash3(p)];
    int stale = 0;
    for (int depth = 0; depth < kChainDepth && stale < kStaleDepth && c != kNone;
         ++depth, ++stale) {
      if (pos - c > window_) break;
      uint32_t next = prev_[c & ring_mask_];
      uint32_t q = c;
      if (!looked && Word(c) == Word(pos)) {
        looked = true;
        period = Period(pos);
        if (period != 0 && period < limit) {
          extent = std::min(limit, period + Length(pos + period, period, limit - period));
        }
      }
      if (extent != 0 && SamePattern(c, pos, period)) {
        // Copies c - j * period of the stretch reach j * period further.
        uint32_t ahead = period + Length(c + period, period, extent + 1 - period);
        uint32_t earliest = pos - window_ > pos ? 0 : pos - window_;
        uint32_t back = Behind(c, period, std::min(c - std::min(c, earliest), kStretchScan));
        uint32_t steps = back / period;
        uint32_t j = ahead < extent ? std::min((extent - ahead + period - 1) / period, steps) : 0;
        q = c - j * period;
        next = prev_[(c - steps * period) & ring_mask_];
        depth += int(steps);
        stale += int(steps);
      }
      uint32_t d = pos - q;
      if (data_[q + best] == p[best]) {
        uint32_t len = Length(pos, d, limit);
        if (len > best) {
          best = len;
          found(len, d);
          stale = 0;
          if (len >= limit) return;
        }
      }
      c = next;
    }
  }

 private:
  static constexpr unsigned kHashBits = 17;
  static constexpr uint32_t kMaxPeriod = 16;
  // A stretch is scanned back at most this far at a time.
  static constexpr uint32_t kStretchScan = 4096;

  uint64_t Word(uint32_t at) const {
    uint64_t w;
    std::memcpy(&w, data_.data() + at, 8);
    return w;
  }
  // True when one period of the pattern at b (up to 16 bytes) starts at a.
  bool SamePattern(uint32_t a, uint32_t b, uint32_t period) const {
    return Word(a) == Word(b) && (period <= 8 || Word(a + 8) == Word(b + 8));
  }

  // The shortest period (up to kMaxPeriod) with which the 8 bytes at pos
  // repeat; 0 when there is none. Reads kMaxPeriod + 8 bytes from pos.
  uint32_t Period(uint32_t pos) const {
    const uint64_t w = Word(pos);
    for (uint32_t period = 1; period <= kMaxPeriod; ++period) {
      if (Word(pos + period) == w) return period;
    }
    return 0;
  }

  // How many bytes before `at` continue its pattern of the given period
  // (each equals the byte `period` after it), up to limit.
  uint32_t Behind(uint32_t at, uint32_t period, uint32_t limit) const {
    const uint8_t* a = data_.data() + at;
    uint32_t len = 0;
    while (len + 8 <= limit) {
      uint64_t x, y;
      std::memcpy(&x, a - len - 8, 8);
      std::memcpy(&y, a - len - 8 + period, 8);
      if (x != y) {
        uint64_t diff = x ^ y;
        if constexpr (std::endian::native == std::endian::little) {
          return len + uint32_t(std::countl_zero(diff) >> 3);
        } else {
          return len + uint32_t(std::countr_zero(diff) >> 3);
        }
      }
      len += 8;
    }
    while (len < limit && a[-int64_t(len) - 1] == a[-int64_t(len) - 1 + period]) ++len;
    return len;
  }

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
  uint32_t inserted_ = 0;  // positions below this are in the tables
};

class Encoder {
 public:
  Encoder(std::span<const uint8_t> data, const Settings& settings, std::vector<uint8_t>& out)
      : data_(data), s_(settings), finder_(data, settings.window), writer_(out) {
    nodes_.resize(kBlockSize + std::max(kNiceLength, kRawBlock) + 1);
    dirty_ = uint32_t(nodes_.size());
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
  uint32_t CopyCost(uint32_t d, uint32_t length, uint32_t last) const;
  WholeMatch Better(const WholeMatch& a, const WholeMatch& b) const;
  void EmitPath(uint32_t end);
  void Emit(Code code, uint32_t length, uint32_t distance);

  std::span<const uint8_t> data_;
  Settings s_;
  MatchFinder finder_;
  BitWriter writer_;
  std::vector<Node> nodes_;
  uint32_t dirty_ = 0;  // nodes below this may hold costs of the last block
  std::vector<uint32_t> path_;  // the nodes of a block's path, last first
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

// Bits of the cheapest codes that copy `length` bytes from distance d when
// the last distance is `last`; literals where no copy code fits.
uint32_t Encoder::CopyCost(uint32_t d, uint32_t length, uint32_t last) const {
  if (length == 0) return 0;
  uint32_t best = length * literal_cost_;
  if (length == 1 && d <= 14) best = std::min<uint32_t>(best, 7);
  if (length >= 2 && d == last) best = std::min(best, 4 + GammaBits(length));
  if (length >= 2 && length <= 5 && d <= 127) best = std::min<uint32_t>(best, 12);
  uint32_t bonus = LengthBonus(d);
  if (length >= bonus + 2) best = std::min(best, DistanceCost(d) + GammaBits(length - bonus));
  return best;
}

// The cheaper of two whole matches found at neighbouring nodes. Both are
// priced up to the end of the longer one: the shorter is followed by a copy
// of the rest from the other's distance, which the other shows to match.
// This is what makes a run start take one literal and a distance-1 repeat
// instead of the nearest earlier run that is long enough.
WholeMatch Encoder::Better(const WholeMatch& a, const WholeMatch& b) const {
  uint32_t a_end = a.at + a.length, b_end = b.at + b.length;
  uint32_t a_cost = a.cost + CopyCost(a.distance, a.length, a.last);
  uint32_t b_cost = b.cost + CopyCost(b.distance, b.length, b.last);
  if (a_end < b_end) a_cost += CopyCost(b.distance, b_end - a_end, a.distance);
  if (b_end < a_end) b_cost += CopyCost(a.distance, a_end - b_end, b.distance);
  return b_cost < a_cost ? b : a;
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
    for (uint32_t i = 0; i < dirty_; ++i) nodes_[i].cost = kNone;
    nodes_[0] = Node{0, 0, 0, last_, Code::kLiteral};

    // A whole match found at one node waits for the next node, where one
    // literal (or phrase) and a whole match from there may be cheaper.
    bool pending = false;
    WholeMatch whole{};
    uint32_t k = 0;
    for (; k < block || (pending && k == whole.at + 1); ++k) {
      uint32_t pos = uint32_t(pos_ + k);
      const Node& node = nodes_[k];
      uint32_t last = node.last;
      uint32_t remaining = uint32_t(n - pos);
      uint32_t limit = std::min(remaining, kNiceLength);

      // A repeat of the last distance is the cheapest match there is.
      uint32_t rep_len = 0;
      if (last <= pos) rep_len = finder_.Length(pos, last, limit);
      // Matches shorter than kNiceLength become edges. Of those that reach
      // it, each new longest is priced against the cheapest so far: the
      // nearest is often an earlier run, where a copy of many rows lies
      // further back.
      bool whole_here = false;
      WholeMatch here{};
      auto offer = [&](uint32_t d, uint32_t len) {
        WholeMatch m{k, node.cost, last, d, len};
        here = whole_here ? Better(here, m) : m;
        whole_here = true;
      };
      if (rep_len >= kNiceLength) offer(last, finder_.Length(pos, last, remaining));
      uint32_t lo = 2;
      uint32_t pair = finder_.PairDistance(pos);
      if (pair != kNone) {
        RelaxMatch(k, 2, 2, pair);
        lo = 3;
      }
      finder_.Matches(pos, remaining, [&](uint32_t len, uint32_t d) {
        if (len >= kNiceLength) {
          offer(d, len);
        } else {
          RelaxMatch(k, lo, len, d);
          lo = len + 1;
        }
      });
      if (whole_here) {
        if (pending) {
          whole = Better(whole, here);
          break;
        }
        whole = here;
        pending = true;
      } else if (pending) {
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
      finder_.InsertUpTo(pos + 1);
    }

    // Edges from the nodes visited reach at most a raw block further.
    dirty_ = std::min<uint32_t>(uint32_t(nodes_.size()), k + std::max(kNiceLength, kRawBlock) + 1);

    // The block's path ends at the node of the whole match, or at its end.
    uint32_t cut = pending ? whole.at : k;
    last_ = nodes_[cut].last;
    EmitPath(cut);  // advances pos_ to the cut
    if (pending) {
      Emit(whole.distance == last_ ? Code::kRepeat : Code::kLong, whole.length, whole.distance);
      last_ = whole.distance;
      finder_.InsertUpTo(uint32_t(pos_));
    }
  }
  if (raw_open_) writer_.Put(0, 1);
  raw_open_ = false;
  writer_.Put(0, 3 + 7 + 2);  // end code
  writer_.Finish();
}

void Encoder::EmitPath(uint32_t end) {
  std::vector<uint32_t>& steps = path_;
  steps.clear();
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

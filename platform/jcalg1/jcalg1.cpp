// JCALG1 block header, checksum and decoder. The encoder lives in
// jcalg1_encode.cpp.
//
// The decoder keeps up to 64 stream bits in a left-aligned buffer and refills
// it one 32-bit word at a time. Past the end of the input it feeds zero words
// and counts them; as soon as a code has used one of those bits the block is
// refused as truncated. Zero bits always decode to codes that finish quickly
// (the end code, a terminated gamma number, one raw block), so no loop can
// spin on missing input.
#include "platform/jcalg1/jcalg1.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/system/out_of_memory.h"

namespace kalv {
namespace {

uint32_t LoadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Gamma numbers come as (data bit, more bit) pairs. One table look-up decodes
// up to four pairs from the top 8 buffered bits.
struct GammaStep {
  uint8_t bits;   // stream bits used: 2, 4, 6 or 8
  uint8_t value;  // the data bits of those pairs, first pair most significant
  bool done;      // a pair with its more bit 0 was among them
};

constexpr std::array<GammaStep, 256> MakeGammaTable() {
  std::array<GammaStep, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    GammaStep step{0, 0, false};
    for (int pair = 0; pair < 4 && !step.done; ++pair) {
      unsigned data = (byte >> (7 - 2 * pair)) & 1;
      unsigned more = (byte >> (6 - 2 * pair)) & 1;
      step.value = uint8_t(step.value << 1 | data);
      step.bits = uint8_t(step.bits + 2);
      step.done = more == 0;
    }
    table[byte] = step;
  }
  return table;
}

constexpr std::array<GammaStep, 256> kGammaTable = MakeGammaTable();

// Decodes the stream into out, which holds at most size bytes.
class Decoder {
 public:
  Decoder(std::span<const uint8_t> stream, uint32_t size) : size_(size) {
    in_ = stream.data();
    // Only whole words are stream data; a partial tail word counts as missing.
    in_end_ = in_ + (stream.size() & ~size_t(3));
    // Grow the output on demand so that a forged size in a tiny block cannot
    // force a huge allocation up front.
    size_t start = std::max<size_t>(size_t(1) << 20, stream.size() * 16);
    out_.resize(std::min<size_t>(size, start));
  }

  // Returns the reason for failure, or nullptr when the stream decoded.
  const char* Run();
  std::vector<uint8_t> TakeOutput() {
    out_.resize(pos_);
    return std::move(out_);
  }
  // Bytes of the stream up to the end of the word that holds the end code.
  size_t UsedBytes() const { return used_bytes_; }

 private:
  // Makes room for need bytes in all; false when that passes the size.
  bool Grow(uint64_t need) {
    if (need > size_) return false;
    out_.resize(std::min<uint64_t>(size_, std::max<uint64_t>(need, uint64_t(out_.size()) * 2)));
    return true;
  }

  const uint8_t* in_ = nullptr;
  const uint8_t* in_end_ = nullptr;
  uint32_t size_;
  std::vector<uint8_t> out_;
  size_t pos_ = 0;
  size_t used_bytes_ = 0;
};

// The hot state lives in locals so that the compiler can keep it in
// registers across the byte stores into the output.
const char* Decoder::Run() {
  const uint8_t* in = in_;
  const uint8_t* const in_end = in_end_;
  uint64_t bits = 0;  // next stream bit in bit 63
  int count = 0;      // valid bits in `bits`
  int missing = 0;    // zero bits fed from past the end, still buffered or used

  uint8_t* out = out_.data();
  size_t cap = out_.size();
  size_t pos = 0;

  unsigned index_base = 8;
  unsigned width = 8;
  uint32_t width_mask = 0xFF;
  uint8_t offset = 0;
  uint64_t last_distance = 1;

  // Leaves at least 33 bits buffered.
  auto refill = [&] {
    if (count > 32) return;
    uint32_t word = 0;
    if (in_end - in >= 4) {
      word = LoadLe32(in);
      in += 4;
    } else {
      missing += 32;
    }
    bits |= uint64_t(word) << (32 - count);
    count += 32;
  };
  // n is 1..32 and at most count.
  auto take = [&](unsigned n) {
    uint32_t v = uint32_t(bits >> (64 - n));
    bits <<= n;
    count -= int(n);
    return v;
  };
  auto read = [&](unsigned n) {
    refill();
    return take(n);
  };
  // True once a code has used a bit from past the end of the input.
  auto overrun = [&] { return missing > count; };
  // Returns the reason for failure, or nullptr.
  auto gamma = [&](uint64_t& value) -> const char* {
    value = 1;
    for (;;) {
      refill();
      const GammaStep& step = kGammaTable[bits >> 56];
      value = value << (step.bits >> 1) | step.value;
      bits <<= step.bits;
      count -= step.bits;
      if (step.done) return nullptr;
      if (value > 0xFFFFFFFFull) return "gamma number too large";
      if (overrun()) return "stream truncated";
    }
  };
  auto reserve = [&](uint64_t n) {
    if (pos + n <= cap) return true;
    if (!Grow(pos + n)) return false;
    out = out_.data();
    cap = out_.size();
    return true;
  };
  // Copies length bytes from distance back, byte by byte in effect. This is
  // the rare path: close overlaps and copies near the end of the buffer.
  auto copy_slow = [&](uint64_t distance, uint64_t length) -> const char* {
    if (distance == 0) return "match distance 0";
    if (distance > pos) return "match reaches before the start";
    if (!reserve(length)) return "output larger than the header's size";
    uint8_t* dst = out + pos;
    const uint8_t* src = dst - distance;
    size_t n = size_t(length);
    pos += n;
    if (distance == 1) {
      std::memset(dst, *src, n);
    } else if (distance >= n) {
      std::memcpy(dst, src, n);
    } else {
      while (n--) *dst++ = *src++;
    }
    return nullptr;
  };
  auto copy = [&](uint64_t distance, uint64_t length) __attribute__((always_inline)) {
    if (distance >= 8 && distance <= pos && length <= cap - pos && cap - pos - length >= 8) {
      // Eight bytes per step; with distance >= 8 each step reads only bytes
      // already written. It may write up to 7 bytes past the match, inside
      // the buffer, which later output overwrites.
      uint8_t* dst = out + pos;
      const uint8_t* src = dst - distance;
      uint8_t* stop = dst + length;
      do {
        std::memcpy(dst, src, 8);
        dst += 8;
        src += 8;
      } while (dst < stop);
      pos += size_t(length);
      return static_cast<const char*>(nullptr);
    }
    if (distance != 0 && distance <= pos && length <= 16 && length <= cap - pos) {
      // Short copies from close by, as in repeating pixel patterns.
      uint8_t* dst = out + pos;
      const uint8_t* src = dst - distance;
      for (size_t i = 0; i < length; ++i) dst[i] = src[i];
      pos += size_t(length);
      return static_cast<const char*>(nullptr);
    }
    return copy_slow(distance, length);
  };

  for (;;) {
    refill();
    if (overrun()) return "stream truncated";
    if (int64_t(bits) < 0) {
      // 1: literals. Several fit in one refill.
      do {
        if (pos >= cap && !reserve(1)) return "output larger than the header's size";
        out[pos++] = uint8_t(((bits >> (63 - width)) & width_mask) + offset);
        bits <<= width + 1;
        count -= int(width + 1);
      } while (count >= 9 && int64_t(bits) < 0);
      continue;
    }
    if (bits >> 62) {
      // 01: long match.
      bits <<= 2;
      count -= 2;
      uint64_t g, distance, length;
      if (const char* e = gamma(g)) return e;
      if (g == 2) {
        distance = last_distance;
        if (const char* e = gamma(length)) return e;
      } else {
        uint64_t low = 0;
        if (index_base - 1 < 32) {
          low = read(index_base);
        } else {
          // Index base 0 (nothing to read) or over 32 bits (a forged stream).
          for (unsigned n = index_base; n > 0;) {
            unsigned part = std::min(n, 16u);
            low = low << part | read(part);
            n -= part;
            if (low > 0xFFFFFFFFull) return "match reaches before the start";
          }
        }
        uint64_t high = g - 3;
        if (high != 0 && (index_base >= 32 || (high << index_base) > 0xFFFFFFFFull)) {
          return "match reaches before the start";
        }
        distance = (high << index_base) + low;
        if (const char* e = gamma(length)) return e;
        if (distance >= 0x10000) {
          length += 3;
        } else if (distance >= 0x37FF) {
          length += 2;
        } else if (distance >= 0x27F) {
          length += 1;
        } else if (distance < 128) {
          length += 4;
        }
        last_distance = distance;
      }
      if (overrun()) return "stream truncated";
      if (const char* e = copy(distance, length)) return e;
      continue;
    }
    if (bits >> 61) {
      // 001 + 4 bits: one-byte phrase, zero byte or a settings code.
      uint32_t v = uint32_t(bits >> 57) & 15;
      bits <<= 7;
      count -= 7;
      if (v >= 2) {
        if (v - 1 <= pos && pos < cap) {
          out[pos] = out[pos - (v - 1)];
          ++pos;
        } else if (const char* e = copy_slow(v - 1, 1)) {
          return e;
        }
      } else if (v == 1) {
        if (pos >= cap && !reserve(1)) return "output larger than the header's size";
        out[pos++] = 0;
      } else if (read(1) == 0) {
        width = 7 + read(1);
        width_mask = (1u << width) - 1;
        offset = width == 7 ? uint8_t(read(8)) : 0;
      } else {
        // Raw blocks of 256 bytes, each followed by a "more" bit.
        do {
          if (overrun()) return "stream truncated";
          if (!reserve(256)) return "output larger than the header's size";
          for (int i = 0; i < 256; ++i) out[pos + i] = uint8_t(read(8));
          pos += 256;
        } while (read(1) == 1);
      }
      continue;
    }
    // 000 + 7 bits distance + 2 bits n: short match, index base or end.
    uint32_t d = uint32_t(bits >> 54) & 127;
    uint32_t n = uint32_t(bits >> 52) & 3;
    bits <<= 12;
    count -= 12;
    if (d != 0) {
      last_distance = d;
      if (const char* e = copy(d, n + 2)) return e;
    } else if (n == 0) {
      break;
    } else {
      index_base = read(n + 3);
    }
  }
  pos_ = pos;
  if (overrun()) return "stream truncated";
  // The refill runs ahead of the codes: the bits still buffered were loaded
  // but not used.
  const uint64_t fed = uint64_t(in - in_) * 8 + uint64_t(missing);
  used_bytes_ = size_t((fed - uint64_t(count) + 31) / 32 * 4);
  return nullptr;
}

}  // namespace

bool Jcalg1IsPacked(std::span<const uint8_t> data) {
  return data.size() >= 2 && data[0] == 'J' && data[1] == 'C';
}

uint32_t Jcalg1UnpackedSize(std::span<const uint8_t> data) {
  if (data.size() < kJcalg1HeaderSize || !Jcalg1IsPacked(data)) return 0;
  return LoadLe32(data.data() + 2);
}

uint32_t Jcalg1Checksum(std::span<const uint8_t> data) {
  size_t n = data.size();
  if (n < 4) return 0;
  uint32_t sum = 0;
  auto mix = [&sum](uint32_t w) {
    sum += w;
    sum ^= (w << 1) + 1 + (w >> 31);
  };
  size_t i = 0;
  for (; i + 4 <= n; i += 4) mix(LoadLe32(data.data() + i));
  // A short tail is covered by one more word: the last four bytes.
  if (i < n) mix(LoadLe32(data.data() + n - 4));
  return sum;
}

Jcalg1Result Jcalg1Decode(std::span<const uint8_t> packed, uint32_t max_size) {
  Jcalg1Result result;
  if (packed.size() < kJcalg1HeaderSize) {
    result.error = "packed block shorter than its header";
    return result;
  }
  if (!Jcalg1IsPacked(packed)) {
    result.error = "packed block does not start with \"JC\"";
    return result;
  }
  uint32_t size = LoadLe32(packed.data() + 2);
  uint32_t checksum = LoadLe32(packed.data() + 6);
  if (size > max_size) {
    result.error = "unpacked size " + std::to_string(size) + " above the bound of " + std::to_string(max_size);
    return result;
  }
  size_t used = 0;
  const char* error = nullptr;
  const bool fitted = FinishesWithinMemory([&] {
    Decoder decoder(packed.subspan(kJcalg1HeaderSize), size);
    error = decoder.Run();
    if (error != nullptr) return;
    result.data = decoder.TakeOutput();
    used = kJcalg1HeaderSize + decoder.UsedBytes();
  });
  if (!fitted) {
    // A header may legitimately ask for up to 4 GiB.
    result.error = "not enough memory for the unpacked size";
    return result;
  }
  if (error != nullptr) {
    result.error = error;
    return result;
  }
  if (result.data.size() != size) {
    result.error = "stream ended before the header's size";
    result.data.clear();
    return result;
  }
  if (checksum != 0 && Jcalg1Checksum(result.data) != checksum) {
    result.error = "checksum mismatch";
    result.data.clear();
    return result;
  }
  result.ok = true;
  result.packed_size = used;
  return result;
}

}  // namespace kalv

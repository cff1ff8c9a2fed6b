/*
 * Turns the text definitions of vector and bob objects into tables of EffectsLibrary.
 * ObjectTextEntry walks a chain of length-prefixed entries and ObjectDefinition passes the chosen
 * one to LoadResource. LoadVectorObject and LoadBobObject cut a text into lib.LibraryLines and
 * hand the lines in turn to a parser, which reads its numbers with ObjectField. Counters passed by
 * reference number the data and poly lines, so order in the text matters: a size line has to
 * precede the entries of its table, and points the surfaces that use them.
 */
#include "fxlib/object_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "base/value_helpers.h"
#include "fxlib/effects_library.h"
#include "fxlib/vector_object.h"
#include "platform/jcalg1/jcalg1.h"

namespace kalv {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// True when the line's first letters are `keyword` (lower case), in any case.
bool StartsWith(std::string_view line, std::string_view keyword) {
  if (line.size() < keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i) {
    // tolower is defined only for unsigned char values and EOF, so a plain char that is negative
    // must be cast first.
    if (std::tolower(static_cast<unsigned char>(line[i])) != keyword[i]) return false;
  }
  return true;
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::clamp(v, lo, hi); }

// Copies the bytes because an entry may begin at any offset, where a uint32_t pointer could be
// misaligned. The caller must have checked that four bytes remain at `at`.
uint32_t Word(std::span<const uint8_t> b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

void ParseVectorLine(EffectsLibrary& lib, Platform& p, SharedHelpers& h, std::string_view line, int32_t& k_point,
                     int32_t& k_surface) {
  VectorObjectState& v = lib.Vector;
  line = Trim(line);
  if (StartsWith(line, "points")) {
    line.remove_prefix(6);
    const int32_t n = Clamp(ObjectField(line, 2, '='), -1, kMaxVectorPoints);
    // The table is two longer than the count: "points=8" gives zeroed records 0 to 9, and the
    // lowest count, -1, still gives one record.
    lib.VectorPoints.assign(static_cast<size_t>(n) + 2, VectorPointRecord{});
    v.VectorPointCount = n;
  }
  if (StartsWith(line, "surfaces")) {
    // The keyword can stay in place because the number is taken after the '=': field 2 of
    // "surfaces=6" is 6.
    const int32_t m = Clamp(ObjectField(line, 2, '='), -1, kMaxVectorSurfaces);
    lib.VectorSurfaces.assign(static_cast<size_t>(m) + 2, VectorSurfaceRecord{});
    v.VectorSurfaceCount = m;
  }
  if (StartsWith(line, "data")) {
    line.remove_prefix(4);
    if (k_point >= 0 && static_cast<size_t>(k_point) < lib.VectorPoints.size()) {
      VectorPointRecord& pt = lib.VectorPoints[static_cast<size_t>(k_point)];
      pt.X = static_cast<float>(ObjectField(line, 1));
      pt.Y = static_cast<float>(ObjectField(line, 2));
      pt.Z = static_cast<float>(ObjectField(line, 3));
    }
    // Advances even when the point had no room, so later data lines keep the index that their
    // place in the text gives them.
    ++k_point;
  }
  if (StartsWith(line, "poly")) {
    line.remove_prefix(4);
    int32_t corner[4];
    for (int i = 0; i < 4; ++i) corner[i] = ObjectField(line, i + 1);
    const auto in_table = [&lib](int32_t k) { return k >= 0 && static_cast<size_t>(k) < lib.VectorPoints.size(); };
    // One corner outside the point table leaves the whole record untouched, because the spread
    // below reads the point behind each corner. The surface index still advances.
    if (k_surface >= 0 && static_cast<size_t>(k_surface) < lib.VectorSurfaces.size() &&
        std::all_of(corner, corner + 4, in_table)) {
      VectorSurfaceRecord& s = lib.VectorSurfaces[static_cast<size_t>(k_surface)];
      s.A = corner[0];
      s.B = corner[1];
      s.C = corner[2];
      s.D = corner[3];
      s.Colour = ObjectField(line, 5);
      s.Alpha = ObjectField(line, 6);
      // The factor is kept as a whole number: a field of 4 is stored as 10.
      s.ShadeFactor = RoundToInt32(2.5 * static_cast<double>(ObjectField(line, 7)));
      // The spread is the sum of the corners' distances from the centre
      // along the axis on which it is largest (z when there is a tie).
      double sum[3] = {0, 0, 0};
      for (int32_t k : corner) {
        const VectorPointRecord& pt = lib.VectorPoints[static_cast<size_t>(k)];
        sum[0] += std::fabs(static_cast<double>(pt.X));
        sum[1] += std::fabs(static_cast<double>(pt.Y));
        sum[2] += std::fabs(static_cast<double>(pt.Z));
      }
      const int32_t sx = RoundToInt32(sum[0]), sy = RoundToInt32(sum[1]), sz = RoundToInt32(sum[2]);
      int32_t spread = sz;
      // The comparisons are strict: sums of 40, 10 and 5 give 40, but 40, 40 and 10 give 10, as
      // neither x nor y exceeds both others.
      if (sx > sy && sx > sz) spread = sx;
      if (sy > sx && sy > sz) spread = sy;
      if (sz > sx && sz > sy) spread = sz;
      s.Spread = spread;
    }
    ++k_surface;
  }
  if (StartsWith(line, "color")) {
    line.remove_prefix(5);
    // Numbers beyond the ends use the nearest entry, so 150 defines colour 99. Red takes the
    // lowest byte: "color 3,255,128,0" gives 255 + 256 * 128 = 33023.
    const int32_t number = Clamp(ObjectField(line, 1), 0, 99);
    // Unsigned arithmetic: channels out of 0..255 wrap instead of overflowing.
    const uint32_t colour = static_cast<uint32_t>(ObjectField(line, 2)) +
                            256u * static_cast<uint32_t>(ObjectField(line, 3)) +
                            65536u * static_cast<uint32_t>(ObjectField(line, 4));
    SetVectorColour(lib, p, h, number, colour);
  }
  const struct {
    const char* keyword;
    Axis axis;
  } motions[] = {{"animz", Axis::Z}, {"animx", Axis::X}, {"animy", Axis::Y}};
  for (const auto& m : motions) {
    if (!StartsWith(line, m.keyword)) continue;
    line.remove_prefix(5);
    SetPointMotion(lib, m.axis, ObjectField(line, 1), ObjectField(line, 2), ObjectField(line, 3), ObjectField(line, 4),
          ObjectField(line, 5));
    break;
  }
}

void ParseBobLine(EffectsLibrary& lib, std::string_view line, int32_t& k) {
  if (StartsWith(line, "data")) {
    line.remove_prefix(4);
    // Once the list is full, further data lines are dropped without advancing k, so k stays equal
    // to the number of bobs stored.
    if (lib.BobList.Size() < kMaxBobs) {
      BobRecord& b = lib.BobList.InsertAfterCurrent();
      b.Number = k;
      b.X = static_cast<float>(ObjectField(line, 1));
      b.Y = static_cast<float>(ObjectField(line, 2));
      b.Z = static_cast<float>(ObjectField(line, 3));
      b.Texture = ObjectField(line, 4);
      b.Size = ObjectField(line, 5);
      b.Transparency = ObjectField(line, 6);
      ++k;
    }
  }
  const struct {
    const char* keyword;
    SineOscillator BobRecord::*motion;
  } motions[] = {{"animz", &BobRecord::MotionZ}, {"animx", &BobRecord::MotionX}, {"animy", &BobRecord::MotionY}};
  for (const auto& m : motions) {
    if (!StartsWith(line, m.keyword)) continue;
    line.remove_prefix(5);
    const int32_t bob = ObjectField(line, 1);
    const int32_t amplitude = ObjectField(line, 2);
    const int32_t speed = ObjectField(line, 3);
    int32_t start = Clamp(ObjectField(line, 4), 0, 720);
    const int32_t mode = ObjectField(line, 5);
    // Modes 1 and 2 meet at phase 320: a start of 100 becomes 320 in mode 2, and a start of 500
    // becomes 320 in mode 1.
    if (mode == 2 && start < 320) start = 320;
    if (mode == 1 && start > 320) start = 320;
    // The list is emptied before each text, so a motion line can reach only bobs whose data lines
    // stand above it; otherwise it has no effect.
    if (BobRecord* b = lib.BobList.Pick(bob)) {
      StartSineOscillator(b->*(m.motion), amplitude, speed, start, mode);
    }
    break;
  }
}

// The line table holds the lines while a text is parsed, then shrinks to
// two empty entries.
void ReleaseLines(EffectsLibrary& lib) { lib.LibraryLines.assign(2, std::string()); }

}  // namespace

std::vector<std::string> SplitObjectLines(std::span<const uint8_t> text) {
  const auto end = std::find(text.begin(), text.end(), uint8_t{0});
  const std::string_view all(reinterpret_cast<const char*>(text.data()), static_cast<size_t>(end - text.begin()));
  std::vector<std::string> lines;
  size_t from = 0;
  while (true) {
    const size_t lf = all.find('\n', from);
    const std::string_view line = all.substr(from, lf == std::string_view::npos ? std::string_view::npos : lf - from);
    lines.emplace_back(Trim(line));
    if (lf == std::string_view::npos) break;
    // A line feed at the very end makes this equal to the size, which substr accepts, so "a\n"
    // yields "a" and an empty line. An empty text yields one empty line.
    from = lf + 1;
  }
  return lines;
}

// Drops index - 1 fields from the front, cuts at the next separator and reads what is left. For
// "5, -12x,7" and index 2 that leaves " -12x", which reads as -12.
int32_t ObjectField(std::string_view text, int32_t index, char separator) {
  if (index < 1) return 0;
  for (int32_t i = 1; i < index; ++i) {
    const size_t at = text.find(separator);
    if (at == std::string_view::npos) return 0;
    text.remove_prefix(at + 1);
  }
  text = text.substr(0, text.find(separator));
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Saturates: the accumulator stops growing once it is past the range.
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Checking before the multiplication keeps the value far inside 64 bits: a long run of nines
    // stops growing at 9999999999 and saturates to 2147483647.
    if (value <= int64_t{1} << 32) value = value * 10 + (text[i] - '0');
  }
  return SaturateToInt32(negative ? -value : value);
}

int32_t LoadVectorObject(EffectsLibrary& lib, Platform& p, SharedHelpers& h, std::span<const uint8_t> text) {
  QueryScreenSize(lib, p);
  lib.LibraryLines = SplitObjectLines(text);
  int32_t k_point = 0, k_surface = 0;
  for (const std::string& line : lib.LibraryLines) ParseVectorLine(lib, p, h, line, k_point, k_surface);
  // Must follow the loop, since the parser works on views into these strings.
  ReleaseLines(lib);
  // This is the clamped figure from the "points" line, not a tally of the data lines, and it can
  // be -1.
  return lib.Vector.VectorPointCount;
}

int32_t LoadBobObject(EffectsLibrary& lib, std::span<const uint8_t> text) {
  lib.BobList.Clear();
  lib.LibraryLines = SplitObjectLines(text);
  int32_t k = 0;
  for (const std::string& line : lib.LibraryLines) ParseBobLine(lib, line, k);
  ReleaseLines(lib);
  return k;
}

std::span<const uint8_t> ObjectTextEntry(std::span<const uint8_t> chain, int32_t n) {
  size_t pos = 0;
  for (int32_t i = 0;; ++i) {
    // The size test comes first because size - 4 would wrap round for a chain shorter than four
    // bytes.
    if (chain.size() < 4 || pos > chain.size() - 4) return {};
    const size_t rest = chain.size() - pos - 4;
    // With 12 bytes and a first length of 3, the second entry starts at 7 and has 1 byte left
    // after its length word, so a stated length of 50 is cut to 1.
    const size_t length = std::min<size_t>(Word(chain, pos), rest);
    if (i >= n) return chain.subspan(pos + 4, length);
    pos += 4 + length;
  }
}

LoadedResource ObjectDefinition(SharedHelpers& h, std::span<const uint8_t> chain, int32_t n) {
  const std::span<const uint8_t> entry = ObjectTextEntry(chain, n);
  if (entry.empty()) return {};
  // The unpacked size is tested before LoadResource, so an oversized entry is turned away without
  // being unpacked.
  if (Jcalg1IsPacked(entry) && Jcalg1UnpackedSize(entry) > kMaxObjectTextSize) return {};
  return LoadResource(h, entry, static_cast<int32_t>(entry.size()));
}

}  // namespace kalv

// The effects library's lists: an ordered sequence of records with a current
// position, as the star, face and bob lists use them. Records are plain
// structs; inserted records are value-initialised (all fields zero).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace kalv {

template <typename Record>
struct LibraryList {
  std::vector<Record> records;
  int32_t current = -1;  // -1: before the first record

  int32_t Size() const { return static_cast<int32_t>(records.size()); }
  bool Empty() const { return records.empty(); }

  // Removes every record.
  void Clear() {
    records.clear();
    current = -1;
  }

  // Goes back to before the first record.
  void Reset() { current = -1; }

  // Steps to the next record; false (and the position stays at the end)
  // when there is none.
  bool Next() {
    if (current + 1 >= Size()) {
      current = Size();
      return false;
    }
    ++current;
    return true;
  }

  // The current record, or null before the first or after the last.
  Record* Current() { return current >= 0 && current < Size() ? &records[static_cast<size_t>(current)] : nullptr; }

  // Makes the record at a 0-based position current; null (position
  // unchanged) when there is no such record.
  Record* Pick(int32_t index) {
    if (index < 0 || index >= Size()) return nullptr;
    current = index;
    return &records[static_cast<size_t>(index)];
  }

  // Inserts a zeroed record after the current one (first when before the
  // first record) and makes it current.
  Record& InsertAfterCurrent() {
    const int32_t at = std::clamp(current + 1, int32_t{0}, Size());
    records.insert(records.begin() + at, Record{});
    current = at;
    return records[static_cast<size_t>(at)];
  }

  // Sorts by a float field, largest first; equal keys keep their order so
  // the result is the same on every run, and NaN keys count as the smallest
  // (the comparison must stay a strict ordering). Afterwards the position is
  // before the first record.
  void SortDescending(float Record::*field) {
    const auto key = [field](const Record& r) {
      const float v = r.*field;
      return std::isnan(v) ? -std::numeric_limits<float>::infinity() : v;
    };
    std::stable_sort(records.begin(), records.end(),
                     [&key](const Record& a, const Record& b) { return key(a) > key(b); });
    current = -1;
  }
};

}  // namespace kalv

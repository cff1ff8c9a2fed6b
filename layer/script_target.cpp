#include "layer/script_target.h"

#include <algorithm>
#include <climits>

namespace kalv {

int32_t RandomOtherStyle(Platform& p, int32_t low, int32_t high, int32_t current, int32_t excluded) {
  if (high < low) return current;
  auto allowed = [&](int64_t v) { return v != current && v != excluded; };
  int64_t candidates = 0;
  for (int64_t v = low; v <= high; ++v) candidates += allowed(v) ? 1 : 0;
  if (candidates == 0) return current;
  // The n-th allowed style, n drawn from 0 .. candidates - 1. Styles are a
  // few dozen at most; a wider range is walked the same way.
  int64_t n = RandomInt(p, static_cast<int32_t>(std::min<int64_t>(candidates - 1, INT32_MAX)));
  for (int64_t v = low; v <= high; ++v) {
    if (!allowed(v)) continue;
    if (n-- == 0) return static_cast<int32_t>(v);
  }
  return current;
}

}  // namespace kalv

#include "base/object_numbers.h"

namespace kalv {

int32_t NewObjectNumber(SharedHelpers& h, const Platform& p) {
  // 64-bit candidate: a counter at the top of the range must not overflow.
  for (int64_t n = static_cast<int64_t>(h.LastObjectNumber) + 1; n <= kMaxObjectNumber; ++n) {
    const auto number = static_cast<uint32_t>(n);
    if (!SpriteExists(p, number) && !QuadExists(p, number) && !ImageExists(p, number)) {
      h.LastObjectNumber = static_cast<int32_t>(n);
      return h.LastObjectNumber;
    }
  }
  return kNoObjectNumber;
}

}  // namespace kalv

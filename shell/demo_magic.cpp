#include <array>
#include <cstdint>

#include "shell/demo_layout.h"

namespace kalv {

std::array<uint8_t, kDemoMagicSize> DemoMagic() {
  // Each byte is stored plus one, and the one is read through a volatile so
  // that the compiler cannot fold the sum back into the magic itself.
  static constexpr uint8_t kShifted[kDemoMagicSize] = {'K' + 1, 'A' + 1, 'L' + 1, 'V' + 1,
                                                       'D' + 1, 'A' + 1, 'T' + 1, 1};
  static const volatile uint8_t kShift = 1;
  const uint8_t shift = kShift;
  std::array<uint8_t, kDemoMagicSize> magic{};
  for (uint32_t i = 0; i < kDemoMagicSize; ++i) magic[i] = static_cast<uint8_t>(kShifted[i] - shift);
  return magic;
}

}  // namespace kalv

// The JCALG1 encoder on any bytes: its block must decode back to them, at a
// window chosen by the first byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "platform/jcalg1/jcalg1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr uint32_t kWindows[] = {1, 16, 1024, 65536};
  const uint32_t window = kWindows[data[0] % 4];
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  const std::vector<uint8_t> packed = kalv::Jcalg1Encode(bytes, window);
  const kalv::Jcalg1Result again = kalv::Jcalg1Decode(packed);
  if (!again.ok || again.data.size() != bytes.size()) std::abort();
  if (!bytes.empty() && std::memcmp(again.data.data(), bytes.data(), bytes.size()) != 0) std::abort();
  return 0;
}

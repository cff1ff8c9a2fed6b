// The BMP decoder on any bytes that start with the BMP magic.
#include <cstddef>
#include <cstdint>

#include "fuzz/image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr uint8_t kMagic[] = {'B', 'M'};
  return FuzzImageDecoder(data, size, kMagic);
}

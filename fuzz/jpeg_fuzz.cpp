// The JPEG decoder on any bytes that start with the JPEG magic.
#include <cstddef>
#include <cstdint>

#include "fuzz/image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr uint8_t kMagic[] = {0xFF, 0xD8, 0xFF};
  return FuzzImageDecoder(data, size, kMagic);
}

// The JCALG1 decoder on any bytes: it must refuse or decode without reading
// or writing out of bounds, and never produce more than the header's size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/jcalg1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  // A bound of 1 MiB keeps every run short; larger sizes take the same paths.
  const kalv::Jcalg1Result decoded = kalv::Jcalg1Decode(bytes, 1u << 20);
  if (decoded.ok && decoded.data.size() != kalv::Jcalg1UnpackedSize(bytes)) std::abort();
  return 0;
}

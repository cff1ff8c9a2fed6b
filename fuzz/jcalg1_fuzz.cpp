// The JCALG1 decoder on any bytes: it must refuse or decode without reading
// or writing out of bounds, and never produce more than the header's size.
// The same bytes also go through the encoder, whose block must decode back
// to them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/jcalg1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  // A bound of 1 MiB keeps every run short; larger sizes take the same paths.
  const kalv::Jcalg1Result decoded = kalv::Jcalg1Decode(bytes, 1u << 20);
  if (decoded.ok && decoded.data.size() > kalv::Jcalg1UnpackedSize(bytes)) std::abort();

  const std::vector<uint8_t> packed = kalv::Jcalg1Encode(bytes, 1024);
  const kalv::Jcalg1Result again = kalv::Jcalg1Decode(packed);
  if (!again.ok || again.data.size() != size) std::abort();
  for (size_t i = 0; i < size; ++i) {
    if (again.data[i] != data[i]) std::abort();
  }
  return 0;
}

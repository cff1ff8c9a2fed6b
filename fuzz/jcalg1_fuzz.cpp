// The JCALG1 decoder on any bytes: it must refuse or decode without reading
// or writing out of bounds, never produce more than the header's size, and
// report a packed length inside the input that decodes the same on its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/jcalg1/jcalg1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  // A bound of 1 MiB keeps every run short; larger sizes take the same paths.
  const kalv::Jcalg1Result decoded = kalv::Jcalg1Decode(bytes, 1u << 20);
  if (decoded.ok && decoded.data.size() != kalv::Jcalg1UnpackedSize(bytes)) std::abort();
  if (!decoded.ok) return 0;
  if (decoded.packed_size > size || (decoded.packed_size - kalv::kJcalg1HeaderSize) % 4 != 0) std::abort();
  const kalv::Jcalg1Result alone = kalv::Jcalg1Decode(bytes.first(decoded.packed_size), 1u << 20);
  if (!alone.ok || alone.data != decoded.data || alone.packed_size != decoded.packed_size) std::abort();
  return 0;
}

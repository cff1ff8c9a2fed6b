// Making resource bytes usable: slot data in place, a named file read into
// memory, or "JC" (JCALG1) packed data unpacked into memory.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/shared_helpers.h"
#include "platform/system/input_limits.h"

namespace kalv {

// The usable bytes of a resource. `bytes` points either into the source
// (plain data, never past the source's capacity) or into `owned` (a file's
// contents or unpacked data). Move-only, because `bytes` may point into
// `owned`: moving keeps the buffer, copying would not.
struct LoadedResource {
  std::span<const uint8_t> bytes;
  std::vector<uint8_t> owned;

  LoadedResource() = default;
  LoadedResource(LoadedResource&&) = default;
  LoadedResource& operator=(LoadedResource&&) = default;
  LoadedResource(const LoadedResource&) = delete;
  LoadedResource& operator=(const LoadedResource&) = delete;

  bool Empty() const { return bytes.empty(); }
  // True when the bytes live in `owned` rather than in the source.
  bool Owned() const { return !owned.empty() && bytes.data() == owned.data(); }
};

// `source` is a slot's bytes (exactly its capacity). `size` is the caller's
// byte count: 0 for data in memory, a known length, or below 0 when the slot
// holds a file name (text up to the first 0 byte) to be read instead.
//
// - File name: the file's contents replace the source and `size` becomes its
//   length. A file that cannot be read leaves ResourcePointer = the source,
//   ResourceSize = `size` (still below 0) and returns no bytes.
// - Data starting with "JC" is unpacked: ResourceSize = the unpacked length,
//   ResourcePointer = the unpacked block (owned by the result). A corrupt
//   stream yields no bytes, ResourcePointer = null and ResourceSize = 0, so
//   the feature reading it switches off instead of reading garbage.
// - Other data: ResourcePointer = the source, ResourceSize = `size` as
//   passed; the bytes are the first `size` bytes of the source (all of it
//   for size 0), never more than the source holds.
//
// `max_unpacked` is the most the caller can use: packed data whose header
// claims more is refused (as corrupt data is) before anything is allocated.
//
// ResourcePointer stays valid as long as the source, or the returned
// result when it owns the bytes.
LoadedResource LoadResource(SharedHelpers& h, std::span<const uint8_t> source, int32_t size = 0,
                            uint32_t max_unpacked = kMaxUnpackedResource);

// The same with the file name given directly (as a size below 0 would).
LoadedResource LoadResource(SharedHelpers& h, const std::string& file_name,
                            uint32_t max_unpacked = kMaxUnpackedResource);

}  // namespace kalv

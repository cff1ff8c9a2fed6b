#include "base/load_resource.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "platform/jcalg1/jcalg1.h"
#include "platform/system/system.h"

namespace kalv {
namespace {

constexpr uint32_t kMaxResourceSize = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());

// Unpacks "JC" data into `out`; on any failure the result is empty.
void Unpack(SharedHelpers& h, std::span<const uint8_t> packed, uint32_t most, LoadedResource& out) {
  out.bytes = {};
  out.owned.clear();
  h.ResourcePointer = nullptr;
  h.ResourceSize = 0;
  // ResourceSize is a signed 32-bit count; larger headers are never believed.
  Jcalg1Result unpacked = Jcalg1Decode(packed, std::min(most, kMaxResourceSize));
  if (!unpacked.ok) return;
  out.owned = std::move(unpacked.data);
  out.bytes = out.owned;
  h.ResourcePointer = out.owned.data();
  h.ResourceSize = static_cast<int32_t>(out.owned.size());
}

// Plain bytes or packed data, from a slot or a file's contents.
void MakeUsable(SharedHelpers& h, std::span<const uint8_t> data, int32_t size, uint32_t most, LoadedResource& out) {
  if (Jcalg1IsPacked(data)) {
    Unpack(h, data, most, out);
    return;
  }
  const size_t usable = size > 0 ? std::min(data.size(), static_cast<size_t>(size)) : data.size();
  out.bytes = data.first(usable);
  h.ResourcePointer = data.data();
  h.ResourceSize = size;
}

LoadedResource LoadFile(SharedHelpers& h, const std::string& name, std::span<const uint8_t> source,
                        int32_t size, uint32_t most) {
  LoadedResource out;
  // A file holds the resource as a slot would, packed or plain: either way
  // more than `most` bytes is more than the caller can use.
  std::optional<std::vector<uint8_t>> file = name.empty() ? std::nullopt : ReadWholeFile(name, most);
  if (!file) {
    h.ResourcePointer = source.data();
    h.ResourceSize = size;
    return out;
  }
  out.owned = std::move(*file);
  if (Jcalg1IsPacked(out.owned)) {
    const std::vector<uint8_t> packed = std::move(out.owned);
    Unpack(h, packed, most, out);
    return out;
  }
  out.bytes = out.owned;
  h.ResourcePointer = out.owned.data();
  h.ResourceSize = static_cast<int32_t>(std::min<size_t>(out.owned.size(), kMaxResourceSize));
  return out;
}

}  // namespace

LoadedResource LoadResource(SharedHelpers& h, std::span<const uint8_t> source, int32_t size, uint32_t max_unpacked) {
  if (size < 0) {
    // The slot holds a file name, ended by a 0 byte or by the slot's end.
    const auto end = std::find(source.begin(), source.end(), uint8_t{0});
    const std::string name(source.begin(), end);
    return LoadFile(h, name, source, size, max_unpacked);
  }
  LoadedResource out;
  MakeUsable(h, source, size, max_unpacked, out);
  return out;
}

LoadedResource LoadResource(SharedHelpers& h, const std::string& file_name, uint32_t max_unpacked) {
  const std::span<const uint8_t> name(reinterpret_cast<const uint8_t*>(file_name.data()), file_name.size());
  return LoadFile(h, file_name, name, -1, max_unpacked);
}

}  // namespace kalv

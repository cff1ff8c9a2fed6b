// Writing a layer's parameter fields and image slots for tests.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "platform/codecs/image_codec.h"
#include "shell/demo_description.h"

namespace kalv {

inline void SetField(DemoDescription& d, const ParamField& f, int32_t v) { d.WriteInt(f, v); }
inline void SetField(DemoDescription& d, const ParamField& f, float v) { d.WriteInt(f, std::bit_cast<int32_t>(v)); }

// Stores the picture as PNG in an image slot; false when it does not fit.
inline bool SetImageSlot(DemoDescription& d, const SlotInfo& slot, const Surface& s) {
  const std::vector<uint8_t> png = EncodePng(s);
  std::span<uint8_t> dst = d.SlotBytes(slot);
  if (png.size() > dst.size()) return false;
  std::fill(dst.begin(), dst.end(), uint8_t{0});
  std::copy(png.begin(), png.end(), dst.begin());
  return true;
}

}  // namespace kalv

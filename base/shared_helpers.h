// The state of the shared drawing helpers: the object-number counter and the
// address and size of the bytes the last LoadResource made usable. One record
// per engine, passed explicitly to the helpers that read or write it.
#pragma once

#include <cstdint>

namespace kalv {

struct SharedHelpers {
  int32_t LastObjectNumber = 0;              // the number handed out last
  const uint8_t* ResourcePointer = nullptr;  // usable bytes of the last LoadResource
  int32_t ResourceSize = 0;                  // their count (see LoadResource)
};

}  // namespace kalv

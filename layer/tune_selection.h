// The music's tune selection as the function keys reach it: the shell
// points `select` at the music module's SelectTune (tune number of a pack,
// or subsong of a tune). Without it a request does nothing.
#pragma once

#include <cstdint>

namespace kalv {

struct TuneSelection {
  void* owner = nullptr;
  void (*select)(void* owner, int32_t number) = nullptr;
};

// Asks for tune or subsong `number`; false when nothing can select it.
inline bool RequestTune(const TuneSelection& t, int32_t number) {
  if (t.select == nullptr) return false;
  t.select(t.owner, number);
  return true;
}

}  // namespace kalv

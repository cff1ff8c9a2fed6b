// Allocation that may fail: a picture, a mesh or an unpacked block whose
// size comes from the description can be larger than the memory available,
// and the caller then turns that into a refusal of its own.
#pragma once

#include <new>

namespace kalv {

// Runs `body`; false when it ran out of memory (std::bad_alloc), true when it
// finished. Builds without C++ exceptions (WebAssembly) cannot catch that:
// there running out of memory ends the program, as any failed allocation does.
template <class Body>
bool FinishesWithinMemory(Body&& body) {
#if defined(__cpp_exceptions)
  try {
    body();
  } catch (const std::bad_alloc&) {
    return false;
  }
#else
  body();
#endif
  return true;
}

}  // namespace kalv

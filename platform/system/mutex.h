// The lock around data that the frame loop shares with an audio thread.
// Builds whose C++ library has no threads (WebAssembly) run everything on
// one thread; there the lock does nothing.
#pragma once

#include <mutex>

namespace kalv {

#if defined(_LIBCPP_HAS_NO_THREADS)
class Mutex {
 public:
  void lock() {}
  void unlock() {}
};
class MutexLock {
 public:
  explicit MutexLock(Mutex&) {}
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;
};
#else
using Mutex = std::mutex;
using MutexLock = std::lock_guard<std::mutex>;
#endif

}  // namespace kalv

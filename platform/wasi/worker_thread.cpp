// Worker threads where there are none (WebAssembly without threads): a
// thread cannot be started, so the music is rendered on the caller's clock
// as in a headless run; sleeps still wait.
#include "platform/system/worker_thread.h"

#include "platform/system/file_watch.h"

namespace kalv {

struct WorkerThreadState {};

bool StartWorkerThread(WorkerThread& t, std::function<void()> body, bool time_critical) {
  (void)body;
  (void)time_critical;
  t.state.reset();
  return false;
}

void JoinWorkerThread(WorkerThread& t) { t.state.reset(); }

bool WorkerThreadRunning(const WorkerThread& t) {
  (void)t;
  return false;
}

void SleepWorkerMs(uint32_t ms) { SleepMicroseconds(uint64_t{ms} * 1000); }

}  // namespace kalv

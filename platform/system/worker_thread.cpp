/*
 * Runs a callable on its own std::thread; starting, joining and the running query share the
 * handle's state pointer, set only after a successful start and cleared by the join.
 */
#include "platform/system/worker_thread.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <system_error>
#include <thread>

namespace kalv {

struct WorkerThreadState {
  std::thread thread;
};

bool StartWorkerThread(WorkerThread& t, std::function<void()> body, bool time_critical) {
  // Blocks until an earlier body returns; destroying a std::thread that is still joinable would
  // terminate the program.
  JoinWorkerThread(t);
  auto state = std::make_shared<WorkerThreadState>();
  try {
    state->thread = std::thread(std::move(body));
  } catch (const std::system_error&) {
    return false;
  }
  if (time_critical) {
    // Real-time scheduling needs privileges most users lack; a refusal
    // leaves the thread at normal priority.
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    pthread_setschedparam(state->thread.native_handle(), SCHED_FIFO, &param);
  }
  t.state = std::move(state);
  return true;
}

void JoinWorkerThread(WorkerThread& t) {
  if (t.state && t.state->thread.joinable()) t.state->thread.join();
  t.state.reset();
}

// A thread whose body has returned stays joinable, so this remains true until JoinWorkerThread.
bool WorkerThreadRunning(const WorkerThread& t) { return t.state && t.state->thread.joinable(); }

void SleepWorkerMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace kalv

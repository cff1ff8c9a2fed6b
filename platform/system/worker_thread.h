// A thread of its own for work that must keep running beside the frame loop
// (the music module's audio feeding), and a sleep for such a thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace kalv {

struct WorkerThreadState;

struct WorkerThread {
  std::shared_ptr<WorkerThreadState> state;
};

// Starts `body` on a new thread; with `time_critical` the thread asks for the
// highest scheduling priority the system grants (and runs at the normal one
// when refused). False when no thread could be created.
[[nodiscard]] bool StartWorkerThread(WorkerThread& t, std::function<void()> body, bool time_critical);

// Waits for the thread to end; nothing when none is running.
void JoinWorkerThread(WorkerThread& t);

bool WorkerThreadRunning(const WorkerThread& t);

// Sleeps the calling thread.
void SleepWorkerMs(uint32_t ms);

}  // namespace kalv

/*
 * Latches chosen signals into one process-wide flag: the handler only sets it, and callers poll
 * it.
 */
#include "platform/backend/end_signals.h"

#include <atomic>
#include <csignal>

namespace kalv {
namespace {

// A signal can only reach process-wide state.
std::atomic<bool> g_end_signal{false};
extern "C" void OnEndSignal(int) { g_end_signal.store(true); }

}  // namespace

void EndShowOnSignals(std::initializer_list<int> signals) {
  // Cleared before the handlers go in, so a signal arriving during installation is not lost.
  g_end_signal.store(false);
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  for (const int s : signals) sigaction(s, &action, nullptr);
}

bool EndSignalArrived() { return g_end_signal.load(); }

}  // namespace kalv

// Signals that end a show the way its close box does: Ctrl+C (SIGINT),
// SIGTERM and SIGHUP (the terminal it runs in was closed). Each sets one
// process-wide flag that the backends report as a close request, so the
// frame loop ends, the tail runs and every file is finished.
#pragma once

#include <initializer_list>

namespace kalv {

// Installs the handlers for the signals given (any of SIGINT, SIGTERM and
// SIGHUP) and clears the flag.
void EndShowOnSignals(std::initializer_list<int> signals);
// True once one of them arrived.
bool EndSignalArrived();

}  // namespace kalv

// WASI delivers no signals from outside: the show is never interrupted.
#include "platform/backend/end_signals.h"

namespace kalv {

void EndShowOnSignals(std::initializer_list<int> signals) { (void)signals; }

bool EndSignalArrived() { return false; }

}  // namespace kalv

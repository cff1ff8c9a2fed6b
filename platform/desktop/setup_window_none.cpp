// The setup window where no dialog toolkit was built in.
#include "platform/desktop/setup_window.h"

namespace kalv {

bool RunSetupWindow(const SetupWindowSpec&, const SetupWindowHandler&, SetupWindowEvent&) { return false; }

}  // namespace kalv

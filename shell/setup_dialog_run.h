#pragma once
// Runs the setup dialog before the display opens: headless from the --setup
// answer (printing the list it would show), else in the display's own dialog
// window.
#include "platform/desktop/setup_window.h"
#include "shell/setup_dialog.h"

namespace kalv {

struct Engine;

// One click in the dialog window with the entry its list shows: the state
// that follows and the view of it (a page's form asks the same).
SetupWindowView ClickSetupWindow(SetupDialogState& state, const SetupModeList& list, SetupWindowEvent event,
                                 int selected);

// Writes the choice into the description (and Depth 16 for Low Quality).
// False when the viewer closed the dialog: the show then ends at once.
bool RunSetupDialog(Engine& e);

}  // namespace kalv

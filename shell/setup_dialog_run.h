#pragma once
// Runs the setup dialog before the display opens: headless from the --setup
// answer (printing the list it would show), else in the display's own dialog
// window.
namespace kalv {

struct Engine;

// Writes the choice into the description (and Depth 16 for Low Quality).
// False when the viewer closed the dialog: the show then ends at once.
bool RunSetupDialog(Engine& e);

}  // namespace kalv

#pragma once
// The setup dialog's window: a small dialog with a list of screen sizes, the
// "Windowed" and "Low Quality" boxes and the Cancel and Start buttons. The
// window only shows a state and reports clicks; the caller decides what each
// click does to the state.
#include <functional>
#include <string>
#include <vector>

namespace kalv {

struct SetupWindowView {
  int selected = 0;
  bool windowed = false;
  bool low_quality = false;
  bool low_quality_enabled = true;
};

enum class SetupWindowEvent { Close, Windowed, LowQuality, Selected, Cancel, Start };

// Told every event with the entry the list shows at that moment; answers the
// state to show next.
using SetupWindowHandler = std::function<SetupWindowView(SetupWindowEvent event, int selected)>;

struct SetupWindowSpec {
  std::string title;               // the caption
  std::vector<std::string> items;  // one per entry of the list
  SetupWindowView view;            // the state shown first
  // Asked a few times a second; true ends the dialog as its close box does
  // (the process was asked to end).
  std::function<bool()> quit_requested;
};

// Shows the dialog centred on the desktop and runs it until Close, Cancel or
// Start, which is stored in `last`. False when no dialog can be shown (no
// desktop, or a player built without the dialog toolkit).
bool RunSetupWindow(const SetupWindowSpec& spec, const SetupWindowHandler& handler, SetupWindowEvent& last);

struct Platform;
// The same through the platform's backend: false when it has no dialog
// (defined in platform/platform.cpp).
bool RunSetupDialogWindow(Platform& p, const SetupWindowSpec& spec, const SetupWindowHandler& handler,
                          SetupWindowEvent& last);

}  // namespace kalv

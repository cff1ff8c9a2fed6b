/*
 * Lets the viewer choose display mode, size and colour depth, and writes the choice into the
 * description and the settings. RunSetupDialog builds the size list and the dialog state, then
 * gets the closing event from the headless answer or from the window. Both routes change the same
 * SetupDialogState, which PressStart or PressCancel turns into the values to write. While the
 * window is open, its handler passes events to ClickSetupWindow, which updates the state and
 * returns the view to show.
 */
#include "shell/setup_dialog_run.h"

#include <cstdio>

#include "platform/desktop/setup_window.h"
#include "shell/engine.h"
#include "shell/setup_dialog.h"

namespace kalv {
namespace {

constexpr uint32_t kSetupCloseSleepMs = 500;

SetupWindowView ViewOf(const SetupDialogState& s) {
  return SetupWindowView{s.selected, s.windowed, s.low_quality, s.low_quality_enabled};
}

const char* ButtonName(SetupAnswer::Button b) {
  switch (b) {
    case SetupAnswer::Button::Cancel:
      return "cancel";
    case SetupAnswer::Button::Close:
      return "close";
    default:
      return "start";
  }
}

// The headless dialog: prints the list and the answer's outcome.
SetupWindowEvent AnswerHeadless(Engine& e, SetupDialogState& state, const SetupModeList& list) {
  std::FILE* out = e.out != nullptr ? e.out : stdout;
  for (size_t i = 0; i < list.entries.size(); ++i) std::fprintf(out, "setup: %zu %s\n", i, SetupItemText(list, i).c_str());
  SetupAnswer answer;
  std::string error;
  ParseSetupAnswer(e.options.setup_answer, answer, error);  // checked with the options
  if (!ApplySetupAnswer(state, list, answer)) {
    // An entry outside the list is only reported; the answer's button still takes effect with the
    // entry that stayed selected.
    std::fprintf(stderr, "kalv: --setup: the list has no entry %d; entry %d stays selected\n", answer.entry, state.selected);
  }
  std::fprintf(out, "setup: %s, entry %d, windowed %s, low quality %s\n", ButtonName(answer.button), state.selected,
               state.windowed ? "on" : "off", state.low_quality ? "on" : "off");
  switch (answer.button) {
    case SetupAnswer::Button::Cancel:
      return SetupWindowEvent::Cancel;
    case SetupAnswer::Button::Close:
      return SetupWindowEvent::Close;
    default:
      return SetupWindowEvent::Start;
  }
}

SetupWindowEvent RunWindow(Engine& e, SetupDialogState& state, const SetupModeList& list, bool& shown) {
  SetupWindowSpec spec;
  // The caption holds the first 20 characters of the title.
  spec.title = e.demo.ReadText(setting::Title.offset, setting::Title.size).substr(0, 20);
  for (size_t i = 0; i < list.entries.size(); ++i) spec.items.push_back(SetupItemText(list, i));
  spec.view = ViewOf(state);
  // The handler holds state by reference, so the clicks are still in the caller's state when
  // RunSetupDialog works out the outcome.
  const SetupWindowHandler handler = [&](SetupWindowEvent event, int selected) {
    return ClickSetupWindow(state, list, event, selected);
  };
  SetupWindowEvent last = SetupWindowEvent::Start;
  shown = RunSetupDialogWindow(e.platform, spec, handler, last);
  return last;
}

}  // namespace

SetupWindowView ClickSetupWindow(SetupDialogState& state, const SetupModeList& list, SetupWindowEvent event,
                                 int selected) {
  // The list's entry is stored before the boxes are handled; done afterwards, it would overwrite
  // any selection ClickWindowed makes.
  SelectSetupEntry(state, list, selected);
  if (event == SetupWindowEvent::Windowed) ClickWindowed(state, list);
  if (event == SetupWindowEvent::LowQuality) ClickLowQuality(state);
  // Worked out again on each event, so the Low Quality box is enabled exactly while Windowed is
  // unchecked.
  state.low_quality_enabled = !state.windowed;
  return ViewOf(state);
}

bool RunSetupDialog(Engine& e) {
  if (e.settings.SetupDialogOn == 0) return true;
  std::vector<SetupSize> modes;
  for (const DisplayModeInfo& m : ListDisplayModes(e.platform)) modes.push_back({m.width, m.height});
  const SetupModeList list =
      BuildSetupModeList({e.demo.ReadInt(setting::Width), e.demo.ReadInt(setting::Height)}, modes);
  SetupDialogState state = StartSetupDialog(e.demo.ReadInt(setting::DisplayMode));
  SetupWindowEvent last = SetupWindowEvent::Start;
  if (!e.options.setup_answer.empty()) {
    last = AnswerHeadless(e, state, list);
  } else {
    bool shown = false;
    last = RunWindow(e, state, list, shown);
    // Without a dialog window (a headless run given no answer) the show
    // starts as described.
    if (!shown) return true;
  }
  // Close leaves before anything is written, so the description and Depth stay as they were.
  if (last == SetupWindowEvent::Close) {
    e.setup_closed = true;
    return false;
  }
  // Cancel needs an outcome as well, because its depth16 is applied below just as after Start.
  const SetupOutcome outcome = last == SetupWindowEvent::Start ? PressStart(state, list) : PressCancel(state);
  if (outcome.write_display) {
    e.demo.WriteInt(setting::DisplayMode, outcome.display_mode);
    e.demo.WriteInt(setting::Width, outcome.width);
    e.demo.WriteInt(setting::Height, outcome.height);
  }
  // Depth is only ever lowered to 16 here; with the box unchecked it keeps the value it had.
  if (outcome.depth16) e.settings.Depth = 16;
  SleepMs(e.platform, kSetupCloseSleepMs);
  return true;
}

}  // namespace kalv

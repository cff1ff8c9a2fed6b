#pragma once
// The setup dialog's rules, apart from any window: the list of screen sizes,
// what each control does to the others, and what Start and Cancel write back.
// The window itself (a real dialog, or the headless answer of --setup) only
// reports clicks and shows the state these rules give.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalv {

constexpr size_t kSetupModeListMax = 60;

struct SetupSize {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const SetupSize&) const = default;
};

struct SetupModeList {
  std::vector<SetupSize> entries;  // entry 0: the description's own size
  int best_windowed = 0;           // last entry of 400 x 300, else 0
  int best_fullscreen = 0;         // last entry of 640 x 480, else 0
};

// Entry 0 is `settings_size`; then the system's modes in their order, a mode
// of the same size as the system mode before it left out (modes that differ
// only in depth or refresh rate); at most 60 entries.
SetupModeList BuildSetupModeList(SetupSize settings_size, std::span<const SetupSize> system_modes);

// "640 x 480 (Default Size)", "400 x 300 (Best Windowed)", "800 x 600".
std::string SetupItemText(const SetupModeList& list, size_t entry);

// What the controls show.
struct SetupDialogState {
  int selected = 0;
  bool windowed = false;
  bool initial_windowed = false;
  bool low_quality = false;
  bool low_quality_enabled = true;
  bool keeps_desktop_size = false;  // the description asked for a desktop-sized window
};

// DisplayMode 1 starts with "Windowed" unchecked; any other mode (0, and 2,
// the desktop-sized window) starts with it checked.
SetupDialogState StartSetupDialog(int32_t display_mode);

void ClickWindowed(SetupDialogState& s, const SetupModeList& list);
void ClickLowQuality(SetupDialogState& s);  // nothing while the box is disabled
void SelectSetupEntry(SetupDialogState& s, const SetupModeList& list, int entry);  // out of range: unchanged

struct SetupOutcome {
  bool write_display = false;  // Start: the three values below go into the description
  int32_t display_mode = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool depth16 = false;        // Low Quality checked, after Start and Cancel alike
};

SetupOutcome PressStart(const SetupDialogState& s, const SetupModeList& list);
SetupOutcome PressCancel(const SetupDialogState& s);

// The headless answer of --setup: "cancel", "close", or an entry number,
// each optionally followed by ",windowed" and ",lowquality" (the state the
// boxes end in; "windowed" absent means unchecked). Applied as the clicks a
// viewer would make.
struct SetupAnswer {
  enum class Button { Start, Cancel, Close } button = Button::Start;
  int entry = 0;
  bool windowed = false;
  bool low_quality = false;
};
bool ParseSetupAnswer(std::string_view text, SetupAnswer& out, std::string& error);

// Clicks the boxes and selects the entry as `answer` says; false when the
// entry is not in the list (the selection is then left as it was).
bool ApplySetupAnswer(SetupDialogState& s, const SetupModeList& list, const SetupAnswer& answer);

}  // namespace kalv

/*
 * Holds the size list and checkbox rules of the setup dialog as plain functions on a state record.
 * The state keeps only an index into the list, so the same list must be passed to each call.
 * StartSetupDialog gives the first state, clicks change it in place, and PressStart or PressCancel
 * read it into an outcome. A text answer is parsed, then replayed as those same clicks, so it
 * obeys the same rules.
 */
#include "shell/setup_dialog.h"

#include <charconv>

namespace kalv {

SetupModeList BuildSetupModeList(SetupSize settings_size, std::span<const SetupSize> system_modes) {
  SetupModeList list;
  list.entries.push_back(settings_size);
  // The cap counts entry 0, so at most 59 system modes fit. Only direct neighbours are compared:
  // 640 x 480, 800 x 600, 640 x 480 keeps all three, and entry 1 may repeat entry 0.
  for (size_t i = 0; i < system_modes.size() && list.entries.size() < kSetupModeListMax; ++i) {
    if (i > 0 && system_modes[i] == system_modes[i - 1]) continue;
    list.entries.push_back(system_modes[i]);
  }
  for (size_t i = 0; i < list.entries.size(); ++i) {
    if (list.entries[i] == SetupSize{400, 300}) list.best_windowed = static_cast<int>(i);
    if (list.entries[i] == SetupSize{640, 480}) list.best_fullscreen = static_cast<int>(i);
  }
  return list;
}

std::string SetupItemText(const SetupModeList& list, size_t entry) {
  if (entry >= list.entries.size()) return {};
  const SetupSize& m = list.entries[entry];
  std::string text = std::to_string(m.width) + " x " + std::to_string(m.height);
  // Entry 0 is tested first, so a default of 640 x 480 reads "(Default Size)" while a later entry
  // of that size reads "(Best Fullscreen)".
  if (entry == 0) {
    text += " (Default Size)";
  } else if (m == SetupSize{400, 300}) {
    text += " (Best Windowed)";
  } else if (m == SetupSize{640, 480}) {
    text += " (Best Fullscreen)";
  }
  return text;
}

SetupDialogState StartSetupDialog(int32_t display_mode) {
  SetupDialogState s;
  s.windowed = display_mode != 1;
  s.initial_windowed = s.windowed;
  s.low_quality_enabled = !s.windowed;
  s.keeps_desktop_size = display_mode == 2;
  return s;
}

void ClickWindowed(SetupDialogState& s, const SetupModeList& list) {
  s.windowed = !s.windowed;
  // Going back to the starting mode selects the default size again; the other mode selects its
  // best size. Either way a size picked by hand is replaced.
  if (s.windowed == s.initial_windowed) {
    s.selected = 0;
  } else {
    s.selected = s.windowed ? list.best_windowed : list.best_fullscreen;
  }
  // This only disables the box: a check already made stays and still counts in PressStart and
  // PressCancel.
  s.low_quality_enabled = !s.windowed;
}

void ClickLowQuality(SetupDialogState& s) {
  if (s.low_quality_enabled) s.low_quality = !s.low_quality;
}

void SelectSetupEntry(SetupDialogState& s, const SetupModeList& list, int entry) {
  if (entry >= 0 && static_cast<size_t>(entry) < list.entries.size()) s.selected = entry;
}

SetupOutcome PressStart(const SetupDialogState& s, const SetupModeList& list) {
  SetupOutcome o;
  o.write_display = true;
  // A desktop-sized window stays one while its own entry is kept; choosing
  // another size asks for a window of that size.
  if (!s.windowed) {
    o.display_mode = 1;
  } else {
    o.display_mode = s.keeps_desktop_size && s.selected == 0 ? 2 : 0;
  }
  // The index needs no range check as long as `list` is the one the clicks used; an empty list
  // gives 0 x 0.
  const SetupSize size = list.entries.empty() ? SetupSize{} : list.entries[static_cast<size_t>(s.selected)];
  o.width = size.width;
  o.height = size.height;
  o.depth16 = s.low_quality;
  return o;
}

SetupOutcome PressCancel(const SetupDialogState& s) {
  SetupOutcome o;
  o.depth16 = s.low_quality;
  return o;
}

bool ParseSetupAnswer(std::string_view text, SetupAnswer& out, std::string& error) {
  out = SetupAnswer{};
  size_t start = 0;
  bool first = true;
  // With <= an empty text or a trailing comma still yields one empty word, which is then refused.
  // For "3,windowed" (10 characters) the words start at 0 and 2, then start becomes 11 and the
  // loop ends.
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const size_t stop = comma == std::string_view::npos ? text.size() : comma;
    const std::string_view word = text.substr(start, stop - start);
    start = stop + 1;
    if (first) {
      first = false;
      if (word == "cancel") {
        out.button = SetupAnswer::Button::Cancel;
        continue;
      }
      if (word == "close") {
        out.button = SetupAnswer::Button::Close;
        continue;
      }
      int entry = 0;
      const auto r = std::from_chars(word.data(), word.data() + word.size(), entry);
      // The r.ptr test refuses "12x", where from_chars stops early. The real list is not known
      // here, so ApplySetupAnswer checks the entry against it.
      if (word.empty() || r.ec != std::errc{} || r.ptr != word.data() + word.size() || entry < 0 ||
          entry >= static_cast<int>(kSetupModeListMax)) {
        error = "the first word is an entry 0-59, cancel or close, not '" + std::string(word) + "'";
        return false;
      }
      out.entry = entry;
      continue;
    }
    if (word == "windowed") {
      out.windowed = true;
    } else if (word == "lowquality") {
      out.low_quality = true;
    } else {
      error = "unknown word '" + std::string(word) + "' (windowed or lowquality)";
      return false;
    }
  }
  return true;
}

bool ApplySetupAnswer(SetupDialogState& s, const SetupModeList& list, const SetupAnswer& answer) {
  // Low Quality can only be clicked while "Windowed" is unchecked, so a
  // viewer who wants both unchecks "Windowed" first.
  if (answer.low_quality && !s.low_quality) {
    if (!s.low_quality_enabled) ClickWindowed(s, list);
    ClickLowQuality(s);
  }
  // The boxes must be settled before the entry is selected, because ClickWindowed overwrites the
  // selection.
  if (s.windowed != answer.windowed) ClickWindowed(s, list);
  if (answer.button != SetupAnswer::Button::Start) return true;
  if (answer.entry < 0 || static_cast<size_t>(answer.entry) >= list.entries.size()) return false;
  SelectSetupEntry(s, list, answer.entry);
  return true;
}

}  // namespace kalv

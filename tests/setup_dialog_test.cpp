// The setup dialog's rules: the list of sizes, the boxes' clicks, what Start
// and Cancel write back, and the headless answer of the player.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/setup_dialog.h"

namespace kalv {
namespace {

// Turning every entry into its text lets one vector comparison check sizes, order and label
// suffixes together.
std::vector<std::string> Items(const SetupModeList& list) {
  std::vector<std::string> items;
  for (size_t i = 0; i < list.entries.size(); ++i) items.push_back(SetupItemText(list, i));
  return items;
}

// Entry 0 is the size from the settings and is labelled as the default even when it equals a best
// size. The system sizes follow in their given order, losing only an entry equal to the one listed
// just before it. In the third case the five system sizes 400, 400, 400, 320, 400 wide shrink to
// 400, 320, 400, which become entries 1 to 3.
TEST(SetupModeListTest, ListsLabelsAndBestEntries) {
  struct Case {
    const char* name;
    SetupSize settings;
    std::vector<SetupSize> system;
    std::vector<std::string> items;
    // Index of the last system entry that is 400 x 300 or 640 x 480. 0 stands for "none", which is
    // unambiguous because entry 0 is never counted as a best size, as the third case shows.
    int best_windowed, best_fullscreen;
  };
  const Case cases[] = {
      {"neither best size",
       {800, 600},
       {{1024, 768}, {1024, 768}, {800, 600}},
       {"800 x 600 (Default Size)", "1024 x 768", "800 x 600"},
       0,
       0},
      {"both best sizes, the last of each counts",
       {640, 480},
       {{640, 480}, {400, 300}, {640, 480}, {400, 300}},
       {"640 x 480 (Default Size)", "640 x 480 (Best Fullscreen)", "400 x 300 (Best Windowed)",
        "640 x 480 (Best Fullscreen)", "400 x 300 (Best Windowed)"},
       4,
       3},
      {"only consecutive duplicates go, entry 0 is not compared",
       {400, 300},
       {{400, 300}, {400, 300}, {400, 300}, {320, 240}, {400, 300}},
       {"400 x 300 (Default Size)", "400 x 300 (Best Windowed)", "320 x 240", "400 x 300 (Best Windowed)"},
       3,
       0},
      {"no system modes", {640, 480}, {}, {"640 x 480 (Default Size)"}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SetupModeList list = BuildSetupModeList(c.settings, c.system);
    EXPECT_EQ(Items(list), c.items);
    EXPECT_EQ(list.best_windowed, c.best_windowed);
    EXPECT_EQ(list.best_fullscreen, c.best_fullscreen);
  }
}

TEST(SetupModeListTest, StopsAtSixtyEntries) {
  std::vector<SetupSize> system;
  for (int i = 0; i < 100; ++i) system.push_back({100 + i, 100});
  system[70] = {640, 480};  // beyond the sixtieth entry: never listed
  const SetupModeList list = BuildSetupModeList({320, 200}, system);
  ASSERT_EQ(list.entries.size(), 60u);
  // Entry n holds system[n - 1], since entry 0 is the settings' size. Entry 59 is therefore
  // system[58], which is 100 + 58 = 158 wide.
  EXPECT_EQ(list.entries[59], (SetupSize{158, 100}));
  EXPECT_EQ(list.best_fullscreen, 0);
  // 60 is one past the last entry: the text comes back empty instead of reading beyond the list.
  EXPECT_EQ(SetupItemText(list, 60), "");
}

// Built once and shared by const reference, so no test can change it for another. The best
// windowed size is entry 2 and the best full screen size entry 3; entry 4 is neither, which lets a
// deliberate selection be told from an automatic one.
const SetupModeList& TypicalList() {
  // 0: 1024 x 768 (default), 1: 320 x 240, 2: 400 x 300, 3: 640 x 480, 4: 800 x 600
  static const SetupModeList list =
      BuildSetupModeList({1024, 768}, std::vector<SetupSize>{{320, 240}, {400, 300}, {640, 480}, {800, 600}});
  return list;
}

// A click on Windowed also moves the selection: to entry 0 when the box returns to its first
// state, otherwise to the best entry for the new state. From mode 1 one click selects entry 2, 400
// x 300, and a second one goes back to entry 0. Mode 2 survives only while the box is checked and
// entry 0 is selected; picking entry 4 turns it into mode 0.
TEST(SetupDialogTest, ClickPathsAndTheirOutcome) {
  enum Click { Windowed, LowQuality, Select4 };
  struct Case {
    const char* name;
    int32_t display_mode;
    std::vector<Click> clicks;
    bool start;  // else Cancel
    // In field order: write_display, display_mode, width, height, depth16. Cancel clears
    // write_display and leaves mode and size at 0, yet depth16 still carries the Low Quality box,
    // so it has to be read apart from write_display.
    SetupOutcome expected;
  };
  const Case cases[] = {
      {"window, untouched", 0, {}, true, {true, 0, 1024, 768, false}},
      {"full screen, untouched", 1, {}, true, {true, 1, 1024, 768, false}},
      {"window to full screen picks best full screen", 0, {Windowed}, true, {true, 1, 640, 480, false}},
      {"full screen to window picks best windowed", 1, {Windowed}, true, {true, 0, 400, 300, false}},
      {"back to the first state picks entry 0", 1, {Windowed, Windowed}, true, {true, 1, 1024, 768, false}},
      {"low quality in full screen", 1, {LowQuality}, true, {true, 1, 1024, 768, true}},
      {"low quality is disabled in a window", 0, {LowQuality}, true, {true, 0, 1024, 768, false}},
      {"low quality stays checked when Windowed disables it", 1, {LowQuality, Windowed}, true,
       {true, 0, 400, 300, true}},
      {"a selection after the toggle", 1, {Windowed, Select4}, true, {true, 0, 800, 600, false}},
      {"cancel writes nothing", 0, {Windowed, Select4}, false, {false, 0, 0, 0, false}},
      {"cancel still applies low quality", 1, {LowQuality}, false, {false, 0, 0, 0, true}},
      {"desktop-sized window shows Windowed and stays one", 2, {}, true, {true, 2, 1024, 768, false}},
      {"desktop-sized window toggled twice stays one", 2, {Windowed, Windowed}, true, {true, 2, 1024, 768, false}},
      {"desktop-sized window to full screen", 2, {Windowed}, true, {true, 1, 640, 480, false}},
      {"desktop-sized window given another size", 2, {Select4}, true, {true, 0, 800, 600, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SetupModeList& list = TypicalList();
    SetupDialogState s = StartSetupDialog(c.display_mode);
    // Modes 0 and 2 both start with Windowed checked, so only mode 1 starts with Low Quality
    // enabled.
    EXPECT_EQ(s.low_quality_enabled, c.display_mode == 1);
    for (Click k : c.clicks) {
      if (k == Windowed) ClickWindowed(s, list);
      // Called even while the box is disabled: ClickLowQuality itself has to ignore the click, as
      // the "disabled in a window" case expects.
      if (k == LowQuality) ClickLowQuality(s);
      if (k == Select4) SelectSetupEntry(s, list, 4);
      // This must hold after each click, not just at the end. Only the enabling follows Windowed;
      // the check mark of Low Quality is kept.
      EXPECT_EQ(s.low_quality_enabled, !s.windowed);
    }
    const SetupOutcome o = c.start ? PressStart(s, list) : PressCancel(s);
    EXPECT_EQ(o.write_display, c.expected.write_display);
    EXPECT_EQ(o.display_mode, c.expected.display_mode);
    EXPECT_EQ(o.width, c.expected.width);
    EXPECT_EQ(o.height, c.expected.height);
    EXPECT_EQ(o.depth16, c.expected.depth16);
  }
}

// With neither best size in the list both best indices are 0, so the toggle falls back to the
// default size. Entry 2 is selected first, because the dialog starts on entry 0 and a toggle that
// left the selection alone would otherwise pass.
TEST(SetupDialogTest, WithoutBestSizesTheToggleSelectsEntryZero) {
  const SetupModeList list = BuildSetupModeList({1024, 768}, std::vector<SetupSize>{{800, 600}, {1280, 1024}});
  for (int32_t mode : {0, 1}) {
    SetupDialogState s = StartSetupDialog(mode);
    SelectSetupEntry(s, list, 2);
    ClickWindowed(s, list);
    EXPECT_EQ(s.selected, 0);
  }
}

TEST(SetupDialogTest, SelectionOutsideTheListIsIgnored) {
  SetupDialogState s = StartSetupDialog(0);
  SelectSetupEntry(s, TypicalList(), 3);
  // The list has entries 0 to 4, so 5 is the first index past it. Entry 3 was chosen before so
  // that a fallback to 0 would show as well.
  for (int entry : {-1, 5, 1000}) SelectSetupEntry(s, TypicalList(), entry);
  EXPECT_EQ(s.selected, 3);
}

// A box not named in the text ends up unchecked: "3" from a window leaves Windowed off. The entry
// is selected after the boxes are clicked, since a toggle would overwrite it. With
// "cancel,lowquality" from a window there is no entry to select, so the selection stays on entry
// 3, where unchecking Windowed put it.
TEST(SetupAnswerTest, ParsesAndApplies) {
  struct Case {
    const char* text;
    int32_t display_mode;
    SetupAnswer::Button button;
    // Parsing knows nothing of the list, so "9" parses and is refused only here, against five
    // entries.
    bool applied;
    int selected;
    bool windowed, low_quality;
  };
  const Case cases[] = {
      {"3", 0, SetupAnswer::Button::Start, true, 3, false, false},
      {"3,windowed", 1, SetupAnswer::Button::Start, true, 3, true, false},
      {"0,lowquality", 1, SetupAnswer::Button::Start, true, 0, false, true},
      // Both boxes from a window: Windowed is unchecked to reach Low Quality
      // and checked again.
      {"2,windowed,lowquality", 0, SetupAnswer::Button::Start, true, 2, true, true},
      {"cancel,lowquality", 0, SetupAnswer::Button::Cancel, true, 3, false, true},
      {"close", 1, SetupAnswer::Button::Close, true, 0, false, false},
      {"9", 1, SetupAnswer::Button::Start, false, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetupAnswer a;
    std::string error;
    ASSERT_TRUE(ParseSetupAnswer(c.text, a, error)) << error;
    EXPECT_EQ(a.button, c.button);
    SetupDialogState s = StartSetupDialog(c.display_mode);
    EXPECT_EQ(ApplySetupAnswer(s, TypicalList(), a), c.applied);
    EXPECT_EQ(s.selected, c.selected);
    EXPECT_EQ(s.windowed, c.windowed);
    EXPECT_EQ(s.low_quality, c.low_quality);
  }
  // 60 fails already in the parser, because a list holds at most sixty entries, 0 to 59. Empty
  // options, an entry after "cancel" and a trailing space fail too, and each failure has to come
  // with an error text.
  for (const char* bad : {"", "x", "-1", "60", "3,full", "3,,windowed", "cancel,3", "3 "}) {
    SCOPED_TRACE(bad);
    SetupAnswer a;
    std::string error;
    EXPECT_FALSE(ParseSetupAnswer(bad, a, error));
    EXPECT_FALSE(error.empty());
  }
}

struct PlayerRun {
  // Stays -1 when the pipe cannot be opened, so a run that never started cannot pass for exit code
  // 0.
  int exit_code = -1;
  std::string out;
};

PlayerRun RunKalv(const std::string& args) {
  PlayerRun r;
  // The shell splits args into words, so an argument with spaces would need quotes. Only standard
  // output is captured.
  const std::string cmd = std::string(KALV_BINARY_DIR) + "/kalv " + args + " 2>/dev/null";
  std::FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  // The loop above reads to the end of the output first; closing earlier could kill a player that
  // is still writing. pclose then waits for it and returns a wait status, not the bare exit code.
  const int status = pclose(pipe);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(SetupAnswerTest, PlayerPrintsTheListAndOpensTheChoice) {
  // The pretended desktop lists 320 x 240 to 800 x 600.
  const std::string base = "--headless --dump-settings --desktop=800x600@60 -@ -W 1024 -H 768 ";
  const PlayerRun start = RunKalv(base + "--setup=2,windowed");
  EXPECT_EQ(start.exit_code, 0);
  // The closing newline is part of each search text: it proves that entries 1 and 5 carry no label
  // and that "Width = 400" is not the start of a longer number.
  for (const char* line : {"setup: 0 1024 x 768 (Default Size)\n", "setup: 1 320 x 240\n",
                           "setup: 2 400 x 300 (Best Windowed)\n", "setup: 4 640 x 480 (Best Fullscreen)\n",
                           "setup: 5 800 x 600\n", "setup: start, entry 2, windowed on, low quality off\n",
                           "DisplayMode = 0\n", "Width = 400\n", "Height = 300\n", "Depth = 32\n"}) {
    EXPECT_NE(start.out.find(line), std::string::npos) << line << " in\n" << start.out;
  }
  EXPECT_EQ(start.out.find("setup: 6"), std::string::npos);

  // Cancel keeps the 1024 pixels given by -W, while Low Quality still lowers the depth to 16.
  const PlayerRun cancel = RunKalv(base + "--setup=cancel,lowquality");
  EXPECT_EQ(cancel.exit_code, 0);
  for (const char* line : {"DisplayMode = 0\n", "Width = 1024\n", "Depth = 16\n"}) {
    EXPECT_NE(cancel.out.find(line), std::string::npos) << line << " in\n" << cancel.out;
  }

  // The close box ends the show before anything opens.
  const PlayerRun close = RunKalv(base + "--setup=close");
  EXPECT_EQ(close.exit_code, 0);
  EXPECT_NE(close.out.find("setup: close"), std::string::npos);
  EXPECT_EQ(close.out.find("DisplayMode ="), std::string::npos);

  // Without the dialog switched on the answer is not asked for.
  const PlayerRun off = RunKalv("--headless --dump-settings --setup=3");
  EXPECT_EQ(off.out.find("setup:"), std::string::npos);
  EXPECT_NE(off.out.find("Depth = 32\n"), std::string::npos);

  // The answer is parsed even though -@ is absent, so the unknown option "fast" ends the run with
  // exit code 2.
  EXPECT_EQ(RunKalv("--headless --setup=3,fast").exit_code, 2);
}

}  // namespace
}  // namespace kalv

// Command-line splitting, the switch scan and the player's own options.
#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "shell/builtin_demo.h"
#include "shell/command_line.h"
#include "shell/demo_description.h"
#include "shell/demo_layout.h"

namespace kalv {
namespace {

// Quotes group text but do not delimit a parameter: ab"c d"e stays one parameter, abc de. A pair
// of quotes with nothing between them still yields an empty parameter, which matters because the
// switch scan stops at one. An unclosed quote runs to the end of the line, and a tab separates
// just as a space does.
TEST(CommandLineSplit, SpacesQuotesAndEmptyParameters) {
  struct Case {
    const char* line;
    std::vector<std::string> params;
  };
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"  -W   800 ", {"-W", "800"}},
      {"\"a b\" c", {"a b", "c"}},
      {"-W \"\" -M", {"-W", "", "-M"}},
      {"\"\"", {""}},
      {"ab\"c d\"e", {"abc de"}},
      {"-K \" 57\"", {"-K", " 57"}},
      {"\"unclosed x", {"unclosed x"}},
      {"a\tb", {"a", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.params) << c.line;
}

// Reading skips leading spaces, takes one optional sign and then digits up to the first other
// character. So 3.9 gives 3, 0x10 gives 0 because it stops at the x, and "- 5" gives 0 because a
// space follows the sign. Text without digits is 0 and not an error; values out of range stop at
// INT_MAX or INT_MIN.
TEST(CommandLineSwitches, NumbersReadAsDecimal) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {
      {"800", 800},        {"  42", 42},       {"+7", 7},          {"-10", -10},
      {"12abc", 12},       {"abc", 0},         {"", 0},            {"-", 0},
      {"- 5", 0},          {"3.9", 3},         {"0x10", 0},        {"-M", 0},
      {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseSwitchNumber(c.text), c.value) << c.text;
}

// The starting block: the built-in settings with the setup dialog, the desktop mode and
// the music time limit switched on, so that every switch visibly changes something.
DemoDescription StartBlock() {
  DemoDescription d = DemoDescription::FromBytes(BuiltinDemoBlock());
  d.WriteInt(setting::SetupDialogOn, 1);
  d.WriteInt(setting::DesktopModeOn, 1);
  d.WriteInt(slot::MusicTimeLimit.offset, 1);
  return d;
}

TEST(CommandLineSwitches, ScanTable) {
  struct Case {
    std::vector<std::string> params;
    std::map<std::string, int32_t> changed;  // every other field must keep its value
  };
  // Order matters with -S: after "-W 800 -S" Width is back at its starting 640, while "-S -W 800"
  // keeps 800. Likewise a -@ after -S leaves SetupDialogOn at its starting 1. A row lists no field
  // that ends at its starting value, which is why "-X --5", whose number reads 0, has no WindowX
  // entry.
  const Case cases[] = {
      {{}, {}},
      {{"-W", "800", "-H", "600"}, {{"DisplayMode", 0}, {"Width", 800}, {"Height", 600}}},
      // Switches apply left to right.
      {{"-S", "-W", "800"},
       {{"SetupDialogOn", 0}, {"DisplayMode", 0}, {"Width", 800}, {"DesktopModeOn", 0}}},
      {{"-W", "800", "-S"},
       {{"SetupDialogOn", 0}, {"DesktopModeOn", 0}}},
      {{"-S", "-@"}, {{"DesktopModeOn", 0}}},
      {{"-K", "57"}, {{"ExitKey", 57}}},
      {{"-s"}, {}},
      {{"-w", "800", "-m"}, {}},
      // "-M" is consumed as the number: Width 0 and the music stays on.
      {{"-W", "-M"}, {{"DisplayMode", 0}, {"Width", 0}}},
      {{"-W", "800", "-X", "10", "-Y", "-10"},
       {{"DisplayMode", 0}, {"Width", 800}, {"WindowX", 10}, {"WindowY", -10}}},
      {{"-X", "5", "-Y", "7"}, {{"WindowX", 5}, {"WindowY", 7}}},
      {{"-M"}, {{"MusicOn", 0}, {"MusicTimeLimit", 0}}},
      // A missing trailing number reads 0 and ends the scan.
      {{"-W"}, {{"DisplayMode", 0}, {"Width", 0}}},
      {{"-H", "300", "-K"}, {{"DisplayMode", 0}, {"Height", 300}, {"ExitKey", 0}}},
      // The first empty parameter ends the scan, also when it is a switch's number.
      {{"-M", "", "-W", "800"}, {{"MusicOn", 0}, {"MusicTimeLimit", 0}}},
      {{"-W", "", "-M"}, {{"DisplayMode", 0}, {"Width", 0}}},
      // Anything else is ignored and does not end the scan.
      {{"intro.bin", "--headless", "-K", "57", "x"}, {{"ExitKey", 57}}},
      {{"-K", " +42abc"}, {{"ExitKey", 42}}},
      {{"-K", "abc", "-M"}, {{"ExitKey", 0}, {"MusicOn", 0}, {"MusicTimeLimit", 0}}},
      // An option-like number is still the number and does not end the scan.
      {{"-X", "--5", "-Y", "--headless", "-M"}, {{"MusicOn", 0}, {"MusicTimeLimit", 0}}},
      {{"-X", "-5"}, {{"WindowX", -5}}},
  };
  const DemoDescription start = StartBlock();
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& p : c.params) what += "[" + p + "]";
    // ApplySwitches changes the block in place, so each case works on its own copy of the start.
    DemoDescription d = start;
    ApplySwitches(d, c.params);
    for (const SettingField& f : kSettingFields) {
      // Text fields have no integer to read; the byte comparison at the end of the case covers
      // them.
      if (f.type == FieldType::Text) continue;
      const auto it = c.changed.find(f.name);
      EXPECT_EQ(d.ReadInt(f), it == c.changed.end() ? start.ReadInt(f) : it->second)
          << what << " " << f.name;
    }
    // MusicTimeLimit is read through its slot offset, apart from the loop over the setting fields.
    // StartBlock set it to 1, so 1 means that no -M was applied.
    const auto it = c.changed.find("MusicTimeLimit");
    EXPECT_EQ(d.ReadInt(slot::MusicTimeLimit.offset), it == c.changed.end() ? 1 : it->second)
        << what;
    // Nothing else in the block changes.
    DemoDescription expected = start;
    // The listed changes are replayed on a fresh copy, and then the whole blocks are compared,
    // which catches a write to bytes that belong to no setting field. A name FindSettingField does
    // not know goes to the MusicTimeLimit slot, so a new row may use only setting names and that
    // one.
    for (const auto& [name, value] : c.changed) {
      const SettingField* f = FindSettingField(name);
      expected.WriteInt(f ? f->offset : slot::MusicTimeLimit.offset, value);
    }
    EXPECT_TRUE(d.bytes == expected.bytes) << what;
  }
}

TEST(CommandLineSwitches, QuotedEmptyParameterEndsTheScan) {
  DemoDescription d = StartBlock();
  // The quoted number keeps its leading space and still reads 57. The empty parameter then ends
  // the scan, so -M and -W are not reached: the music stays on and Width stays 640.
  ApplySwitches(d, SplitCommandLine("-K \" 57\" \"\" -M -W 800"));
  EXPECT_EQ(d.ReadInt(setting::ExitKey), 57);
  EXPECT_EQ(d.ReadInt(setting::MusicOn), 1);
  EXPECT_EQ(d.ReadInt(setting::Width), 640);
  // This call goes on from the block the first one left. "1 024" is a single parameter whose
  // reading stops at the space, giving 1, and the scan carries on to -H.
  ApplySwitches(d, SplitCommandLine("-W \"1 024\" -H 700"));
  EXPECT_EQ(d.ReadInt(setting::Width), 1);
  EXPECT_EQ(d.ReadInt(setting::Height), 700);
}

TEST(CommandLineOptions, ParseTable) {
  struct Case {
    std::vector<std::string> params;
    const char* error_part;  // nullptr: parsing succeeds
  };
  // Option names are case-sensitive and a value must be used up completely, so 12x is refused here
  // although a switch would read it as 12. An empty value counts as a missing one. In the -H row
  // 600 is the switch's number, which leaves --5 to be judged as an option and refused.
  const Case cases[] = {
      {{}, nullptr},
      {{"-W", "800", "intro.bin"}, nullptr},
      {{"--headless", "--frames=120", "--seconds=2.5", "--png=out", "--png-every=10",
        "--wav=a.wav", "--keys=30:F1", "--seed=42", "--desktop=1920x1080@75", "--desktop-image=#102030",
        "--trace=script,timeline", "--trace=music", "--dump-settings", "--version", "--help"},
       nullptr},
      {{"--bogus"}, "unknown option --bogus"},
      {{"--"}, "unknown option"},
      {{"--Headless"}, "unknown option --Headless"},
      {{"--headless=1"}, "--headless takes no value"},
      {{"--frames"}, "--frames needs a value"},
      {{"--frames="}, "--frames needs a value"},
      {{"--frames=-1"}, "bad value '-1' for --frames"},
      {{"--frames=12x"}, "bad value '12x'"},
      {{"--seconds=abc"}, "bad value 'abc' for --seconds"},
      {{"--seconds=-0.5"}, "for --seconds"},
      {{"--seconds=inf"}, "for --seconds"},
      {{"--png-every=0"}, "for --png-every"},
      {{"--seed=-3"}, "for --seed"},
      {{"--desktop=1920x1080"}, "for --desktop"},
      {{"--desktop=0x1080@60"}, "for --desktop"},
      {{"--desktop=1920x1080@"}, "for --desktop"},
      {{"--desktop=axb@c"}, "for --desktop"},
      {{"--trace=,,"}, "for --trace"},
      {{"--png="}, "--png needs a value"},
      {{"--wav"}, "--wav needs a value"},
      // A number switch's number is never an option, whatever it looks like.
      {{"-X", "--5"}, nullptr},
      {{"-W", "--bogus", "-K", "--frames=abc"}, nullptr},
      {{"-H", "600", "--5"}, "unknown option --5"},
      // Only known trace kinds.
      {{"--trace=timeline,bogus"}, "unknown trace kind 'bogus' for --trace"},
      {{"--trace=Timeline"}, "unknown trace kind 'Timeline'"},
      {{"--trace=all,files,keys,layers,screenshot"}, nullptr},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& p : c.params) what += "[" + p + "]";
    const RunOptionsResult r = ParseRunOptions(c.params);
    if (c.error_part) {
      // The message need only contain the expected part, but it must fit on one line.
      EXPECT_FALSE(r.ok()) << what;
      EXPECT_NE(r.error.find(c.error_part), std::string::npos) << what << ": " << r.error;
      EXPECT_EQ(r.error.find('\n'), std::string::npos) << what;
    } else {
      EXPECT_TRUE(r.ok()) << what << ": " << r.error;
    }
  }
}

// An option in a switch's number place is the number: "-W --headless" does
// not make the run headless.
TEST(CommandLineOptions, ASwitchNumberIsNeverAnOption) {
  // -W takes --headless and -Y takes --frames=5 as their numbers, so --seed=3 is the only option
  // left. Its value shows that parsing went on after the swallowed parameters.
  const RunOptionsResult r = ParseRunOptions({"-W", "--headless", "-Y", "--frames=5", "--seed=3"});
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_FALSE(r.options.headless);
  EXPECT_FALSE(r.options.frames.has_value());
  EXPECT_EQ(r.options.seed, 3u);
}

// Only a parameter that does not begin with "-" names the demo file, and
// never when it is a number switch's number.
TEST(CommandLineDemoFile, OnlyParametersWithoutALeadingDashNameIt) {
  struct Case {
    std::vector<std::string> params;
    std::optional<std::string> file;
  };
  // The first fitting parameter wins. Unlike in the switch scan, an empty parameter is passed over
  // and does not end the search, so the last row still finds a.kalv. -M takes no number and
  // therefore does not swallow the name after it, as -K does. A file whose name begins with a dash
  // can be given with a path, as in ./-x.
  const Case cases[] = {
      {{}, std::nullopt},
      {{"-s"}, std::nullopt},
      {{"-x", "--headless", "-"}, std::nullopt},
      {{"./-x"}, "./-x"},
      {{"-w", "800"}, "800"},  // "-w" is no switch, so 800 is no number
      {{"-W", "800", "intro.kalv"}, "intro.kalv"},
      {{"-X", "--5", "intro.kalv"}, "intro.kalv"},
      {{"-K", "intro.kalv"}, std::nullopt},
      {{"", "-M", "a.kalv", "b.kalv"}, "a.kalv"},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& p : c.params) what += "[" + p + "]";
    EXPECT_EQ(DemoFileParameter(c.params), c.file) << what;
  }
}

TEST(CommandLineOptions, ValuesAreKept) {
  // The seed is the largest 64-bit value, so parsing it through a signed or narrower type would
  // fail. A second --trace adds to the first, and the empty item between two commas is dropped;
  // only a list with nothing in it is an error, as in the parse table.
  const RunOptionsResult r = ParseRunOptions(
      {"--headless", "--frames=120", "--seconds=2.5", "--png=out dir", "--png-every=10",
       "--wav=a.wav", "--keys=30:F1", "--shots=my shots", "--seed=18446744073709551615", "--desktop=1920x1080@75",
       "--trace=script,,timeline", "--trace=music", "--dump-settings"});
  ASSERT_TRUE(r.ok()) << r.error;
  const RunOptions& o = r.options;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames, 120);
  EXPECT_EQ(o.seconds, 2.5);
  EXPECT_EQ(o.png_dir, "out dir");
  EXPECT_EQ(o.png_every, 10);
  EXPECT_EQ(o.wav_file, "a.wav");
  EXPECT_EQ(o.keys_script, "30:F1");
  EXPECT_EQ(o.shots_dir, "my shots");
  EXPECT_EQ(o.seed, UINT64_MAX);
  EXPECT_EQ(o.desktop, (DesktopMode{1920, 1080, 75}));
  EXPECT_EQ(o.trace, (std::set<std::string>{"music", "script", "timeline"}));
  EXPECT_TRUE(o.dump_settings);
  EXPECT_FALSE(o.version);
  EXPECT_FALSE(o.help);

  // Switches leave the run options at their defaults. frames and seconds are optionals, so a limit
  // that was not given can be told apart from a limit of 0.
  const RunOptions defaults = ParseRunOptions({"-W", "800"}).options;
  EXPECT_FALSE(defaults.headless);
  EXPECT_FALSE(defaults.frames.has_value());
  EXPECT_FALSE(defaults.seconds.has_value());
  EXPECT_EQ(defaults.png_every, 1);
  EXPECT_TRUE(defaults.trace.empty());
}

TEST(CommandLineOptions, HelpNamesEverySwitchAndOption) {
  const std::string help = HelpText();
  // This list is kept by hand: a new switch or option is checked only once its word is added here.
  // The search is for the exact text, placeholder included, so changing DIR or N in the help means
  // changing it here too.
  for (const char* word : {"-S", "-M", "-W n", "-H n", "-K n", "-X n", "-Y n", "-@", "--headless",
                           "--frames=N", "--seconds=S", "--png=DIR", "--png-every=K", "--wav=FILE",
                           "--keys=SCRIPT", "--shots=DIR", "--seed=N", "--desktop=WxH@HZ", "--trace=LIST",
                           "--dump-settings", "--version", "--help"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace kalv

// A show that cannot show what it asks for: kalv-pack warns with one line
// at the manifest line of the cause and still writes the description
// (--strict refuses it), and kalv --check finds the same on the packed
// description. Our own showcases and the default intro give no finding.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/codecs/image_codec.h"
#include "tests/tool_run.h"

namespace kalv {
namespace {

namespace fs = std::filesystem;

using testing_tools::RunShell;
using RunResult = testing_tools::ToolRun;

// Each test gets a folder with the picture and the scripts that the manifests name by relative
// path, and then runs the real binaries on it through the shell.
class ShowChecksTest : public testing_tools::FreshFolderTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because every write below goes into dir_.
    FreshFolderTest::SetUp();
    // The checks ask only whether a picture is there, so a tiny blank one that decodes is enough.
    Surface s(2, 2);
    const std::vector<uint8_t> png = EncodePng(s);
    std::ofstream(dir_ / "ok.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Shows the screen fade (26) but no layer, so a layer that takes part beside this script is
    // reported as never shown.
    std::ofstream(dir_ / "fade.script") << "ON 26\nWAIT 10\nQUIT\n";
    // The second command shows layer 1, which gives a finding when the manifest has no timeline
    // entry for that layer.
    std::ofstream(dir_ / "on1.script") << "ON 26\nON 1\nWAIT 10\nQUIT\n";
    // RAW 1 30 is reported as ON 30. It is command 1 because commands count from 0 and ON 26 comes
    // first; 30 lies past the last subject, 27.
    std::ofstream(dir_ / "raw.script") << "ON 26\nRAW 1 30\nQUIT\n";
    // SET_ZOOM acts on the selected subject, so SELECT 9 comes before it. ON 9 is needed too, or
    // the logo would be reported as shown by no command.
    std::ofstream(dir_ / "zoom.script") << "ON 26\nSELECT 9\nSET_ZOOM 100\nON 9\nWAIT 10\nQUIT\n";
  }
  RunResult Shell(const std::string& cmd) { return RunShell(dir_, cmd); }
  // Writes the manifest as m.toml and packs it to m.kalv. The `extra` text goes in unquoted, so it
  // can carry options such as --strict.
  RunResult Pack(const std::string& manifest, const std::string& extra = "") {
    // Several cases share one folder, so the last case's output must go first; otherwise a
    // leftover file would pass for one this run wrote. Removing a file that does not exist is no
    // error.
    fs::remove(dir_ / "m.kalv");
    // The temporary stream closes at the end of this statement, so the manifest is complete on
    // disk before the tool reads it.
    std::ofstream(dir_ / "m.toml") << manifest;
    return Shell(std::string(KALV_BINARY_DIR) + "/kalv-pack " + extra + " '" + (dir_ / "m.toml").string() +
                 "' -o '" + (dir_ / "m.kalv").string() + "'");
  }
  RunResult Check(const fs::path& file) { return Shell(std::string(KALV_BINARY_DIR) + "/kalv --check '" + file.string() + "'"); }
  std::string PackLine(int line, const std::string& reason, bool warning = true) {
    return "kalv-pack: " + (dir_ / "m.toml").string() + ":" + std::to_string(line) + ": " +
           (warning ? "warning: " : "") + reason + "\n";
  }
};

struct Finding {
  // Counts from 1 in the manifest text. Only the kalv-pack tests use it, as the lines of kalv
  // --check carry no line number.
  int line;
  std::string reason;
};

// Findings stand in the order the tools print them, because the tests join them into one string;
// an empty list means both tools must stay silent.
struct Case {
  std::string manifest;
  std::vector<Finding> findings;
};

const std::string kShowLayer1 = "[timeline]\nentries = [\n  { Layer = 1, TakesPart = 1 },\n]\n";

const Case kCases[] = {
    // Nothing to say: the layer is on, takes part and has its picture.
    {"[settings]\nLayer1On = 1\n" + kShowLayer1 + "[slots.Layer1Image]\nfile = \"ok.png\"\n", {}},
    {"[settings]\nLayer1On = 1\n\n[slots.Layer1Image]\nfile = \"ok.png\"\n",
     {{2, "Layer1On is set, but layer 1 (mirrored picture scroller) takes part in no timeline entry, so it is "
          "never shown (give it an entry with TakesPart = 1)"}}},
    {kShowLayer1,
     {{3, "timeline entry 0 shows layer 1 (mirrored picture scroller), but Layer1On is off, so it is never "
          "prepared or drawn"}}},
    {"[settings]\nLayer1On = 1\n" + kShowLayer1,
     {{2, "layer 1 (mirrored picture scroller) needs its picture Layer1Image, which is empty"}}},
    {"[settings]\nLayer11On = 1\n[timeline]\nentries = [{ Layer = 11, TakesPart = 1 }]\n"
     "[slots.WaveScroller1]\ntext = \"HELLO\"\n",
     {{2, "layer 11 (wave scroller 1) draws with the character set CharsetB, which is empty"}}},
    {"[settings]\nLayer11On = 1\n[timeline]\nentries = [{ Layer = 11, TakesPart = 1 }]\n"
     "[slots.CharsetB]\nfile = \"ok.png\"\n[slots.WaveScroller1]\nAmplitude = 4\n",
     {{7, "layer 11 (wave scroller 1) has no text in WaveScroller1, which is empty"}}},
    // A logo with only its image: zoom 0.
    {"[settings]\nLayer9On = 1\n[timeline]\nentries = [{ Layer = 9, TakesPart = 1 }]\n"
     "[slots.Layer9Image]\nfile = \"ok.png\"\n",
     {{2, "layer 9 (logo) has Zoom 0, which draws nothing (100 is its natural size)"}}},
    // A script that selects the logo may give it its zoom.
    {"[settings]\nLayer9On = 1\n[timeline]\nentries = [{ Layer = 9, TakesPart = 1 }]\n"
     "[slots.Layer9Image]\nfile = \"ok.png\"\n[slots.SequenceScript]\nscript = \"zoom.script\"\n",
     {}},
    {"[settings]\nLayer9On = 1\n[timeline]\nentries = [{ Layer = 9, TakesPart = 1 }]\n"
     "[slots.Layer9Image]\nfile = \"ok.png\"\n[slots.Layer9Params]\nZoom = 100\nFadeOn = 1\nFadeStep = 5\n",
     {{7, "layer 9 (logo) fades in with MaxAlpha 0, so it never appears"}}},
    // A picture object with only On, X and Y: alpha 0 and scale 0.
    {"[settings]\nLayer23On = 1\n[timeline]\nentries = [{ Layer = 23, TakesPart = 1 }]\n"
     "[slots.Layer23Pictures]\nfiles = [\"ok.png\"]\n[slots.Layer23ParamsMore]\nObject0On = 1\n"
     "Object0X = 100.0\nObject0Y = 100.0\n",
     {{8, "picture object 0 of layer 23 (picture objects) is On with Alpha 0, so it is not drawn"},
      {8, "picture object 0 of layer 23 (picture objects) is On with Scale 0, so it is drawn at no size"}}},
    {"[settings]\nLayer23On = 1\n[timeline]\nentries = [{ Layer = 23, TakesPart = 1 }]\n"
     "[slots.Layer23Pictures]\nfiles = [\"ok.png\"]\n",
     {{2, "layer 23 (picture objects) has no picture object On"}}},
    // With a script, a layer that takes part must be switched on by it.
    {"[settings]\nLayer1On = 1\n" + kShowLayer1 + "[slots.Layer1Image]\nfile = \"ok.png\"\n"
     "[slots.SequenceScript]\nscript = \"fade.script\"\n",
     {{9, "layer 1 (mirrored picture scroller) takes part, but no command of the script shows it (ON 1 or ON 27)"}}},
    {"[slots.SequenceScript]\nscript = \"on1.script\"\n",
     {{1, "the script shows layer 1 (mirrored picture scroller), which takes part in no timeline entry, so ON 1 "
          "does nothing"}}},
    // RAW writes any command; the checks still see that it names nothing.
    {"[slots.SequenceScript]\nscript = \"raw.script\"\n",
     {{1, "script command 1 (ON 30) names no subject (0-24 a layer, 25 the music, 26 the screen fade, 27 every "
          "layer)"}}},
    {"[settings]\nLayer1On = 1\n[timeline]\nLoopLength = 10\nentries = [\n"
     "  { Layer = 1, TakesPart = 1, StartTick = 20, EndTick = 30 },\n]\n[slots.Layer1Image]\nfile = \"ok.png\"\n",
     {{6, "layer 1 (mirrored picture scroller) starts at tick 20, after the timeline starts over at tick 10, so it "
          "never appears"}}},
    {"[settings]\nMusicOn = 1\n", {{2, "MusicOn is set, but MusicData is empty, so the show is silent"}}},
    {"[settings]\nLateEffectOn = 1\n",
     {{2, "LateEffectOn is set, but LateEffectParams has Mode 0, which draws nothing (1 stripes, 2 progress bar)"}}},
    {"[settings]\nLayer10On = 1\n[timeline]\nentries = [{ Layer = 10, TakesPart = 1 }]\n"
     "[slots.TextPageTexts]\nitems = [{ Type = 2, text = \"HI\" }]\n",
     {{5, "text page 0 of layer 10 (text pages) draws with the character set CharsetB, which is empty"}}},
    {"[settings]\nLayer13On = 1\n[timeline]\nentries = [{ Layer = 13, TakesPart = 1 }]\n"
     "[slots.Layer13Params]\nCharacterSet = 5\n[slots.Layer13Text]\nlines = [\"HELLO\"]\n",
     {{6, "layer 13 (text pager) has CharacterSet 5, which draws nothing (0 set A, 1 set B, 2 set C)"}}},
    {"[settings]\nLayer19On = 1\n[timeline]\nentries = [{ Layer = 19, TakesPart = 1 }]\n"
     "[slots.Layer19Params]\nSize = 64\n",
     {{5, "layer 19 (bouncing lens) has Alpha 0, so the lens is invisible"}}},
};

TEST_F(ShowChecksTest, PackWarnsAtTheLineOfTheCauseAndWritesTheOutput) {
  for (const Case& c : kCases) {
    const RunResult r = Pack(c.manifest);
    std::string expected;
    for (const Finding& f : c.findings) expected += PackLine(f.line, f.reason);
    EXPECT_EQ(r.exit_code, 0) << c.manifest << r.err;
    // Comparing all of stderr also catches an extra warning, a missing one or a changed order.
    EXPECT_EQ(r.err, expected) << c.manifest;
    EXPECT_TRUE(fs::exists(dir_ / "m.kalv")) << c.manifest;
  }
}

TEST_F(ShowChecksTest, StrictRefusesWhatWouldBeAWarning) {
  for (const Case& c : kCases) {
    const RunResult r = Pack(c.manifest, "--strict");
    std::string expected;
    for (const Finding& f : c.findings) expected += PackLine(f.line, f.reason, false);
    // One finding is enough to turn the exit code to 1; a manifest without findings must pack
    // under --strict as it does without it.
    EXPECT_EQ(r.exit_code, c.findings.empty() ? 0 : 1) << c.manifest;
    EXPECT_EQ(r.err, expected) << c.manifest;
    // A refused manifest must leave no output behind. This holds only because Pack deletes the
    // file of the case before.
    EXPECT_EQ(fs::exists(dir_ / "m.kalv"), c.findings.empty()) << c.manifest;
  }
}

TEST_F(ShowChecksTest, CheckFindsTheSameInThePackedDescription) {
  for (const Case& c : kCases) {
    // Packed without --strict, so that descriptions with findings are written as well. A failure
    // here ends the test, since there would be nothing to check.
    ASSERT_EQ(Pack(c.manifest).exit_code, 0) << c.manifest;
    const RunResult r = Check(dir_ / "m.kalv");
    std::string expected;
    // The same reasons as from kalv-pack, but after the path of the description and without a
    // line.
    for (const Finding& f : c.findings) expected += (dir_ / "m.kalv").string() + ": warning: " + f.reason + "\n";
    EXPECT_EQ(r.exit_code, c.findings.empty() ? 0 : 1) << c.manifest;
    // kalv --check reports its findings on stdout, while kalv-pack writes them to stderr.
    EXPECT_EQ(r.out, expected) << c.manifest;
    EXPECT_EQ(r.err, "") << c.manifest;
  }
}

// The layer trace no longer claims that a layer whose flag is off is shown.
TEST_F(ShowChecksTest, LayerTraceSaysALayerThatIsOffIsNotDrawn) {
  // This manifest has the timeline entry but no settings, so Layer1On stays off. That is only a
  // warning, and the pack still succeeds.
  ASSERT_EQ(Pack(kShowLayer1).exit_code, 0);
  fs::create_directories(dir_ / "frames");
  const RunResult r = Shell(std::string(KALV_BINARY_DIR) + "/kalv '" + (dir_ / "m.kalv").string() +
                            "' --headless --frames=1 --trace=layers --png='" + (dir_ / "frames").string() + "'");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Searches for the sentence instead of comparing everything, so other trace lines may stand
  // around it.
  EXPECT_NE(r.err.find("layer 1 (mirrored picture scroller) takes part from the start, but is not drawn: Layer1On is off"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("shown from the start"), std::string::npos) << r.err;
}

TEST_F(ShowChecksTest, OurShowcasesAndTheDefaultIntroGiveNoFinding) {
  std::vector<fs::path> files = {fs::path(KALV_BINARY_DIR) / "demos" / "default" / "default.kalv"};
  std::stringstream names(KALV_SHOWCASES);
  for (std::string name; std::getline(names, name, ',');) {
    // Skips empty names, as two commas in a row would give, which would otherwise lead to a path
    // with no show in it.
    if (!name.empty()) files.push_back(fs::path(KALV_BINARY_DIR) / "demos" / name / (name + ".kalv"));
  }
  // Guards against an empty or cut list, with which the loop would pass having checked next to
  // nothing: the default intro and at least five showcases are needed.
  ASSERT_GT(files.size(), 5u);
  for (const fs::path& file : files) {
    const RunResult r = Check(file);
    EXPECT_EQ(r.exit_code, 0) << file << r.out << r.err;
    EXPECT_EQ(r.out, "") << file;
  }
  // The player without a file checks its own built-in intro.
  const RunResult builtin = Shell(std::string(KALV_BINARY_DIR) + "/kalv --check");
  EXPECT_EQ(builtin.exit_code, 0) << builtin.out << builtin.err;
}

}  // namespace
}  // namespace kalv

// Where Backspace's screenshots go and what the player says about them: the
// pictures folder as xdg-user-dir names it, --shots, the line naming the
// file, the line when it cannot be written, and the trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/codecs/image_codec.h"
#include "platform/system/pictures_folder.h"
#include "platform/system/system.h"
#include "shell/engine.h"
#include "shell/screenshot.h"
#include "tests/test_engine.h"
#include "tests/tool_run.h"

namespace kalv {
namespace {

namespace fs = std::filesystem;

using testing_tools::ReadTextFile;
using testing_tools::RunShell;
using testing_tools::ShellQuote;

// Sets environment variables for one case (a null value unsets one) and
// puts back what was there before.
class ScopedEnv {
 public:
  // The old value is read and stored before the new one is set, since the destructor restores
  // whatever was seen here. A null value unsets the variable, while an empty string sets it to
  // empty; the folder cases below use both.
  explicit ScopedEnv(const std::map<std::string, const char*>& values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      // The text is copied into a string because the pointer from getenv may point into storage
      // that the setenv or unsetenv below changes.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      if (value) {
        setenv(name.c_str(), value, 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  // A name stored with no value was unset before, so it is unset again rather than set to empty.
  // This also runs when a failed ASSERT leaves the test early.
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  // Maps a variable's name to its value before the constructor, with nullopt for one that was not
  // set.
  std::map<std::string, std::optional<std::string>> saved_;
};

class ScreenshotFolderTest : public testing_tools::FreshFolderTest {
 protected:
  // Makes the parent folders first, because an ofstream does not create them. The stream is a
  // temporary, so the file is flushed and closed by the end of the statement and can be read at
  // once.
  void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
};

// Gives UserDirsEntry the text directly, so neither files nor the environment play a part. The
// accepted lines show that blanks around the name and the equals sign are allowed, a trailing
// slash is dropped, and an escaped quote becomes a plain one. A relative path, a value without
// both quotes, and a longer name that merely starts with the key all give nullopt.
TEST(UserDirsFile, LinesAsXdgUserDirsWritesThem) {
  const std::string home = "/home/ann";
  const struct {
    const char* text;
    std::optional<std::string> folder;
  } cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/ann/Pictures"},
      {"# XDG_PICTURES_DIR=\"$HOME/Old\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n  XDG_PICTURES_DIR = \"/srv/pics/\"\n",
       "/srv/pics"},
      {"XDG_PICTURES_DIR=\"$HOME\"", "/home/ann"},
      {"XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n", "/home/ann/My \"Pics\""},
      {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/home/ann/B"},  // the last one counts
      {"XDG_PICTURES_DIR=\"relative/pics\"\n", std::nullopt},
      {"XDG_PICTURES_DIR=\"$HOMEWORK/pics\"\n", std::nullopt},
      {"XDG_PICTURES_DIR=$HOME/Pictures\n", std::nullopt},
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\n", std::nullopt},
      {"XDG_PICTURES_DIRS=\"/x\"\n", std::nullopt},
      {"XDG_MUSIC_DIR=\"/x\"\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(UserDirsEntry(c.text, "XDG_PICTURES_DIR", home), c.folder) << c.text;
  // With an empty home, $HOME cannot be filled in, so the result is nothing rather than "/P" at
  // the root.
  EXPECT_EQ(UserDirsEntry("XDG_PICTURES_DIR=\"$HOME/P\"\n", "XDG_PICTURES_DIR", ""), std::nullopt);
}

// Walks the order of the sources: the variable, then user-dirs.dirs in XDG_CONFIG_HOME or else in
// ~/.config, then the current folder. The source text is checked with the path because the trace
// shows it to the user.
TEST_F(ScreenshotFolderTest, PicturesFolderFromTheEnvironment) {
  const std::string home = (dir_ / "home").string(), config = (dir_ / "config").string();
  // The expected paths end in a slash because UserPicturesFolder hands the folder back that way;
  // pics gets its slash in the table.
  const std::string pics = (dir_ / "pics").string(), current = fs::current_path().string() + "/";
  const std::string gone = (dir_ / "gone").string();
  // Both folders must exist, since a named folder that is missing falls back to the current one.
  // The path in gone is left uncreated for that case.
  fs::create_directories(dir_ / "pics");
  fs::create_directories(dir_ / "home" / "Bilder");
  // The table keeps bare pointers into this string and into home, config, pics and gone, so all of
  // them have to outlive the loop.
  const std::string names_bilder = "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  const struct {
    const char* what;
    const char* env_pictures;
    const char* env_config;
    const char* env_home;
    const char* config_file;  // written to config/user-dirs.dirs
    const char* home_file;    // written to home/.config/user-dirs.dirs
    std::string folder, source;
  } cases[] = {
      {"the variable", pics.c_str(), nullptr, home.c_str(), nullptr, nullptr, pics + "/", "XDG_PICTURES_DIR"},
      {"the variable before the file", pics.c_str(), config.c_str(), home.c_str(), names_bilder.c_str(), nullptr,
       pics + "/", "XDG_PICTURES_DIR"},
      {"the file in XDG_CONFIG_HOME", "", config.c_str(), home.c_str(), names_bilder.c_str(), nullptr,
       home + "/Bilder/", config + "/user-dirs.dirs"},
      {"the file in ~/.config", nullptr, nullptr, home.c_str(), nullptr, names_bilder.c_str(), home + "/Bilder/",
       home + "/.config/user-dirs.dirs"},
      {"a relative XDG_CONFIG_HOME is passed over", nullptr, "config", home.c_str(), nullptr, names_bilder.c_str(),
       home + "/Bilder/", home + "/.config/user-dirs.dirs"},
      {"no file", nullptr, config.c_str(), home.c_str(), nullptr, nullptr, current, "the current folder"},
      {"a file without the entry", nullptr, config.c_str(), home.c_str(), "XDG_MUSIC_DIR=\"$HOME\"\n", nullptr,
       current, "the current folder"},
      {"nothing set at all", nullptr, nullptr, nullptr, nullptr, nullptr, current, "the current folder"},
      {"a folder that does not exist", gone.c_str(), nullptr, home.c_str(), nullptr, nullptr, current,
       "the current folder (" + gone + " from XDG_PICTURES_DIR is not a folder)"},
  };
  for (const auto& c : cases) {
    // Files written for the previous case would otherwise be found by this one; "no file", for
    // example, comes after cases that write both.
    fs::remove_all(dir_ / "config");
    fs::remove_all(dir_ / "home" / ".config");
    if (c.config_file) Write(dir_ / "config" / "user-dirs.dirs", c.config_file);
    if (c.home_file) Write(dir_ / "home" / ".config" / "user-dirs.dirs", c.home_file);
    // Built inside the loop so that its destructor puts the environment back before the next case.
    // A null in the table means the variable is unset for that case.
    const ScopedEnv env({{"XDG_PICTURES_DIR", c.env_pictures}, {"XDG_CONFIG_HOME", c.env_config}, {"HOME", c.env_home}});
    const PicturesFolder f = UserPicturesFolder();
    EXPECT_EQ(f.path, c.folder) << c.what;
    EXPECT_EQ(f.source, c.source) << c.what;
    // --shots wins over all of them.
    RunOptions o;
    o.shots_dir = "/some/where";
    // The result has a slash added and keeps a folder this test never creates, so a missing
    // --shots folder does not bring back the current one.
    EXPECT_EQ(ChooseScreenshotFolder(o).path, "/some/where/") << c.what;
  }
}

// Calls TakeScreenshot on an engine without the player's command line, so the missing folder is
// first met when the file is written. The last test shows the other route, where the player
// refuses such a folder at the start with exit code 2.
TEST_F(ScreenshotFolderTest, AShotThatCannotBeSavedIsSaidInOneLineAndTraced) {
  auto e = std::make_unique<Engine>();
  e->options.shots_dir = (dir_ / "gone").string();  // removed after the start
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::FILE* trace = std::tmpfile();
  // An ASSERT, because the engine and the reader below use these streams without checking them for
  // null.
  ASSERT_TRUE(out && err && trace);
  e->out = out;
  e->err = err;
  e->trace.kinds = {"screenshot"};
  e->trace.out = trace;
  ASSERT_TRUE(OpenTestScreen(*e, 4, 3));
  TakeScreenshot(*e);
  // Reads a stream from its start and then closes it, so each stream can be passed in just once.
  // The character is held in an int to tell EOF from a byte of 255.
  const auto text = [](std::FILE* f) {
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    std::fclose(f);
    return s;
  };
  const std::string path = (dir_ / "gone" / "KALV_Shot000101000000.BMP").string();
  // The line that names a saved file must not appear when the save failed.
  EXPECT_EQ(text(out), "");
  EXPECT_EQ(text(err), "kalv: cannot save screenshot " + path + ": no such file\n");
  // The number in brackets is 0 because no frame was run here; in the player test below it is 30,
  // the frame of the key press.
  EXPECT_EQ(text(trace), "[0] screenshot: grabbed 4 x 3, saving " + path + " (folder from --shots)\n"
                         "[0] screenshot: not saved: no such file\n");
  // The failed save must leave no sprite behind in the platform.
  EXPECT_TRUE(e->platform.sprites.empty());
}

// The player itself: Backspace held on frame 30 of the default intro.
TEST_F(ScreenshotFolderTest, BackspaceSavesIntoThePicturesFolderAndSaysWhere) {
  fs::create_directories(dir_ / "pics");
  const std::string kalv = std::string(KALV_BINARY_DIR) + "/kalv";
  // The assignments in front of the command hold for that one process, so the user's own HOME and
  // pictures folder do not reach the player. The run lasts 40 frames, which takes it past the key
  // press on frame 30.
  const auto run = [&](const std::string& args) {
    const std::string line = "HOME=" + ShellQuote(dir_.string()) + " XDG_PICTURES_DIR=" +
                             ShellQuote((dir_ / "pics").string()) + " " + kalv +
                             " --headless --frames=40 --keys=30:14 --wav=" + (dir_ / "s.wav").string() + " " + args;
    const testing_tools::ToolRun r = RunShell(dir_, line);
    return std::make_tuple(r.exit_code, r.out, r.err);
  };
  const fs::path shot = dir_ / "pics" / "KALV_Shot000101000000.BMP";
  const auto [code, out, err] = run("--trace=screenshot");
  EXPECT_EQ(code, 0) << err;
  // The saved line goes to standard output and the trace to standard error, so each can be
  // compared as a whole.
  EXPECT_EQ(out, "kalv: screenshot saved as " + shot.string() + "\n");
  EXPECT_EQ(err, "[30] screenshot: grabbed 640 x 480, saving " + shot.string() + " (folder from XDG_PICTURES_DIR)\n");
  const std::string first = ReadTextFile(shot);
  Surface s;
  // The span looks into the bytes of first without copying them. An ASSERT, as the sizes below
  // mean nothing if decoding failed.
  ASSERT_TRUE(DecodeImageBytes(std::span(reinterpret_cast<const uint8_t*>(first.data()), first.size()), s));
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(s.height, 480);
  // The same run again gives the same file under the same name.
  fs::remove(shot);
  // The first file was removed just before, so the comparison below needs this run to have written
  // it anew.
  EXPECT_EQ(std::get<0>(run("")), 0);
  EXPECT_EQ(ReadTextFile(shot), first);
  // --shots names another folder, which must be there.
  fs::create_directories(dir_ / "mine");
  // XDG_PICTURES_DIR is still set by run, so the file landing in "mine" shows that --shots wins in
  // the player too.
  const auto [mine_code, mine_out, mine_err] = run("--shots=" + (dir_ / "mine").string());
  EXPECT_EQ(mine_code, 0) << mine_err;
  EXPECT_EQ(mine_out, "kalv: screenshot saved as " + (dir_ / "mine" / "KALV_Shot000101000000.BMP").string() + "\n");
  const auto [gone_code, gone_out, gone_err] = run("--shots=" + (dir_ / "gone").string());
  // A --shots folder that is missing stops the player with an error instead of falling back to
  // another folder.
  EXPECT_EQ(gone_code, 2);
  EXPECT_EQ(gone_err, "kalv: --shots: cannot write into folder " + (dir_ / "gone").string() + "\n");
}

}  // namespace
}  // namespace kalv

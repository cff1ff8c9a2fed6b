// The private temporary folder and screenshots.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "platform/codecs/image_codec.h"
#include "platform/system/system.h"
#include "shell/engine.h"
#include "shell/screenshot.h"
#include "shell/temp_folder.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

namespace fs = std::filesystem;

// Under $TMPDIR (no runtime folder) the first folder carries the user id.
class TempFolderTest : public ::testing::Test {
 protected:
  fs::path root;
  std::string first;  // "Hollowfen-<uid>"
  void SetUp() override {
    root = fs::temp_directory_path() / ("kalv_temp_test_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) saved_runtime_ = runtime;
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", root.c_str(), 1);
    first = "Hollowfen-" + std::to_string(::geteuid());
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    if (saved_runtime_) setenv("XDG_RUNTIME_DIR", saved_runtime_->c_str(), 1);
    fs::remove_all(root);
  }

 private:
  std::optional<std::string> saved_runtime_;
};

TEST_F(TempFolderTest, TempPathMakesAPrivateFolder) {
  const std::string path = TempPath("0.tmp");
  EXPECT_EQ(path, (root / first / "KALV/0.tmp").string());
  struct stat st {};
  ASSERT_EQ(stat((root / first / "KALV").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(TempPath(""), (root / first / "KALV/").string());
}

// Another user's "Hollowfen" folder (here: a plain one, as any other user
// would have made it) is not in the way: each user has a folder of their own.
TEST_F(TempFolderTest, AnotherUsersFolderIsNotInTheWay) {
  fs::create_directories(root / "Hollowfen" / "KALV");
  fs::create_directories(root / "Hollowfen-1" / "KALV");
  EXPECT_EQ(TempPath("0.tmp"), (root / first / "KALV/0.tmp").string());
}

// A safe runtime folder is preferred; an unsafe one (open to others, a link,
// relative, missing) is passed over for the temporary folder.
TEST_F(TempFolderTest, TheUsersRuntimeFolderWhenItIsSafe) {
  const fs::path runtime = root / "run";
  fs::create_directories(runtime);
  fs::create_directory_symlink(runtime, root / "run-link");
  struct Case {
    std::string value;
    fs::perms mode;
    bool used;
  } cases[] = {
      {runtime.string(), fs::perms::owner_all, true},
      {runtime.string() + "/", fs::perms::owner_all, true},
      {runtime.string(), fs::perms::owner_all | fs::perms::group_exec, false},
      {(root / "run-link").string(), fs::perms::owner_all, false},
      {"run", fs::perms::owner_all, false},
      {(root / "missing").string(), fs::perms::owner_all, false},
      {"", fs::perms::owner_all, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    fs::permissions(runtime, c.mode, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", c.value.c_str(), 1);
    EXPECT_EQ(TempPath("0.tmp"), ((c.used ? runtime / "Hollowfen" : root / first) / "KALV/0.tmp").string());
  }
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  std::ofstream(runtime / "Hollowfen" / "KALV" / "0.tmp") << "tune";
  DeleteTempFolder(Trace{});
  EXPECT_FALSE(fs::exists(runtime / "Hollowfen" / "KALV"));
  EXPECT_TRUE(fs::exists(runtime / "Hollowfen"));
}

// Deleting never creates the folders it is about to delete, and the trace
// tells a complete deletion from a failed one.
TEST_F(TempFolderTest, DeleteNeverCreatesAndTracesWhatHappened) {
  std::FILE* log = std::tmpfile();
  ASSERT_NE(log, nullptr);
  Trace trace;
  trace.kinds = {"files"};
  trace.out = log;
  DeleteTempFolder(trace);
  EXPECT_FALSE(fs::exists(root / first));
  ASSERT_FALSE(TempPath("").empty());
  std::ofstream(root / first / "KALV" / "0.tmp") << "tune";
  DeleteTempFolder(trace);
  EXPECT_FALSE(fs::exists(root / first / "KALV"));
  std::rewind(log);
  char line[512] = "";
  ASSERT_NE(std::fgets(line, sizeof line, log), nullptr);
  EXPECT_EQ(std::string(line), "[0] files: deleted " + (root / first / "KALV/").string() + "\n");
  EXPECT_EQ(std::fgets(line, sizeof line, log), nullptr);  // nothing said for the missing folder
  std::fclose(log);
}

TEST_F(TempFolderTest, SymbolicLinkInThePathSwitchesTheFeatureOff) {
  fs::create_directories(root / "elsewhere");
  fs::create_directory_symlink(root / "elsewhere", root / first);
  EXPECT_EQ(TempPath("0.tmp"), "");
  EXPECT_FALSE(fs::exists(root / "elsewhere" / "KALV"));
  DeleteTempFolder(Trace{});  // refused as well: the link's target stays
  EXPECT_TRUE(fs::exists(root / "elsewhere"));
}

TEST_F(TempFolderTest, DeleteRemovesReadOnlyFilesAndLeavesLinkTargetsAlone) {
  const std::string folder = TempPath("");
  ASSERT_FALSE(folder.empty());
  fs::create_directories(root / "outside");
  std::ofstream(root / "outside" / "keep.txt") << "keep";
  std::ofstream(folder + "0.tmp") << "tune";
  fs::create_directories(folder + "sub");
  std::ofstream(folder + "sub/1.tmp") << "tune";
  chmod((folder + "0.tmp").c_str(), 0400);
  chmod((folder + "sub").c_str(), 0500);
  fs::create_directory_symlink(root / "outside", folder + "link");
  DeleteTempFolder(Trace{});
  EXPECT_FALSE(fs::exists(root / first / "KALV"));
  EXPECT_TRUE(fs::exists(root / first));  // the parent stays
  EXPECT_TRUE(fs::exists(root / "outside" / "keep.txt"));
}

TEST(ScreenshotTest, NameCarriesTheLocalDateAndTime) {
  setenv("TZ", "UTC", 1);
  tzset();
  // 14:05:09 on 3 February 2011.
  EXPECT_EQ(ScreenshotName(1296741909), "KALV_Shot110203140509.BMP");
  unsetenv("TZ");
  tzset();
}

TEST(ScreenshotTest, SavesTheScreenAfterOneSecondOfPauses) {
  const fs::path folder = fs::temp_directory_path() / ("kalv_shot_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  auto e = std::make_unique<Engine>();
  e->options.shots_dir = folder.string();
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  e->out = out;
  ASSERT_TRUE(OpenTestScreen(*e, 4, 3));
  ClearTarget(e->platform, 0x00FF00);
  const uint32_t before = Milliseconds(e->platform);
  TakeScreenshot(*e);
  EXPECT_EQ(Milliseconds(e->platform) - before, 1000u);
  EXPECT_TRUE(e->platform.sprites.empty());  // the grab is freed again
  // The file is named after the time the shot was saved: headless, the
  // backend's own date, which starts at midnight on 1 January 2000.
  const fs::path path = folder / "KALV_Shot000101000000.BMP";
  const auto bytes = ReadWholeFile(path.string());
  ASSERT_TRUE(bytes.has_value());
  Surface s;
  ASSERT_TRUE(DecodeImageBytes(*bytes, s));
  EXPECT_EQ(s.width, 4);
  EXPECT_EQ(s.At(3, 2), PixelRGB(0, 255, 0));
  std::rewind(out);
  char line[512] = {};
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  EXPECT_EQ(std::string(line), "kalv: screenshot saved as " + path.string() + "\n");
  std::fclose(out);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace kalv

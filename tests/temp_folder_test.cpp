// The private temporary folder and screenshots.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/image_codec.h"
#include "platform/system.h"
#include "shell/engine.h"
#include "shell/screenshot.h"
#include "shell/temp_folder.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

namespace fs = std::filesystem;

class TempFolderTest : public ::testing::Test {
 protected:
  fs::path root;
  void SetUp() override {
    root = fs::temp_directory_path() / ("kalv_temp_test_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    setenv("TMPDIR", root.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    fs::remove_all(root);
  }
};

TEST_F(TempFolderTest, TempPathMakesAPrivateFolder) {
  const std::string path = TempPath("0.tmp");
  EXPECT_EQ(path, (root / "Hollowfen/KALV/0.tmp").string());
  struct stat st {};
  ASSERT_EQ(stat((root / "Hollowfen/KALV").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(TempPath(""), (root / "Hollowfen/KALV/").string());
}

TEST_F(TempFolderTest, SymbolicLinkInThePathSwitchesTheFeatureOff) {
  fs::create_directories(root / "elsewhere");
  fs::create_directory_symlink(root / "elsewhere", root / "Hollowfen");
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
  EXPECT_FALSE(fs::exists(root / "Hollowfen/KALV"));
  EXPECT_TRUE(fs::exists(root / "Hollowfen"));  // the parent stays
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
  auto e = std::make_unique<Engine>();
  ASSERT_TRUE(OpenTestScreen(*e, 4, 3));
  ClearTarget(e->platform, 0x00FF00);
  const uint32_t before = Milliseconds(e->platform);
  const std::time_t t0 = CurrentTime();
  TakeScreenshot(*e);
  EXPECT_EQ(Milliseconds(e->platform) - before, 1000u);
  EXPECT_TRUE(e->platform.sprites.empty());  // the grab is freed again
  // The file is named after the time the shot was saved.
  bool found = false;
  for (std::time_t t = t0; t <= CurrentTime() && !found; ++t) {
    const std::string path = EngineFolder() + ScreenshotName(t);
    if (auto bytes = ReadWholeFile(path)) {
      Surface s;
      ASSERT_TRUE(DecodeImageBytes(*bytes, s));
      EXPECT_EQ(s.width, 4);
      EXPECT_EQ(s.At(3, 2), PixelRGB(0, 255, 0));
      std::remove(path.c_str());
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace kalv

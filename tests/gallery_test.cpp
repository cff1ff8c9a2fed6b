// The committed gallery (docs/gallery.md, docs/gallery/) is what
// scripts/gallery.sh renders from this build: every show has its section,
// every picture holds the same pixels, and the README's picture is one of
// them. A change to a show or to the engine that alters a frame fails here
// until `bash scripts/gallery.sh` has been run again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "demos/showcases.h"
#include "platform/codecs/image_codec.h"
#include "platform/system/system.h"
#include "tests/tool_run.h"

namespace kalv {
namespace {

namespace fs = std::filesystem;

const fs::path kDocs = fs::path(KALV_SOURCE_DIR) / "docs";

using testing_tools::ReadTextFile;

// Every piece of `text` that follows `open` up to the next `close`.
std::set<std::string> Between(const std::string& text, const std::string& open, const std::string& close) {
  std::set<std::string> out;
  for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    const size_t start = at + open.size();
    const size_t end = text.find(close, start);
    if (end == std::string::npos) break;
    out.insert(text.substr(start, end - start));
  }
  return out;
}

std::set<std::string> PicturesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

Surface Decoded(const fs::path& p) {
  Surface s;
  const auto bytes = ReadWholeFile(p.string());
  EXPECT_TRUE(bytes && DecodeImageBytes(*bytes, s)) << p;
  return s;
}

class GalleryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = TempFilesFolder() + "kalv-gallery-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    out_ = pattern;
  }
  void TearDown() override { EXPECT_TRUE(DeleteFolderTree(out_.string())); }
  fs::path out_;
};

TEST_F(GalleryTest, CommittedPicturesAreWhatTheBuildRenders) {
  const std::string cmd = "bash '" KALV_SOURCE_DIR "/scripts/gallery.sh' --build='" KALV_BINARY_DIR "' --out='" +
                          out_.string() + "' >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const char* again = " differs from what the build renders: run bash scripts/gallery.sh";
  EXPECT_EQ(ReadTextFile(out_ / "gallery.md"), ReadTextFile(kDocs / "gallery.md")) << "docs/gallery.md" << again;
  const std::set<std::string> rendered = PicturesIn(out_ / "gallery");
  const std::set<std::string> committed = PicturesIn(kDocs / "gallery");
  EXPECT_EQ(committed, rendered) << "docs/gallery/" << again;
  for (const std::string& name : rendered) {
    if (!committed.count(name)) continue;
    const Surface want = Decoded(out_ / "gallery" / name);
    const Surface have = Decoded(kDocs / "gallery" / name);
    EXPECT_TRUE(have.width == want.width && have.height == want.height && have.pixels == want.pixels)
        << "docs/gallery/" << name << again;
  }
}

TEST(Gallery, ShowsEveryDemoAndTheReadmePicture) {
  const std::string gallery = ReadTextFile(kDocs / "gallery.md");
  std::set<std::string> shows = {"default"};
  for (const std::string& s : ShowcaseNames()) shows.insert(s);
  EXPECT_EQ(Between(gallery, "\n## ", "\n"), shows);

  const std::set<std::string> pictures = Between(gallery, "](gallery/", ")");
  const std::set<std::string> readme =
      Between(ReadTextFile(fs::path(KALV_SOURCE_DIR) / "README.md"), "](docs/gallery/", ")");
  ASSERT_FALSE(readme.empty()) << "the README shows no picture of the gallery";
  for (const std::string& p : readme) EXPECT_TRUE(pictures.count(p)) << "README.md shows " << p;
  EXPECT_EQ(PicturesIn(kDocs / "gallery"), pictures);
}

}  // namespace
}  // namespace kalv

// The desktop overlay: its size from the margin, and the picture the headless
// display shows of it: the desktop, the intro's window, the overlay over both
// with its see-through colour left out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "effects/desktop_overlay.h"
#include "platform/codecs/image_codec.h"
#include "platform/system/system.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

namespace fs = std::filesystem;

TEST(DesktopOverlayTest, GeometryFromTheMargin) {
  struct Case {
    const char* name;
    int32_t width, height;
    int client_w, client_h;
    int32_t margin;
    OverlayGeometry expected;
  };
  const Case cases[] = {
      // 64 pixels left and right, 48 above and below.
      {"margin 20 on 640 x 480", 640, 480, 640, 480, 20, {768, 576, 768, 576}},
      {"margin 0 lies exactly over the window", 640, 480, 640, 480, 0, {640, 480, 640, 480}},
      {"a window of another size", 640, 480, 800, 600, 10, {704, 528, 864, 648}},
      {"fractions round to nearest, ties to even", 25, 10, 25, 10, 10, {28, 11, 28, 11}},
      {"a negative margin counts as 0", 640, 480, 640, 480, -50, {640, 480, 640, 480}},
      {"the margin is bounded at 100", 640, 480, 640, 480, 100000, {1280, 960, 1280, 960}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OverlayGeometry g = ComputeOverlayGeometry(c.width, c.height, c.client_w, c.client_h, c.margin);
    EXPECT_EQ(g.picture_w, c.expected.picture_w);
    EXPECT_EQ(g.picture_h, c.expected.picture_h);
    EXPECT_EQ(g.w, c.expected.w);
    EXPECT_EQ(g.h, c.expected.h);
  }
}

constexpr Pixel kRed = PixelRGB(255, 0, 0), kGreen = PixelRGB(0, 255, 0), kBlue = PixelRGB(0, 0, 255);
constexpr Pixel kGrey = PixelRGB(128, 128, 128);

// A 20 x 10 frame picture: red, with a green hole of the intro's 16 x 8 size
// in its middle and one green pixel in its top-left corner.
std::vector<uint8_t> FramePicture() {
  Surface s(20, 10);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) s.Row(y)[x] = (x >= 2 && x < 18 && y >= 1 && y < 9) ? kGreen : kRed;
  }
  s.Row(0)[0] = kGreen;
  return EncodePng(s);
}

class DesktopOverlayShowTest : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() / ("kalv_overlay_test_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // One frame of a 16 x 8 window on a 64 x 32 blue desktop, the intro grey;
  // the picture written into the overlay's slot is `picture`.
  Surface FirstFrame(const std::vector<uint8_t>& picture, int32_t desktop_mode, int32_t dx, int32_t dy) {
    Engine e;
    DemoDescription& d = e.demo;
    d.WriteInt(setting::DisplayMode, 0);
    d.WriteInt(setting::Width, 16);
    d.WriteInt(setting::Height, 8);
    d.WriteInt(setting::ScreenFollowsWindow, 4);
    d.WriteInt(setting::BackgroundColour, static_cast<int32_t>(ColourFromPixel(kGrey)));
    d.WriteInt(setting::DesktopModeOn, desktop_mode);
    d.WriteInt(field::DesktopParams::XOffset, dx);
    d.WriteInt(field::DesktopParams::YOffset, dy);
    d.WriteInt(field::DesktopParams::MarginPercent, 25);
    d.WriteInt(field::DesktopParams::SeeThroughColour, static_cast<int32_t>(ColourFromPixel(kGreen)));
    std::span<uint8_t> slot = d.SlotBytes(slot::DesktopImage);
    std::copy_n(picture.begin(), std::min(picture.size(), slot.size()), slot.begin());
    HeadlessOptions h;
    h.desktop = {64, 32, 60};
    h.desktop_picture.colour = kBlue;
    h.png_dir = dir.string();
    EXPECT_TRUE(StartHeadlessShow(e, h));
    RunFrame(e);
    const auto bytes = ReadWholeFile((dir / "frame_000000.png").string());
    Surface frame;
    EXPECT_TRUE(bytes && DecodeImageBytes(*bytes, frame));
    return frame;
  }
};

TEST_F(DesktopOverlayShowTest, OverlayFramesTheIntroAndLetsItShowThrough) {
  const Surface s = FirstFrame(FramePicture(), 1, 0, 0);
  ASSERT_EQ(s.width, 20);
  ASSERT_EQ(s.height, 10);
  EXPECT_EQ(s.At(0, 0), kBlue);    // see-through over the desktop
  EXPECT_EQ(s.At(1, 0), kRed);     // the frame
  EXPECT_EQ(s.At(19, 9), kRed);
  EXPECT_EQ(s.At(1, 5), kRed);     // 2 pixels of border left of the intro
  EXPECT_EQ(s.At(2, 1), kGrey);    // the intro through the hole
  EXPECT_EQ(s.At(17, 8), kGrey);
  EXPECT_EQ(s.At(18, 8), kRed);
}

TEST_F(DesktopOverlayShowTest, OffsetsMoveTheOverlayFromItsCentredPlace) {
  // Window at (24, 12); overlay centred at (22, 11), moved to (25, 10).
  const Surface s = FirstFrame(FramePicture(), 1, 3, -1);
  ASSERT_EQ(s.width, 21);
  ASSERT_EQ(s.height, 10);
  EXPECT_EQ(s.At(0, 0), kBlue);  // the desktop: neither window reaches (24, 10)
  EXPECT_EQ(s.At(0, 2), kGrey);  // the intro's left column, left of the overlay
  EXPECT_EQ(s.At(1, 0), kBlue);  // the overlay's see-through corner
  EXPECT_EQ(s.At(2, 0), kRed);
  EXPECT_EQ(s.At(2, 2), kRed);   // the overlay's left border over the intro
  EXPECT_EQ(s.At(3, 2), kGrey);  // its hole
  EXPECT_EQ(s.At(20, 9), kRed);
}

TEST_F(DesktopOverlayShowTest, NoOverlayWithoutAPictureOrDesktopMode) {
  const std::vector<uint8_t> junk = {'J', 'U', 'N', 'K', 1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    const char* name;
    std::vector<uint8_t> picture;
    int32_t desktop_mode;
  };
  const Case cases[] = {{"empty picture", {}, 1}, {"undecodable picture", junk, 1}, {"desktop mode off", FramePicture(), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Surface s = FirstFrame(c.picture, c.desktop_mode, 0, 0);
    ASSERT_EQ(s.width, 16);
    ASSERT_EQ(s.height, 8);
    EXPECT_EQ(s.At(0, 0), kGrey);
  }
}

}  // namespace
}  // namespace kalv

// The showcase intros of the picture layers as the build packs them, played
// headless: what each layer has done after a few hundred frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "demos/showcases.h"
#include "effects/backdrop.h"
#include "effects/bouncing_lens.h"
#include "effects/mirror_band.h"
#include "effects/picture_band.h"
#include "effects/textured_shape.h"
#include "effects/walking_sprites.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

// Loads a packed show block and starts it without a window. The checks here are EXPECT because
// gtest's ASSERT macros need a void function, so a bad block is reported but the engine is still
// returned and the caller's checks run on it.
std::unique_ptr<Engine> StartShowcase(const std::string& name) {
  const std::string path = ShowcaseBlockPath(name);
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators take the raw bytes; formatted extraction would skip whitespace values.
  // A file that fails to open gives an empty vector, so the size check reports it with its path.
  const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(bytes.size(), kDemoBlockSize) << path;
  auto e = std::make_unique<Engine>();
  e->demo = DemoDescription::FromBytes(bytes);
  EXPECT_TRUE(StartHeadlessShow(*e));
  return e;
}

// The count is an upper limit: a show whose fade reaches kFadeEnd stops earlier and keeps the
// state of its last frame.
void RunFrames(Engine& e, int frames) {
  for (int i = 0; i < frames && e.fade.state != kFadeEnd; ++i) RunFrame(e);
}

TEST(PictureShowcaseTest, PictureLayersDrawTogether) {
  auto e = StartShowcase("showcase_pictures");
  RunFrames(*e, 400);
  EXPECT_EQ(StateOf<BackdropState>(*e).fader.Level, 255);
  EXPECT_EQ(StateOf<PictureBandState>(*e).fader.Level, 255);
  EXPECT_NE(StateOf<PictureBandState>(*e).Position, 0.0f);
  EXPECT_EQ(StateOf<MirrorBandState>(*e).ReflectionHeight, 78);
  const LensState& lens = StateOf<LensState>(*e);
  EXPECT_NE(lens.X, 320.0f);
  for (int id : {14, 17, 19, 20}) EXPECT_EQ(e->layers[static_cast<size_t>(id)].visible, 1) << id;
}

TEST(PictureShowcaseTest, EveryShapeWithItsWalkers) {
  for (int shape = 0; shape <= 4; ++shape) {
    SCOPED_TRACE(::testing::Message() << "shape " << shape);
    auto e = StartShowcase("showcase_shape" + std::to_string(shape));
    const ShapeState& s = StateOf<ShapeState>(*e);
    // Shape and mesh must be set by the start itself, as RunFrames has not been called yet.
    EXPECT_EQ(s.Shape, shape);
    EXPECT_NE(s.Mesh, 0u);
    RunFrames(*e, 300);
    const WalkersState& w = StateOf<WalkersState>(*e);
    // A wrong count ends the whole test, so later shapes are not tried.
    ASSERT_EQ(w.Walkers.size(), 12u);
    bool moving = false;
    for (const Walker& k : w.Walkers) moving = moving || k.G != 0.0f;
    EXPECT_TRUE(moving);  // every walker has bounced or landed by now
    EXPECT_EQ(w.fader.Level, 255);
  }
}

// Pixels unlike both neighbours in each direction, which themselves agree:
// the lone specks a texture shrunk point by point leaves behind.
int LoneSpecks(const Surface& f) {
  const auto diff = [](Pixel a, Pixel b) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d += std::abs(static_cast<int>((a >> (8 * c)) & 0xFF) - static_cast<int>((b >> (8 * c)) & 0xFF));
    return d;
  };
  const auto lone = [&](Pixel before, Pixel p, Pixel after) {
    return diff(before, after) < 40 && diff(p, before) > 80 && diff(p, after) > 80;
  };
  int specks = 0;
  for (int y = 1; y + 1 < f.height; ++y) {
    for (int x = 1; x + 1 < f.width; ++x) {
      specks += lone(f.At(x - 1, y), f.At(x, y), f.At(x + 1, y)) && lone(f.At(x, y - 1), f.At(x, y), f.At(x, y + 1));
    }
  }
  return specks;
}

// The pyramid turning a face edge-on (frames 250 to 300) shrinks its texture
// there several times over; the texture's joints must stay lines, not a
// scatter of single pixels.
TEST(PictureShowcaseTest, EdgeOnFaceDoesNotSparkle) {
  auto e = StartShowcase("showcase_shape1");
  RunFrames(*e, 250);
  for (int frame = 250; frame <= 300; frame += 25) {
    EXPECT_LT(LoneSpecks(e->platform.back_buffer), 200) << "frame " << frame;
    RunFrames(*e, 25);
  }
}

// Most pixels of row y that differ from row y - 1 moved sideways by the
// best of a few pixels: diagonal stripes give a small count on every row,
// a step where the picture's last row meets its first a large one.
int RowStep(const Surface& f, int y) {
  int best = f.width;
  for (int shift = -4; shift <= 4; ++shift) {
    int differ = 0;
    for (int x = 4; x + 4 < f.width; ++x) differ += f.At(x, y) != f.At(x + shift, y - 1);
    best = std::min(best, differ);
  }
  return best;
}

// The rolling band (rows 24 to 163) runs its stripes on across the rows
// where the rolled picture joins itself and where its mirror image starts.
TEST(PictureShowcaseTest, RollingBandHasNoSeams) {
  auto e = StartShowcase("showcase_pictures");
  for (int frame : {150, 250, 350}) {
    RunFrames(*e, frame - (frame == 150 ? 0 : 100));
    for (int y = 25; y < 164; ++y) EXPECT_LT(RowStep(e->platform.back_buffer, y), 120) << "frame " << frame << " row " << y;
  }
}

}  // namespace
}  // namespace kalv

/*
 * Draws one textured shape at a time through the engine into a 200 by 200 back buffer and checks
 * the pixels and the shape's state. A test fills a Shape, Prepare writes it into the demo's fields
 * and has the mesh built, Frame clears the screen and draws, and Drawn and At read the result
 * back. The state lives in the engine and is changed by drawing as well, so angles and texture
 * motion depend on how many frames went before.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "effects/textured_shape.h"
#include "tests/layer_test_params.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

constexpr uint32_t kBackground = 0x102030;
// Red is the low byte here, so the 0x00FFFF used for fog below is yellow. Surfaces hold Pixel
// values instead, which is why texels and read-back pixels pass through the colour conversions.
constexpr uint32_t kRed = 0x0000FF;    // engine colours
constexpr uint32_t kGreen = 0x00FF00;

// The defaults give a motionless square that is drawn: culling 1 keeps its winding, and a fog_end
// of 0 leaves fog off. A test sets only what it is about.
struct Shape {
  int32_t shape = kShapeSquare, culling = 1, key = 0, fog_colour = 0;
  float fog_start = 0, fog_end = 0, x = 0, y = 0, z = 3;
  float spin_x = 0, spin_y = 0, spin_z = 0, scroll_u = 0, scroll_v = 0, turn = 0;
  float angle_x = 0, angle_y = 0, angle_z = 0;
};

// Left half red, right half green.
Surface HalfAndHalf() {
  Surface s(2, 1);
  s.Row(0)[0] = PixelFromColour(kRed);
  s.Row(0)[1] = PixelFromColour(kGreen);
  return s;
}

struct Box {
  // The box starts inside out so that the first drawn pixel sets all four sides. With nothing
  // drawn it stays that way, so count has to be looked at before the sides.
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  int count = 0;
};

struct ShapeTest : ::testing::Test {
  Engine e;
  // Refers to state held inside e, so e must be declared first.
  ShapeState& s = StateOf<ShapeState>(e);

  void SetUp() override { ASSERT_TRUE(OpenTestScreen(e, 200, 200)); }
  void Prepare(const Shape& sh) {
    namespace first = field::Layer16Params;
    namespace more = field::Layer16ParamsMore;
    SetField(e.demo, first::Shape, sh.shape);
    SetField(e.demo, first::Culling, sh.culling);
    SetField(e.demo, first::KeyColour, sh.key);
    SetField(e.demo, first::FogColour, sh.fog_colour);
    SetField(e.demo, more::FogStart, sh.fog_start);
    SetField(e.demo, more::FogEnd, sh.fog_end);
    SetField(e.demo, more::X, sh.x);
    SetField(e.demo, more::Y, sh.y);
    SetField(e.demo, more::Z, sh.z);
    SetField(e.demo, more::SpinX, sh.spin_x);
    SetField(e.demo, more::SpinY, sh.spin_y);
    SetField(e.demo, more::SpinZ, sh.spin_z);
    SetField(e.demo, more::ScrollU, sh.scroll_u);
    SetField(e.demo, more::ScrollV, sh.scroll_v);
    SetField(e.demo, more::Turn, sh.turn);
    SetField(e.demo, more::AngleX, sh.angle_x);
    SetField(e.demo, more::AngleY, sh.angle_y);
    SetField(e.demo, more::AngleZ, sh.angle_z);
    ASSERT_TRUE(SetImageSlot(e.demo, slot::Layer16Texture, HalfAndHalf()));
    Begin3DScene(e.platform);
    PrepareShape(e, s);
  }
  void Frame() {
    SelectTarget(e.platform, kBackBuffer);
    ClearTarget(e.platform, kBackground);
    Begin3DMode(e.scene3d, e.platform);
    DrawShape(e, s);
    End3DMode(e.scene3d, e.platform);
  }
  uint32_t At(int x, int y) const { return ColourFromPixel(e.platform.back_buffer.At(x, y)); }
  Box Drawn() const {
    Box b;
    const Surface& bb = e.platform.back_buffer;
    for (int y = 0; y < bb.height; ++y) {
      for (int x = 0; x < bb.width; ++x) {
        // Whatever differs from the clear colour counts as drawn, so no texel or fog colour may
        // equal kBackground.
        if (ColourFromPixel(bb.Row(y)[x]) == kBackground) continue;
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
        ++b.count;
      }
    }
    return b;
  }
};

TEST_F(ShapeTest, MeshesOfTheFiveShapes) {
  struct Case {
    int32_t shape;
    // Three vertices make a triangle: a square is two triangles, 6 vertices, and a cube six such
    // faces, 36. Shapes 5 and -1 are unknown and get no mesh.
    int32_t vertices;
  } cases[] = {{kShapeCube, 36}, {kShapePyramid, 18}, {kShapeTunnel, 24}, {kShapeSquare, 6}, {kShapeTiltedSquare, 6},
               {5, 0}, {-1, 0}};
  for (const Case& c : cases) {
    Shape sh;
    sh.shape = c.shape;
    Prepare(sh);
    SCOPED_TRACE(::testing::Message() << "shape " << c.shape);
    // The cases without a mesh stand last in the table, so the final count of 0 meshes shows that
    // preparing them freed the last real one.
    if (c.vertices == 0) {
      EXPECT_EQ(s.Mesh, 0u);
      Frame();
      EXPECT_EQ(Drawn().count, 0);
      continue;
    }
    ASSERT_NE(s.Mesh, 0u);
    EXPECT_EQ(e.scene3d.meshes.at(s.Mesh).vertex_count, c.vertices);
  }
  // A prepare again frees the mesh it replaces.
  EXPECT_EQ(e.scene3d.meshes.size(), 0u);
}

TEST_F(ShapeTest, SquareExtentMirroredTextureAndCulling) {
  Shape sh;
  Prepare(sh);
  Frame();
  // Corners at depth 4: 2.4142129 / 4 of the half screen (60.36 pixels)
  // around the centre.
  const Box b = Drawn();
  // The edges fall at 100 - 60.36 = 39.64 and 160.36. A pixel is covered when its centre is
  // inside: 40.5 is, 39.5 is not, and on the other side 159.5 is, 160.5 is not.
  EXPECT_EQ(b.x0, 40);
  EXPECT_EQ(b.x1, 159);
  EXPECT_EQ(b.y0, 40);
  EXPECT_EQ(b.y1, 159);
  // The quad runs from +x to -x, so the texture's left half is on the right.
  EXPECT_EQ(At(150, 100), kRed);
  EXPECT_EQ(At(50, 100), kGreen);
  // Seen from the camera it is wound counter-clockwise.
  struct Case {
    // Only 3 removes this winding; 0 and 7, outside the range 1 to 3, draw as well.
    int32_t culling;
    bool drawn;
  } cases[] = {{1, true}, {2, true}, {3, false}, {0, true}, {7, true}};
  for (const Case& c : cases) {
    // Culling is read while drawing, so changing the state is enough and the mesh need not be
    // prepared again.
    s.Culling = c.culling;
    Frame();
    EXPECT_EQ(Drawn().count > 0, c.drawn) << "culling " << c.culling;
    // Culling is off again for whatever follows.
    EXPECT_EQ(e.platform.device.cull_mode, kCullNone);
  }
}

TEST_F(ShapeTest, TiltedSquareLiesFlatBelowTheCentreAndIgnoresSpins) {
  Shape sh;
  sh.shape = kShapeTiltedSquare;
  // For this shape x is the tilt in radians, not a shift: a quarter turn lays the square level.
  sh.x = 1.5707964f;
  sh.z = 4;
  sh.spin_x = 0.3f;
  sh.spin_y = 0.2f;
  Prepare(sh);
  Frame();
  const Box first = Drawn();
  ASSERT_GT(first.count, 0);
  // One unit below the eye, from depth 3 to 5: entirely in the lower half.
  EXPECT_GT(first.y0, 100);
  // Its near edge at depth 3: 100 + 2.4142129 / 3 x 100 = 180.47, so the
  // last row whose centre it covers is 179.
  EXPECT_EQ(first.y1, 179);
  // If the spins were applied, this second frame would show the square turned, with another pixel
  // count or top row.
  Frame();
  const Box second = Drawn();
  EXPECT_EQ(second.count, first.count);
  EXPECT_EQ(second.y0, first.y0);
}

TEST_F(ShapeTest, FogStartEqualToFogEndIsAStep) {
  struct Case {
    // An end of 0 turns fog off whatever the start is. With equal values the depth 4 is compared
    // with the step: nearer than 5 stays clear, beyond 3 is all fog. From 0 to 100 only 4 percent
    // of the fog applies.
    float start, end;
    bool fogged;
  } cases[] = {{10, 0, false}, {5, 5, false}, {3, 3, true}, {0, 100, false}};
  for (const Case& c : cases) {
    e.platform.device = Device3D{};  // fog off again
    Shape sh;
    sh.fog_start = c.start;
    sh.fog_end = c.end;
    sh.fog_colour = 0x00FFFF;
    Prepare(sh);
    SCOPED_TRACE(::testing::Message() << "fog " << c.start << " to " << c.end);
    EXPECT_EQ(e.platform.device.fog_enable, c.end != 0.0f);
    Frame();
    // The square lies at depth 4.
    if (c.fogged) {
      EXPECT_EQ(At(150, 100), 0x00FFFFu);
    } else if (c.end == 100) {
      EXPECT_NE(At(150, 100), kRed);  // partly fogged
      EXPECT_NE(At(150, 100), 0x00FFFFu);
    } else {
      EXPECT_EQ(At(150, 100), kRed);
    }
  }
}

TEST_F(ShapeTest, TextureMotion) {
  Shape sh;
  sh.scroll_u = 0.01f;
  sh.turn = 0.05f;
  Prepare(sh);
  for (int i = 0; i < 100; ++i) Frame();
  // Each frame adds 0.01, and U is not folded back at 1. The tolerance takes up the rounding of
  // 100 float additions.
  EXPECT_NEAR(s.U, 1.0f, 1e-4f);
  EXPECT_EQ(s.TextureAngle, 0.0f);  // scrolling wins over turning
  EXPECT_TRUE(e.platform.device.texture_transform);
  // Without a scroll step the turn gets its chance, and one frame adds one step of 0.05.
  s.ScrollU = 0;
  Frame();
  EXPECT_FLOAT_EQ(s.TextureAngle, 0.05f);
  // Prepared again, the texture motion continues.
  Prepare(sh);
  EXPECT_NEAR(s.U, 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(s.TextureAngle, 0.05f);
}

TEST_F(ShapeTest, AnglesAccumulateAndReleaseFreesTheMesh) {
  Shape sh;
  sh.shape = kShapeCube;
  sh.culling = 3;
  sh.spin_y = 0.5f;
  sh.angle_y = 1.0f;
  Prepare(sh);
  Frame();
  Frame();
  // The angle starts at 1.0 and each frame adds the spin of 0.5: 1.5, then 2.0.
  EXPECT_FLOAT_EQ(s.AngleY, 2.0f);
  ReleaseShape(e, s);
  EXPECT_EQ(s.Mesh, 0u);
  EXPECT_TRUE(e.scene3d.meshes.empty());
  // Drawing after the release must be harmless: the mesh handle is 0, as for an unknown shape.
  Frame();
  EXPECT_EQ(Drawn().count, 0);
}

}  // namespace
}  // namespace kalv

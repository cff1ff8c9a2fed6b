/*
 * Runs the 3D scene functions against a small back buffer and checks device fields or chosen
 * pixels. A Scene3D holds the camera, matrices, viewport and meshes, while the Platform holds the
 * device state, sprites and pixels, so many calls take both. A mesh goes through BeginMesh, the
 * Add calls and FinishMesh, whose handle then serves DrawMesh and FreeMesh. Tests that look at
 * drawn meshes call Begin3DMode first, since it sets the projection and depth states.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "fxlib/scene3d.h"
#include "platform/backend/backend.h"
#include "platform/platform.h"

namespace kalv {
namespace {

constexpr float kHalfPi = 1.57079632679f;
constexpr Pixel kWhite = 0xFFFFFFu;

// Gives each test a fresh platform and scene, with a 64 x 48 target whose centre is pixel (32,
// 24). The scene is already begun, so the device exists before the test body runs.
struct Scene3DTest : ::testing::Test {
  Platform p;
  Scene3D scene;
  void SetUp() override {
    InitPlatform(p, nullptr, 1);
    p.back_buffer.Resize(64, 48);
    Begin3DScene(p);
  }

  // A texture-capable sprite with the given pixels.
  void MakeTextureSprite(uint32_t n, int w, int h, const std::vector<Pixel>& pixels) {
    // A failed ASSERT leaves this helper but not the calling test.
    ASSERT_TRUE(CreateSprite(p, n, w, h, kSpriteTexture));
    // Replaces the whole pixel array without touching the surface's size, so the list must hold w
    // x h entries, row by row from the top.
    FindSprite(p, n)->texture->surface.pixels = pixels;
  }

  // Builds a square facing the camera, its corners given as top left, top right, bottom left,
  // bottom right. The success values differ by call: BeginMesh gives 0, AddMeshQuad gives -1, and
  // FinishMesh gives a handle that is not 0.
  MeshHandle SquareMesh(float half, float z) {
    EXPECT_EQ(BeginMesh(scene, p), 0);
    EXPECT_EQ(AddMeshQuad(scene, p, {-half, half, z}, {half, half, z}, {-half, -half, z}, {half, -half, z}), -1);
    return FinishMesh(scene, p);
  }
};

TEST_F(Scene3DTest, StartsWithTheFixedProjectionAndACameraAtTheOrigin) {
  const Matrix4& m = scene.ProjectionMatrix;
  // About 1 / tan(22.5 degrees), a 45 degree field of view. The same factor serves both axes, so a
  // square comes out wider than high on the 64 x 48 target.
  EXPECT_FLOAT_EQ(m.m[0][0], 2.4142129f);
  EXPECT_FLOAT_EQ(m.m[1][1], 2.4142129f);
  // This is far / (far - near) for a near plane of 1 and a far plane of 1000: 1000 / 999. The 1 in
  // m[2][3] copies the depth into w for the perspective divide.
  EXPECT_FLOAT_EQ(m.m[2][2], 1.001001f);
  EXPECT_FLOAT_EQ(m.m[2][3], 1.0f);
  EXPECT_FLOAT_EQ(m.m[3][2], -1.001001f);
  EXPECT_EQ(m.m[3][3], 0.0f);
  EXPECT_EQ(m.m[0][1], 0.0f);
  EXPECT_EQ(scene.CameraPosition.x, 0.0f);
  EXPECT_EQ(scene.ViewMatrix.m[3][2], 0.0f);
  EXPECT_EQ(scene.ViewMatrix.m[3][3], 1.0f);
}

TEST_F(Scene3DTest, Begin3DModeAndEnd3DModeSetTheDeviceStates) {
  // Magnifying follows quad_bilinear, so both settings are tried.
  p.quad_bilinear = false;
  EXPECT_EQ(Begin3DMode(scene, p), 0);
  EXPECT_FLOAT_EQ(p.device.projection.m[0][0], 2.4142129f);
  EXPECT_TRUE(p.device.z_enable);
  EXPECT_FALSE(p.device.lighting);
  EXPECT_FALSE(p.device.mag_linear);
  p.quad_bilinear = true;
  // Set by hand so that the false below proves Begin3DMode resets it, whatever quad_bilinear says.
  p.device.min_linear = true;
  Begin3DMode(scene, p);
  EXPECT_TRUE(p.device.mag_linear);
  EXPECT_FALSE(p.device.min_linear);
  End3DMode(scene, p);
  EXPECT_FALSE(p.device.z_enable);
  EXPECT_TRUE(p.device.lighting);
}

TEST_F(Scene3DTest, MoveCameraToSetsPositionAndViewTransform) {
  // Starts the second move from a point other than the origin. Adding rounded differences could
  // miss the target by a last bit, which the exact comparisons below would catch.
  MoveCameraTo(scene, p, 1.5f, -2.0f, 3.25f);
  MoveCameraTo(scene, p, 0.1f, 0.2f, 0.3f);  // moves by differences, lands exactly
  EXPECT_EQ(scene.CameraPosition.x, 0.1f);
  EXPECT_EQ(scene.CameraPosition.y, 0.2f);
  EXPECT_EQ(scene.CameraPosition.z, 0.3f);
  const Matrix4& v = p.device.view;
  // The view moves the world opposite to the camera, so the translation row holds the negated
  // position.
  EXPECT_EQ(v.m[3][0], -0.1f);
  EXPECT_EQ(v.m[3][1], -0.2f);
  EXPECT_EQ(v.m[3][2], -0.3f);
  EXPECT_EQ(v.m[3][3], 1.0f);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(v.m[r][c], r == c ? 1.0f : 0.0f);
}

TEST_F(Scene3DTest, CameraMovesTheSceneTheOtherWay) {
  // A square at the origin seen from (0, 0, -10) appears centred.
  Begin3DMode(scene, p);
  MoveCameraTo(scene, p, 0, 0, -10);
  // At depth 10 the half width of 0.5 becomes 0.5 x 2.414 / 10 x 32, about 3.9 pixels. The square
  // spans columns 28 to 36, which leaves column 10 empty.
  const MeshHandle mesh = SquareMesh(0.5f, 0);
  DrawMesh(scene, p, mesh, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(p.back_buffer.At(32, 24), kWhite);
  EXPECT_EQ(p.back_buffer.At(10, 24), 0u);
}

TEST_F(Scene3DTest, Clear3DWithRedIsRed) {
  Clear3D(scene, p, 0x0000FF);  // engine colour (255, 0, 0)
  EXPECT_EQ(p.back_buffer.At(0, 0), PixelRGB(255, 0, 0));
  EXPECT_EQ(p.back_buffer.At(63, 47), PixelRGB(255, 0, 0));
}

TEST_F(Scene3DTest, Clear3DClearsOnlyTheViewport) {
  SetViewport3D(scene, p, 4, 8, 10, 6);
  EXPECT_EQ(scene.ViewportRect.x, 4);
  EXPECT_EQ(scene.ViewportRect.height, 6);
  EXPECT_EQ(scene.ViewportRect.max_z, 1.0f);
  Clear3D(scene, p, 0x00FF00);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      // The viewport is given as x, y, width, height: columns 4 to 13 and rows 8 to 13, with the
      // far edges excluded.
      const bool inside = x >= 4 && x < 14 && y >= 8 && y < 14;
      ASSERT_EQ(p.back_buffer.At(x, y), inside ? PixelRGB(0, 255, 0) : 0u) << x << "," << y;
    }
  }
}

TEST_F(Scene3DTest, SetFogSwapsTheColourAndOffOnlyDisables) {
  // Engine colours keep red in the low byte, so 0x332211 is red 0x11, green 0x22, blue 0x33.
  SetFog(scene, p, 1, 10.0f, 50.0f, 0x332211);
  EXPECT_TRUE(p.device.fog_enable);
  EXPECT_TRUE(p.device.fog_linear);
  EXPECT_EQ(p.device.fog_start, 10.0f);
  EXPECT_EQ(p.device.fog_end, 50.0f);
  EXPECT_EQ(p.device.fog_colour, PixelRGB(0x11, 0x22, 0x33));
  // The other arguments differ from the first call on purpose: switching off must ignore them and
  // leave the stored range and colour alone.
  SetFog(scene, p, 0, 1.0f, 2.0f, 0);
  EXPECT_FALSE(p.device.fog_enable);
  EXPECT_EQ(p.device.fog_start, 10.0f);
  EXPECT_EQ(p.device.fog_colour, PixelRGB(0x11, 0x22, 0x33));
}

TEST_F(Scene3DTest, SetCullModeTakesTheThreeModes) {
  SetCullMode(scene, p, kCullClockwise);
  EXPECT_EQ(p.device.cull_mode, kCullClockwise);
  SetCullMode(scene, p, 7);  // refused
  EXPECT_EQ(p.device.cull_mode, kCullClockwise);
  SetCullMode(scene, p, kCullNone);
  EXPECT_EQ(p.device.cull_mode, kCullNone);

  // Its cull mode keeps the default, counter-clockwise, because the call below does nothing
  // without a device.
  Platform fresh;  // no device yet
  SetCullModeIfDevice(scene, fresh, kCullNone);
  EXPECT_EQ(fresh.device.cull_mode, kCullCounterClockwise);
  SetCullModeIfDevice(scene, p, kCullCounterClockwise);
  EXPECT_EQ(p.device.cull_mode, kCullCounterClockwise);
}

TEST_F(Scene3DTest, MeshQuadUsesTheTemplateCorners) {
  ASSERT_EQ(BeginMesh(scene, p), 0);
  // In each point y is x + 1 and z is x + 2, so x alone identifies a corner in the table below.
  const Point3D a{1, 2, 3}, b{4, 5, 6}, c{7, 8, 9}, d{10, 11, 12};
  EXPECT_EQ(AddMeshQuad(scene, p, a, b, c, d), -1);
  EXPECT_EQ(AddMeshTriangle(scene, p, d, c, b), -1);
  const MeshHandle mesh = FinishMesh(scene, p);
  ASSERT_NE(mesh, 0u);
  const Mesh3D& m = scene.meshes.at(mesh);
  ASSERT_EQ(m.vertex_count, 9);
  ASSERT_EQ(m.vertex_buffer.size(), 9u);
  struct Want {
    float x, u, v;
  };
  // (p1, p2, p3), (p2, p4, p3), then the triangle (d, c, b).
  const Want want[9] = {{1, 0, 0}, {4, 1, 0}, {7, 0, 1}, {4, 1, 0}, {10, 1, 1}, {7, 0, 1},
                        {10, 0, 0}, {7, 1, 0}, {4, 0, 1}};
  // A quad is stored as two triangles, six vertices, and the lone triangle adds three. The shared
  // corners p2 and p3 are repeated with the same texture coordinates.
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(m.vertex_buffer[i].x, want[i].x) << i;
    EXPECT_EQ(m.vertex_buffer[i].y, want[i].x + 1) << i;
    EXPECT_EQ(m.vertex_buffer[i].z, want[i].x + 2) << i;
    EXPECT_EQ(m.vertex_buffer[i].u, want[i].u) << i;
    EXPECT_EQ(m.vertex_buffer[i].v, want[i].v) << i;
  }
  // FinishMesh also ends the construction, so another mesh needs its own BeginMesh.
  EXPECT_FALSE(scene.mesh_under_construction.active);
  FreeMesh(scene, p, mesh);
  EXPECT_TRUE(scene.meshes.empty());
}

TEST_F(Scene3DTest, MeshBuildingFailures) {
  // Nothing begun: adding and finishing fail.
  EXPECT_EQ(AddMeshQuad(scene, p, {}, {}, {}, {}), 0);
  EXPECT_EQ(AddMeshTriangle(scene, p, {}, {}, {}), 0);
  EXPECT_EQ(FinishMesh(scene, p), 0u);
  // Begun with no faces: no mesh.
  ASSERT_EQ(BeginMesh(scene, p), 0);
  EXPECT_EQ(FinishMesh(scene, p), 0u);
  // More vertices than a vertex buffer holds: FinishMesh fails, all is freed.
  ASSERT_EQ(BeginMesh(scene, p), 0);
  // Each quad adds six vertices, so one quad more than kMaxMeshVertices / 6 passes the limit.
  // Adding still succeeds; the limit is applied by FinishMesh.
  for (int i = 0; i < kMaxMeshVertices / 6 + 1; ++i) ASSERT_EQ(AddMeshQuad(scene, p, {}, {}, {}, {}), -1);
  EXPECT_EQ(FinishMesh(scene, p), 0u);
  EXPECT_TRUE(scene.mesh_under_construction.block.empty());
  EXPECT_TRUE(scene.meshes.empty());
  // Drawing or freeing an unknown mesh does nothing.
  DrawMesh(scene, p, 12345, 0, 0, 10, 0, 0, 0);
  FreeMesh(scene, p, 12345);
  EXPECT_EQ(p.back_buffer.At(32, 24), 0u);
}

TEST_F(Scene3DTest, DrawMeshRestoresTheWorldTransform) {
  Begin3DMode(scene, p);
  const MeshHandle mesh = SquareMesh(1, 0);
  // A world matrix other than identity, so that a DrawMesh which merely reset it to identity would
  // fail.
  p.device.world.m[3][0] = 0.25f;
  p.device.world.m[1][2] = 0.5f;
  const Matrix4 before = p.device.world;
  DrawMesh(scene, p, mesh, 0, 0, 10, 0.3f, 0.2f, 0.1f);
  // Shows that the mesh really was drawn; a DrawMesh that returned early would leave the matrix
  // unchanged too.
  EXPECT_GT(p.back_buffer.At(32, 24), 0u);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(p.device.world.m[r][c], before.m[r][c]);
}

TEST_F(Scene3DTest, DrawMeshTurnsAboutZThenYThenXThenMoves) {
  // A small cube around a local point, drawn at (0, 0, 10) with two quarter
  // turns; where it lands shows the order. Screen rows and columns: centre
  // (32, 24); one unit right at depth 10 is column 39.7, one unit up row 18.2,
  // one unit down row 29.8.
  struct Case {
    Point3D local;
    float rx, ry, rz;
    int x, y;            // pixel the cube covers
    int wrong_x, wrong_y;  // where the other order would put it
  };
  // The cube's half size of 0.15 is about 1.2 columns and 0.9 rows at depth 10. Around column 39.7
  // it spans 38.6 to 40.9 and so covers the centre of pixel 39; around row 18.2 it covers pixel
  // 18.
  const Case cases[] = {
      {{1, 0, 0}, kHalfPi, 0, kHalfPi, 32, 24, 32, 18},  // Z then X: (0, 0, 1); X then Z: (0, 1, 0)
      {{1, 0, 0}, 0, kHalfPi, kHalfPi, 32, 18, 32, 24},  // Z then Y: (0, 1, 0); Y then Z: (0, 0, -1)
      {{0, 0, 1}, kHalfPi, kHalfPi, 0, 39, 24, 32, 29},  // Y then X: (1, 0, 0); X then Y: (0, -1, 0)
  };
  Begin3DMode(scene, p);
  // Opposite faces below are built with the same corner order, so one of each pair winds the wrong
  // way and culling would drop it.
  SetCullMode(scene, p, kCullNone);
  for (const Case& c : cases) {
    const float h = 0.15f;
    const Point3D o = c.local;
    auto at = [&](float dx, float dy, float dz) { return Point3D{o.x + dx, o.y + dy, o.z + dz}; };
    ASSERT_EQ(BeginMesh(scene, p), 0);
    for (int axis = 0; axis < 3; ++axis) {
      for (float side : {-h, h}) {
        Point3D q[4];
        const float s[4][2] = {{-h, h}, {h, h}, {-h, -h}, {h, -h}};
        for (int k = 0; k < 4; ++k) {
          // Puts the fixed side on the current axis and spreads the two square coordinates over
          // the other two. Axis 0 gives (side, s0, s1), axis 1 (s0, side, s1) and axis 2 (s0, s1,
          // side).
          const float d[3] = {axis == 0 ? side : s[k][0], axis == 1 ? side : (axis == 0 ? s[k][0] : s[k][1]),
                              axis == 2 ? side : s[k][1]};
          q[k] = at(d[0], d[1], d[2]);
        }
        AddMeshQuad(scene, p, q[0], q[1], q[2], q[3]);
      }
    }
    const MeshHandle cube = FinishMesh(scene, p);
    ASSERT_NE(cube, 0u);
    // Resizing to the same size serves to blank the picture, so pixels from the previous case
    // can't satisfy or spoil the checks.
    p.back_buffer.Resize(64, 48);
    DrawMesh(scene, p, cube, 0, 0, 10, c.rx, c.ry, c.rz);
    EXPECT_EQ(p.back_buffer.At(c.x, c.y), kWhite) << c.x << "," << c.y;
    EXPECT_EQ(p.back_buffer.At(c.wrong_x, c.wrong_y), 0u) << c.wrong_x << "," << c.wrong_y;
    FreeMesh(scene, p, cube);
  }
}

TEST_F(Scene3DTest, CubeFacesByCullMode) {
  // Layer 16's cube at depth 5 with a texture left A, right B. The near face
  // (z = -1) winds clockwise and shows the texture upright; the far face
  // (z = 1) seen from inside is mirrored. Culling 3 leaves the near face,
  // culling 2 the far one.
  const Pixel a = PixelRGB(200, 0, 0), b = PixelRGB(0, 0, 200);
  MakeTextureSprite(3, 2, 1, {a, b});
  Begin3DMode(scene, p);
  MoveCameraTo(scene, p, 0, 0, 0);
  ASSERT_EQ(BeginMesh(scene, p), 0);
  // The first corner of a face takes u = 0. On the near face, the fifth, that is x = -1; on the
  // far face, the second, it is x = 1, which is why that one appears mirrored.
  const Point3D faces[6][4] = {
      {{1, -1, 1}, {-1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},  {{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
      {{-1, 1, 1}, {1, 1, 1}, {-1, 1, -1}, {1, 1, -1}},      {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}},
      {{-1, 1, -1}, {1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},  {{1, 1, -1}, {1, 1, 1}, {1, -1, -1}, {1, -1, 1}},
  };
  for (const auto& f : faces) ASSERT_EQ(AddMeshQuad(scene, p, f[0], f[1], f[2], f[3]), -1);
  const MeshHandle cube = FinishMesh(scene, p);
  ASSERT_NE(cube, 0u);
  SetMeshTexture(scene, p, 3);
  struct Case {
    int cull;
    Pixel left, right;
  };
  for (const Case& c : {Case{kCullCounterClockwise, a, b}, Case{kCullClockwise, b, a}}) {
    p.back_buffer.Resize(64, 48);
    SetCullMode(scene, p, c.cull);
    DrawMesh(scene, p, cube, 0, 0, 5, 0, 0, 0);
    // Columns 30 and 34 lie on either side of the centre, where the two texels meet.
    EXPECT_EQ(p.back_buffer.At(30, 24), c.left) << "cull " << c.cull;
    EXPECT_EQ(p.back_buffer.At(34, 24), c.right) << "cull " << c.cull;
  }
}

TEST_F(Scene3DTest, TextureOffsetAndRotationMoveTheTexels) {
  // A 4 x 4 texture over the whole 8 x 8 target (a square at depth 10 that
  // fills the field of view): each texel covers 2 x 2 pixels.
  p.back_buffer.Resize(8, 8);
  std::vector<Pixel> texels;
  // Red runs from 1 to 16, so all texels differ and none equals an undrawn pixel.
  for (uint32_t i = 0; i < 16; ++i) texels.push_back(PixelRGB(i + 1, 0, 0));
  MakeTextureSprite(5, 4, 4, texels);
  // Wraps both indexes into 0 to 3, negatives included: row -2 gives (-2 + 4) % 4 = 2.
  auto texel = [&](int col, int row) { return texels[static_cast<size_t>(((row % 4 + 4) % 4) * 4 + (col % 4 + 4) % 4)]; };
  Begin3DMode(scene, p);
  // Dividing the depth by the projection factor puts the square's edges exactly on the edges of
  // the view.
  const float half = 10.0f / 2.4142129f;
  const MeshHandle mesh = SquareMesh(half, 0);
  SetMeshTexture(scene, p, 5);

  // One transform setup, with functions giving the texel column and row expected at a pixel. The
  // lambdas capture nothing, so they convert to plain function pointers.
  struct Case {
    const char* name;
    void (*set)(Scene3D&, Platform&);
    int (*col)(int x, int y);
    int (*row)(int x, int y);
  };
  // Offsets are fractions of the texture: 0.25 of 4 texels is one column on, and -0.5 is two rows
  // back.
  const Case cases[] = {
      {"none", [](Scene3D&, Platform&) {}, [](int x, int) { return x / 2; }, [](int, int y) { return y / 2; }},
      {"offset u", [](Scene3D& s, Platform& q) { SetTextureOffset(s, q, 0.25f, 0); },
       [](int x, int) { return x / 2 + 1; }, [](int, int y) { return y / 2; }},
      {"offset v", [](Scene3D& s, Platform& q) { SetTextureOffset(s, q, 0, -0.5f); },
       [](int x, int) { return x / 2; }, [](int, int y) { return y / 2 - 2; }},
      // (s, t) -> (-t, s): column 3 - y / 2, row x / 2.
      {"rotation", [](Scene3D& s, Platform& q) { SetTextureRotation(s, q, kHalfPi); },
       [](int, int y) { return 3 - y / 2; }, [](int x, int) { return x / 2; }},
      {"rotation then offset 0", [](Scene3D& s, Platform& q) {
         // The later call replaces the whole transform rather than adding to it, so an offset of 0
         // also removes the rotation.
         SetTextureRotation(s, q, kHalfPi);
         SetTextureOffset(s, q, 0, 0);
       },
       [](int x, int) { return x / 2; }, [](int, int y) { return y / 2; }},
      {"offset then rotation 0", [](Scene3D& s, Platform& q) {
         // The same holds the other way round: a rotation of 0 wipes the offset.
         SetTextureOffset(s, q, 0.25f, 0.25f);
         SetTextureRotation(s, q, 0);
       },
       [](int x, int) { return x / 2; }, [](int, int y) { return y / 2; }},
  };
  for (const Case& c : cases) {
    // The transform stays on the device between draws, so it is cleared before each case.
    SetTextureOffset(scene, p, 0, 0);
    c.set(scene, p);
    p.back_buffer.Resize(8, 8);
    DrawMesh(scene, p, mesh, 0, 0, 10, 0, 0, 0);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        ASSERT_EQ(p.back_buffer.At(x, y), texel(c.col(x, y), c.row(x, y))) << c.name << " at " << x << "," << y;
  }
  // A zero offset switches the texture transform off altogether instead of leaving an identity
  // matrix enabled.
  SetTextureOffset(scene, p, 0, 0);
  EXPECT_FALSE(p.device.texture_transform);
}

TEST_F(Scene3DTest, MeshTextureOfAnUnknownSpriteIsWhite) {
  MakeTextureSprite(5, 1, 1, {PixelRGB(1, 2, 3)});
  // A known sprite is set first, so the null below shows that an unknown number removes the old
  // texture rather than keeping it.
  SetMeshTexture(scene, p, 5);
  EXPECT_NE(p.device.texture, nullptr);
  SetMeshTexture(scene, p, 99);
  EXPECT_EQ(p.device.texture, nullptr);
}

TEST_F(Scene3DTest, DrawMeshFollowsQuadBlending) {
  Begin3DMode(scene, p);
  MakeTextureSprite(5, 1, 1, {PixelRGB(10, 20, 30)});
  SetMeshTexture(scene, p, 5);
  // Large enough to cover the whole target at depth 10, so any pixel may be sampled.
  const MeshHandle mesh = SquareMesh(100, 0);
  for (Pixel& px : p.back_buffer.pixels) px = PixelRGB(250, 1, 2);
  SetQuadBlending(p, true);
  DrawMesh(scene, p, mesh, 0, 0, 10, 0, 0, 0);
  // Blending adds channel by channel and stops at 255: 250 + 10 gives 255, 1 + 20 gives 21, 2 + 30
  // gives 32.
  EXPECT_EQ(p.back_buffer.At(5, 5), PixelRGB(255, 21, 32));
  SetQuadBlending(p, false);
  // Lies at the same depth as the first draw, which must not hide it.
  DrawMesh(scene, p, mesh, 0, 0, 10, 0, 0, 0);
  EXPECT_EQ(p.back_buffer.At(5, 5), PixelRGB(10, 20, 30));
}

TEST_F(Scene3DTest, RenderTargetSwitching) {
  ASSERT_TRUE(MakeRenderTargetSprite(p, 7, 16, 8));
  EXPECT_EQ(SpriteWidth(p, 7), 16);
  EXPECT_EQ(RenderTargetSurface(p), &p.back_buffer);

  SetRenderTarget3D(p, 7);
  EXPECT_EQ(p.render_target_3d, 7);
  EXPECT_TRUE(p.device.in_scene);  // ended and begun again
  // Points into the sprite's own texture, so it must not be read once FreeSprite has run below.
  Surface* band = &FindSprite(p, 7)->texture->surface;
  EXPECT_EQ(RenderTargetSurface(p), band);
  Clear3D(scene, p, 0x0000FF);
  // The far corner of the 16 x 8 sprite, showing that the clear covers the new target and not a
  // smaller area.
  EXPECT_EQ(band->At(15, 7), PixelRGB(255, 0, 0));
  EXPECT_EQ(p.back_buffer.At(0, 0), 0u);

  // Meshes draw into the sprite too.
  Begin3DMode(scene, p);
  const MeshHandle mesh = SquareMesh(100, 0);
  DrawMesh(scene, p, mesh, 0, 0, 10, 0, 0, 0);
  EXPECT_EQ(band->At(3, 3), kWhite);
  EXPECT_EQ(p.back_buffer.At(3, 3), 0u);

  SetRenderTarget3D(p, kBackBuffer);
  EXPECT_EQ(RenderTargetSurface(p), &p.back_buffer);
  SetRenderTarget3D(p, 4242);  // unknown: the back buffer
  EXPECT_EQ(p.render_target_3d, kBackBuffer);

  // Outside a scene only the target changes.
  End3DScene(p);
  SetRenderTarget3D(p, 7);
  EXPECT_FALSE(p.device.in_scene);
  EXPECT_EQ(RenderTargetSurface(p), band);
  // Freeing the sprite that is the current target makes the lookup fall back to the back buffer,
  // with no further SetRenderTarget3D.
  FreeSprite(p, 7);
  EXPECT_EQ(RenderTargetSurface(p), &p.back_buffer);
  // A width of 0 is refused.
  EXPECT_FALSE(MakeRenderTargetSprite(p, 8, 0, 8));
}

TEST_F(Scene3DTest, AttachAndDetachDepthBuffer) {
  // The device exists already (the scene was begun): Attach3D changes nothing.
  EXPECT_EQ(Attach3D(scene, p), 0);
  // Nothing was attached by the call above, so there is nothing to detach and the answer is -1.
  EXPECT_EQ(Detach3D(scene, p), -1);

  Platform fresh;
  // Without a device the attach does take effect, so the first detach succeeds with 0 and the
  // second finds nothing left.
  EXPECT_EQ(Attach3D(scene, fresh), 0);
  EXPECT_EQ(Detach3D(scene, fresh), 0);
  EXPECT_EQ(Detach3D(scene, fresh), -1);
}

TEST_F(Scene3DTest, TwoScenesAreIndependent) {
  // Never passed to a call, so any change in it would mean that the camera or the mesh table is
  // shared between scenes.
  Scene3D other;
  MoveCameraTo(scene, p, 1, 2, 3);
  EXPECT_EQ(other.CameraPosition.x, 0.0f);
  const MeshHandle mesh = SquareMesh(1, 0);
  EXPECT_TRUE(other.meshes.empty());
  EXPECT_EQ(scene.meshes.count(mesh), 1u);
}

}  // namespace
}  // namespace kalv

/*
 * Loads small vector objects from definition text, draws them through the software rasteriser into
 * the back buffer and checks the result by pixel colours, bounds and the object's pose and motion
 * state. The base fixture drives the effects library directly: load a text, adjust the pose or
 * records, draw, read the screen. The derived fixture goes through the layer above it, whose input
 * is raw bytes in the demo description; these must be written before the layer is prepared, and
 * prepared before it draws. Pose, points and motion phases persist between draws within a test, so
 * the order of calls matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "base/value_helpers.h"
#include "effects/vector_object_layer.h"
#include "fxlib/effects_library.h"
#include "fxlib/object_text.h"
#include "fxlib/vector_object.h"
#include "layer_screen.h"

namespace kalv {
namespace {

constexpr Pixel kRed = PixelRGB(200, 0, 0);
constexpr Pixel kGreen = PixelRGB(0, 200, 0);
constexpr Pixel kWhite = PixelRGB(255, 255, 255);

// A 100 x 100 square about the origin at depth z, in colour 1 (red).
std::string Square(int z, int colour = 1, int shade = 0) {
  const std::string zs = std::to_string(z);
  // The header numbers are last indices, not counts: "Points = 3" announces points 0 to 3, and
  // "Surfaces = 0" a single face. Poly lists four corner indices, then the colour number, 255 and
  // the shade value.
  return "Points = 3\nData -50, -50, " + zs + "\nData 50, -50, " + zs + "\nData 50, 50, " + zs +
         "\nData -50, 50, " + zs + "\nSurfaces = 0\nPoly 0, 1, 2, 3, " + std::to_string(colour) + ", 255, " +
         std::to_string(shade) + "\nColor 1, 200, 0, 0\nColor 2, 0, 200, 0\n";
}

struct VectorObject : ::testing::Test {
  LayerContext c;
  // A fatal failure here makes gtest skip the test body, so no test draws on a screen that failed
  // to open.
  void SetUp() override { ASSERT_TRUE(OpenLayerScreen(c, 640, 480)); }
  // The loader gets a view of the string's bytes. Callers often pass a temporary, which lives only
  // until the statement that calls Load ends.
  void Load(const std::string& text) {
    LoadVectorObject(c.fxlib, c.platform, c.helpers,
                     {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  }
  // Drawing does not clear the screen, so tests that draw several cases clear it themselves first.
  void Draw() { DrawVectorObject(c.fxlib, c.platform, c.scene3d); }
  const Surface& Screen() { return c.platform.back_buffer; }
};

TEST_F(VectorObject, SquareCoversItsProjectedColumnsAndRows) {
  struct Case {
    int32_t offset_z;
    Rect covered;
  };
  // 50 x 256 / 485 = 26.39 and 50 x 256 / 585 = 21.88 pixels from the
  // screen's centre; the right and bottom edges are not covered.
  const Case cases[] = {{0, {294, 214, 52, 52}}, {100, {298, 218, 44, 44}}};
  for (const Case& k : cases) {
    // The second square is smaller than the first; without clearing, the old pixels would keep the
    // bounds at 52.
    ClearTarget(c.platform, 0);
    Load(Square(0));
    SetObjectOffset(c.fxlib.Vector.Pose, Axis::Z, k.offset_z);
    Draw();
    const Rect r = PixelBounds(Screen(), kRed);
    EXPECT_EQ(r.x, k.covered.x) << k.offset_z;
    EXPECT_EQ(r.y, k.covered.y);
    EXPECT_EQ(r.w, k.covered.w);
    EXPECT_EQ(r.h, k.covered.h);
    // The bounds alone would also accept an outline or a face with holes; the number of lit pixels
    // has to fill the box, 52 x 52 = 2704 in the first case.
    EXPECT_EQ(LitPixels(Screen()), r.w * r.h);
  }
}

TEST_F(VectorObject, FacesAreDrawnFarthestFirst) {
  // Two overlapping squares: the red one nearer (depth 0), the green one
  // farther (depth 50) although it comes later in the text.
  Load("Points = 7\nData -50,-50,0\nData 50,-50,0\nData 50,50,0\nData -50,50,0\n"
       "Data 0,-50,50\nData 100,-50,50\nData 100,50,50\nData 0,50,50\n"
       "Surfaces = 1\nPoly 0,1,2,3,1,255,0\nPoly 4,5,6,7,2,255,0\nColor 1,200,0,0\nColor 2,0,200,0\n");
  Draw();
  // At depth 50 the scale is 256 / 535, so the green square spans columns 320 to 367, while the
  // red one spans 294 to 345. Column 330 lies in both and 350 only in green.
  EXPECT_EQ(Screen().At(330, 240), kRed);    // where both lie
  EXPECT_EQ(Screen().At(350, 240), kGreen);  // only the green one
}

// Black is the colour quads' transparent colour: a face of colour 0, which
// the authoring tool's "Colors = " line makes black, is not drawn; a colour
// only just above black is.
TEST_F(VectorObject, BlackFacesAreTransparent) {
  struct Case {
    const char* colour_line;
    Pixel centre;
  } cases[] = {{"Colors = 2\n", kWhite}, {"Color 0, 0, 0, 0\n", kWhite}, {"Color 0, 1, 1, 1\n", PixelRGB(1, 1, 1)}};
  for (const Case& k : cases) {
    // On a white ground a face painted black would show, so white at the centre means that nothing
    // was drawn there.
    ClearTarget(c.platform, 0xFFFFFF);
    // The extra line comes after the square's own colours and is what sets colour 0, the colour of
    // this face.
    Load(Square(0, 0) + k.colour_line);
    Draw();
    EXPECT_EQ(Screen().At(320, 240), k.centre) << k.colour_line;
    EXPECT_EQ(Screen().At(10, 10), kWhite) << k.colour_line;
  }
}

TEST_F(VectorObject, ShadingDarkensFartherAndLightensNearerFaces) {
  MakeShadeQuads(c.fxlib, c.platform, c.helpers);
  struct Case {
    int z;  // every corner at this depth: spread 4 x |z| (x and y tie)
    bool darker;
  };
  for (const Case& k : {Case{10, true}, Case{-10, false}}) {
    ClearTarget(c.platform, 0);
    Load(Square(k.z, 1, 4));  // shade factor 10: amount = 40 / (40 / 10) = 10
    Draw();
    const Pixel px = Screen().At(320, 240);
    // Darkening may only take a little red away, leaving 186 to 199, and cannot add green.
    // Lightening moves towards white, so it also lifts the green channel, which starts at 0, to
    // between 6 and 14.
    if (k.darker) {
      EXPECT_LT(PixelRed(px), 200u);
      EXPECT_GT(PixelRed(px), 185u);
      EXPECT_LT(PixelGreen(px), 2u);
    } else {
      EXPECT_GT(PixelRed(px), 200u);
      EXPECT_GT(PixelGreen(px), 5u);
      EXPECT_LT(PixelGreen(px), 15u);
    }
  }
}

TEST_F(VectorObject, FlatFaceWithSpreadZeroIsNotShaded) {
  MakeShadeQuads(c.fxlib, c.platform, c.helpers);
  // A square in the z = 0 plane (spread 0) tilted about X so that its depth
  // sum differs from the offset's: its shade amount would be infinite.
  Load("Points = 3\nData 0,0,0\nData 100,0,0\nData 100,100,0\nData 0,100,0\nSurfaces = 0\n"
       "Poly 0,1,2,3,1,255,4\nColor 1,200,0,0\n");
  // Guards the premise: with any other spread the draw below would not reach the zero case.
  EXPECT_EQ(c.fxlib.VectorSurfaces[0].Spread, 0);
  SetObjectAngle(c.fxlib.Vector.Pose, Axis::X, 30);  // 0.5 radian
  Draw();
  EXPECT_EQ(Screen().At(340, 260), kRed);
}

TEST_F(VectorObject, StyleTwoWithShadeZeroDrawsNoShadeQuads) {
  MakeShadeQuads(c.fxlib, c.platform, c.helpers);
  // The same depth of 10 darkens a face of shade 4 in the shading test above. Only the shade
  // differs here, so exact red shows that it alone switches the effect off.
  Load(Square(10, 1, 0));
  Draw();
  EXPECT_EQ(Screen().At(320, 240), kRed);
}

TEST_F(VectorObject, WireframeDrawsOutlinesInTheColourOrBlackWithoutOne) {
  ClearTarget(c.platform, 0xFFFFFF);
  Load(Square(0));
  SetVectorWireframe(c.fxlib, 1);
  Draw();
  EXPECT_EQ(Screen().At(294, 214), kRed);  // corner a
  EXPECT_EQ(Screen().At(320, 214), kRed);  // edge a-b
  // The edge projects to 320 + 26.39 = 346.39. Column 346 is the one just outside the filled
  // square, which ends at 345; an outline does include it.
  EXPECT_EQ(Screen().At(346, 240), kRed);  // edge b-c
  EXPECT_EQ(Screen().At(320, 240), kWhite);
  // The line output opened for the outline must be closed again by the end of the draw.
  EXPECT_EQ(c.platform.draw_kind, DrawOutputKind::None);
  // Colour 7 was never defined: black lines.
  ClearTarget(c.platform, 0xFFFFFF);
  // Number 7 is inside the colour table but has no entry made for it. That differs from a number
  // outside the table, which draws nothing at all.
  c.fxlib.VectorSurfaces[0].Colour = 7;
  Draw();
  EXPECT_EQ(Screen().At(320, 214), 0u);
}

TEST_F(VectorObject, OutOfRangeColoursAndPointsAtDrawTimeDrawNothing) {
  struct Case {
    int32_t a, colour;
  };
  for (const Case& k : {Case{0, 101}, Case{0, -1}, Case{5, 1}, Case{-3, 1}, Case{INT32_MAX, 1}}) {
    for (int32_t wire : {0, 1}) {
      ClearTarget(c.platform, 0);
      Load(Square(0));
      // The bad values are written into the loaded record, so it is the drawing code that has to
      // check them. The points run from 0 to 3 and the colours from 0 to 100; each case breaks
      // just one of the two.
      c.fxlib.VectorSurfaces[0].A = k.a;
      c.fxlib.VectorSurfaces[0].Colour = k.colour;
      SetVectorWireframe(c.fxlib, wire);
      Draw();
      EXPECT_EQ(LitPixels(Screen()), 0) << k.a << " " << k.colour << " wire " << wire;
    }
  }
}

TEST_F(VectorObject, PointsAtOrBehindTheEyeLeaveTheirFacesOut) {
  // The eye is 485 in front of the origin: an offset of -485 puts the face at distance 0, where
  // the projection would divide by zero, and smaller values put it behind the eye.
  for (int32_t z : {-485, -486, -1000, -2147483647}) {
    ClearTarget(c.platform, 0);
    Load(Square(0));
    SetObjectOffset(c.fxlib.Vector.Pose, Axis::Z, z);
    Draw();
    EXPECT_EQ(LitPixels(Screen()), 0) << z;
  }
  // Not-a-number coordinates the same.
  Load(Square(0));
  // NaN fails every less-than and greater-than comparison, so a plain "depth <= 0" test would let
  // this corner through.
  c.fxlib.VectorPoints[2].X = std::numeric_limits<float>::quiet_NaN();
  Draw();
  EXPECT_EQ(LitPixels(Screen()), 0);
}

TEST_F(VectorObject, AnglesPassThroughAndWrapToZeroAtAFullTurn) {
  SetObjectAngle(c.fxlib.Vector.Pose, Axis::X, 7);
  EXPECT_FLOAT_EQ(GetObjectAngle(c.fxlib.Vector.Pose, Axis::X), 7.0f);
  Draw();  // no spin: unchanged
  EXPECT_FLOAT_EQ(GetObjectAngle(c.fxlib.Vector.Pose, Axis::X), 7.0f);
  c.fxlib.Vector.Pose.Angle.Y = 6.28f;
  SetObjectSpin(c.fxlib.Vector.Pose, Axis::Y, 1);  // 0.01 radian per frame
  Draw();
  // 6.28 + 0.01 = 6.29 passes a full turn of 6.2832. The angle becomes exactly 0; the excess is
  // dropped, not carried over.
  EXPECT_EQ(c.fxlib.Vector.Pose.Angle.Y, 0.0f);
  c.fxlib.Vector.Pose.Angle.Z = 0.5f;
  SetObjectSpin(c.fxlib.Vector.Pose, Axis::Z, -100);  // negative spins never wrap
  Draw();
  Draw();
  // Spin -100 is -1 radian per frame: 0.5 - 1 - 1 = -1.5.
  EXPECT_FLOAT_EQ(c.fxlib.Vector.Pose.Angle.Z, -1.5f);
}

TEST_F(VectorObject, SwayOverridesTheOffsetAndPointMotionsAdvanceEachFrame) {
  // Point 0 swings along x with amplitude 10, its phase starting at 0 and growing by 90 per draw.
  Load(Square(0) + "AnimX 0, 10, 90, 0, 0\n");
  SetObjectOffset(c.fxlib.Vector.Pose, Axis::X, 77);
  SetObjectWobble(c.fxlib.Vector.Pose, Axis::X, 100, 180.0f);  // phase 180: sin(pi / 2)
  Draw();
  // Each draw uses the phase first and advances it afterwards, so the first frame sees phase 0 and
  // the second 180. The offset of 77 set above is overwritten.
  EXPECT_FLOAT_EQ(c.fxlib.Vector.Pose.Offset.X, 0.0f);  // sin(0) x 100
  Draw();
  EXPECT_FLOAT_EQ(c.fxlib.Vector.Pose.Offset.X, 100.0f);
  EXPECT_FLOAT_EQ(c.fxlib.Vector.Pose.WobblePhase.X, 360.0f);
  EXPECT_FLOAT_EQ(c.fxlib.VectorPoints[0].MotionX.Phase, 180.0f);
  // Point 0 moved 10 along x on the second frame: sin(90 x pi / 360) x 10.
  EXPECT_FLOAT_EQ(c.fxlib.VectorPoints[0].T3, -50.0f + std::sin(90 * 3.1415927f / 360) * 10);
}

TEST_F(VectorObject, ColoursOutsideTheTableAreIgnored) {
  for (int32_t n : {-1, 101, INT32_MIN}) SetVectorColour(c.fxlib, c.platform, c.helpers, n, 0xFF);
  // Checks the whole table, so a bad number that landed in some other entry would show too.
  for (const VectorColourRecord& r : c.fxlib.VectorColours) EXPECT_EQ(r.Sprite, 0);
  SetVectorColour(c.fxlib, c.platform, c.helpers, 100, 0xFF);
  EXPECT_NE(c.fxlib.VectorColours[100].Quad, 0);
}

// --- The layer -----------------------------------------------------------------------

void PutFloat(DemoDescription& demo, uint32_t offset, float v) { std::memcpy(demo.bytes.data() + offset, &v, 4); }

void PutChain(DemoDescription& demo, const SlotInfo& slot, const std::vector<std::string>& entries) {
  // Entries lie back to back, each a 4-byte length followed by that many bytes without a
  // terminator. After a 100-byte text at the slot's start, the next length is at offset 104.
  uint32_t pos = slot.offset;
  for (const std::string& e : entries) {
    demo.WriteInt(pos, static_cast<int32_t>(e.size()));
    std::memcpy(demo.bytes.data() + pos + 4, e.data(), e.size());
    pos += 4 + static_cast<uint32_t>(e.size());
  }
}

struct VectorLayer : VectorObject {
  VectorObjectLayer s;
  void Params(float x, float y, float z, int32_t style) {
    const uint32_t b = slot::Layer6Params.offset;
    PutFloat(c.demo, b + 0x00, x);
    PutFloat(c.demo, b + 0x04, y);
    PutFloat(c.demo, b + 0x08, z);
    c.demo.WriteInt(b + 0x30, style);
  }
};

TEST_F(VectorLayer, PrepareLoadsTheFirstEntryAndPlacesTheObject) {
  PutChain(c.demo, slot::Layer6Objects, {Square(0), Square(0, 2)});
  Params(100, 120, 0, 0);
  DrawVectorObjectLayer(c, s);  // not prepared yet
  EXPECT_EQ(LitPixels(Screen()), 0);
  PrepareVectorObject(c, s);
  EXPECT_EQ(c.fxlib.Vector.VectorPointCount, 3);
  // Preparing turns the position from screen coordinates into a distance from the centre of the
  // 640-wide screen, here -220.
  EXPECT_EQ(s.Params.X, 100.0f - 320.0f);
  DrawVectorObjectLayer(c, s);
  const Rect r = PixelBounds(Screen(), kRed);
  EXPECT_EQ(r.x, 100 - 26);
  EXPECT_EQ(r.y, 120 - 26);
  // The script loads entry 1 (green) later.
  LoadVectorObjectEntry(c, s, 1);
  ClearTarget(c.platform, 0);
  DrawVectorObjectLayer(c, s);
  EXPECT_EQ(PixelBounds(Screen(), kGreen).x, 100 - 26);
  // Past the last entry: an empty definition keeps the object.
  LoadVectorObjectEntry(c, s, 9);
  EXPECT_EQ(c.fxlib.Vector.VectorPointCount, 3);
}

TEST_F(VectorLayer, WindowedObjectsAreCentredOnTheDrawingScreen) {
  LayerContext w;
  ASSERT_TRUE(OpenLayerScreen(w, 640, 480, true, {1920, 1080, 60}));
  // Makes sure that the library's screen and the 640 x 480 drawing really differ in size, or the
  // test would show nothing.
  ASSERT_EQ(w.fxlib.LibScreenWidth, 1920);
  PutChain(w.demo, slot::Layer6Objects, {Square(0)});
  const uint32_t b = slot::Layer6Params.offset;
  PutFloat(w.demo, b + 0x00, 320);
  PutFloat(w.demo, b + 0x04, 240);
  PutFloat(w.demo, b + 0x18, 5);  // x sway speed: not set up in a window
  VectorObjectLayer ws;
  PrepareVectorObject(w, ws);
  EXPECT_EQ(w.fxlib.Vector.Pose.WobbleAmplitude.X, 0.0f);
  DrawVectorObjectLayer(w, ws);
  const Rect r = PixelBounds(w.platform.back_buffer, kRed);
  // The same corner as on a full screen: 320 is measured from the drawing's centre, 320 - 320 = 0,
  // and not from half of 1920.
  EXPECT_EQ(r.x, 294);
  EXPECT_EQ(r.y, 214);
}

TEST_F(VectorLayer, StylesSetWireframeShadeQuadsOrAdditiveBlending) {
  struct Case {
    int32_t style;
    int32_t wireframe, style_bits, quad_flags;
    bool shade_quads;
  };
  const Case cases[] = {{0, 0, 0, 0, false}, {1, 1, 8, 0, false}, {2, 0, 4, 0, true}, {3, 0, 0, 1, false}};
  for (const Case& k : cases) {
    // Each style needs a fresh context, because shade quads stay once they are made and would
    // spoil the check for later styles.
    LayerContext l;
    ASSERT_TRUE(OpenLayerScreen(l, 640, 480));
    PutChain(l.demo, slot::Layer6Objects, {Square(0)});
    const uint32_t b = slot::Layer6Params.offset;
    PutFloat(l.demo, b + 0x00, 320);
    PutFloat(l.demo, b + 0x04, 240);
    l.demo.WriteInt(b + 0x30, k.style);
    VectorObjectLayer ls;
    PrepareVectorObject(l, ls);
    EXPECT_EQ(l.fxlib.Vector.VectorWireframe, k.wireframe) << k.style;
    EXPECT_EQ(ls.StyleBits, k.style_bits) << k.style;
    EXPECT_EQ(ls.QuadFlags, k.quad_flags) << k.style;
    EXPECT_EQ(l.fxlib.Vector.LightQuad != 0, k.shade_quads) << k.style;
  }
  // Additive: the face adds to what is there, and the blending is switched
  // back afterwards.
  PutChain(c.demo, slot::Layer6Objects, {Square(0)});
  Params(320, 240, 0, 3);
  PrepareVectorObject(c, s);
  ClearTarget(c.platform, 0x000030);
  DrawVectorObjectLayer(c, s);
  // The blue ground of 0x30 occupies the same byte as red in this pixel layout: 48 + 200 = 248.
  EXPECT_EQ(Screen().At(320, 240), PixelRGB(248, 0, 0));
  EXPECT_FALSE(c.platform.quad_additive);
}

TEST_F(VectorLayer, QuadFlagsAskForShadingWithBitTwoAndWireframeWithBitThree) {
  PutChain(c.demo, slot::Layer6Objects, {Square(0)});
  PrepareVectorObject(c, s);
  struct Step {
    int32_t flags;
    int32_t wireframe, style_bits;
    bool shade_quads;
  };
  // The steps build on each other. With 12 both bits are set and wireframe wins, leaving style
  // bits 8. Shade quads appear at the first 4 and remain, even when later flags no longer ask for
  // shading.
  const Step steps[] = {{1, 0, 0, false}, {8, 1, 8, false}, {8, 1, 8, false}, {4, 0, 4, true},
                        {12, 1, 8, true}, {0, 0, 0, true},  {2, 0, 0, true}};
  for (const Step& k : steps) {
    SetVectorQuadFlags(c, s, k.flags);
    EXPECT_EQ(s.QuadFlags, k.flags);
    EXPECT_EQ(c.fxlib.Vector.VectorWireframe, k.wireframe) << k.flags;
    EXPECT_EQ(s.StyleBits, k.style_bits) << k.flags;
    EXPECT_EQ(c.fxlib.Vector.LightQuad != 0, k.shade_quads) << k.flags;
  }
}

TEST_F(VectorLayer, CopyGridDrawsEveryPairWithTheLastOnceAndSharesTheOrientation) {
  PutChain(c.demo, slot::Layer6Objects, {Square(0) + "AnimZ 0, 5, 10, 0, 3\n"});
  Params(200, 240, 0, 0);
  PutFloat(c.demo, slot::Layer6Params.offset + 0x0C, 1);  // spin about X
  PrepareVectorObject(c, s);
  s.Grid = ObjectGrid{1, 1, 100, 0};
  DrawVectorObjectLayer(c, s);
  // Four draws: (x, y), (x, y), (x + 100, y) and (x + 100, y).
  EXPECT_FLOAT_EQ(c.fxlib.VectorPoints[0].MotionZ.Phase, 40.0f);
  // Point motions advance with every copy, 4 x 10 = 40 above, but the spin advances once for the
  // whole grid.
  EXPECT_FLOAT_EQ(c.fxlib.Vector.Pose.Angle.X, 0.01f);
  EXPECT_EQ(Screen().At(200, 240), kRed);
  EXPECT_EQ(Screen().At(300, 240), kRed);
  EXPECT_EQ(Screen().At(400, 240), 0u);
  // Huge grids are cut at 32 copies per axis.
  s.Grid = ObjectGrid{1000, 1000, 1, 1};
  // Starting from 0 makes the phase a counter of copies, at 10 per copy.
  c.fxlib.VectorPoints[0].MotionZ.Phase = 0;
  DrawVectorObjectLayer(c, s);
  EXPECT_FLOAT_EQ(c.fxlib.VectorPoints[0].MotionZ.Phase, 32 * 32 * 10.0f);
  // And at 2^18 faces a frame: with 1024 surfaces, 256 copies.
  LoadVectorObjectEntry(c, s, 0);
  // Last index 1023 means 1024 faces, and 2^18 / 1024 = 256. The text names no points, so those of
  // entry 0, with the motion that does the counting, stay in place.
  const std::string more = "Surfaces = 1023\nPoly 0,1,2,3,1,255,0\n";
  LoadVectorObject(c.fxlib, c.platform, c.helpers, {reinterpret_cast<const uint8_t*>(more.data()), more.size()});
  c.fxlib.VectorPoints[0].MotionZ.Phase = 0;
  DrawVectorObjectLayer(c, s);
  EXPECT_FLOAT_EQ(c.fxlib.VectorPoints[0].MotionZ.Phase, 256 * 10.0f);
  // The last copy still stands at x + 31, so the 256 copies are 32 across by 8 down: the face
  // limit shortens the y axis and not the x axis.
  EXPECT_EQ(c.fxlib.Vector.Pose.Offset.X, static_cast<float>(RoundToInt32(s.Params.X + 31.0)));
}

}  // namespace
}  // namespace kalv

// The sequence script's targets: each layer's set and add commands, its
// readouts and its item commands, run through the interpreter on small
// fixtures.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "base/object_numbers.h"
#include "base/quad_helpers.h"
#include "effects/backdrop.h"
#include "effects/bob_object_layer.h"
#include "effects/border_strips.h"
#include "effects/bouncing_lens.h"
#include "effects/function_key_display.h"
#include "effects/logo.h"
#include "effects/mirror_band.h"
#include "effects/mirrored_picture.h"
#include "effects/picture_objects.h"
#include "effects/raster_bar_layer.h"
#include "effects/starfield_layer.h"
#include "effects/text/text_machinery.h"
#include "effects/textured_shape.h"
#include "effects/vector_object_layer.h"
#include "effects/walking_sprites.h"
#include "layer/script_target.h"
#include "music/equalizer.h"
#include "shell/layer_registry.h"
#include "tests/script_engine.h"

namespace kalv {
namespace {

// Ties the layer registry to the script: a row's target pointer is how a layer offers its
// commands. Ids in neither list, such as 15, are not checked here.
TEST(ScriptTargetsTest, BuiltLayersWithScriptCommandsHandOutTheirTables) {
  for (const int32_t id : {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 14, 16, 17, 19, 23, 24}) {
    const LayerRow* row = FindLayerRow(id);
    // An ASSERT, since the next line reads through the row.
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->target, nullptr) << id;
  }
  for (const int32_t id : {0, 5, 20, 21}) {  // answer no property command
    const LayerRow* row = FindLayerRow(id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->target, nullptr) << id;
  }
}

// --- Target 1: the mirrored picture ----------------------------------------

TEST(ScriptTargetsTest, MirroredPicturePositionFlagsAndReadouts) {
  StepEngine s({{op::Select, 1}, {op::SetX, 30}, {op::AddX, -45}, {op::SetY, 8}, {op::AddY, 2}, {op::QuadFlags, 3},
                {op::SetZoom, 50}, {op::End, 0}});
  // A start value of 99 shows that SET_X replaces the position: 30 - 45 = -15. If it added
  // instead, the result would be 84.
  s.Layer1().X0 = 99;
  s.Step();
  EXPECT_EQ(s.Layer1().X0, -15);
  EXPECT_EQ(s.Layer1().Y0, 10);
  EXPECT_EQ(s.Layer1().QuadFlags, 3);
  // The readouts are indexed by target number, so target 1 fills slot 1. They follow the add
  // commands too, ending at the final position.
  EXPECT_EQ(s.e->script.readout_x[1], -15.0f);
  EXPECT_EQ(s.e->script.readout_y[1], 10.0f);
  EXPECT_EQ(s.e->script.readout_zoom[1], 0.0f);  // not one of its readouts
}

TEST(ScriptTargetsTest, RefreshReadsTheCurrentPosition) {
  // The layer moved by itself since the last command: REFRESH reads it.
  StepEngine s({{op::Select, 1}, {op::SetX, 5}, {op::Wait, 0}, {op::Refresh, 0}, {op::End, 0}});
  // Runs as far as WAIT, which ends the step; REFRESH is left for the second one.
  s.Step();
  s.Layer1().X0 = 77;
  // Changing the layer from outside does not touch the readout, which keeps the 5 from SET_X until
  // REFRESH runs.
  EXPECT_EQ(s.e->script.readout_x[1], 5.0f);
  s.Step();
  EXPECT_EQ(s.e->script.readout_x[1], 77.0f);
}

// --- Target 23: the picture objects ----------------------------------------

// A texture-capable w x h sprite whose pixel (x, y) is x + 16 y + 1.
int32_t PatternSprite(Engine& e, int w, int h) {
  const int32_t n = NewObjectNumber(e.helpers, e.platform);
  EXPECT_TRUE(CreateSprite(e.platform, static_cast<uint32_t>(n), w, h, kSpriteTexture));
  Surface& surface = FindSprite(e.platform, static_cast<uint32_t>(n))->texture->surface;
  for (int y = 0; y < h; ++y) {
    // For widths up to 16 each pixel has its own value, and the + 1 keeps the top-left one from
    // being 0. In a 4 x 2 sprite the top-left pixel is 1 and the bottom-right is 3 + 16 + 1 = 20,
    // so a mirrored picture can be told from the original.
    for (int x = 0; x < w; ++x) surface.Row(y)[x] = static_cast<Pixel>(x + 16 * y + 1);
  }
  return n;
}

// Reads from the texture's surface without a null check, so the sprite must exist and have a
// texture.
Pixel PixelOf(Engine& e, int32_t sprite, int x, int y) {
  return FindSprite(e.platform, static_cast<uint32_t>(sprite))->texture->surface.At(x, y);
}

// Object 3: a 4 x 2 picture at (10, 20), scale 100, alpha 100, five frames
// in its record, a frame time of 50 ms, speed 1, angle 10.
void SetUpObject3(Engine& e) {
  // Fills the record by hand after StepEngine is built and before its step runs. The scaled size
  // agrees with the scale of 100, and the non-zero start values let the add commands be told from
  // the set commands.
  PictureObject& o = StateOf<PictureObjects>(e).Objects[3];
  o.On = 1;
  o.X = 10;
  o.Y = 20;
  o.Width = 4;
  o.Height = 2;
  o.Scale = 100;
  o.ScaledWidth = 4;
  o.ScaledHeight = 2;
  o.Alpha = 100;
  o.FrameCount = 5;
  o.EndFrame = 5;
  o.FrameTime = 50;
  o.Speed = 1;
  o.Angle = 10;
}

// Runs one command per case on object 3 of a fresh engine, so no case depends on the one before
// it.
TEST(ScriptTargetsTest, PictureObjectSetAndAddCommands) {
  using Read = std::function<double(const PictureObject&)>;
  // The reader returns a double, so integer and float fields can share one table.
  struct Case {
    int32_t opcode, a;
    Read read;
    double expected;
  };
  const Read x = [](const PictureObject& o) { return o.X; };
  const Read y = [](const PictureObject& o) { return o.Y; };
  const Read scale = [](const PictureObject& o) { return o.Scale; };
  const Read sw = [](const PictureObject& o) { return o.ScaledWidth; };
  const Read sh = [](const PictureObject& o) { return o.ScaledHeight; };
  const Read frame_time = [](const PictureObject& o) { return o.FrameTime; };
  const Read alpha = [](const PictureObject& o) { return o.Alpha; };
  const Read speed = [](const PictureObject& o) { return o.Speed; };
  const Read angle = [](const PictureObject& o) { return o.Angle; };
  const Read motion = [](const PictureObject& o) { return o.Motion; };
  const Read first = [](const PictureObject& o) { return o.FirstFrame; };
  const Read current = [](const PictureObject& o) { return o.CurrentFrame; };
  const Read end = [](const PictureObject& o) { return o.EndFrame; };
  // Some rows worked out: zoom 250 makes the 4 x 2 picture 10 x 5; spin counts in tenths, so
  // adding 5 to a speed of 1 gives 1.5. Styles are held to 0 .. 10 and alpha to 0 .. 255.
  // SET_SPEED turns -1 into the largest int32, yet ADD_SPEED may leave the frame time negative, as
  // in 50 - 60 = -10.
  const Case cases[] = {
      {op::Style, 7, motion, 7},
      {op::Style, 12, motion, 10},
      {op::Style, -2, motion, 0},
      {op::SetX, -40, x, -40},
      {op::AddX, 5, x, 15},
      {op::SetY, 300, y, 300},
      {op::AddY, -25, y, -5},
      {op::SetZoom, 250, sw, 10},
      {op::SetZoom, 250, sh, 5},
      {op::AddZoom, 50, scale, 150},
      {op::AddZoom, 50, sw, 6},
      {op::SetWidth, 33, sw, 33},
      {op::SetHeight, 9, sh, 9},
      {op::AddWidth, -1, sw, 3},
      {op::AddHeight, 3, sh, 5},
      {op::SetSpeed, 400, frame_time, 400},
      {op::SetSpeed, -1, frame_time, 0x7FFFFFFF},
      {op::AddSpeed, -60, frame_time, -10},
      {op::SetAlpha, 300, alpha, 255},
      {op::SetAlpha, -3, alpha, 0},
      {op::AddAlpha, 200, alpha, 255},
      {op::AddAlpha, -30, alpha, 70},
      {op::SetSpinZ, 15, speed, 1.5f},
      {op::AddSpinZ, 5, speed, 1.5f},
      {op::SetAngleZ, 90, angle, 90},
      {op::AddAngleZ, -30, angle, -20},
      {op::SetFirstFrame, 3, first, 3},
      {op::SetFirstFrame, 3, current, 3},
      {op::SetFirstFrame, 20, first, 5},  // clamped to the frame count
      {op::SetFirstFrame, -4, first, 0},
      {op::SetLastFrame, 2, end, 2},
      {op::SetLastFrame, 9, end, 5},
  };
  for (const Case& c : cases) {
    StepEngine s({{op::Select, 23}, {op::SetItem, 3}, {c.opcode, c.a}, {op::End, 0}});
    SetUpObject3(*s.e);
    s.Step();
    const PictureObject& o = StateOf<PictureObjects>(*s.e).Objects[3];
    EXPECT_FLOAT_EQ(static_cast<float>(c.read(o)), static_cast<float>(c.expected))
        << "opcode " << c.opcode << " argument " << c.a;
    // StepEngine set the next tick far ahead, so finding 0 here means the step itself changed it.
    EXPECT_TRUE(s.Yielded());
  }
}

// The grid commands write their arguments as they are, including a negative distance. Position and
// alpha are not touched by the script, yet their readouts show the object's values after the step.
TEST(ScriptTargetsTest, PictureObjectGridFlagsAndReadouts) {
  StepEngine s({{op::Select, 23}, {op::SetItem, 3}, {op::GridColumns, 2}, {op::GridRows, 3}, {op::GridDx, 40},
                {op::GridDy, -20}, {op::QuadFlags, 1}, {op::SetZoom, 150}, {op::End, 0}});
  SetUpObject3(*s.e);
  s.Step();
  const PictureObject& o = StateOf<PictureObjects>(*s.e).Objects[3];
  EXPECT_EQ(o.GridColumns, 2);
  EXPECT_EQ(o.GridRows, 3);
  EXPECT_EQ(o.GridDx, 40);
  EXPECT_EQ(o.GridDy, -20);
  EXPECT_EQ(o.QuadFlags, 1);
  const ScriptState& st = s.e->script;
  EXPECT_EQ(st.readout_x[23], 10.0f);
  EXPECT_EQ(st.readout_y[23], 20.0f);
  EXPECT_EQ(st.readout_zoom[23], 150.0f);
  EXPECT_EQ(st.readout_alpha[23], 100);
  // The speed readout is the frame time of 50, not the record's Speed field, which is 1.
  EXPECT_EQ(st.readout_speed[23], 50.0f);
}

// Object numbers outside the array, on either side, must not lead to a write. The commands that
// follow are passed over and the script carries on with its next target.
TEST(ScriptTargetsTest, PictureObjectItemsPastTheLastObjectChangeNothing) {
  for (const int32_t item : {16, -1, 400}) {
    StepEngine s({{op::Select, 23}, {op::SetItem, item}, {op::SetX, 5}, {op::CopyItem, 0}, {op::MirrorX, 0},
                  {op::Select, 1}, {op::SetX, 1}, {op::End, 0}});
    s.Step();
    for (const PictureObject& o : StateOf<PictureObjects>(*s.e).Objects) EXPECT_EQ(o.X, 0.0f);
    // The number is kept as given, neither clamped nor wrapped; it is the object commands that do
    // nothing with it.
    EXPECT_EQ(s.e->script.item[23], item);
    EXPECT_EQ(s.e->script.readout_x[23], 0.0f);
    EXPECT_EQ(s.Layer1().X0, 1);  // the script went on
  }
}

// Copies object 2 over object 9, then mirrors and moves the copy. A shared sprite would show up as
// changed pixels in object 2.
TEST(ScriptTargetsTest, CopiedObjectHasItsOwnSprite) {
  StepEngine s({{op::Select, 23}, {op::SetItem, 2}, {op::CopyItem, 9}, {op::SetItem, 9}, {op::MirrorX, 0},
                {op::SetX, 99}, {op::End, 0}});
  PictureObjects& layer = StateOf<PictureObjects>(*s.e);
  PictureObject& src = layer.Objects[2];
  src.Sprite = PatternSprite(*s.e, 4, 2);
  // Gives the source a quad under its sprite's number, the same arrangement the copy is later
  // checked for.
  MakeQuad(s.e->platform, src.Sprite, src.Sprite, 0);
  src.On = 1;
  src.X = 12;
  src.Alpha = 77;
  src.Width = 4;
  src.Height = 2;
  src.GridColumns = 3;  // not copied
  layer.Objects[9].Sprite = PatternSprite(*s.e, 2, 2);  // freed by the copy
  // Remembered before the step because the copy puts a new number in this field, and the old
  // sprite must be gone afterwards.
  const int32_t old9 = layer.Objects[9].Sprite;
  s.Step();
  const PictureObject& dst = layer.Objects[9];
  ASSERT_GT(dst.Sprite, 0);
  EXPECT_NE(dst.Sprite, src.Sprite);
  EXPECT_FALSE(SpriteExists(s.e->platform, static_cast<uint32_t>(old9)));
  EXPECT_TRUE(QuadExists(s.e->platform, static_cast<uint32_t>(dst.Sprite)));
  EXPECT_EQ(dst.On, 1);
  EXPECT_EQ(dst.Alpha, 77);
  EXPECT_EQ(dst.Width, 4);
  // The source has 3 columns but the copy keeps its own 0, so grid settings are not part of what
  // is copied.
  EXPECT_EQ(dst.GridColumns, 0);
  EXPECT_EQ(dst.X, 99.0f);
  EXPECT_EQ(src.X, 12.0f);
  // Object 9 was mirrored left to right; object 2 keeps its pixels.
  EXPECT_EQ(PixelOf(*s.e, dst.Sprite, 0, 0), 4u);
  // Mirroring left to right swaps columns within a row: (3, 1) now holds what was at (0, 1), which
  // is 0 + 16 + 1 = 17.
  EXPECT_EQ(PixelOf(*s.e, dst.Sprite, 3, 1), 17u);
  EXPECT_EQ(PixelOf(*s.e, src.Sprite, 0, 0), 1u);
  EXPECT_EQ(PixelOf(*s.e, src.Sprite, 3, 1), 20u);
}

TEST(ScriptTargetsTest, CopyOfAnAnimatedObjectCopiesEachFrame) {
  StepEngine s({{op::Select, 23}, {op::SetItem, 1}, {op::CopyItem, 5}, {op::SetItem, 5}, {op::MirrorY, 0},
                {op::End, 0}});
  PictureObjects& layer = StateOf<PictureObjects>(*s.e);
  PictureObject& src = layer.Objects[1];
  src.Sprite = PatternSprite(*s.e, 4, 4);
  src.Animated = 1;
  src.FrameCount = 2;
  // FrameTable is one flat array with kFramesPerObject places per object, so frame f of object n
  // sits at kFramesPerObject * n + f. The source is object 1 here and the copy is object 5 below.
  for (int f = 0; f < 2; ++f) layer.FrameTable[static_cast<size_t>(kFramesPerObject * 1 + f)] = PatternSprite(*s.e, 2, 2);
  s.Step();
  for (int f = 0; f < 2; ++f) {
    const int32_t from = layer.FrameTable[static_cast<size_t>(kFramesPerObject * 1 + f)];
    const int32_t to = layer.FrameTable[static_cast<size_t>(kFramesPerObject * 5 + f)];
    ASSERT_GT(to, 0) << f;
    // The copy needs its own sprite for each frame; with shared numbers, mirroring object 5 would
    // turn over the frames of object 1 as well.
    EXPECT_NE(to, from);
    EXPECT_TRUE(QuadExists(s.e->platform, static_cast<uint32_t>(to)));
    EXPECT_EQ(PixelOf(*s.e, from, 0, 0), 1u);
    // In a 2 x 2 frame the top-left pixel now comes from (0, 1), whose value is 0 + 16 + 1 = 17.
    EXPECT_EQ(PixelOf(*s.e, to, 0, 0), 17u);  // mirrored top to bottom
  }
  EXPECT_EQ(layer.Objects[5].Animated, 1);
  EXPECT_EQ(layer.Objects[5].FrameCount, 2);
}

TEST(ScriptTargetsTest, CopyWithoutASourceOrAPlaceDoesNothing) {
  struct Case {
    int32_t item, to;
    bool source_sprite;
  };
  // In turn: a place past the last object, the object itself, a negative place, and a source that
  // has no sprite. Copying onto itself matters because a copy frees the sprite of the place it
  // fills.
  const Case cases[] = {{2, 16, true}, {2, 2, true}, {2, -1, true}, {2, 7, false}};
  for (const Case& c : cases) {
    StepEngine s({{op::Select, 23}, {op::SetItem, c.item}, {op::CopyItem, c.to}, {op::End, 0}});
    PictureObjects& layer = StateOf<PictureObjects>(*s.e);
    if (c.source_sprite) layer.Objects[2].Sprite = PatternSprite(*s.e, 2, 2);
    // A copy by value taken before the step, so the loop can compare every object's sprite number,
    // not just the two named in the case.
    const PictureObjects before = layer;
    s.Step();
    for (int i = 0; i < kPictureObjectCount; ++i) {
      EXPECT_EQ(layer.Objects[static_cast<size_t>(i)].Sprite, before.Objects[static_cast<size_t>(i)].Sprite)
          << c.item << " into " << c.to;
    }
  }
}

// --- Target 2: the raster bars ---------------------------------------------

TEST(ScriptTargetsTest, RasterBarRowAmplitudeAndSpeedOfTheSelectedBar) {
  // Item 3 is the library's bar 4.
  StepEngine s({{op::Select, 2}, {op::SetItem, 3}, {op::SetY, 100}, {op::AddY, -4}, {op::SetZoom, 40},
                {op::AddZoom, 3}, {op::SetRate, 5}, {op::AddRate, 3}, {op::End, 0}});
  // Makes room for the library's bars before the step, since the commands write into element 4.
  s.e->fxlib.RasterBars.resize(101);
  s.Step();
  const RasterBarLayer& bars = StateOf<RasterBarLayer>(*s.e);
  EXPECT_EQ(bars.RestRows[3], 96);
  // The layer counts its bars from 0 and the library from 1, so item 3 is RestRows[3] but
  // RasterBars[4]. The layer's entry 4 must stay untouched.
  EXPECT_EQ(bars.RestRows[4], 0);
  EXPECT_EQ(bars.Amplitudes[3], 43.0f);
  EXPECT_EQ(s.e->fxlib.RasterBars[4].Motion.Amplitude, 43);
  // round(2.5) = 2, then round(2 + 1.5) = 4
  EXPECT_EQ(s.e->fxlib.RasterBars[4].Motion.Speed, 4.0f);
  // The library's own element 3 belongs to item 2 and must not change.
  EXPECT_EQ(s.e->fxlib.RasterBars[3].Motion.Speed, 0.0f);
  EXPECT_EQ(s.e->script.readout_y[2], 96.0f);
  EXPECT_EQ(s.e->script.readout_zoom[2], 43.0f);
}

// --- Target 3: the starfield -----------------------------------------------

TEST(ScriptTargetsTest, StarfieldCommandsDependOnItsKind) {
  // The same script runs against both kinds, so what differs below comes from Params.Kind alone.
  const Script script = {{op::Select, 3},    {op::SetAngleY, 90}, {op::AddAngleY, 10}, {op::SetSpeed, 3},
                         {op::AddSpeed, 2},  {op::SetAngleX, 60}, {op::AddAngleZ, 30}, {op::SetSpinZ, 10},
                         {op::AddSpinZ, 10}, {op::QuadFlags, 3},  {op::End, 0}};
  // Flat: the direction (half-degrees) and the speed factor.
  StepEngine flat(script);
  StateOf<StarfieldLayer>(*flat.e).Params.Kind = 1;
  flat.Step();
  const StarfieldLayer& f = StateOf<StarfieldLayer>(*flat.e);
  // SET_ANGLE_Y and ADD_ANGLE_Y end up in the direction: 90 + 10 = 100. The library's copy has to
  // follow in the same step.
  EXPECT_EQ(f.Params.Direction, 100.0f);
  EXPECT_EQ(flat.e->fxlib.Stars.Direction, 100.0f);
  EXPECT_EQ(f.Params.Speed, 5.0f);
  // The angles about x and z, the spin and the quad flags have no effect on the flat kind.
  EXPECT_EQ(f.AngleX, 0.0f);
  EXPECT_EQ(f.Params.SpinZ, 0.0f);
  EXPECT_EQ(f.QuadFlags, 0);

  // 3D: angles (1/60 radian in the library), spins a / pi, quad flags.
  StepEngine field(script);
  StateOf<StarfieldLayer>(*field.e).Params.Kind = 2;
  field.Step();
  const StarfieldLayer& d = StateOf<StarfieldLayer>(*field.e);
  EXPECT_EQ(d.Params.Direction, 100.0f);
  // The library gets the angle divided by 60: 100 gives about 1.667 here, and 60 and 30 give 1.0
  // and 0.5 for the other two axes.
  EXPECT_FLOAT_EQ(field.e->fxlib.Stars.AngleY, 100.0f / 60.0f);
  EXPECT_FLOAT_EQ(field.e->fxlib.Stars.AngleX, 1.0f);
  EXPECT_FLOAT_EQ(field.e->fxlib.Stars.AngleZ, 0.5f);
  // This kind does not take the speed commands, so the speed stays 0 where the flat one reached 5.
  EXPECT_EQ(d.Params.Speed, 0.0f);
  EXPECT_FLOAT_EQ(d.Params.SpinZ, 20 * 0.31830984f);
  // The block holds 20 / pi, about 6.366, and the library gets a hundredth of that, about 0.0637.
  EXPECT_FLOAT_EQ(field.e->fxlib.Stars.SpinZ, 20 * 0.31830984f / 100.0f);
  EXPECT_EQ(d.QuadFlags, 3);
}

// --- Target 4: the border strips -------------------------------------------

TEST(ScriptTargetsTest, BorderStripLinesAndSpeed) {
  // Item 1 is the second strip, whose line becomes 400 + 5 = 405. Item 2 lies past the strips, so
  // its SET_Y must change neither a line nor the readout.
  StepEngine s({{op::Select, 4}, {op::SetItem, 1}, {op::SetY, 400}, {op::AddY, 5}, {op::SetRate, 3},
                {op::AddRate, -7}, {op::SetItem, 2}, {op::SetY, 1}, {op::End, 0}});
  s.Step();
  const BorderStrips& b = StateOf<BorderStrips>(*s.e);
  EXPECT_EQ(b.Lines[0], 0);
  EXPECT_EQ(b.Lines[1], 405);
  // The speed is one value shared by the strips, not one per item: 3 - 7 = -4.
  EXPECT_EQ(b.Params.Speed, -4);
  EXPECT_EQ(s.e->script.readout_y[4], 405.0f);  // item 2 read nothing
  EXPECT_EQ(s.e->script.readout_speed[4], -4.0f);
}

// --- Targets 10-12: the text pages and the wave scrollers --------------------

TEST(ScriptTargetsTest, TextPagePositionAndVelocity) {
  // Item 7 is a valid page and item 8 is not, so the last SET_X must leave the readout at 35. The
  // script's Y is the page's Top and its speed is the page's Velocity.
  StepEngine s({{op::Select, 10}, {op::SetItem, 7}, {op::SetX, 30}, {op::AddX, 5}, {op::SetY, 99},
                {op::SetSpeed, -3}, {op::AddSpeed, 1}, {op::SetItem, 8}, {op::SetX, 1}, {op::End, 0}});
  s.Step();
  const TextMachinery& m = StateOf<TextMachinery>(*s.e);
  EXPECT_EQ(m.Pages[7].X, 35);
  EXPECT_EQ(m.Pages[7].Top, 99);
  EXPECT_EQ(m.Pages[7].Velocity, -2);
  EXPECT_EQ(m.Pages[0].X, 0);
  EXPECT_EQ(s.e->script.readout_x[10], 35.0f);
  EXPECT_EQ(s.e->script.readout_speed[10], -2.0f);
}

// The script is cut into three steps by its WAIT commands, so the quad's corners can be looked at
// after each stage of zooming and turning.
TEST(ScriptTargetsTest, WaveScrollerZoomDoublesItsQuadAndTurnsIt) {
  StepEngine s({{op::Select, 11}, {op::SetZoom, 100}, {op::Wait, 0}, {op::SetAngleZ, 90}, {op::Wait, 0},
                {op::SetZoom, 0}, {op::SetAngleZ, 0}, {op::AddX, -12}, {op::SetY, 50}, {op::SetSpeed, 6},
                {op::AddSpeed, -1}, {op::SetRate, 2}, {op::AddRate, 1}, {op::AddWidth, 6}, {op::End, 0}});
  TextMachinery& m = StateOf<TextMachinery>(*s.e);
  WaveScroller& w = m.Scrollers[0];
  w.OutputSprite = 77;
  // The scroller's output sprite and its quad must exist before the step, because the test reads
  // the corners of quad 77 after each stage.
  ASSERT_TRUE(CreateSprite(s.e->platform, 77, 64, 20, kSpriteTexture));
  MakeQuad(s.e->platform, 77, 77, 0);
  w.StripHeight = 20;
  w.QuadWidth = 64;
  w.QuadHeight = 20;
  w.CentreX = 32;
  // Looks the quad up again on each call and returns a copy of its corners, so a check sees the
  // state after the latest step.
  auto corners = [&] { return FindQuad(s.e->platform, 77)->corners; };

  s.Step();  // twice the screen width and the strip height
  // Zoom counts as a percentage added to the prepared size: 100 makes 64 x 20 into 128 x 40. The
  // corners lie around the centre, so they run from (-64, -20) to (64, 20).
  EXPECT_EQ(w.QuadWidth, 128);
  EXPECT_EQ(w.QuadHeight, 40);
  EXPECT_NEAR(corners().x[0], -64.0f, 1e-3);
  EXPECT_NEAR(corners().y[0], -20.0f, 1e-3);
  EXPECT_NEAR(corners().x[2], 64.0f, 1e-3);
  EXPECT_NEAR(corners().y[2], 20.0f, 1e-3);
  EXPECT_EQ(s.e->script.readout_zoom[11], 100.0f);

  s.Step();  // turned a quarter clockwise: the top-left corner goes top-right
  // With y pointing down, a quarter turn clockwise takes (x, y) to (-y, x), so (-64, -20) becomes
  // (20, -64).
  EXPECT_NEAR(corners().x[0], 20.0f, 1e-3);
  EXPECT_NEAR(corners().y[0], -64.0f, 1e-3);

  s.Step();  // zoom 0 brings back the prepared size; then 6 pixels wider
  EXPECT_EQ(w.QuadWidth, 64 + 6);
  EXPECT_EQ(w.QuadHeight, 20);
  // The centre started at 32 and moved by -12.
  EXPECT_EQ(w.CentreX, 20);
  EXPECT_EQ(w.Top, 50);
  EXPECT_EQ(w.ScrollSpeed, 5);
  EXPECT_EQ(w.BarSpeed, 3);
  EXPECT_EQ(s.e->script.readout_x[11], 20.0f);
  EXPECT_EQ(s.e->script.readout_y[11], 50.0f);
  // The speed readout follows ScrollSpeed, which is 6 - 1 = 5, and not BarSpeed, which the rate
  // commands brought to 3.
  EXPECT_EQ(s.e->script.readout_speed[11], 5.0f);
  EXPECT_EQ(m.Scrollers[1].Top, 0);  // scroller 2 is target 12
}

// --- RANDOM_STYLE ------------------------------------------------------------

TEST(ScriptTargetsTest, RandomOtherStyleAlwaysEnds) {
  // Draws from low .. high without the current and the excluded style. When nothing is left, the
  // call has to return the current style rather than go on drawing.
  Engine e;
  ASSERT_TRUE(OpenTestScreen(e, 8, 8));
  struct Case {
    int32_t low, high, current, excluded;
    std::set<int32_t> expected;  // the styles that may come out
  };
  // An excluded value of -1 lies outside the ranges used here and so rules nothing out. In 1 .. 9
  // with 1 current and 9 excluded, the styles 2 to 8 remain.
  const Case cases[] = {
      {0, 0, 0, -1, {0}},          // the equalizer's RANDOM_STYLE 0 at style 0: unchanged
      {1, 1, 1, 9, {1}},           // layer 9's RANDOM_STYLE 1 at style 1: unchanged
      {1, 9, 1, 9, {2, 3, 4, 5, 6, 7, 8}},
      {0, 5, 3, -1, {0, 1, 2, 4, 5}},
      {4, 2, 7, -1, {7}},          // an empty range
  };
  for (const Case& c : cases) {
    std::set<int32_t> seen;
    // So many draws make it next to certain that every allowed style turns up if they are about
    // equally likely. The set comparison below then catches both a missing style and a forbidden
    // one.
    for (int i = 0; i < 400; ++i) seen.insert(RandomOtherStyle(e.platform, c.low, c.high, c.current, c.excluded));
    EXPECT_EQ(seen, c.expected) << c.low << ".." << c.high << " from " << c.current;
  }
}

// --- Targets 7, 14, 16, 17, 19: the picture layers ---------------------------

TEST(ScriptTargetsTest, WalkerCommandsActOnWalkerKOnlyWithTheLayerOn) {
  // Sets zoom before position and height, because the zoom command also works out the walker's
  // bounds and would replace a landing height set earlier.
  const Script script = {{op::Select, 7},     {op::SetItem, 1},      {op::SetZoom, 50}, {op::SetX, 20},  {op::AddX, 5},
                         {op::SetY, 40},       {op::AddY, -2},        {op::SetSpeed, 3}, {op::AddSpeed, 2},
                         {op::SetAlpha, 999},  {op::AddAlpha, -55},   {op::SetFirstFrame, 9}, {op::SetLastFrame, 2},
                         {op::MirrorY, 0},     {op::QuadFlags, 2},    {op::SetItem, 2},
                         {op::SetX, 1},        {op::End, 0}};
  for (const int32_t on : {1, 0}) {
    StepEngine s(script);
    s.e->settings.Layer7On = on;
    WalkersState& crowd = StateOf<WalkersState>(*s.e);
    // Two walkers make item 1 the last valid one, so the SET_X for item 2 at the end of the script
    // has no walker to move.
    crowd.Walkers.resize(2);
    crowd.PictureWidth = 20;
    crowd.PictureHeight = 10;
    crowd.Walkers[1].FrameCount = 4;
    s.Step();
    const Walker& w = crowd.Walkers[1];
    // With the layer off, the same commands must leave the walker, the fader and the readout as
    // they were.
    if (on == 0) {
      EXPECT_EQ(w.X, 0.0f);
      EXPECT_EQ(crowd.fader.Level, 0);
      EXPECT_EQ(s.e->script.readout_x[7], 0.0f);
      continue;
    }
    EXPECT_EQ(w.X, 25.0f);
    // Speed arguments count in halves: 3 and then 2 more give 2.5.
    EXPECT_EQ(w.Vx, 2.5f);
    // 999 is cut to 255 before 55 is taken off, which gives 200. The level belongs to the whole
    // crowd, not to one walker.
    EXPECT_EQ(crowd.fader.Level, 200);
    // First frame 9 is held to 3, the last of the walker's four frames, and the current frame
    // moves there with it.
    EXPECT_EQ(w.FirstFrame, 3);
    EXPECT_EQ(w.CurrentFrame, 3);
    EXPECT_EQ(w.EndFrame, 2);
    EXPECT_EQ(w.MirrorRequest, 2);
    EXPECT_EQ(crowd.QuadFlags, 2);
    // The scale set the size and the bounds; the landing height was set
    // after it.
    EXPECT_EQ(w.Scale, 50.0f);
    // The picture's width of 20 at a scale of 50 percent.
    EXPECT_FLOAT_EQ(w.W, 10.0f);
    EXPECT_EQ(w.XMax, 59);  // 64 - 10 x 0.5
    // SET_Y and ADD_Y change the landing height, 40 - 2 = 38, and not a position.
    EXPECT_EQ(w.YMax, 38);
    EXPECT_EQ(crowd.Walkers[0].X, 0.0f);
    EXPECT_EQ(s.e->script.readout_x[7], 25.0f);
    EXPECT_EQ(s.e->script.readout_zoom[7], 50.0f);
    EXPECT_EQ(s.e->script.readout_speed[7], 2.5f);
    EXPECT_EQ(s.e->script.readout_alpha[7], 200);
  }
}

// One script visits three layers in a row, so it also shows that SELECT sends the later commands
// to the new target.
TEST(ScriptTargetsTest, BackdropMirrorBandAndLens) {
  StepEngine s({{op::Select, 14}, {op::SetX, 12}, {op::AddY, -3}, {op::SetAlpha, 100}, {op::AddAlpha, 200},
                {op::QuadFlags, 1},  {op::Select, 17}, {op::SetY, 300}, {op::AddY, 10}, {op::SetAlpha, -9},
                {op::AddAlpha, 60},  {op::Select, 19}, {op::SetX, 50}, {op::AddY, 7}, {op::SetZoom, 64},
                {op::AddZoom, -4},   {op::End, 0}});
  s.Step();
  const BackdropState& b = StateOf<BackdropState>(*s.e);
  EXPECT_EQ(b.X, 12.0f);
  EXPECT_EQ(b.Y, -3.0f);
  // 100 + 200 is held to 255, and the readout shows the held value.
  EXPECT_EQ(b.fader.Level, 255);
  EXPECT_EQ(b.QuadFlags, 1);
  EXPECT_EQ(s.e->script.readout_alpha[14], 255);
  const MirrorBandState& m = StateOf<MirrorBandState>(*s.e);
  EXPECT_EQ(m.ReflectionTop, 310);
  // SET_ALPHA -9 is stored as 0 before 60 is added; without that limit the result would be 51.
  EXPECT_EQ(m.Alpha, 60);
  EXPECT_EQ(s.e->script.readout_y[17], 310.0f);
  EXPECT_EQ(s.e->script.readout_alpha[17], 60);
  const LensState& l = StateOf<LensState>(*s.e);
  EXPECT_EQ(l.X, 50.0f);
  EXPECT_EQ(l.Y, 7.0f);
  // The script's zoom is the lens's size itself: 64 - 4 = 60.
  EXPECT_EQ(l.Size, 60);
  EXPECT_EQ(s.e->script.readout_zoom[19], 60.0f);
}

TEST(ScriptTargetsTest, ShapePlaceIsScaledAndOnlyMovingTexturesTakeTheRate) {
  StepEngine s({{op::Select, 16}, {op::SetX, 150}, {op::AddX, -50}, {op::SetZoom, 100}, {op::AddZoom, 50},
                {op::SetRate, 20}, {op::QuadFlags, 3}, {op::End, 0}});
  ShapeState& shape = StateOf<ShapeState>(*s.e);
  shape.ScrollU = 0.5f;       // moving
  shape.V = 2.0f;             // has moved, stopped now
  shape.Turn = 0.0f;          // never moved
  s.Step();
  // Positions are divided by 100, so 150 - 50 gives 1.0.
  EXPECT_FLOAT_EQ(shape.X, 1.0f);
  // Zoom is divided by 50 instead: 100 + 50 gives 3.0.
  EXPECT_FLOAT_EQ(shape.Z, 3.0f);
  EXPECT_FLOAT_EQ(shape.ScrollU, 0.02f);
  // The rate is given in thousandths, so 20 becomes 0.02. V is not 0, which counts as having
  // moved, and so its scroll takes the rate although it stood still.
  EXPECT_FLOAT_EQ(shape.ScrollV, 0.02f);
  // Both the turn and its angle would have to be 0 for the texture to count as never turned; the
  // rate must not start it.
  EXPECT_EQ(shape.Turn, 0.0f);
  EXPECT_EQ(shape.QuadFlags, 3);
  EXPECT_FLOAT_EQ(s.e->script.readout_x[16], 1.0f);
  EXPECT_FLOAT_EQ(s.e->script.readout_zoom[16], 3.0f);
}

// --- Targets 6 and 8: the vector and the bob object --------------------------

// A chain of object texts in a definition slot: each a 32-bit length and
// its bytes.
void WriteChain(DemoDescription& d, const SlotInfo& slot, const std::vector<std::string>& texts) {
  std::span<uint8_t> b = d.SlotBytes(slot);
  size_t at = 0;
  for (const std::string& t : texts) {
    const auto n = static_cast<uint32_t>(t.size());
    // Writes the length low byte first, whatever the byte order of the machine running the test.
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (8 * i));
    std::copy(t.begin(), t.end(), b.begin() + static_cast<std::ptrdiff_t>(at + 4));
    // The next length follows directly, with no padding or end mark. "Points = 3\n" has 11 bytes,
    // so the second text's length starts at byte 15.
    at += 4 + t.size();
  }
}

// Each value is checked twice, in the layer's block and in the library's pose, because the command
// has to update both in the same step.
TEST(ScriptTargetsTest, VectorObjectBlockValuesGoStraightToTheLibrary) {
  StepEngine s({{op::Select, 6},     {op::SetX, 40},    {op::AddX, 3},     {op::SetZoom, -7},
                {op::SetSpinY, 25},  {op::AddSpinY, 5}, {op::SetAngleZ, 30}, {op::AddAngleZ, 30},
                {op::GridColumns, 2}, {op::GridRows, 1}, {op::GridDx, 50},  {op::GridDy, -40},
                {op::QuadFlags, 8},  {op::End, 0}});
  s.Step();
  const VectorObjectLayer& v = StateOf<VectorObjectLayer>(*s.e);
  EXPECT_EQ(v.Params.X, 43.0f);
  EXPECT_EQ(s.e->fxlib.Vector.Pose.Offset.X, 43.0f);
  EXPECT_EQ(v.Params.Z, -7.0f);
  EXPECT_EQ(s.e->fxlib.Vector.Pose.Offset.Z, -7.0f);
  // Spins are given in tenths, so 25 + 5 becomes 3.0 in the block; the library holds a hundredth
  // of that, 0.03.
  EXPECT_FLOAT_EQ(v.Params.SpinY, 3.0f);
  EXPECT_FLOAT_EQ(s.e->fxlib.Vector.Pose.Spin.Y, 0.03f);
  EXPECT_EQ(v.Params.AngleZ, 60.0f);
  // The library's angle is the block's divided by 60, so 30 + 30 gives 1.0.
  EXPECT_FLOAT_EQ(s.e->fxlib.Vector.Pose.Angle.Z, 1.0f);
  EXPECT_EQ(v.Grid.Columns, 2);
  EXPECT_EQ(v.Grid.RowSpacing, -40);
  EXPECT_EQ(v.QuadFlags, 8);
  EXPECT_EQ(s.e->fxlib.Vector.VectorWireframe, 1);  // bit 3
  EXPECT_EQ(s.e->script.readout_x[6], 43.0f);
  EXPECT_EQ(s.e->script.readout_zoom[6], -7.0f);
}

TEST(ScriptTargetsTest, VectorObjectItemLoadsThatDefinitionOfTheChain) {
  StepEngine s({{op::Select, 6}, {op::SetItem, 1}, {op::Wait, 0}, {op::SetItem, 0}, {op::Wait, 0},
                {op::SetItem, 500}, {op::Wait, 0}, {op::SetItem, -1}, {op::End, 0}});
  // The two texts differ in their point count, so the count tells which of them was loaded: item 0
  // gives 3 points and item 1 gives 5.
  WriteChain(s.e->demo, slot::Layer6Objects, {"Points = 3\n", "Points = 5\n"});
  for (const int32_t count : {5, 3, 3, 3}) {  // past the chain: an empty text keeps the tables
    s.Step();
    // The first two steps load items 1 and 0. The last two ask for 500 and -1, find no text, and
    // so the 3 points of item 0 remain.
    EXPECT_EQ(s.e->fxlib.Vector.VectorPointCount, count);
  }
}

TEST(ScriptTargetsTest, BobObjectSpinsAreStoredZYX) {
  StepEngine s({{op::Select, 8},   {op::SetSpinX, 10}, {op::SetSpinZ, 30}, {op::AddSpinY, 20}, {op::SetY, -12},
                {op::AddY, 2},     {op::SetAngleX, 6}, {op::GridColumns, 4}, {op::QuadFlags, 1}, {op::End, 0}});
  s.Step();
  const BobObjectLayer& b = StateOf<BobObjectLayer>(*s.e);
  // Command 29 changes the block's word at 0x0C, the spin about z.
  EXPECT_FLOAT_EQ(b.Params.SpinZ, 1.0f);
  // SET_SPIN_X 10 lands in the spin about z, as 1.0 in the block and a hundredth of that in the
  // library.
  EXPECT_FLOAT_EQ(s.e->fxlib.Bob.Pose.Spin.Z, 0.01f);
  // The other half of the exchange: SET_SPIN_Z 30 becomes the spin about x. The spin about y keeps
  // its place.
  EXPECT_FLOAT_EQ(b.Params.SpinX, 3.0f);
  EXPECT_FLOAT_EQ(s.e->fxlib.Bob.Pose.Spin.X, 0.03f);
  EXPECT_FLOAT_EQ(b.Params.SpinY, 2.0f);
  EXPECT_EQ(b.Params.Y, -10.0f);
  EXPECT_EQ(s.e->fxlib.Bob.Pose.Offset.Y, -10.0f);
  // Angles are not exchanged as the spins are: SET_ANGLE_X 6 sets the angle about x, 6 / 60 = 0.1.
  EXPECT_FLOAT_EQ(s.e->fxlib.Bob.Pose.Angle.X, 0.1f);
  EXPECT_EQ(b.Grid.Columns, 4);
  EXPECT_EQ(b.QuadFlags, 1);
  EXPECT_EQ(s.e->script.readout_y[8], -10.0f);
}

// --- Targets 9 and 24: the logo and the function-key display --------------------

TEST(ScriptTargetsTest, LogoFrameItemWrapsAndEndsTheStep) {
  // 12 frames: 20 is past the last frame (11) and wraps to 0; -1 to 11.
  StepEngine s({{op::Select, 9}, {op::SetItem, 20}, {op::Select, 1}, {op::SetX, 1}, {op::Select, 9},
                {op::SetItem, -1}, {op::End, 0}});
  Logo& logo = StateOf<Logo>(*s.e);
  // Set before the step because the item command wraps its argument by the frame count.
  logo.FrameCount = 12;
  logo.FrameDelay = 4;
  s.Step();
  EXPECT_EQ(logo.CurrentFrame, 0);
  // The script keeps the wrapped number, 0, and not the 20 it was given, unlike the picture
  // objects, which keep theirs as given.
  EXPECT_EQ(s.e->script.item[9], 0);
  // Choosing a frame reloads the counter from FrameDelay, so the new frame gets its full time on
  // screen.
  EXPECT_EQ(logo.DelayCounter, 4);
  EXPECT_TRUE(s.Yielded());
  EXPECT_EQ(s.Layer1().X0, 0);  // the step ended at the item command
  // The item command left the next tick at 0. It is moved far ahead again, so that a clock tick
  // does not end the following step.
  s.Ahead();
  s.Step();
  s.Step();
  EXPECT_EQ(logo.CurrentFrame, 11);
  EXPECT_EQ(s.e->script.item[9], 11);
}

TEST(ScriptTargetsTest, LogoStylesZoomAndAlpha) {
  StepEngine s({{op::Select, 9}, {op::Style, 12}, {op::Style, 14}, {op::Wait, 0}, {op::RandomStyle, 1},
                {op::SetZoom, 50}, {op::SetAngleZ, 10}, {op::AddAlpha, 300}, {op::SetRate, 5},
                {op::SetSpeed, 3}, {op::SetLastFrame, 40}, {op::End, 0}});
  // Puts a style into the layer's block, without which the style commands are ignored, as the next
  // test shows.
  s.e->demo.WriteInt(slot::Layer9Params.offset + field::Layer9Params::Style.offset, 3);
  Logo& logo = StateOf<Logo>(*s.e);
  logo.Style = 1;
  logo.FadeOn = 1;
  logo.Width = 20;
  logo.Height = 10;
  logo.FrameCount = 6;
  s.Step();
  EXPECT_EQ(logo.Style, 12);  // STYLE 14 asks for more than 13: ignored
  // Put back by hand because STYLE 12 changed it; RANDOM_STYLE 1 must start from style 1 to have
  // nothing else to choose.
  logo.Style = 1;
  s.Step();
  EXPECT_EQ(logo.Style, 1);  // no style from 1 .. 1 other than 1: unchanged
  EXPECT_FLOAT_EQ(logo.QuadWidth, 50.0f);  // (20 + 80) x 50 %
  // The margin of 80 is added to the height as well before scaling: (10 + 80) x 50 % = 45.
  EXPECT_FLOAT_EQ(logo.QuadHeight, 45.0f);
  EXPECT_EQ(logo.Angle, 10);
  EXPECT_EQ(logo.Alpha, 255);
  // The fade was switched on before the script ran and must be off after it, so that it does not
  // go on changing the alpha just set.
  EXPECT_EQ(logo.FadeOn, 0);
  EXPECT_FLOAT_EQ(logo.WaveRate, 1.0f);
  // 40 is held to the frame count of 6.
  EXPECT_EQ(logo.LastFrame, 6);
  EXPECT_EQ(s.e->script.readout_zoom[9], 50.0f);
  EXPECT_EQ(s.e->script.readout_alpha[9], 255);
  EXPECT_EQ(s.e->script.readout_speed[9], 3.0f);
}

// Leaves the block as a new engine has it, where the test above writes style 3 into it. Both style
// commands must then pass without changing the logo.
TEST(ScriptTargetsTest, LogoStyleNeedsAStyleInTheBlock) {
  StepEngine s({{op::Select, 9}, {op::Style, 5}, {op::RandomStyle, 8}, {op::End, 0}});
  StateOf<Logo>(*s.e).Style = 2;
  s.Step();
  EXPECT_EQ(StateOf<Logo>(*s.e).Style, 2);
}

// Both coordinates start at 0 and take a set and an add: 10 + 5 = 15 and 30 + 4 = 34. The readouts
// give the same values as floats.
TEST(ScriptTargetsTest, FunctionKeyDisplayPlaceAndFlags) {
  StepEngine s({{op::Select, 24}, {op::SetX, 10}, {op::AddX, 5}, {op::SetY, 30}, {op::AddY, 4}, {op::QuadFlags, 2},
                {op::End, 0}});
  s.Step();
  const FunctionKeyDisplay& d = StateOf<FunctionKeyDisplay>(*s.e);
  EXPECT_EQ(d.X, 15);
  EXPECT_EQ(d.Y, 34);
  EXPECT_EQ(d.QuadFlags, 2);
  EXPECT_EQ(s.e->script.readout_x[24], 15.0f);
  EXPECT_EQ(s.e->script.readout_y[24], 34.0f);
}

}  // namespace
}  // namespace kalv

namespace kalv {
namespace {

// Uses a new engine for every script, so a style left by one case cannot make the next one pass.
TEST(ScriptTargetsTest, EqualizerStyleIsSetOrDrawnOnlyForStylesUpToFive) {
  StepEngine s({{op::Select, 15}, {op::Style, 3}, {op::End, 0}});
  Equalizer& q = StateOf<Equalizer>(*s.e);
  s.Step();
  EXPECT_EQ(q.Style, 3);
  // Style 6 and above: nothing changes.
  StepEngine high({{op::Select, 15}, {op::Style, 4}, {op::Style, 6}, {op::RandomStyle, 9}, {op::End, 0}});
  high.Step();
  // STYLE 4 is taken first, so a later command that wrongly reset the style to 0 would be noticed.
  EXPECT_EQ(StateOf<Equalizer>(*high.e).Style, 4);
  // A random style 0 .. 1 other than 1 can only be 0; one of 0 .. 0 other
  // than 0 does not exist, so the style stays.
  StepEngine random({{op::Select, 15}, {op::Style, 1}, {op::RandomStyle, 1}, {op::End, 0}});
  random.Step();
  // RANDOM_STYLE's argument is the highest style that may be drawn, and the current style is left
  // out, so from style 1 the outcome is certain despite the random draw.
  EXPECT_EQ(StateOf<Equalizer>(*random.e).Style, 0);
  StepEngine none({{op::Select, 15}, {op::Style, 0}, {op::RandomStyle, 0}, {op::End, 0}});
  none.Step();
  EXPECT_EQ(StateOf<Equalizer>(*none.e).Style, 0);
}

}  // namespace
}  // namespace kalv

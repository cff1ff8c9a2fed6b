// The layers' script tables as tables: every row answers a property
// command, and no command or readout is answered twice (the interpreter
// runs the first matching row only, so a second one would be dead).
#include <gtest/gtest.h>

#include <set>

#include "effects/backdrop.h"
#include "effects/bob_object_layer.h"
#include "effects/border_strips.h"
#include "effects/bouncing_lens.h"
#include "effects/figure_eight_letters.h"
#include "effects/flying_text.h"
#include "effects/function_key_display.h"
#include "effects/logo.h"
#include "effects/mirror_band.h"
#include "effects/mirrored_picture.h"
#include "effects/picture_objects.h"
#include "effects/raster_bar_layer.h"
#include "effects/script/script_commands.h"
#include "effects/starfield_layer.h"
#include "effects/text/text_pages.h"
#include "effects/text/wave_scrollers.h"
#include "effects/text_pager.h"
#include "effects/textured_shape.h"
#include "effects/vector_object_layer.h"
#include "effects/walking_sprites.h"
#include "layer/script_target.h"
#include "music/equalizer.h"

namespace kalv {
namespace {

// Pairs a target with a name that serves the failure messages. The target is held by reference, so
// it has to outlive the entry.
struct NamedTarget {
  const char* layer;
  const ScriptTarget& target;
};

// Kept by hand: a layer's target is checked by the test below when it is listed here, so a new
// target needs its own entry.
const NamedTarget kTargets[] = {
    {"mirrored picture", kMirroredPictureTarget}, {"raster bars", kRasterBarsTarget},
    {"starfield", kStarfieldTarget},              {"border strips", kBorderStripsTarget},
    {"vector object", kVectorObjectTarget},       {"walkers", kWalkersTarget},
    {"bob object", kBobObjectTarget},             {"logo", kLogoTarget},
    {"text pages", kTextPagesTarget},             {"wave scroller 1", kWaveScroller1Target},
    {"wave scroller 2", kWaveScroller2Target},    {"text layer", kTextLayerTarget},
    {"backdrop", kBackdropTarget},                {"equalizer", kEqualizerTarget},
    {"textured shape", kShapeTarget},             {"mirror band", kMirrorBandTarget},
    {"figure eight", kFigureEightTarget},         {"lens", kLensTarget},
    {"flying text", kFlyingTextTarget},           {"picture objects", kPictureObjectsTarget},
    {"function keys", kFunctionKeyTarget},
};

// Checks each table by itself. The sets of seen opcodes and readouts start empty for every target,
// so two layers may answer the same command, but one layer may not list it twice.
TEST(ScriptTablesTest, EveryRowAnswersOnePropertyCommandOnce) {
  for (const NamedTarget& t : kTargets) {
    SCOPED_TRACE(t.layer);
    EXPECT_FALSE(t.target.properties.empty());
    std::set<int32_t> answered;
    for (const ScriptPropertyRow& row : t.target.properties) {
      const ScriptCommandName* command = FindScriptCommand(row.opcode);
      // An ASSERT, because the messages below read the command's name through this pointer.
      ASSERT_NE(command, nullptr) << "opcode " << row.opcode;
      // Lying in the property range is not enough: AddItem and Refresh are ruled out by name, so a
      // table row for either one fails.
      EXPECT_TRUE(row.opcode >= op::FirstProperty && row.opcode <= op::LastProperty && row.opcode != op::AddItem &&
                  row.opcode != op::Refresh)
          << command->name << " is not a property command";
      // The second part of what insert returns is false when the opcode was already in the set,
      // which marks a repeated row.
      EXPECT_TRUE(answered.insert(row.opcode).second) << command->name << " has two rows";
      EXPECT_NE(row.apply, nullptr) << command->name;
    }
    std::set<ScriptReadout> read;
    for (const ScriptReadoutRow& row : t.target.readouts) {
      // The readout is cast to int so that the message can print it.
      EXPECT_TRUE(read.insert(row.readout).second) << "readout " << static_cast<int>(row.readout) << " twice";
      EXPECT_NE(row.read, nullptr);
    }
  }
}

}  // namespace
}  // namespace kalv

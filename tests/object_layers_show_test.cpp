// The dot shape, vector object and bob object as layers of a whole show:
// their rows prepare them in their places of the prepare order, the layer
// pass draws them, the dot shape's orbit starts before the first frame and
// the tail empties the bob list.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "effects/bob_object_layer.h"
#include "effects/dot_shape_layer.h"
#include "effects/vector_object_layer.h"
#include "platform/codecs/image_codec.h"
#include "shell/layer_registry.h"
#include "shell/param_fields.h"
#include "shell/prepare_order.h"
#include "tests/layer_screen.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

void PutFloat(DemoDescription& d, const ParamField& f, float v) {
  std::memcpy(d.bytes.data() + f.block->offset + f.offset, &v, 4);
}

void PutEntry(DemoDescription& d, const SlotInfo& chain, const std::string& text) {
  d.WriteInt(chain.offset, static_cast<int32_t>(text.size()));
  std::memcpy(d.bytes.data() + chain.offset + 4, text.data(), text.size());
}

// A full screen of 640 x 480 showing layers 5, 6 and 8 from the start.
DemoDescription ObjectShow() {
  DemoDescription d;
  d.WriteInt(setting::DisplayMode, 1);
  d.WriteInt(setting::Width, 640);
  d.WriteInt(setting::Height, 480);
  for (const SettingField& f : {setting::Layer5On, setting::Layer6On, setting::Layer8On}) d.WriteInt(f, 1);
  d.WriteInt(field::TimelineHeader::LoopLength, -1);
  d.WriteInt(field::TimelineHeader::TickLength, 25);
  for (uint32_t k = 0; k < 25; ++k) {
    d.WriteInt(field::TimelineEntries::Entry::Layer, static_cast<int32_t>(k), k);
    d.WriteInt(field::TimelineEntries::Entry::TakesPart, k == 5 || k == 6 || k == 8, k);
  }
  const std::string name = "sphere";
  std::copy(name.begin(), name.end(), d.SlotBytes(slot::Layer5ShapeName).begin());
  d.WriteInt(field::Layer5Params::Shading, 1);
  PutFloat(d, field::Layer5Params::WobbleSpeedX, 10.0f);
  PutFloat(d, field::Layer6Params::X, 160.0f);
  PutFloat(d, field::Layer6Params::Y, 240.0f);
  PutEntry(d, slot::Layer6Objects,
           "Points = 3\nData -50,-50,0\nData 50,-50,0\nData 50,50,0\nData -50,50,0\nSurfaces = 0\n"
           "Poly 0,1,2,3,1,255,0\nColor 1,200,0,0\n");
  PutFloat(d, field::Layer8Params::X, 480.0f);
  PutFloat(d, field::Layer8Params::Y, 240.0f);
  PutEntry(d, slot::Layer8Objects, "Data 0,0,0,0,145,0\n");
  Surface ball(4, 4);
  std::fill(ball.pixels.begin(), ball.pixels.end(), PixelRGB(0, 0, 250));
  const std::vector<uint8_t> png = EncodePng(ball);
  std::copy(png.begin(), png.end(), d.SlotBytes(slot::Layer8Textures).begin());
  return d;
}

TEST(ObjectLayersShow, RowsPrepareInTheirStepsAndDrawEveryLayer) {
  struct Row {
    int32_t id, step;
    bool before_first_frame, release;
  };
  for (const Row& r : {Row{5, 13, true, false}, Row{6, 25, false, false}, Row{8, 26, false, true}}) {
    const LayerRow* row = FindLayerRow(r.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(PrepareStepOf(r.id, 0), r.step) << r.id;
    EXPECT_NE(row->render, nullptr) << r.id;
    EXPECT_EQ(row->before_first_frame != nullptr, r.before_first_frame) << r.id;
    EXPECT_EQ(row->release != nullptr, r.release) << r.id;
  }

  auto e = std::make_unique<Engine>();
  e->demo = ObjectShow();
  ASSERT_TRUE(StartHeadlessShow(*e));
  EXPECT_EQ(e->layer_states.Get<DotShapeLayer>().Prepared, 1);
  EXPECT_EQ(e->layer_states.Get<VectorObjectLayer>().Prepared, 1);
  EXPECT_EQ(e->layer_states.Get<BobObjectLayer>().Prepared, 1);
  EXPECT_EQ(e->fxlib.Dots.DotCount, 1000);
  RunFrame(*e);
  const Surface& s = e->platform.back_buffer;
  // The vector square about (160, 240); the bob about (564, 240): its offset
  // 160 from the centre counts twice, 160 x 256 / 485 + 160.
  EXPECT_EQ(s.At(160, 240), PixelRGB(200, 0, 0));
  EXPECT_EQ(s.At(564, 240), PixelRGB(0, 0, 250));
  // The dot cloud: grey and white points besides those.
  int dots = 0;
  for (const Pixel p : s.pixels) dots += PixelRed(p) == PixelGreen(p) && PixelGreen(p) == PixelBlue(p) && p != 0;
  EXPECT_GT(dots, 300);
  EXPECT_EQ(e->layer_states.Get<DotShapeLayer>().PhaseX, 10.0f);  // the orbit began at 0
  ReleaseLayers(*e);
  EXPECT_TRUE(e->fxlib.BobList.Empty());
  ShutdownPlatform(e->platform);
}

TEST(ObjectLayersShow, LayersWhosePrepareFlagIsOffDrawNothing) {
  auto e = std::make_unique<Engine>();
  e->demo = ObjectShow();
  for (const SettingField& f : {setting::Layer5On, setting::Layer6On, setting::Layer8On}) e->demo.WriteInt(f, 0);
  ASSERT_TRUE(StartHeadlessShow(*e));
  RunFrame(*e);
  EXPECT_EQ(LitPixels(e->platform.back_buffer), 0);
  EXPECT_EQ(e->layer_states.Get<BobObjectLayer>().Prepared, 0);
  ShutdownPlatform(e->platform);
}

}  // namespace
}  // namespace kalv

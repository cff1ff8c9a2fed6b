// The block records made from the field table and their reader.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <map>
#include <type_traits>

#include "effects/bob_object_layer.h"
#include "effects/border_strips.h"
#include "effects/colour_ramp_backdrop.h"
#include "effects/dot_shape_layer.h"
#include "effects/raster_bar_layer.h"
#include "effects/starfield_layer.h"
#include "effects/vector_object_layer.h"
#include "shell/param_records.h"

namespace kalv {
namespace {

void PutWord(DemoDescription& d, uint32_t at, uint32_t word) { std::memcpy(d.bytes.data() + at, &word, 4); }

// A different word for every field of every block: integers count up, floats
// get a fraction, so a float member read as an integer (or the other way
// round) gives another number.
struct Expected {
  uint32_t word;
  bool is_float;
};
std::map<uint32_t, Expected> FillEveryField(DemoDescription& d) {
  std::map<uint32_t, Expected> by_place;
  uint32_t next = 1;
  for (const ParamField& f : kParamFields) {
    const uint32_t count = f.repeated ? f.record->count : 1;
    for (uint32_t n = 0; n < count; ++n) {
      const uint32_t at = f.block->offset + f.OffsetIn(n);
      const bool is_float = f.type == FieldType::Float;
      const uint32_t word = is_float ? std::bit_cast<uint32_t>(static_cast<float>(next) + 0.25f) : next * 7919u;
      PutWord(d, at, word);
      by_place[at] = {word, is_float};
      ++next;
    }
  }
  return by_place;
}

TEST(BlockRecords, EveryFieldOfEveryBlockLandsInItsOwnMember) {
  DemoDescription d;
  const std::map<uint32_t, Expected> expected = FillEveryField(d);
  std::map<uint32_t, int> visits;
  int blocks_seen = 0;
  ForEachBlock([&](auto empty) {
    using Block = decltype(empty);
    ++blocks_seen;
    const Block r = ReadBlock<Block>(d);
    size_t member_bytes = 0;
    ForEachField(r, [&](const ParamField& f, uint32_t n, const auto& member) {
      using Member = std::remove_cvref_t<decltype(member)>;
      const uint32_t at = f.block->offset + f.OffsetIn(n);
      ++visits[at];
      member_bytes += sizeof(Member);
      const auto it = expected.find(at);
      ASSERT_NE(it, expected.end()) << f.block->role << " " << f.name << " record " << n;
      EXPECT_EQ((std::is_same_v<Member, float>), it->second.is_float) << f.block->role << " " << f.name;
      EXPECT_EQ(std::bit_cast<uint32_t>(member), it->second.word) << f.block->role << " " << f.name << " record " << n;
    });
    // Every member of the record has a row: no member the reader leaves at 0.
    EXPECT_EQ(sizeof(Block), member_bytes);
  });
  EXPECT_GT(blocks_seen, 0);
  // Every row of the table, in every record, is read exactly once.
  EXPECT_EQ(visits.size(), expected.size());
  for (const auto& [at, count] : visits) EXPECT_EQ(count, 1) << "offset " << at;
}

TEST(BlockRecords, LayerBlocksKeepTheirWordOrder) {
  // The places where a block's words change type or order: the bob spins
  // are stored Z, Y, X; the raster bars' last colour is the block's last
  // word; an integer follows the floats of the starfield and the vector
  // object; a float sits between the colour ramp's integers.
  struct Case {
    const char* what;
    const SlotInfo& slot;
    uint32_t byte;
    float value;  // written as a float, or as its integer value
    bool is_float;
    std::function<double(const DemoDescription&)> read;
  };
  const Case cases[] = {
      {"bob SpinZ", slot::Layer8Params, 0x0C, 1.5f, true, [](const DemoDescription& d) { return ReadBlock<BobObjectParams>(d).SpinZ; }},
      {"bob SpinX", slot::Layer8Params, 0x14, 2.5f, true, [](const DemoDescription& d) { return ReadBlock<BobObjectParams>(d).SpinX; }},
      {"raster bar 16", slot::Layer2Params, 0x48, 255, false,
       [](const DemoDescription& d) { return ReadBlock<RasterBarParams>(d).Bar[15].Colour; }},
      {"starfield sprites", slot::Layer3Params, 0x20, 1, false,
       [](const DemoDescription& d) { return ReadBlock<StarfieldParams>(d).Sprites; }},
      {"vector style", slot::Layer6Params, 0x30, 3, false, [](const DemoDescription& d) { return ReadBlock<VectorObjectParams>(d).Style; }},
      {"ramp scroll speed", slot::Layer0Params, 0x08, -0.75f, true,
       [](const DemoDescription& d) { return ReadBlock<ColourRampParams>(d).ScrollSpeed; }},
      {"dot shape shading", slot::Layer5Params, 0x08, 1, false, [](const DemoDescription& d) { return ReadBlock<DotShapeParams>(d).Shading; }},
      {"border strip speed", slot::Layer4Params, 0x04, -3, false, [](const DemoDescription& d) { return ReadBlock<BorderStripParams>(d).Speed; }},
  };
  for (const Case& c : cases) {
    DemoDescription d;
    PutWord(d, c.slot.offset + c.byte,
            c.is_float ? std::bit_cast<uint32_t>(c.value) : static_cast<uint32_t>(static_cast<int32_t>(c.value)));
    EXPECT_EQ(c.read(d), c.value) << c.what;
  }
}

}  // namespace
}  // namespace kalv

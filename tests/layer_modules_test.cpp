// The module table as the shell uses it: the registry's rows are found by
// id, each module's record is the one its procedures and its script target
// work on, the text layers share one record, and the prepare order runs
// every module's steps in their fixed places.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <utility>

#include "effects/script/script_host.h"
#include "shell/engine.h"
#include "shell/layer_modules.h"
#include "shell/layer_registry.h"
#include "shell/prepare_order.h"
#include "shell/script_host.h"

namespace kalv {
namespace {

TEST(LayerModulesTest, RowsAreFoundByTheirIdAndOtherIdsHaveNone) {
  for (int32_t id = 0; id < kLayerCount; ++id) {
    const LayerRow* row = FindLayerRow(id);
    ASSERT_NE(row, nullptr) << id;
    EXPECT_EQ(row->id, id);
  }
  ASSERT_NE(FindLayerRow(kLateEffectId), nullptr);
  EXPECT_EQ(FindLayerRow(kLateEffectId)->id, kLateEffectId);
  for (const int32_t id : {-2, 25, 26, 27, 1000}) EXPECT_EQ(FindLayerRow(id), nullptr) << id;
}

// For every module: the row hands out the record of the module's own state
// type, and the script finds that same record beside the module's target.
template <const auto&... M>
void ExpectTargetsWorkOnTheirModulesRecords(Engine& e, ModuleList<M...>) {
  const ScriptHost host = ScriptHostOf(e);
  const auto check = [&](const auto& module) {
    using S = typename std::remove_cvref_t<decltype(module)>::State;
    SCOPED_TRACE(module.id);
    const LayerRow* row = FindLayerRow(module.id);
    ASSERT_NE(row, nullptr);
    void* const own = &e.layer_states.Get<S>();
    EXPECT_EQ(row->state(*e.layer_states), own);
    if (!ValidLayerId(module.id)) return;  // the script has no target for the late effect
    void* state = nullptr;
    const ScriptTarget* target = host.find_target(host.engine, module.id, &state);
    EXPECT_EQ(target, module.target);
    EXPECT_EQ(state, module.target != nullptr ? own : nullptr);
  };
  (check(M), ...);
}

TEST(LayerModulesTest, ScriptTargetsResolveToTheirModulesRecords) {
  auto e = std::make_unique<Engine>();
  ExpectTargetsWorkOnTheirModulesRecords(*e, LayerModules{});
  void* state = nullptr;
  const ScriptHost host = ScriptHostOf(*e);
  for (const int32_t id : {-1, 25, 27}) {
    EXPECT_EQ(host.find_target(host.engine, id, &state), nullptr) << id;
    EXPECT_EQ(state, nullptr) << id;
  }
}

TEST(LayerModulesTest, TheTextLayersShareOneRecordAndNoOtherLayersDo) {
  auto e = std::make_unique<Engine>();
  std::map<void*, std::set<int32_t>> ids_of_record;
  for (const LayerRow& row : LayerRegistry()) ids_of_record[row.state(*e->layer_states)].insert(row.id);
  for (const auto& [record, ids] : ids_of_record) {
    if (ids.count(10) != 0) {
      EXPECT_EQ(ids, (std::set<int32_t>{10, 11, 12}));
      EXPECT_EQ(record, &e->layer_states.Get<TextMachinery>());
    } else {
      EXPECT_EQ(ids.size(), 1u) << "layer " << *ids.begin() << " shares its record";
    }
  }
  EXPECT_EQ(ids_of_record.size(), LayerRegistry().size() - 2);
}

TEST(LayerModulesTest, EveryPrepareStepOfAModuleIsInTheOrderOnce) {
  for (const LayerRow& row : LayerRegistry()) {
    for (int32_t k = 0; k < kModulePrepareSteps; ++k) {
      const bool has = row.prepare[static_cast<size_t>(k)] != nullptr;
      const bool placed = PrepareStepOf(row.id, k) != 0;
      // The late effect's step is run by the frame loop, never by the pass.
      EXPECT_EQ(placed, has && row.id != kLateEffectId) << "layer " << row.id << " step " << k;
    }
  }
}

TEST(LayerModulesTest, EachPrepareStepRunsInItsPlaceOfTheOrder) {
  ASSERT_EQ(PrepareOrder().size(), static_cast<size_t>(kPrepareStepCount));
  // (layer, its step): the place in the order.
  const std::map<std::pair<int32_t, int32_t>, int32_t> places = {
      {{7, 0}, 3},   {{19, 0}, 4},  {{20, 0}, 5},  {{18, 0}, 6},  {{21, 0}, 7},  {{14, 0}, 8},  {{22, 0}, 9},
      {{22, 1}, 9},  {{17, 0}, 10}, {{23, 0}, 11}, {{13, 0}, 12}, {{5, 0}, 13},  {{13, 1}, 17}, {{24, 0}, 18},
      {{3, 0}, 19},  {{0, 0}, 20},  {{2, 0}, 21},  {{4, 0}, 22},  {{9, 0}, 23},  {{1, 0}, 24},  {{6, 0}, 25},
      {{8, 0}, 26},  {{10, 0}, 27}, {{11, 0}, 27}, {{12, 0}, 27}, {{16, 0}, 28},
  };
  for (const LayerRow& row : LayerRegistry()) {
    for (int32_t k = 0; k < static_cast<int32_t>(row.prepare.size()); ++k) {
      const auto found = places.find({row.id, k});
      const int32_t wanted = found != places.end() ? found->second : 0;
      EXPECT_EQ(PrepareStepOf(row.id, k), wanted) << "layer " << row.id << " step " << k;
      EXPECT_EQ(row.prepare[static_cast<size_t>(k)] != nullptr, wanted != 0 || (row.id == kLateEffectId && k == 0))
          << "layer " << row.id << " step " << k;
    }
  }
  // The text machinery's three parts run in id order within their step.
  const PrepareStep& text = PrepareOrder()[26];
  ASSERT_EQ(text.Modules().size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(text.Modules()[i].id, static_cast<int32_t>(10 + i));
  // The steps of the shell's own: the 3D scene, the letterbox, the three
  // character sets and the end.
  std::set<int32_t> shell_places;
  for (size_t i = 0; i < PrepareOrder().size(); ++i) {
    if (PrepareOrder()[i].shell != nullptr) shell_places.insert(static_cast<int32_t>(i) + 1);
    EXPECT_NE(PrepareOrder()[i].shell != nullptr, !PrepareOrder()[i].Modules().empty()) << i + 1;
  }
  EXPECT_EQ(shell_places, (std::set<int32_t>{1, 2, 14, 15, 16, 29}));
}

}  // namespace
}  // namespace kalv

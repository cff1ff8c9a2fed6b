// The default intro as a player: the size of the player kalv-pack makes (the
// player with the block compressed at its end) against the player with the
// block appended plainly, and the time to load the block at start from the
// compressed tail (ours) against taking the plain one (ref), in the same run.
// The packed player must stay under 1.5 MB; the benchmark fails otherwise.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/system/system.h"
#include "shell/compressed_block.h"
#include "shell/demo_description.h"
#include "shell/demo_layout.h"

namespace kalv {
namespace {

constexpr double kMaxPackedPlayer = 1.5e6;

struct Players {
  std::vector<uint8_t> player;  // the player alone
  std::vector<uint8_t> packed;  // with the default intro compressed at its end
  std::vector<uint8_t> plain;   // with the default intro appended as it is
};

const std::optional<Players>& LoadPlayers() {
  static const std::optional<Players> players = []() -> std::optional<Players> {
    const auto player = ReadWholeFile(std::string(KALV_BINARY_DIR) + "/kalv");
    const auto block = ReadWholeFile(std::string(KALV_BINARY_DIR) + "/demos/default/default.kalv");
    if (!player || !block || block->size() != kDemoBlockSize) return std::nullopt;
    Players p{*player, *player, *player};
    const std::vector<uint8_t> tail = CompressedBlockTail(*block);
    p.packed.insert(p.packed.end(), tail.begin(), tail.end());
    p.plain.insert(p.plain.end(), block->begin(), block->end());
    return p;
  }();
  return players;
}

void SetSizes(benchmark::State& state, const Players& p) {
  state.counters["player_bytes"] = double(p.player.size());
  state.counters["packed_player_bytes"] = double(p.packed.size());
  state.counters["plain_player_bytes"] = double(p.plain.size());
  state.counters["size_ratio"] = double(p.packed.size()) / double(p.plain.size());
}

void LoadFromPlayer(benchmark::State& state, bool compressed) {
  const std::optional<Players>& p = LoadPlayers();
  if (!p) {
    state.SkipWithError("the build's kalv or default.kalv is missing");
    return;
  }
  if (compressed && double(p->packed.size()) >= kMaxPackedPlayer) {
    state.SkipWithError(("the packed player has " + std::to_string(p->packed.size()) + " bytes, 1.5 MB or more")
                            .c_str());
    return;
  }
  const std::vector<uint8_t>& file = compressed ? p->packed : p->plain;
  for (auto _ : state) {
    const DemoLoadResult r = LoadDemoDescription(std::nullopt, "self", {}, [&](const std::string&, std::string&) {
      return std::optional<std::vector<uint8_t>>(file);
    });
    if (r.source != DemoSource::Appended) {
      state.SkipWithError("the appended block was not found");
      return;
    }
    benchmark::DoNotOptimize(r.demo.bytes.data());
  }
  SetSizes(state, *p);
}

BENCHMARK_CAPTURE(LoadFromPlayer, compressed, true)->Name("ours/player_block_load/default")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadFromPlayer, plain, false)->Name("ref/player_block_load/default")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalv

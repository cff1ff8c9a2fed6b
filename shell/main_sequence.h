// The player's main sequence: options, the demo description, the switches,
// initialisation, the show, and the shutdown in its fixed order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "shell/command_line.h"
#include "shell/demo_description.h"

namespace kalv {

// Runs the player with argv[1..] as `params`; `builtin` is the block played
// when no other is found. Returns the process exit code: 0 after a show, 2
// for a demo file or option that cannot be used.
int RunPlayer(const std::vector<std::string>& params, std::span<const uint8_t> builtin, std::FILE* out,
              std::FILE* err);

// The part of RunPlayer after the options are parsed and the block is found:
// the switches in `params` applied to `demo`, then the show.
int RunShow(const std::vector<std::string>& params, const RunOptions& options, DemoDescription demo, std::FILE* out,
            std::FILE* err);

}  // namespace kalv

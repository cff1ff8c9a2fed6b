// The player's main sequence: options, the demo description, the switches,
// initialisation, the show, and the shutdown in its fixed order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/trace.h"
#include "shell/command_line.h"
#include "shell/demo_description.h"
#include "shell/show_steps.h"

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

// The pieces of RunShow, for a run that plays one show after another in the
// same display (the live preview).
class Backend;
struct Engine;
// The window (or, without a display, the headless backend) the options ask
// for; null with one line in `error` and the exit code in `code` when it
// cannot be made. `trace` must outlive it.
std::unique_ptr<Backend> ChooseBackend(const RunOptions& o, const Trace& trace, std::FILE* err, std::string& error,
                                       int& code);
std::unique_ptr<Engine> NewShowEngine(const RunOptions& options, DemoDescription demo, std::FILE* out,
                                      std::FILE* err);
// The switches of `params`, --fullscreen and --window written into the demo.
void ApplyCommandLine(Engine& e, const std::vector<std::string>& params);
// The exit code of a show that cannot run on `backend` (with one line on
// `err`), or -1.
int CheckShowCanRun(const Engine& e, const Backend& backend, std::FILE* err);

}  // namespace kalv

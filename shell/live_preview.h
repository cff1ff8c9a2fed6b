// kalv --watch MANIFEST: the live preview. The manifest is packed and its
// show played; whenever the manifest or a file it names changes, it is packed
// again and the new show restarts in the same display. A packing error is
// one line on stderr and the last good show plays on.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "shell/command_line.h"

namespace kalv {

// Returns the exit code: 0 after the preview ends (the show ended, the
// window closed, --frames or --seconds of all shows together), 1 when the
// manifest did not pack the first time, 2 for options that cannot be used.
int RunLivePreview(const std::vector<std::string>& params, const RunOptions& options, std::FILE* out,
                   std::FILE* err);

}  // namespace kalv

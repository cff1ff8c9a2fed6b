// `kalv --info FILE`: what a demo description holds, for authors — the
// title and display settings, which layers are on and whether this player
// draws them, every slot in use with its size and kind, and the timeline.
#pragma once

#include <string>

namespace kalv {

struct DemoDescription;
struct DemoLoadResult;

std::string DescribeDemo(const DemoDescription& demo);

// One line: where the block was found and how it was stored ("Description:
// appended to FILE, zstd-compressed (N bytes)", "... plain", "built in").
std::string DescribeDemoSource(const DemoLoadResult& loaded);

}  // namespace kalv

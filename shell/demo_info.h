// `kalv --info FILE`: what a demo description holds, for authors — the
// title and display settings, which layers are on and whether this player
// draws them, every slot in use with its size and kind, and the timeline.
#pragma once

#include <string>

namespace kalv {

struct DemoDescription;

std::string DescribeDemo(const DemoDescription& demo);

}  // namespace kalv

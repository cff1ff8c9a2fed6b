// Checks of a demo description for a show that cannot show what it asks
// for: a layer switched on that nothing ever shows, a timeline entry or a
// script command that shows a layer that is off, a text layer without its
// character set, a picture whose alpha, zoom or scale leaves it invisible,
// an empty resource that a switched-on layer needs. They read only the
// block, through the same field table the player reads, so kalv-pack runs
// them on what it has just packed and `kalv --check` on any description.
#pragma once

#include <string>
#include <vector>

namespace kalv {

struct DemoDescription;

struct ShowFinding {
  std::string message;  // one line
  // Where the cause stands, most exact first, by the names a manifest gives
  // it: a setting ("Layer9On"), a slot ("Layer9Image"), a named field of a
  // slot ("Layer9Params.Zoom") or a timeline entry ("timeline entry 3").
  // A tool that knows where those were written points at the first it has.
  std::vector<std::string> places;
};

// Every finding, in the order of the checks' table and then by layer id.
std::vector<ShowFinding> CheckShow(const DemoDescription& demo);

// The place name of timeline entry `index`.
std::string TimelineEntryPlace(int index);

}  // namespace kalv

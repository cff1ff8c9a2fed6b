// --trace output: one line per event on stderr, prefixed by the frame number,
// for the event kinds named on the command line (e.g. "timeline,keys").
#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

namespace kalv {

struct Trace {
  std::set<std::string> kinds;
  uint64_t frame = 0;        // frames presented so far
  std::FILE* out = stderr;
};

bool TraceOn(const Trace& t, const char* kind);

// Prints "[frame] kind: message" when the kind is traced.
void TraceEvent(const Trace& t, const char* kind, const std::string& message);

}  // namespace kalv

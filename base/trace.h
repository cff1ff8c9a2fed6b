// --trace output: one line per event on stderr, prefixed by the frame number,
// for the event kinds named on the command line (e.g. "timeline,keys").
#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>

namespace kalv {

struct Trace {
  std::set<std::string> kinds;
  uint64_t frame = 0;        // frames presented so far
  std::FILE* out = stderr;
};

// The kinds --trace accepts; "all" traces every kind. A part that traces a
// kind of its own adds it here.
inline constexpr const char* kTraceKinds[] = {"all", "cpu", "files", "keys", "layers", "music", "screenshot", "script", "sid", "text", "timeline"};
bool IsTraceKind(std::string_view kind);
// "all, files, keys, ..." for messages and the help text.
std::string TraceKindList();

bool TraceOn(const Trace& t, const char* kind);

// Prints "[frame] kind: message" when the kind is traced.
void TraceEvent(const Trace& t, const char* kind, const std::string& message);

}  // namespace kalv

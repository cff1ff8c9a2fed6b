/*
 * Filters events by the kinds held in a Trace and prints those that pass; the accepted names come
 * from kTraceKinds.
 */
#include "base/trace.h"

namespace kalv {

bool IsTraceKind(std::string_view kind) {
  for (const char* k : kTraceKinds) {
    if (kind == k) return true;
  }
  return false;
}

std::string TraceKindList() {
  std::string list;
  for (const char* k : kTraceKinds) list += (list.empty() ? "" : ", ") + std::string(k);
  return list;
}

bool TraceOn(const Trace& t, const char* kind) { return t.kinds.count(kind) != 0 || t.kinds.count("all") != 0; }

void TraceEvent(const Trace& t, const char* kind, const std::string& message) {
  // A null `out` silences even a kind that is on.
  if (!TraceOn(t, kind) || !t.out) return;
  std::fprintf(t.out, "[%llu] %s: %s\n", static_cast<unsigned long long>(t.frame), kind, message.c_str());
}

}  // namespace kalv

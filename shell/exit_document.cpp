/*
 * Checks a relative name one component at a time, after refusing empty names and leading
 * separators.
 */
#include "shell/exit_document.h"

namespace kalv {

bool ExitDocumentNameAllowed(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  size_t start = 0;
  // Reaching size() is allowed: "a/" ends in an empty component, which passes.
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace kalv

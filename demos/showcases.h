// The showcase demos the build packed (kalv_showcase in demos/CMakeLists.txt),
// for the tests and benchmarks that play them. The including target defines
// KALV_SHOWCASES (the names, separated by commas) and KALV_BINARY_DIR.
#pragma once

#include <string>
#include <vector>

namespace kalv {

inline std::vector<std::string> ShowcaseNames() {
  std::vector<std::string> names;
  std::string current;
  for (const char c : std::string(KALV_SHOWCASES) + ",") {
    if (c != ',') {
      current += c;
    } else if (!current.empty()) {
      names.push_back(current);
      current.clear();
    }
  }
  return names;
}

// build/demos/NAME/NAME.kalv: the packed demo description.
inline std::string ShowcaseBlockPath(const std::string& name) {
  return std::string(KALV_BINARY_DIR) + "/demos/" + name + "/" + name + ".kalv";
}

}  // namespace kalv

// The command-line scan on any text: the input is split into parameters at
// zero bytes (as the system hands them over) and, as one line, at spaces and
// quotes; both go through the switch scan, the demo-file choice and the
// option parser.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command_line.h"
#include "shell/demo_description.h"

namespace {

void Scan(const std::vector<std::string>& params) {
  static kalv::DemoDescription demo;  // one block reused: the scan only writes settings
  kalv::ApplySwitches(demo, params);
  (void)kalv::DemoFileParameter(params);
  (void)kalv::ParseRunOptions(params);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> params;
  size_t start = 0;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || text[i] == '\0') {
      params.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  Scan(params);
  Scan(kalv::SplitCommandLine(text));
  return 0;
}

// kalv-pack's manifest reader on any text. Files it names are looked up in a
// folder that does not exist, so only the manifest itself is read; every
// problem must end as one of the tool's errors, never as a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "shell/demo_layout.h"
#include "tools/kalv_pack/pack_error.h"
#include "tools/kalv_pack/pack_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const std::vector<uint8_t> block = kalv::pack::PackManifestText(text, "/nonexistent-kalv-fuzz/manifest.toml");
    if (block.size() != kalv::kDemoBlockSize) std::abort();
  } catch (const kalv::pack::ManifestError&) {
  } catch (const kalv::pack::ToolError&) {
  }
  return 0;
}

// Packing: a TOML manifest in, one demo description block out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalv::pack {

// Reads the manifest at `manifest_path` and the files it names (relative to
// the manifest's folder) and returns the whole block. Throws ManifestError
// for a problem in the manifest or a file it names, ToolError when the
// manifest itself cannot be read.
std::vector<uint8_t> PackManifest(const std::string& manifest_path);

}  // namespace kalv::pack

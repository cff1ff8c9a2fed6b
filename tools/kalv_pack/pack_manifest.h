// Packing: a TOML manifest in, one demo description block out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/kalv_pack/pack_error.h"
#include "tools/kalv_pack/file_io.h"

namespace kalv::pack {

// Reads the manifest at `manifest_path` and the files it names (relative to
// the manifest's folder) and returns the whole block. Throws ManifestError
// for a problem in the manifest or a file it names, ToolError when the
// manifest itself cannot be read.
// When `files_read` is given, every file read (the manifest included) is
// added to it. With `lenient`, values outside their range are packed and
// reported in `warnings` (when given) instead of stopping the run. The
// show checks (shell/show_checks.h) run on the packed block and add their
// findings to `warnings` too.
// `paths_read` (when given) receives the name of each file as it is about to
// be opened, so after a failure it still holds every file that took part.
std::vector<uint8_t> PackManifest(const std::string& manifest_path, std::vector<FileId>* files_read = nullptr,
                                  bool lenient = false, std::vector<ManifestError>* warnings = nullptr,
                                  std::vector<std::string>* paths_read = nullptr);

// The same for manifest text already in memory; `manifest_path` names it in
// errors and gives the folder that file names are relative to.
std::vector<uint8_t> PackManifestText(std::string_view text, const std::string& manifest_path,
                                      std::vector<FileId>* files_read = nullptr, bool lenient = false,
                                      std::vector<ManifestError>* warnings = nullptr,
                                      std::vector<std::string>* paths_read = nullptr);

}  // namespace kalv::pack

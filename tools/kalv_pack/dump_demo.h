// --dump: a demo description back to a manifest and its files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kalv::pack {

struct DumpFile {
  std::string name;  // relative to the manifest's folder
  std::vector<uint8_t> data;
};

struct DumpResult {
  std::string manifest;         // text of manifest.toml
  std::vector<DumpFile> files;  // one per non-empty file-backed slot or item
};

// Turns a whole block into a manifest and its files such that packing the
// manifest gives the same block byte for byte, as long as the block holds
// nothing outside the items the manifest format describes. Packed data is
// written as it is stored (a .jc file, noted in the manifest).
DumpResult DumpBlock(std::span<const uint8_t> block, const std::string& source_name);

// Reads FILE (a raw block or any file holding one), writes DIR/manifest.toml
// and the files; returns how many files were written besides the manifest.
size_t DumpDemoFile(const std::string& input_path, const std::string& dir);

}  // namespace kalv::pack

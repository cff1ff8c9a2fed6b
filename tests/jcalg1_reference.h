// The JCALG1 reference vectors of tests/data/jcalg1: an original is read
// from NAME.bin, or, for the originals kept only in packed form (listed in
// originals.txt with their size and two checksums), unpacked from
// NAME.w64k.jc and accepted only when size and checksums match.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/jcalg1/jcalg1.h"

namespace kalv::jcalg1_reference {

inline std::filesystem::path Folder() { return std::filesystem::path(KALV_SOURCE_DIR) / "tests/data/jcalg1"; }

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The original of `stem`; empty when it cannot be had or does not match
// its recorded size and checksums.
inline std::vector<uint8_t> Original(const std::string& stem) {
  const std::filesystem::path plain = Folder() / (stem + ".bin");
  if (std::filesystem::exists(plain)) return ReadBytes(plain);
  std::ifstream list(Folder() / "originals.txt");
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    std::string name, crc_text, adler_text;
    size_t size = 0;
    if (!(fields >> name >> size >> crc_text >> adler_text) || name != stem) continue;
    const Jcalg1Result unpacked = Jcalg1Decode(ReadBytes(Folder() / (stem + ".w64k.jc")));
    if (!unpacked.ok || unpacked.data.size() != size) return {};
    const auto* d = unpacked.data.data();
    const auto n = static_cast<uInt>(unpacked.data.size());
    const unsigned long crc = crc32(crc32(0L, Z_NULL, 0), d, n);
    const unsigned long adler = adler32(adler32(0L, Z_NULL, 0), d, n);
    if (crc != std::stoul(crc_text, nullptr, 16) || adler != std::stoul(adler_text, nullptr, 16)) return {};
    return unpacked.data;
  }
  return {};
}

}  // namespace kalv::jcalg1_reference

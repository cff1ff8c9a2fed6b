// Library images held in memory: loaded (through an anonymous memory file),
// their exports looked up by name, and freed.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kalv {

struct LoadedLibrary {
  void* handle = nullptr;
};

// Loads a shared library image from memory; handle stays null on failure.
LoadedLibrary LoadLibraryFromMemory(std::span<const uint8_t> image);
void* LookupExport(const LoadedLibrary& lib, const std::string& name);
void FreeLibraryImage(LoadedLibrary& lib);

}  // namespace kalv

// WebAssembly cannot load a native library image: every load fails, so the
// plugin and spectrum modules stay off.
#include "platform/system/library.h"

namespace kalv {

LoadedLibrary LoadLibraryFromMemory(std::span<const uint8_t> image) {
  (void)image;
  return {};
}

void* LookupExport(const LoadedLibrary& lib, const std::string& name) {
  (void)lib;
  (void)name;
  return nullptr;
}

void FreeLibraryImage(LoadedLibrary& lib) { lib.handle = nullptr; }

}  // namespace kalv

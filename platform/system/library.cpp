// Library images held in memory. The bytes go into an anonymous memory file
// that the dynamic loader opens through /proc, so nothing is written to disk
// and nothing is left behind.
#include "platform/system/library.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <string>

namespace kalv {
namespace {

// The loader hands back an already loaded library when asked for a path it
// loaded before, and a closed descriptor's number is given to the next
// memory file, so "/proc/self/fd/N" alone could return an earlier library.
// Each load therefore uses a spelling of the path no earlier load used: the
// load's serial number in binary, one "./" or "/" per bit, inserted where
// it does not change which file the path names.
std::string UniqueFdPath(int fd) {
  static std::atomic<uint64_t> next_serial{0};
  const uint64_t serial = next_serial++;
  std::string path = "/proc/self/fd/";
  if (serial != 0)
    for (int bit = 63 - std::countl_zero(serial); bit >= 0; --bit) path += (serial >> bit) & 1 ? "./" : "/";
  return path + std::to_string(fd);
}

}  // namespace

LoadedLibrary LoadLibraryFromMemory(std::span<const uint8_t> image) {
  LoadedLibrary lib;
  // Anything that does not even start like an ELF file is not handed to the
  // loader.
  if (image.size() < 4 || image[0] != 0x7F || image[1] != 'E' || image[2] != 'L' || image[3] != 'F') return lib;
  const int fd = memfd_create("kalv-library", MFD_CLOEXEC);
  if (fd < 0) return lib;
  size_t done = 0;
  while (done < image.size()) {
    const ssize_t n = write(fd, image.data() + done, image.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (done == image.size()) {
    const std::string path = UniqueFdPath(fd);
    lib.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  close(fd);  // the loader keeps its own mapping
  return lib;
}

void* LookupExport(const LoadedLibrary& lib, const std::string& name) {
  if (!lib.handle || name.empty()) return nullptr;
  return dlsym(lib.handle, name.c_str());
}

void FreeLibraryImage(LoadedLibrary& lib) {
  if (lib.handle) dlclose(lib.handle);
  lib.handle = nullptr;
}

}  // namespace kalv

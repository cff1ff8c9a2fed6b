// The XDG_PICTURES_DIR entry of a fuzzed user-dirs.dirs text, the file the
// screenshot folder is read from.
//
// Input: one byte choosing $HOME (bits 0-1: none, "/home/u", "/" or
// "/home/u/"), then the file's text. Whatever the text, a found folder is an
// absolute path without a trailing '/' (but for "/" itself).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system/pictures_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::string kHomes[] = {"", "/home/u", "/", "/home/u/"};
  const std::string& home = kHomes[data[0] & 3];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::optional<std::string> found = kalv::UserDirsEntry(text, "XDG_PICTURES_DIR", home);
  if (found) {
    if (found->empty() || found->front() != '/') std::abort();
    if (found->size() > 1 && found->back() == '/') std::abort();
  }
  return 0;
}

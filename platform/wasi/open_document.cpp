// WASI cannot start the desktop's opener: no exit document is opened.
#include "platform/system/system.h"

namespace kalv {

bool OpenDocument(const std::string& path, const std::string& working_folder) {
  (void)path;
  (void)working_folder;
  return false;
}

}  // namespace kalv

#include "shell/temp_folder.h"

#include "platform/system.h"
#include "shell/trace.h"

namespace kalv {
namespace {

std::string TempFolder() { return TempFilesFolder() + "Hollowfen/KALV/"; }

}  // namespace

std::string TempPath(const std::string& name) {
  const std::string folder = TempFolder();
  if (!EnsurePrivateFolder(TempFilesFolder(), folder)) return {};
  return folder + name;
}

void DeleteTempFolder(const Trace& trace) {
  const std::string folder = TempFolder();
  // Only a folder that passes the same ownership checks is deleted.
  if (!EnsurePrivateFolder(TempFilesFolder(), folder)) return;
  DeleteFolderTree(folder);
  TraceEvent(trace, "files", "deleted " + folder);
}

}  // namespace kalv

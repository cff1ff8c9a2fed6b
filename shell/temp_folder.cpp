#include "shell/temp_folder.h"

#include "base/trace.h"
#include "platform/system/system.h"

namespace kalv {
namespace {

// Where the folder lives, and the folder that the safety checks start from.
struct TempPlace {
  std::string root;    // trusted: the user's runtime folder or the system's temporary folder
  std::string folder;  // the engine's folder below it, ending in '/'
};

// The user's runtime folder when there is a safe one; else the system's
// temporary folder, shared by all users, so the first folder there carries
// the user id and one user's folder never stands in another's way.
TempPlace ChoosePlace() {
  if (std::string runtime = UserRuntimeFolder(); !runtime.empty()) return {runtime, runtime + "Hollowfen/KALV/"};
  const std::string temp = TempFilesFolder();
  return {temp, temp + "Hollowfen-" + std::to_string(CurrentUserId()) + "/KALV/"};
}

}  // namespace

std::string TempPath(const std::string& name) {
  const TempPlace place = ChoosePlace();
  if (!EnsurePrivateFolder(place.root, place.folder)) return {};
  return place.folder + name;
}

std::string TempFolderName() { return ChoosePlace().folder; }

void DeleteTempFolder(const Trace& trace) {
  const TempPlace place = ChoosePlace();
  // Nothing is created here, and only a folder that passes the same checks
  // as TempPath's is deleted.
  if (!IsPrivateFolder(place.root, place.folder)) return;
  if (DeleteFolderTree(place.folder)) {
    TraceEvent(trace, "files", "deleted " + place.folder);
  } else {
    TraceEvent(trace, "files", "could not delete all of " + place.folder);
  }
}

}  // namespace kalv

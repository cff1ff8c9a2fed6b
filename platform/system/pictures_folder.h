// The user's pictures folder, where screenshots go unless told otherwise.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kalv {

struct PicturesFolder {
  std::string path;    // absolute where it could be made so, ending in '/'
  std::string source;  // what chose it, for the trace
};

// As `xdg-user-dir PICTURES` names it: $XDG_PICTURES_DIR when set, else the
// XDG_PICTURES_DIR line of user-dirs.dirs in $XDG_CONFIG_HOME (an absolute
// path) or ~/.config. When neither names a folder that exists, the current
// folder.
PicturesFolder UserPicturesFolder();

// The folder a user-dirs.dirs text gives for `key` (e.g. "XDG_PICTURES_DIR"):
// the last line KEY="$HOME/..." or KEY="/...", without a trailing '/'.
// "$HOME" is replaced by `home`; such a line is passed over when `home` is
// empty, and so is any other form of line.
std::optional<std::string> UserDirsEntry(std::string_view text, std::string_view key, const std::string& home);

}  // namespace kalv

/*
 * Settles on one candidate folder, from the environment or from the text of user-dirs.dirs, and
 * only then checks that it exists. UserPicturesFolder carries the candidate and its origin side by
 * side, so the fallback can say what was turned down. UserDirsEntry cuts the text into lines and
 * leaves their syntax to EntryOfLine, which never looks at the disk.
 */
#include "platform/system/pictures_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/system/system.h"

namespace kalv {
namespace {

// user-dirs.dirs is a few lines; anything larger is not one.
constexpr uint64_t kMaxUserDirsFile = 64 * 1024;

// Unset and empty variables both give "", so callers treat them alike.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An empty path would become "/", so callers pass a non-empty one.
std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string CurrentFolder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? WithSlash(buffer) : "./";
}

void SkipBlanks(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
}

// One line `KEY = "value"`; the value with "$HOME" put in, when the line
// has that form.
std::optional<std::string> EntryOfLine(std::string_view line, std::string_view key, const std::string& home) {
  SkipBlanks(line);
  if (!line.starts_with(key)) return std::nullopt;
  line.remove_prefix(key.size());
  SkipBlanks(line);
  // This also turns away longer keys: for XDG_PICTURES_DIR, a line starting XDG_PICTURES_DIR2
  // passes the prefix test but has '2' here.
  if (line.empty() || line.front() != '=') return std::nullopt;
  line.remove_prefix(1);
  SkipBlanks(line);
  if (line.empty() || line.front() != '"') return std::nullopt;
  line.remove_prefix(1);
  std::string value;
  bool closed = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      closed = true;
      break;
    }
    // A backslash makes the next character literal, so \" does not end the value.
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    value += line[i];
  }
  if (!closed) return std::nullopt;
  if (value == "$HOME" || value.starts_with("$HOME/")) {
    if (home.empty()) return std::nullopt;
    // Drops the five characters of "$HOME": with home "/home/u", "$HOME/Pics" becomes
    // "/home/u/Pics".
    value = home + value.substr(5);
  } else if (value.empty() || value.front() != '/') {
    return std::nullopt;
  }
  while (value.size() > 1 && value.back() == '/') value.pop_back();
  return value;
}

}  // namespace

std::optional<std::string> UserDirsEntry(std::string_view text, std::string_view key, const std::string& home) {
  std::optional<std::string> found;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A later line of another form leaves the earlier find in place.
    if (std::optional<std::string> v = EntryOfLine(line, key, home)) found = std::move(v);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return found;
}

PicturesFolder UserPicturesFolder() {
  const std::string home = Env("HOME");
  std::string named, source;
  if (const std::string env = Env("XDG_PICTURES_DIR"); !env.empty()) {
    named = env;
    source = "XDG_PICTURES_DIR";
  } else {
    // The config folder must be absolute; a relative one is ignored.
    const std::string config = Env("XDG_CONFIG_HOME");
    const std::string folder = !config.empty() && config.front() == '/' ? config
                               : !home.empty()                          ? home + "/.config"
                                                                        : "";
    if (!folder.empty()) {
      const std::string file = WithSlash(folder) + "user-dirs.dirs";
      if (const auto bytes = ReadWholeFile(file, kMaxUserDirsFile)) {
        const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        if (std::optional<std::string> entry = UserDirsEntry(text, "XDG_PICTURES_DIR", home)) {
          named = *entry;
          source = file;
        }
      }
    }
  }
  // A candidate that is not a folder leads straight to the current folder: when the variable names
  // a missing one, user-dirs.dirs is not consulted.
  if (!named.empty() && IsFolder(named)) return {WithSlash(named), source};
  PicturesFolder current{CurrentFolder(), "the current folder"};
  if (!named.empty()) current.source += " (" + named + " from " + source + " is not a folder)";
  return current;
}

}  // namespace kalv

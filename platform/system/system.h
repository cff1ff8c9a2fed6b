// Files, folders, documents and the local clock: the platform's system
// services. Paths are plain strings; nothing here runs a shell.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kalv {

// The user's temporary-files folder ($TMPDIR or /tmp), ending in '/'.
std::string TempFilesFolder();
// The folder of the running executable, ending in '/'.
std::string EngineFolder();
// Creates every missing folder of a path (owner-only permissions when
// private_mode); false when a part exists and is not a folder.
[[nodiscard]] bool CreateFolders(const std::string& path, bool private_mode = false);
// How WriteWholeFile makes the file: its permission bits (nullopt: 0666 less
// the umask) and whether the data reaches the disk before the rename.
struct WriteFileOptions {
  std::optional<uint32_t> mode;
  bool sync = false;
  // SIGINT, SIGTERM, SIGHUP or SIGPIPE during the write remove the temporary
  // file and then end the process as the signal would (for tools without
  // handlers of their own; the player's headless run has its own).
  bool remove_on_signal = false;
};
// Writes a whole file: a temporary sibling first, then renamed over `path`,
// so a failed write leaves nothing half-written. On failure `error` (when
// given) receives the errno of the step that failed.
bool WriteWholeFile(const std::string& path, std::span<const uint8_t> data, const WriteFileOptions& options = {},
                    int* error = nullptr);
// Reads a whole regular file of at most max_size bytes; nullopt for anything
// else (a missing file, a folder, a FIFO, a device, a larger file), with the
// reason in `problem` when given: "no such file", "is a folder", ...
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, uint64_t max_size = UINT64_MAX,
                                                  std::string* problem = nullptr);
// The player's words for an errno of a file operation: "no such file" for
// ENOENT, else the system's text in lower case ("permission denied").
std::string FileErrorText(int error);
// Deletes a folder and everything in it, read-only files included. Symbolic
// links are removed as links, never followed. False if anything remained.
bool DeleteFolderTree(const std::string& path);
// Opens a document with the desktop's opener (xdg-open), started without a
// shell and not waited for, with `working_folder` as its working folder.
[[nodiscard]] bool OpenDocument(const std::string& path, const std::string& working_folder);
// True when files can be made in the folder `path`.
bool FolderWritable(const std::string& path);
// True when the file `path` can be written: it is a writable regular file, or
// it does not exist and its folder is writable. Nothing is created.
bool FileCreatable(const std::string& path);
// True when `path` names a regular file (links followed).
bool IsRegularFile(const std::string& path);
// True when a relative name stays inside the folder it is taken in: not
// absolute and with no ".." path component ("/" and "\" both separate
// components). "read..me.txt" is a fine name.
bool NameStaysInside(const std::string& name);
// The file `name` names inside `folder`, with every link resolved, when the
// name stays inside (above) and the resolved file still lies inside the
// folder's own resolved path; "" when it leaves the folder that way (a link
// to ../outside, a linked sub-folder) or names nothing.
std::string ResolvedFileInside(const std::string& folder, const std::string& name);
// Formats local date and time: "%yy" the last two digits of the year, "%mm"
// month, "%dd" day, "%hh" hour (0-23), "%ii" minute, "%ss" second, two digits
// each; tokens are recognised in any letter case; other text is copied.
std::string FormatDateTime(const std::string& pattern, std::time_t when);

}  // namespace kalv

namespace kalv {
// The full path of the running executable ("" when unknown).
std::string EngineExecutablePath();
}  // namespace kalv

namespace kalv {
// Creates `path` (and missing parents) as a private folder: folders it makes
// get owner-only permissions, and every folder from `trusted_root` (exclusive)
// down to `path` must be a real folder, not a symbolic link, owned by the
// current user. False (and nothing created past the failing part) otherwise.
bool EnsurePrivateFolder(const std::string& trusted_root, const std::string& path);
// The same checks without creating anything: true when `path` exists and
// every part below `trusted_root` passes them.
bool IsPrivateFolder(const std::string& trusted_root, const std::string& path);
// The user's own runtime folder ($XDG_RUNTIME_DIR, ending in '/') when it is
// set and safe: an absolute path to a real folder (not a link) owned by the
// current user that no one else may enter. Empty otherwise.
std::string UserRuntimeFolder();
// The current (effective) user id.
uint32_t CurrentUserId();
// The current wall-clock time.
std::time_t CurrentTime();
// True when standard error is a terminal (progress lines are shown there).
bool StderrIsTerminal();
}  // namespace kalv

// The engine's private temporary folder, where music-pack tunes are written,
// and its removal at the end of the show.
#pragma once

#include <string>

namespace kalv {

struct Trace;

// The temporary folder followed by name, after creating the folder. The
// folder is "$XDG_RUNTIME_DIR/Hollowfen/KALV/" when that runtime folder is set
// and safe, else "<temp>/Hollowfen-<user id>/KALV/" under $TMPDIR or /tmp.
// Empty when the folder cannot be made safely (a part of it is a symbolic
// link or belongs to another user): the feature that wanted the file is then
// off.
std::string TempPath(const std::string& name);

// The temporary folder TempPath uses, ending in '/', whether or not it exists
// or is safe (for telling the viewer which folder was refused).
std::string TempFolderName();

// Deletes the temporary folder and everything in it, read-only files too,
// never following symbolic links; the "Hollowfen" folder above it stays. A
// folder that does not exist is not created first. Errors are ignored (the
// "files" trace says whether the deletion was complete).
void DeleteTempFolder(const Trace& trace);

}  // namespace kalv

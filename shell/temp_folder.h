// The engine's private temporary folder, where music-pack tunes are written,
// and its removal at the end of the show.
#pragma once

#include <string>

namespace kalv {

struct Trace;

// The temporary folder ("<temp>/Hollowfen/KALV/") followed by name, after
// creating the folder. Empty when the folder cannot be made safely (a part of
// it is a symbolic link or belongs to another user): the feature that wanted
// the file is then off.
std::string TempPath(const std::string& name);

// Deletes the temporary folder and everything in it, read-only files too,
// never following symbolic links; "Hollowfen" itself stays. Errors are
// ignored.
void DeleteTempFolder(const Trace& trace);

}  // namespace kalv

// kalv-pack new DIR: a starter intro that plays at once, written as a new
// folder: a commented manifest that names every parameter block, and our
// own pictures, character set and tune, which kalv-pack carries inside
// itself.
#pragma once

#include <span>
#include <string>

namespace kalv::pack {

struct EmbeddedFile {
  const char* name;  // the file's name in the folder
  std::span<const unsigned char> bytes;
};

// The starter intro's files, embedded at build time (demos/CMakeLists.txt).
std::span<const EmbeddedFile> StarterIntroFiles();

// Writes `files` into the folder `dir`, which must not exist or be an empty
// folder; its parent must exist. The files are written into a temporary
// folder beside `dir` that is then renamed to it, so a failed run leaves
// neither `dir` nor a part of it behind. Throws ToolError (one line).
void WriteStarterIntro(const std::string& dir, std::span<const EmbeddedFile> files);

}  // namespace kalv::pack

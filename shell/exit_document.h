// The exit document: a file beside the player that the description asks to
// have opened once the show is over.
#pragma once

#include <string>

namespace kalv {

// A name the player will open: relative to the engine's folder and never
// leaving it, i.e. not absolute and with no ".." path component ("/" and "\"
// both separate components). "read..me.txt" is a fine name.
bool ExitDocumentNameAllowed(const std::string& name);

}  // namespace kalv

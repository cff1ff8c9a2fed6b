// Decimal numbers in command-line text ("2.5", "-1e3"), read the way
// std::from_chars reads them: no leading blanks or '+', no hexadecimal, and
// the whole text must be the number.
#pragma once

#include <string_view>

namespace kalv {

// False, with `out` untouched, unless the whole text is one number that fits.
bool ParseDecimal(std::string_view text, double& out);

// The same through strtod, for C++ libraries without a floating-point
// from_chars (libc++ 16, used by the WebAssembly build). The C library's
// locale stays "C" in the player, so strtod reads '.' as the decimal point.
bool ParseDecimalWithStrtod(std::string_view text, double& out);

}  // namespace kalv

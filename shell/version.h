/*
 * Gives the program's version as text, fixed at compile time.
 */
#pragma once
namespace kalv {
constexpr const char* kVersion = "0.1.0";
}

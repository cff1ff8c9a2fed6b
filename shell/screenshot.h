// Screenshots: the picture on screen saved as a BMP file in the engine's
// folder, named after the local date and time.
#pragma once

#include <ctime>
#include <string>

namespace kalv {

struct Engine;

// "KALV_Shot" + two-digit year, month, day, hour, minute, second + ".BMP".
std::string ScreenshotName(std::time_t when);

// Grabs the back buffer, waits, saves it (replacing a file of that name),
// waits again and frees the grab: a little over a second in all.
void TakeScreenshot(Engine& e);

}  // namespace kalv

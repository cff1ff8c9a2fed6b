// Screenshots: the picture on screen saved as a BMP file, named after the
// date and time, in the folder given by --shots or else the user's pictures
// folder; one line says where it went, or that it could not be saved.
#pragma once

#include <ctime>
#include <string>

namespace kalv {

struct Engine;
struct RunOptions;

// "KALV_Shot" + two-digit year, month, day, hour, minute, second + ".BMP".
std::string ScreenshotName(std::time_t when);

struct ScreenshotFolder {
  std::string path;    // ends in '/'
  std::string source;  // what chose it, for the trace
};

// --shots=DIR when given, else the user's pictures folder (the current
// folder when there is none).
ScreenshotFolder ChooseScreenshotFolder(const RunOptions& options);

// Grabs the back buffer, waits, saves it (replacing a file of that name),
// waits again and frees the grab: a little over a second in all.
void TakeScreenshot(Engine& e);

// The same in steps, the waits as the show's pause: StartScreenshot grabs and
// starts the first wait; ContinueScreenshot, called once a wait is over,
// saves and starts the second, then frees the grab and ends the pause.
void StartScreenshot(Engine& e);
void ContinueScreenshot(Engine& e);

}  // namespace kalv

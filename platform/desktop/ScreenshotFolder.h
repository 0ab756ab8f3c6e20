#pragma once
// Where F12 puts a screenshot of the window: the user's pictures folder (XDG_PICTURES_DIR, as the
// desktop's user-dirs.dirs names it, else ~/Pictures), else the data folder. Never the folder the
// game happened to be started in.

#include <cstdint>
#include <string>

namespace desktop {

// The folder, as found now.
std::string screenshotFolder();
// A new file name in it for a screenshot of frame `frame`, taken at the engine clock's now:
// runa-YYYYMMDD-HHMMSS-fFRAME.png.
std::string screenshotFile(uint64_t frame);

}  // namespace desktop

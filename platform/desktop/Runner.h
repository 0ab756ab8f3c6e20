#pragma once
// What `runa` does with its options: the window, or the headless runner; both run the same
// Session and write the same screenshots, recording and report.

#include <map>
#include <string>
#include <vector>

#include "Options.h"
#include "Recording.h"
#include "Session.h"
#include "SoftRenderer.h"

namespace desktop {

class Bot;

// The exit status of an option that names something not built yet.
inline constexpr int kExitNotAvailable = 3;

// Runs the game as the options say; returns the process's exit status (0 when everything asked
// for was done, 1 when a screenshot, the report or the recording could not be written or a
// replay could not be read, 2 for unusable options).
int runGame(const Options& options);

// The folder that holds res/: `given` itself when it has a res/ folder, its parent when `given`
// is the res/ folder, else `given`; the source tree for "".
std::string resolveResRoot(const std::string& given);

// Touch-space taps and key presses from the command line as frame-numbered events (a tap in
// frame F: down in F, up in F + 1).
std::vector<InputEvent> scriptedEvents(const std::vector<ScriptedInput>& inputs);

// The part the window and the headless loop share once the session runs.
struct RunContext {
    const Options& options;
    Session& session;
    SoftRenderer& renderer;
    uint64_t frameLimit = 0;                                   // 0: until the window closes
    std::map<uint64_t, std::vector<std::string>> screenshots;  // by frame
    bool failed = false;  // something asked for could not be done
    Bot* bot = nullptr;   // plays the game when --autoplay asks for it

    // Saves the screenshots due at the session's current frame.
    void takeScreenshots();
};

// The SDL window loop (Window.cpp); returns false when no window could be made.
bool runWindowLoop(RunContext& run);

}  // namespace desktop

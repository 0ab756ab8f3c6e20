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
// The exit status of a headless session that stopped making progress (see ProgressWatch).
inline constexpr int kExitNoProgress = 3;

// Runs the game as the options say; returns the process's exit status (0 when everything asked
// for was done, 1 when a screenshot, the report or the recording could not be written or a
// replay could not be read, 2 for unusable options, 3 when a headless session without a frame
// limit stopped making progress).
int runGame(const Options& options);

// Tells a headless session that goes on without a frame limit from one that is stuck: the game
// cannot go on (a run that does not start, a screen without a way on) and nothing ends it.
// Progress is a screen not seen since the last progress, more distance run, or waiting for a
// heart with none left.
class ProgressWatch {
  public:
    // Stuck after `patienceFrames` frames without progress.
    explicit ProgressWatch(uint64_t patienceFrames) : patience_(patienceFrames) {}
    // Looks at the session after a frame; false once it is stuck.
    bool observe(const Session& session);
    // The screen it was stuck on.
    const std::string& screen() const { return screen_; }

  private:
    uint64_t patience_;
    uint64_t lastProgress_ = 0;             // frame
    const void* scene_ = nullptr;           // identity only
    std::string screen_;                    // its name
    std::vector<std::string> screensSeen_;  // since the last distance run or heart waited for
    std::size_t runs_ = 0;
    int distance_ = 0;  // metres of the current run
};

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

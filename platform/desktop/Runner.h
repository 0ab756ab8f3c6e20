#pragma once
// What `runa` does with its options: the window, or the headless runner; both run the same
// Session and write the same screenshots, recording and report.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Options.h"
#include "Recording.h"
#include "Session.h"
#include "SoftRenderer.h"

namespace desktop {

class Bot;

// The process's exit status.
enum ExitStatus : int {
    kExitDone = 0,          // everything asked for was done
    kExitOutputFailed = 1,  // a screenshot, the report or the recording could not be written
    kExitRefused = 2,       // options that cannot be honoured (one line says why)
    kExitNoProgress = 3,    // a headless session without a frame limit stopped making progress
    kExitReplayDiffers = 4  // a replay went another way than its recording
};

// Runs the game as the options say; returns the process's exit status.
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
// Why `root` holds no asset pack (no res/ folder, or an empty one); "" when it has one.
std::string assetPackProblem(const std::string& root);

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

// --scene-shots: a picture of every screen the session shows, once it has settled.
class SceneShots {
  public:
    // Pictures go into `folder` ("": none).
    explicit SceneShots(std::string folder) : folder_(std::move(folder)) {}
    // Asks `run` for a picture of the running screen when it is one not pictured yet.
    void observe(RunContext& run);
    // Whether `file` is one of these pictures.
    bool owns(const std::string& file) const;

  private:
    std::string folder_;
    std::set<std::string> shown_;      // screens pictured, by name
    const void* lastScene_ = nullptr;  // identity only
};

// Plays the session in a window of its frame size, until the window closes, the game asks to
// leave or the frame limit is reached; false (one line said) when no window could be opened.
bool runWindowLoop(RunContext& run);

}  // namespace desktop

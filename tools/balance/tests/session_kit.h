#pragma once
// Whole game sessions for the bot's and the tools' tests: the desktop session on the real asset
// pack with a simulated clock and a private data folder. The game keeps process-wide state
// (hearts, menus already shown) that a new session does not reset, so every session runs in a
// child process of its own (inChild).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Session.h"

class VXActor;
class VXControlLayer;
class VXMapLayer;

namespace balancetest {

// Runs `body` in a forked child and returns what it returned (false when the child crashed or
// was killed). Its output goes to the test's output.
bool inChild(const std::function<bool()>& body);

// A new folder for a player's data; "" when none could be made.
std::string makeTempDir();

// A session of a new player (data folder removed at the end), or of the player whose data is in
// `dataDir` (kept).
class TestSession {
  public:
    explicit TestSession(uint64_t seed);
    TestSession(uint64_t seed, std::string dataDir);
    ~TestSession();
    desktop::Session& session() { return *session_; }
    // Straight into a run of `mode` with `hero`, past the tutorial; false when none came.
    bool startRun(int mode, int hero);

  private:
    std::string dataDir_;
    bool keep_ = false;
    std::unique_ptr<desktop::Session> session_;
};

VXControlLayer* control();
VXMapLayer* map();
VXActor* actor();

}  // namespace balancetest

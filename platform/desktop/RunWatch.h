#pragma once
// Watches the running scene frame by frame and keeps a record of every run it saw: mode, hero,
// distance, score, revivals, gold and how the run ended. The report and the bot read it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class VXControlLayer;

namespace desktop {

// How and where the hero died (every death of a run, revived or not).
struct DeathRecord {
    uint64_t frame = 0;  // the frame it died in (the session's frame count after it, minus 1)
    int distance = 0;    // metres
    int mapLevel = 0;
    // "gap" (fell off the bottom), "pushed" (held back by a box until carried off the left
    // edge), "hit" (spikes or a plane without a shield).
    std::string cause;
    int boxType = -1;  // the box that held it back or hit it; -1 for a gap
    float heroX = 0.0f;
    float heroY = 0.0f;
    // The boxes near the hero in its last frame: type and rectangle (left, bottom, width,
    // height) in screen coordinates.
    struct Box {
        int type;
        float x, y, w, h;
    };
    std::vector<Box> around;
};

struct RunRecord {
    int mode = 0;
    int hero = 0;
    int pet = -1;
    uint64_t startFrame = 0;
    uint64_t endFrame = 0;
    int distance = 0;    // metres
    int score = 0;       // the hero's score when the run ended
    int finalScore = 0;  // the results panel's score (0 when none was shown)
    int goldStart = 0;
    int goldEnd = 0;
    int goldEarned = 0;  // what the results panel paid out
    int revivals = 0;
    int mapLevel = 0;  // highest map level reached
    bool goldArea = false;
    // "results" (died and confirmed the results), "home" (left from the pause dialog),
    // "tutorial" (the first run's guide ended it), "unfinished" (the session ended mid-run).
    std::string ended = "unfinished";
    // Kept for the tools; the report of a session leaves them out.
    std::vector<DeathRecord> deaths;
    int revivalOffers = 0;  // the offer opens at every death
};

class RunWatch {
  public:
    // Looks at the running scene after a frame.
    void observe(uint64_t frame);
    // Ends a run still going (the session is over).
    void finish(uint64_t frame);

    const std::vector<RunRecord>& runs() const { return runs_; }
    // The run in progress, or nullptr.
    const RunRecord* current() const { return active_ ? &runs_.back() : nullptr; }
    nlohmann::json toJson() const;
    // One run as the session report has it.
    static nlohmann::json runJson(const RunRecord& run);

    // The control layer of the running scene, if it is a run: found by walking the scene.
    static VXControlLayer* runningControlLayer();
    // The same, as of the last observe(): the scene is walked only when it changed. Every scene
    // change is seen (observe runs after every frame, and a new scene is made while the old one
    // still lives, so a new scene never has the old one's address).
    VXControlLayer* control() const { return control_; }
    // How often a scene was walked for its control layer (runningControlLayer), by anyone.
    static uint64_t sceneWalks();

  private:
    void close(uint64_t frame, const std::string& how);

    std::vector<RunRecord> runs_;
    bool active_ = false;
    // What held the hero back in the frames before (it is carried off the screen's edge later).
    void watchHold(VXControlLayer& control);
    void recordDeath(VXControlLayer& control, uint64_t frame);

    int holdType_ = -1;
    const void* scene_ = nullptr;        // the running scene at the last observe()
    VXControlLayer* control_ = nullptr;  // its control layer, or nullptr
    bool wasDead_ = false;
    bool heroWasDead_ = false;
    bool died_ = false;
};

}  // namespace desktop

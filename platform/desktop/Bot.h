#pragma once
// A player for the headless runner and the window: it goes through the game's own screens with
// taps (loading scene, start menu, pre-run scene, dialogs), plays runs by reading the track
// ahead of the hero, decides on revivals, confirms the results and starts the next run while
// hearts last. Everything it does is a touch queued on the session, so it is recorded and a
// replay plays the same game without the bot.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Node;
}
class VXControlLayer;

namespace desktop {

class Session;

struct BotConfig {
    int runs = 0;  // stop after this many finished runs; 0: never
    int mode = 0;  // mode button to choose in the start menu: 0 normal, 1 fast, 2 bounty
    // Revive when the gold allows, at most this many times a run.
    int revivalsPerRun = 1;
};

// What the bot's look ahead knows of a box: its rectangle where it stands now, and how touching
// it ends.
struct BotSolid {
    float left, right, bottom, top;
    int type;
    float speedScale;  // planes fly at the hero faster than the world moves
};

class Bot {
  public:
    explicit Bot(BotConfig config) : config_(config) {}

    // Looks at the screen before the coming frame and queues its touches on `session`.
    void act(Session& session);
    // The asked-for number of runs has finished.
    bool done(const Session& session) const;

  private:
    void playRun(Session& session, VXControlLayer* control);
    void useMenus(Session& session);
    bool tapDialogs(Session& session);
    // The last drawn shown, tappable node named `key` or showing a picture ending in `key`.
    // The screen's tappable nodes are gathered once a look, not once a search.
    engine::Node* findTappable(std::string_view key);
    void gatherTapTargets(engine::Node* node);
    // Taps (down now, up in the next frame) the first visible, enabled node that `match`es.
    bool tapNode(Session& session, engine::Node* node);
    void press(Session& session, int id, float x, float y);
    void release(Session& session, int id);
    void releaseAll(Session& session);

    BotConfig config_;
    uint64_t quietUntil_ = 0;  // no menu taps before this frame (screens settle first)
    const void* lastScreen_ = nullptr;
    int tapUpId_ = -1;  // a tap whose release is due in this frame
    float tapX_ = 0.0f, tapY_ = 0.0f;
    bool jumpHeld_ = false;
    bool slideHeld_ = false;
    uint64_t lastJumpFrame_ = 0;
    float standHeight_ = 0.0f;
    float groundFeet_ = 0.0f;
    uint64_t lastPropFrame_ = 0;
    uint64_t deadSince_ = 0;
    int revivalsThisRun_ = 0;
    const void* currentRun_ = nullptr;
    std::vector<BotSolid> solids_;  // the boxes ahead, refilled every frame of a run
    struct TapTarget {
        engine::Node* node = nullptr;
        std::string picture;
    };
    // The first `tapTargetCount_` are this look's, in drawing order; the rest keep their strings
    // for the next look.
    std::vector<TapTarget> tapTargets_;
    std::size_t tapTargetCount_ = 0;
    bool tapTargetsGathered_ = false;
};

}  // namespace desktop

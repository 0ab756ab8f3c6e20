#pragma once
// A player for the headless runner and the window: it goes through the game's own screens with
// taps (loading scene, start menu, pre-run scene, dialogs), plays runs by trying its moves on a
// replica of the hero over the track ahead (BotPlanner.h), decides on revivals, confirms the
// results and starts the next run while hearts last. Everything it does is a touch queued on the
// session, so it is recorded and a replay plays the same game without the bot.
//
// It looks at a screen again only when the screen changed (another scene, a dialog of a run, the
// end of its own tap's effect), and reads the gold once per screen: a look costs nothing while
// it waits, for a heart say.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "BotPlanner.h"
#include "HeroSim.h"
#include "engine/Node.h"
#include "engine/Ref.h"

namespace engine {
class Node;
}
class VXActor;
class VXControlLayer;
class VXMapLayer;

namespace desktop {

class Session;

// Touch ids of the bot's fingers: one for taps on screens, one each for the held run buttons.
inline constexpr int kBotTapFinger = 2001;
inline constexpr int kBotJumpFinger = 2002;
inline constexpr int kBotSlideFinger = 2003;

// How a player spends, in this order of wants: the fast mode unlocked (3000 gold), then the
// bounty mode (5000); then revivals (once a run), upgrades of the hero and pet played (the
// cheaper first) and a shield (1500) before a run when none is owned, each only while the gold
// left keeps `reserve` (a revival's price) except the revival itself. Achievements are claimed
// once a session and the daily reward whenever offered.
struct SpendPolicy {
    bool on = false;  // off: the bot only plays (the figure's fresh players)
    int reserve = 2000;
    int hero = 2;  // the hero and pet played: the ones with the largest bonuses
    int pet = 2;
    bool shields = true;
    // Bounty runs this session may start (the fee allowing): the economy gives one a day.
    int bountyRuns = 0;
};

struct BotConfig {
    int runs = 0;  // stop after this many finished runs; 0: never
    int mode = 0;  // mode button to choose in the start menu: 0 normal, 1 fast, 2 bounty
    // Revive when the gold allows, at most this many times a run.
    int revivalsPerRun = 1;
    // Frames of the hero replica one plan may try (the look ahead's effort), and how many times
    // that a plan that dies gets.
    int planBudget = 3500;
    int dyingEffort = 20;
    // A player without a look ahead: it jumps and slides on what is just in front of the hero.
    bool reflex = false;
    SpendPolicy spend;
    // Leave once the hearts are spent (a player puts the phone away) instead of waiting.
    bool stopWithoutHearts = false;
    // Start no run past this frame (a player's time for the game); 0: no such limit.
    uint64_t lastStartFrame = 0;
};

// What the gold did and why, as the bot saw it between two looks at it.
struct LedgerEntry {
    uint64_t frame = 0;
    // "run", "revival", "signIn", "achievement", "unlock", "upgrade", "shield", "bountyFee"
    std::string why;
    int64_t gold = 0;  // the change
};

class Bot {
  public:
    explicit Bot(BotConfig config) : config_(config) {}
    ~Bot();

    // Looks at the screen before the coming frame and queues its touches on `session`.
    void act(Session& session);
    // The asked-for number of runs has finished.
    bool done(const Session& session) const;

    // How often it has read the gold from the store (once per screen, at most).
    uint64_t goldReads() const { return goldReads_; }
    // Looks at the screen it has taken: walks of a scene for its buttons.
    uint64_t screenLooks() const { return screenLooks_; }
    // Plans made, and frames of the replica they tried.
    uint64_t plans() const { return plans_; }
    uint64_t planFrames() const { return planFrames_; }
    // Every change of the gold it saw, with what it had just done.
    const std::vector<LedgerEntry>& ledger() const { return ledger_; }

  private:
    // ---- screens ------------------------------------------------------------------------
    void useMenus(Session& session);
    bool tapDialogs(Session& session);
    // What the bot knows of the screen's tappable nodes; gathered when the screen changed.
    struct TapTarget {
        std::string name;
        std::string picture;
        bool onScreen = true;  // a finger can reach it
    };
    void lookAtScreen(engine::Node* root);
    // Whether a tappable node named `key` or showing a picture ending in `key` is on screen.
    bool sees(std::string_view key) const;
    // Taps (down now, up in the next frame) the top such node; false when there is none.
    bool tap(Session& session, std::string_view key);
    void press(Session& session, int id, float x, float y);
    void release(Session& session, int id);
    void releaseAll(Session& session);
    int gold();
    // The screen may have changed: look again before the next decision.
    void screenChanged() { looked_ = false; }
    // The spending policy's moves on the start menu and the pre-run scene and in their panels;
    // true when it tapped something.
    bool spendOnMenus(Session& session);
    bool useAchievements(Session& session);
    bool useUpgradePanel(Session& session);
    // Drags a finger across the screen from right to left (turns a page of a panel).
    void swipe(Session& session);
    // The cheaper upgrade of the hero and the pet played that the gold allows with the reserve
    // kept: the row of the hero and pet table (0..2 heroes, 3..5 pets); -1 for none.
    int nextUpgrade(int gold) const;
    // A purchase of `price` leaves the reserve.
    bool affords(int price) {
        return static_cast<int64_t>(gold()) - price >= config_.spend.reserve;
    }

    // ---- runs ---------------------------------------------------------------------------
    void playRun(Session& session, VXControlLayer* control);
    // The revival offer or the results panel after a death.
    void answerDeath(Session& session, uint64_t frame);
    // A dialog in the run (tutorial tips, bounty rules and rewards), or the pause menu.
    void answerPausedRun(Session& session, uint64_t frame, bool lost);
    // A hero that can no longer die: the run is left through the pause menu.
    void pauseLostRun(Session& session, VXControlLayer* control, uint64_t frame);
    void useMagnetNowAndThen(Session& session, VXControlLayer* control, const VXActor& actor,
                             uint64_t frame);
    // The reflex player's step: a jump or a slide for what is just ahead.
    void reflexSteer(Session& session, VXControlLayer* control);
    void steer(Session& session, VXControlLayer* control);
    // The hero now, as the replica sees it.
    sim::Hero heroNow(const VXActor& actor, const VXControlLayer& control,
                      uint64_t nextFrame) const;
    // The track ahead, taken afresh before frame `nextFrame` (track frame 0).
    void readTrack(VXMapLayer& map, const sim::Hero& hero, uint64_t nextFrame);
    // Adds what came onto the track since it was taken (new track past `oldEnd` when it `grew`,
    // planes of new warnings) before track frame `k`; the first frame it can touch the hero.
    int addToTrack(VXMapLayer& map, const sim::Hero& hero, float oldEnd, bool grew,
                   uint64_t nextFrame, int k);
    // The planes of warnings not on the track yet, as arrivals (track frame `k` is `nextFrame`).
    void planeArrivals(uint64_t nextFrame, int k);
    void watchWarnings(VXMapLayer& map, uint64_t framesRun);
    bool onPlan(const sim::Hero& hero, uint64_t nextFrame) const;
    // The jump finger's due release as a frame of the track taken before `nextFrame`.
    int releaseFrame(uint64_t nextFrame) const;
    void give(Session& session, VXControlLayer& control, sim::Input input);

    BotConfig config_;
    uint64_t quietUntil_ = 0;  // no menu taps before this frame (screens settle first)
    const void* lastScreen_ = nullptr;
    int tapUpId_ = -1;  // a tap whose release is due in this frame
    float tapX_ = 0.0f, tapY_ = 0.0f;
    bool jumpHeld_ = false;
    bool slideHeld_ = false;
    uint64_t lastPropFrame_ = 0;
    uint64_t deadSince_ = 0;
    uint64_t lostSince_ = 0;  // the hero has had no hit points since this frame, not dead
    int revivalsThisRun_ = 0;
    const void* currentRun_ = nullptr;
    bool wasPaused_ = false;
    bool wasDead_ = false;

    std::vector<TapTarget> targets_;  // this look's, in drawing order
    bool looked_ = false;
    uint64_t lookedAt_ = 0;
    int gold_ = 0;
    bool goldKnown_ = false;
    bool goldSeen_ = false;  // gold_ holds a value read before (for the ledger)
    std::string lastAction_ = "other";
    std::vector<LedgerEntry> ledger_;
    // The spending policy's place in the menus.
    bool achievementsLooked_ = false;  // once a session
    int swipes_ = 0;
    int swipeStage_ = 0;      // 1: the finger is to move, 2: to lift
    bool heroPanel_ = false;  // the open panel is the hero's (else the pet's)
    int upgradeTarget_ = -1;
    bool shieldBought_ = false;  // this pre-run visit
    int panelOpens_ = 0;         // this pre-run visit (a panel that does nothing is left)
    const void* lastMenuScene_ = nullptr;
    int bountyRunsStarted_ = 0;
    bool outOfHearts_ = false;
    uint64_t frameNow_ = 0;
    // The reflex player's sightings of the last frames, by frame number modulo the delay.
    static constexpr uint64_t kReflexDelay = 12;
    uint8_t reflexSeen_[kReflexDelay] = {};
    uint64_t goldReads_ = 0;
    uint64_t screenLooks_ = 0;

    // The look ahead.
    Planner planner_;
    PlanTrack track_;
    Plan plan_;
    uint64_t trackBase_ = 0;  // the frame number of the track's frame 0
    bool planned_ = false;
    uint64_t nextSearch_ = 0;  // no new search for a plan in trouble before this frame
    // The plan dies, and the search that made it tried every way it tries from where the plan
    // went: from the plan's later states, on the same track, it can find none either.
    bool hopeless_ = false;
    uint64_t releaseJumpAt_ = 0;  // the frame whose start lifts the jump finger; 0: none
    uint64_t plans_ = 0;
    uint64_t planFrames_ = 0;
    std::vector<sim::Box> seen_;  // the boxes of the last look, reused
    uint32_t nextBoxId_ = 0;
    std::vector<PlanTrack::Arrival> arrivals_;
    float lastTrackEnd_ = 0.0f;  // where the placed track ended a frame ago
    float lastScroll_ = 0.0f;    // and how far the map moved in that frame
    std::size_t mapChildren_ = 0;
    // Plane warnings on the map: where, and the frame they were put up. The nodes are held, so
    // that a new one can never come at the address of one that has gone and pass for it (which
    // made a long run depend on where the allocator put things).
    struct Warning {
        engine::RefPtr<engine::Node> node;
        float y = 0.0f;
        uint64_t frame = 0;
        bool onTrack = false;  // its plane is in the track's table
    };
    std::vector<Warning> warnings_;
    // Bricks at the last look at the track, to tell a sinking one.
    struct Brick {
        engine::RefPtr<engine::Node> node;
        float y = 0.0f;
        uint64_t frame = 0;
    };
    std::vector<Brick> bricks_;
    bool warningsChanged_ = false;
    sim::PowerClock power_;
    // A spring's boost: the frame it began in (0: none seen).
    uint64_t boostFrame_ = 0;
    float lastSpeed_ = 0.0f;
};

}  // namespace desktop

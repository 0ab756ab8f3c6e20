#include "Bot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "GameData.h"
#include "LifeCD.h"
#include "RunWatch.h"
#include "Session.h"
#include "VXGameSave.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrames.h"
#include "engine/Stage.h"
#include "engine/Texture.h"
#include "engine/Widgets.h"
#include "hud/VXGameHud.h"
#include "player/VXActor.h"
#include "run/VXControlLayer.h"
#include "world/VXBox.h"
#include "world/VXMapLayer.h"
#include "world/VXWorldTables.h"

namespace desktop {

namespace {

constexpr int kTapFinger = kBotTapFinger;
constexpr int kJumpFinger = kBotJumpFinger;
constexpr int kSlideFinger = kBotSlideFinger;

// Frames a new screen is left alone before the bot taps it (its slide-ins and fades run).
constexpr uint64_t kSettleFrames = 45;
// A screen nobody touched is looked at again after this many frames all the same, in case a
// timer changed it.
constexpr uint64_t kLookAgainFrames = 600;

constexpr float kScreenHeight = kDesignSize.height;
// The look ahead: at most this many frames (a second and a quarter: over a twelve-player figure
// a second lost more runs to roads that pushed the hero off), and it is renewed once fewer than
// this are left.
constexpr int kHorizon = 75;
// The track is taken for this many frames; past them it is taken again.
constexpr int kTable = 300;
// How close the hero must be to where the plan has it, in pixels and pixels a second.
constexpr float kOnPlan = 0.01f;
// The magnet is used every this many frames, when the bot owns one.
constexpr uint64_t kMagnetEvery = 60 * 20;
// A plan that cannot be made free of trouble is searched again after this many frames.
constexpr uint64_t kSearchAgain = 10;
// Frames of the replica the search that keeps the moves already chosen may try: nearly every
// such search that finds a way finds it within 350 (the first level's run and a few tries);
// past that the search over all moves does better.
constexpr int kKeptBudget = 400;
// A hero without hit points that is not dead after this long is given up (see playRun).
constexpr uint64_t kLostHeroFrames = 60 * 3;
constexpr char kHomeButton[] = "game/game_zjm.png";
// The reflex player looks this far ahead of the hero's front, in pixels.
constexpr float kReflexReach = 25.0f;
constexpr bool kReflexSlides = false;
constexpr uint8_t kReflexJump = 1;
constexpr uint8_t kReflexSlide = 2;
// How long after its warning appears a plane sets off.
constexpr float kWarningSeconds =
    world::kPlaneWarningDelay + world::kPlaneWarningFadeIn + world::kPlaneWarningFadeOut;

std::string spritePicture(engine::Node* node) {
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    if (sprite == nullptr) {
        return "";
    }
    if (!sprite->currentFrameName().empty()) {
        return sprite->currentFrameName();
    }
    return sprite->getTexture() != nullptr ? sprite->getTexture()->path() : std::string();
}

// Whether `node` takes taps now; `picture` becomes the picture it shows ("" when it has none).
bool tappable(engine::Node* node, std::string& picture) {
    if (auto* widget = dynamic_cast<engine::Widget*>(node)) {
        if (!widget->isTouchEnabled() || !widget->isEnabled()) {
            return false;
        }
        picture.clear();
        if (auto* button = dynamic_cast<engine::Button*>(widget)) {
            picture = button->normalPicture().name();
        }
        return true;
    }
    if (auto* item = dynamic_cast<engine::MenuItem*>(node)) {
        if (!item->isEnabled()) {
            return false;
        }
        auto* menu = dynamic_cast<engine::Menu*>(item->getParent());
        if (menu != nullptr && !menu->isEnabled()) {
            return false;
        }
        picture.clear();
        if (auto* sprites = dynamic_cast<engine::SpriteMenuItem*>(item)) {
            picture = spritePicture(sprites->getNormalImage());
        }
        return true;
    }
    return false;
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool matches(const std::string& name, const std::string& picture, std::string_view key) {
    return name == key || (!picture.empty() && endsWith(picture, key));
}

engine::Vec2 touchPointOf(engine::Node* node) {
    const engine::Size size = node->getContentSize();
    const engine::Vec2 world = node->convertToWorldSpace({size.width / 2.0f, size.height / 2.0f});
    return {world.x, kScreenHeight - world.y};
}

// A finger can reach the node: its middle is on the screen (a panel's other pages are not).
bool reachable(engine::Node* node) {
    const engine::Vec2 at = touchPointOf(node);
    const engine::Size screen = engine::Stage::instance().getVisibleSize();
    return at.x >= 0.0f && at.x <= screen.width && at.y >= 0.0f && at.y <= kScreenHeight;
}

// The top tappable node under `node` (drawing order: the last drawn wins) that matches `key`.
void findTop(engine::Node* node, std::string_view key, engine::Node*& found, std::string& scratch) {
    if (!node->isVisible()) {
        return;
    }
    if (tappable(node, scratch) && matches(node->getName(), scratch, key) && reachable(node)) {
        found = node;
    }
    for (engine::Node* child : node->getChildren()) {
        findTop(child, key, found, scratch);
    }
}

struct Seen {
    std::string name;
    std::string picture;
    bool onScreen;
};

void gather(engine::Node* node, std::vector<Seen>& out, std::string& scratch) {
    if (!node->isVisible()) {
        return;
    }
    if (tappable(node, scratch)) {
        out.push_back({node->getName(), scratch, reachable(node)});
    }
    for (engine::Node* child : node->getChildren()) {
        gather(child, out, scratch);
    }
}

// The fast and the bounty mode are unlocked.
bool bothModesOpen() {
    return VXGameSave::getDataById(kModeTable[kModeFast].unlockStoreId) == 1 &&
           VXGameSave::getDataById(kModeTable[kModeBounty].unlockStoreId) == 1;
}

bool mattersAhead(const VXBox& box) {
    return sim::changesTheWay(box.getType(), box.getIsPervious());
}

float frameTime() {
    return static_cast<float>(engine::Stage::instance().getAnimationInterval());
}

}  // namespace

Bot::~Bot() = default;

bool Bot::done(const Session& session) const {
    if (session.runWatch().current() == nullptr &&
        ((config_.stopWithoutHearts && outOfHearts_) ||
         (config_.lastStartFrame > 0 && session.frame() > config_.lastStartFrame))) {
        return true;
    }
    if (config_.runs <= 0) {
        return false;
    }
    int finished = 0;
    for (const RunRecord& run : session.runWatch().runs()) {
        if (run.ended != "unfinished") {
            ++finished;
        }
    }
    // A run counts once its results are confirmed and the pre-run scene is back.
    return finished >= config_.runs && session.runWatch().current() == nullptr;
}

void Bot::press(Session& session, int id, float x, float y) {
    InputEvent e;
    e.kind = InputEvent::Kind::Touch;
    e.phase = engine::TouchPhase::Began;
    e.id = id;
    e.x = x;
    e.y = y;
    session.queue(e);
}

void Bot::release(Session& session, int id) {
    InputEvent e;
    e.kind = InputEvent::Kind::Touch;
    e.phase = engine::TouchPhase::Ended;
    e.id = id;
    e.x = id == kTapFinger ? tapX_ : 0.0f;
    e.y = id == kTapFinger ? tapY_ : 0.0f;
    session.queue(e);
}

void Bot::releaseAll(Session& session) {
    releaseJumpAt_ = 0;
    if (jumpHeld_) {
        jumpHeld_ = false;
        release(session, kJumpFinger);
    }
    if (slideHeld_) {
        slideHeld_ = false;
        release(session, kSlideFinger);
    }
}

int Bot::gold() {
    if (!goldKnown_) {
        const int now = VXGameSave::getDataById(StoreId::kGold);
        if (goldSeen_ && now != gold_) {
            ledger_.push_back(
                {frameNow_, lastAction_, static_cast<int64_t>(now) - static_cast<int64_t>(gold_)});
        }
        gold_ = now;
        goldKnown_ = true;
        goldSeen_ = true;
        ++goldReads_;
    }
    return gold_;
}

void Bot::lookAtScreen(engine::Node* root) {
    ++screenLooks_;
    targets_.clear();
    if (root == nullptr) {
        return;
    }
    std::vector<Seen> found;
    std::string scratch;
    gather(root, found, scratch);
    for (Seen& seen : found) {
        targets_.push_back({std::move(seen.name), std::move(seen.picture), seen.onScreen});
    }
}

bool Bot::sees(std::string_view key) const {
    return std::any_of(targets_.begin(), targets_.end(), [key](const TapTarget& t) {
        return t.onScreen && matches(t.name, t.picture, key);
    });
}

bool Bot::tap(Session& session, std::string_view key) {
    if (tapUpId_ >= 0 || !sees(key)) {
        return false;
    }
    engine::Scene* scene = engine::Stage::instance().getRunningScene();
    if (scene == nullptr) {
        return false;
    }
    // The node itself is found afresh: what was seen may have moved since.
    engine::Node* node = nullptr;
    std::string scratch;
    findTop(scene, key, node, scratch);
    if (node == nullptr) {
        screenChanged();
        return false;
    }
    const engine::Vec2 at = touchPointOf(node);
    tapX_ = at.x;
    tapY_ = at.y;
    press(session, kTapFinger, at.x, at.y);
    tapUpId_ = kTapFinger;
    quietUntil_ = session.frame() + kSettleFrames;
    // What the tap does shows once the screen has settled; the gold may have changed with it.
    screenChanged();
    goldKnown_ = false;
    return true;
}

void Bot::act(Session& session) {
    frameNow_ = session.frame();
    if (tapUpId_ >= 0) {
        release(session, tapUpId_);
        tapUpId_ = -1;
        return;
    }
    if (swipeStage_ > 0) {
        swipe(session);
        return;
    }
    engine::Scene* scene = engine::Stage::instance().getRunningScene();
    if (scene != lastScreen_) {
        lastScreen_ = scene;
        quietUntil_ = session.frame() + kSettleFrames;
        screenChanged();
        goldKnown_ = false;
    }
    VXControlLayer* control = session.runWatch().control();
    if (control != nullptr) {
        if (control != currentRun_) {
            currentRun_ = control;
            revivalsThisRun_ = 0;
            lostSince_ = 0;
            deadSince_ = 0;
            wasDead_ = false;
            wasPaused_ = false;
            planned_ = false;
            warnings_.clear();
            mapChildren_ = 0;
            boostFrame_ = 0;
            lastSpeed_ = 0.0f;
            lastTrackEnd_ = 0.0f;
            lastScroll_ = 0.0f;
            power_.reset();
        }
        playRun(session, control);
        return;
    }
    // The next run is a new one even where its layer reuses this one's memory.
    currentRun_ = nullptr;
    releaseAll(session);
    useMenus(session);
}

// Dialogs over any screen: the ones that only need closing or confirming.
bool Bot::tapDialogs(Session& session) {
    // The tutorial's copies of the taught buttons close its tips (the guide then acts itself).
    for (const char* key :
         {"btn_close", "share_button/btn_ok.png", "count/count_an.png", "game/game_ty.png",
          "game/game_hx.png", "new/new_tools_1.png", "new/new_tools_2.png"}) {
        if (tap(session, key)) {
            return true;
        }
    }
    return false;
}

void Bot::useMenus(Session& session) {
    if (session.frame() < quietUntil_ || done(session)) {
        return;
    }
    engine::Scene* scene = engine::Stage::instance().getRunningScene();
    if (scene == nullptr) {
        return;
    }
    if (!looked_ || session.frame() >= lookedAt_ + kLookAgainFrames) {
        lookAtScreen(scene);
        looked_ = true;
        lookedAt_ = session.frame();
    }
    if (config_.spend.on) {
        gold();  // what the last move did to the gold goes into the ledger
    }
    // A claimable daily reward is taken before the sign-in dialog is closed.
    if (sees("btn_buy")) {
        lastAction_ = "signIn";
        tap(session, "btn_buy");
        return;
    }
    if (spendOnMenus(session)) {
        return;
    }
    if (tapDialogs(session)) {
        return;
    }
    // Loading scene: its start button.
    if (tap(session, "brevola/btn_home_start.png")) {
        return;
    }
    // Pre-run scene: start when a heart is there to spend (otherwise wait for one); a bounty
    // run it cannot pay for goes back to choose another mode.
    if (sees("btn_start")) {
        outOfHearts_ = LIFE <= 0;
        const bool bountyDone = config_.spend.on && bountyRunsStarted_ >= config_.spend.bountyRuns;
        if (g_nCurMode == kModeBounty && (gold() < kBountyEntryFee || bountyDone)) {
            tap(session, "btn_back");
        } else if (LIFE > 0) {
            lastAction_ = g_nCurMode == kModeBounty ? "bountyFee" : "run";
            if (tap(session, "btn_start") && g_nCurMode == kModeBounty) {
                ++bountyRunsStarted_;
            }
        }
        return;
    }
    // Start menu: the chosen mode's button, once it is unlocked or can be; normal mode else.
    int mode = std::clamp(config_.mode, 0, 2);
    if (config_.spend.on) {
        // The policy's bounty runs, when the fee leaves the reserve; normal runs else.
        const bool bounty = bountyRunsStarted_ < config_.spend.bountyRuns &&
                            VXGameSave::getDataById(kModeTable[kModeBounty].unlockStoreId) == 1 &&
                            affords(kBountyEntryFee);
        mode = bounty ? 2 : 0;
    }
    if (mode > 0) {
        const ModeRow& row = kModeTable[mode];
        const bool unlocked = VXGameSave::getDataById(row.unlockStoreId) == 1;
        const int fee = mode == 2 ? kBountyEntryFee : 0;
        if ((!unlocked && gold() < row.unlockPrice) || (unlocked && gold() < fee)) {
            mode = 0;
        }
    }
    tap(session, "btn_mode_" + std::to_string(mode + 1));
}

// ---- the spending policy ------------------------------------------------------------------

namespace {

constexpr char kAchievementClose[] = "share_button/btn_close.png";
constexpr char kAchievementClaim[] = "share_button/btn_buy.png";
// The achievements panel has three pages.
constexpr int kAchievementPages = 3;
// A panel opened this often in one pre-run visit is not opened again in it.
constexpr int kPanelOpens = 4;

int upgradePrice(int row, int level) {
    const float* r = kHeroPetData[row];
    return static_cast<int>(r[kUpgradePriceBase] +
                            static_cast<float>(level) * r[kUpgradePriceStep]);
}

int levelOf(int row) {
    return VXGameSave::getDataById(row < kPetRowFirst
                                       ? StoreId::kHeroLevelFirst + row
                                       : StoreId::kPetLevelFirst + row - kPetRowFirst);
}

}  // namespace

int Bot::nextUpgrade(int goldNow) const {
    int best = -1;
    int bestPrice = 0;
    for (const int row : {std::clamp(config_.spend.hero, 0, kHeroCount - 1),
                          kPetRowFirst + std::clamp(config_.spend.pet, 0, kPetCount - 1)}) {
        const int level = levelOf(row);
        if (static_cast<float>(level) >= kHeroPetData[row][kMaxLevel]) {
            continue;
        }
        const int price = upgradePrice(row, level);
        if (static_cast<int64_t>(goldNow) - price >= config_.spend.reserve &&
            (best < 0 || price < bestPrice)) {
            best = row;
            bestPrice = price;
        }
    }
    return best;
}

bool Bot::spendOnMenus(Session& session) {
    if (!config_.spend.on) {
        return false;
    }
    // The hero and pet panels' close button shows the achievements panel's picture.
    if (sees("btn_upgrade_0")) {
        return useUpgradePanel(session);
    }
    if (sees(kAchievementClose)) {
        return useAchievements(session);
    }
    if (sees("btn_close") || sees("share_button/btn_ok.png")) {
        return false;  // another dialog is open: the dialogs' own taps close or confirm it
    }
    // Start menu: the achievements once a session, then the modes to unlock, in order.
    if (sees("btn_mode_1")) {
        if (!achievementsLooked_ && sees("btn_achievement")) {
            achievementsLooked_ = true;
            swipes_ = 0;
            lastAction_ = "achievement";
            return tap(session, "btn_achievement");
        }
        for (const int button : {2, 3}) {
            const ModeRow& row = kModeTable[button - 1];
            if (VXGameSave::getDataById(row.unlockStoreId) == 1) {
                continue;
            }
            if (!affords(row.unlockPrice)) {
                return false;  // the wants come in order: nothing else before this one
            }
            lastAction_ = "unlock";  // the dialog's OK is tapped with the other dialogs
            return tap(session, "btn_mode_" + std::to_string(button));
        }
        return false;
    }
    // Pre-run scene: the hero and the pet played, their upgrades, a shield.
    if (!sees("btn_start")) {
        return false;
    }
    const void* scene = engine::Stage::instance().getRunningScene();
    if (scene != lastMenuScene_) {
        lastMenuScene_ = scene;
        shieldBought_ = false;
        panelOpens_ = 0;
    }
    const bool modesOpen = bothModesOpen();
    if (panelOpens_ < kPanelOpens) {
        const int row = modesOpen ? nextUpgrade(gold()) : -1;
        if (VXGameSave::getHeroSelect() != config_.spend.hero || (row >= 0 && row < kPetRowFirst)) {
            ++panelOpens_;
            heroPanel_ = true;
            return tap(session, "btn_hero");
        }
        if (VXGameSave::getHeroPet() != config_.spend.pet || row >= kPetRowFirst) {
            ++panelOpens_;
            heroPanel_ = false;
            return tap(session, "btn_pet");
        }
    }
    const int shieldPrice = std::atoi(kPropPriceText[3]);
    const int fee = g_nCurMode == kModeBounty ? kBountyEntryFee : 0;
    if (config_.spend.shields && modesOpen && !shieldBought_ &&
        VXGameSave::getDataById(StoreId::kShieldProps) == 0 && affords(shieldPrice + fee)) {
        shieldBought_ = true;
        lastAction_ = "shield";
        return tap(session, "btn_buy_4");
    }
    return false;
}

bool Bot::useAchievements(Session& session) {
    if (sees(kAchievementClaim)) {
        lastAction_ = "achievement";
        return tap(session, kAchievementClaim);
    }
    if (swipes_ < kAchievementPages - 1) {
        ++swipes_;
        swipeStage_ = 0;
        swipe(session);
        return true;
    }
    return tap(session, kAchievementClose);
}

bool Bot::useUpgradePanel(Session& session) {
    const int index = heroPanel_ ? config_.spend.hero : config_.spend.pet;
    const int selected = heroPanel_ ? VXGameSave::getHeroSelect() : VXGameSave::getHeroPet();
    if (selected != index && tap(session, "chb_" + std::to_string(index))) {
        return true;
    }
    const int row = nextUpgrade(gold());
    const bool here = row >= 0 && (row < kPetRowFirst) == heroPanel_;
    if (here) {
        lastAction_ = "upgrade";
        if (tap(session, "btn_upgrade_" + std::to_string(row % kPetRowFirst))) {
            return true;
        }
    }
    return tap(session, "btn_close");
}

void Bot::swipe(Session& session) {
    // From right to left along the bottom of the screen, where no button is, over three frames.
    constexpr float kY = 460.0f;
    constexpr float kFromX = 700.0f;
    constexpr float kStepX = 300.0f;
    InputEvent e;
    e.kind = InputEvent::Kind::Touch;
    e.id = kTapFinger;
    e.y = kY;
    switch (swipeStage_) {
        case 0:
            press(session, kTapFinger, kFromX, kY);
            swipeStage_ = 1;
            return;
        case 1:
        case 2:
            e.phase = engine::TouchPhase::Moved;
            e.x = kFromX - kStepX * static_cast<float>(swipeStage_);
            session.queue(e);
            ++swipeStage_;
            return;
        default:
            e.phase = engine::TouchPhase::Ended;
            e.x = kFromX - kStepX * 2.0f;
            session.queue(e);
            swipeStage_ = 0;
            quietUntil_ = session.frame() + kSettleFrames;
            screenChanged();
            return;
    }
}

// ---- runs ------------------------------------------------------------------------------------

void Bot::playRun(Session& session, VXControlLayer* control) {
    VXActor* actor = control->getActor();
    const uint64_t frame = session.frame();
    const bool dead = control->isDead || actor == nullptr || actor->getActorState() == kHeroDead;
    // Revival offer, results panel and bounty dialogs: they pause the run.
    if (dead) {
        answerDeath(session, frame);
        return;
    }
    wasDead_ = false;
    // A hero that lost its last hit point while flying is never declared dead: nothing moves
    // any more, and a player leaves the run through the pause menu.
    if (actor->getHp() > 0 || actor->getIsFlying()) {
        lostSince_ = 0;
    } else if (lostSince_ == 0) {
        lostSince_ = frame;
    }
    const bool lost = lostSince_ != 0 && frame >= lostSince_ + kLostHeroFrames;
    if (config_.spend.on && lastAction_ != "run") {
        gold();  // a bounty run's fee, a revival's price
        lastAction_ = "run";
    }
    // Dialogs in a run (tutorial tips, bounty rules and rewards) pause it; only then is the
    // scene worth looking at for their buttons.
    if (control->isPaused) {
        answerPausedRun(session, frame, lost);
        return;
    }
    wasPaused_ = false;
    if (lost && tapUpId_ < 0 && frame >= quietUntil_) {
        pauseLostRun(session, control, frame);
        return;
    }
    VXMapLayer* map = control->getMapLayer();
    if (map == nullptr || control->jumpButton == nullptr || control->slideButton == nullptr) {
        return;
    }
    // The tutorial performs its own jumps and slides; a finger of the bot's would undo them.
    if (control->getGuideOver()) {
        releaseAll(session);
        return;
    }
    if (config_.reflex) {
        reflexSteer(session, control);
    } else {
        steer(session, control);
    }
    useMagnetNowAndThen(session, control, *actor, frame);
}

void Bot::answerDeath(Session& session, uint64_t frame) {
    releaseAll(session);
    planned_ = false;
    if (!wasDead_) {
        wasDead_ = true;
        deadSince_ = frame;
        screenChanged();
        goldKnown_ = false;
    }
    if (frame < deadSince_ + kSettleFrames || frame < quietUntil_) {
        return;
    }
    if (!looked_) {
        lookAtScreen(engine::Stage::instance().getRunningScene());
        looked_ = true;
    }
    if (sees("share_button/btn_ok.png") && sees("share_button/btn_cancel.png")) {
        // The spending policy saves for the modes first: no revival before both are open.
        const bool saving = config_.spend.on && !bothModesOpen();
        const bool revive =
            revivalsThisRun_ < config_.revivalsPerRun && !saving && gold() >= kRevivalPrice;
        if (revive) {
            lastAction_ = "revival";
        }
        if (tap(session, revive ? "share_button/btn_ok.png" : "share_button/btn_cancel.png")) {
            if (revive) {
                ++revivalsThisRun_;
                wasDead_ = false;
            }
            deadSince_ = frame;
        }
        return;
    }
    if (config_.spend.on) {
        gold();  // the run's gold, settled on the results panel
    }
    tap(session, "count/count_an.png");
}

void Bot::answerPausedRun(Session& session, uint64_t frame, bool lost) {
    releaseAll(session);
    planned_ = false;
    if (!wasPaused_) {
        wasPaused_ = true;
        screenChanged();
    }
    if (frame < quietUntil_) {
        return;
    }
    if (!looked_) {
        lookAtScreen(engine::Stage::instance().getRunningScene());
        looked_ = true;
    }
    if (!(lost && tap(session, kHomeButton))) {
        tapDialogs(session);
    }
}

void Bot::pauseLostRun(Session& session, VXControlLayer* control, uint64_t frame) {
    VXGameHud* hud = control->getGameHud();
    if (hud == nullptr || hud->pauseToggle == nullptr) {
        return;
    }
    const engine::Vec2 at = touchPointOf(hud->pauseToggle);
    tapX_ = at.x;
    tapY_ = at.y;
    press(session, kTapFinger, at.x, at.y);
    tapUpId_ = kTapFinger;
    quietUntil_ = frame + kSettleFrames;
}

void Bot::useMagnetNowAndThen(Session& session, VXControlLayer* control, const VXActor& actor,
                              uint64_t frame) {
    // The magnet only pulls coins in. Only props it owns: a tap with none buys one on the spot,
    // and gold is kept for revivals.
    if (frame <= lastPropFrame_ + kMagnetEvery || tapUpId_ >= 0) {
        return;
    }
    lastPropFrame_ = frame;
    engine::Sprite* prop = control->prop1Button;
    if (prop != nullptr && !actor.getIsAutoCoin() && prop->isShownAllTheWayUp() &&
        (control->freeProp1 || VXGameSave::getDataById(StoreId::kMagnetProps) > 0)) {
        const engine::Vec2 at = touchPointOf(prop);
        tapX_ = at.x;
        tapY_ = at.y;
        press(session, kTapFinger, at.x, at.y);
        tapUpId_ = kTapFinger;
    }
}

sim::Hero Bot::heroNow(const VXActor& actor, const VXControlLayer& control,
                       uint64_t nextFrame) const {
    sim::Hero hero = sim::snapshotHero(actor, &control);
    hero.jumpHeld = jumpHeld_;
    hero.slideHeld = slideHeld_;
    hero.hugeFrames = power_.hugeFramesLeft(nextFrame);
    return hero;
}

void Bot::watchWarnings(VXMapLayer& map, uint64_t framesRun) {
    warningsChanged_ = false;
    const std::size_t children = map.getChildrenCount();
    if (children == mapChildren_) {
        return;
    }
    mapChildren_ = children;
    std::vector<Warning> now;
    for (engine::Node* child : map.getChildren()) {
        auto* sprite = dynamic_cast<engine::Sprite*>(child);
        if (sprite == nullptr || sprite->currentFrameName() != world::kPlaneWarningFrame) {
            continue;
        }
        Warning w{child, child->getPositionY(), framesRun == 0 ? 0 : framesRun - 1, false};
        for (const Warning& old : warnings_) {
            if (old.node.get() == child) {
                w.frame = old.frame;
                w.onTrack = old.onTrack;
            }
        }
        warningsChanged_ = warningsChanged_ || !w.onTrack;
        now.push_back(w);
    }
    warnings_ = std::move(now);
}

void Bot::planeArrivals(uint64_t nextFrame, int k) {
    arrivals_.clear();
    static const int warningFrames =
        sim::framesFor(kWarningSeconds, static_cast<float>(1.0 / 60.0));
    const world::BoxTypeInfo* planeInfo = world::boxTypeInfo(world::kBoxPlane);
    engine::SpriteFrame* planeFrame =
        planeInfo != nullptr ? engine::FrameLibrary::instance().frame(planeInfo->frame) : nullptr;
    if (planeFrame == nullptr) {
        return;
    }
    for (Warning& w : warnings_) {
        if (w.onTrack) {
            continue;
        }
        w.onTrack = true;
        const auto born =
            static_cast<int64_t>(w.frame) + warningFrames - static_cast<int64_t>(nextFrame);
        if (born < 0) {
            continue;  // it has come already and is on the track
        }
        PlanTrack::Arrival a;
        a.box.pos = engine::Vec2(engine::Stage::instance().getVisibleSize().width, w.y);
        a.box.size = planeFrame->originalSize();
        a.box.type = world::kBoxPlane;
        a.box.speedScale = world::kPlaneSpeedScale;
        a.box.id = nextBoxId_++;
        a.born = static_cast<int>(born) + k;
        arrivals_.push_back(a);
    }
}

void Bot::readTrack(VXMapLayer& map, const sim::Hero& hero, uint64_t nextFrame) {
    const float dt = frameTime();
    const float heroLeft = hero.pos.x - hero.size.width / 2.0f;
    seen_.clear();
    nextBoxId_ = 0;
    for (VXBox* box : *map.getBoxArray()) {
        if (box == nullptr || box->getIsRemove() || box->getIsFlyToDie() || !mattersAhead(*box)) {
            continue;
        }
        const float half = box->getContentSize().width / 2.0f;
        if (box->getPositionX() + half < heroLeft - 10.0f) {
            continue;  // behind the hero: the world only moves it further away
        }
        seen_.push_back(sim::snapshotBox(*box, nextBoxId_++));
    }
    // Bricks sink once landed on, straight down at a steady pace: one lower than it was at the
    // last look sinks on.
    std::vector<std::pair<std::size_t, float>> sinking;
    std::vector<Brick> bricks;
    std::size_t index = 0;
    for (VXBox* box : *map.getBoxArray()) {
        if (box == nullptr || box->getIsRemove() || box->getIsFlyToDie() || !mattersAhead(*box)) {
            continue;
        }
        const float half = box->getContentSize().width / 2.0f;
        if (box->getPositionX() + half < heroLeft - 10.0f) {
            continue;
        }
        if (box->getType() == world::kBoxBrick) {
            const float y = box->getPositionY();
            for (const Brick& b : bricks_) {
                if (b.node.get() == box && b.y > y && nextFrame > b.frame) {
                    sinking.emplace_back(index,
                                         (b.y - y) / static_cast<float>(nextFrame - b.frame));
                }
            }
            bricks.push_back({box, y, nextFrame});
        }
        ++index;
    }
    bricks_ = std::move(bricks);
    for (Warning& w : warnings_) {
        w.onTrack = false;
    }
    planeArrivals(nextFrame, 0);
    const sim::Motion motion =
        sim::mapMotion(map.getSpeed(), g_nCurMode, boostFrame_, nextFrame, dt);
    track_.build(hero, seen_, arrivals_, motion, map.roadEndX, kTable, dt,
                 engine::Stage::instance().getVisibleSize().width);
    for (const auto& [i, rate] : sinking) {
        track_.setSinking(i, rate);
    }
    trackBase_ = nextFrame;
}

int Bot::addToTrack(VXMapLayer& map, const sim::Hero& hero, float oldEnd, bool grew,
                    uint64_t nextFrame, int k) {
    arrivals_.clear();
    if (grew) {
        // Everything the map placed since starts at the old end of the track.
        for (VXBox* box : *map.getBoxArray()) {
            if (box == nullptr || box->getIsRemove() || !mattersAhead(*box)) {
                continue;
            }
            const float left = box->getPositionX() - box->getContentSize().width / 2.0f;
            if (left < oldEnd - 1.0f) {
                continue;
            }
            PlanTrack::Arrival a;
            a.box = sim::snapshotBox(*box, nextBoxId_++);
            a.born = k;
            arrivals_.push_back(a);
        }
    }
    std::vector<PlanTrack::Arrival> added = std::move(arrivals_);
    planeArrivals(nextFrame, k);
    added.insert(added.end(), arrivals_.begin(), arrivals_.end());
    return track_.append(hero, added, map.roadEndX, k);
}

bool Bot::onPlan(const sim::Hero& hero, uint64_t nextFrame) const {
    if (!planned_ || nextFrame < trackBase_) {
        return false;
    }
    const int k = static_cast<int>(nextFrame - trackBase_);
    if (k < plan_.from || k > plan_.end()) {
        return false;
    }
    if (k == plan_.from) {
        return true;
    }
    const sim::Hero& want = plan_.heroAfter(k - 1);
    return std::fabs(want.pos.x - hero.pos.x) < kOnPlan &&
           std::fabs(want.pos.y - hero.pos.y) < kOnPlan &&
           std::fabs(want.speed - hero.speed) < kOnPlan && want.state == hero.state &&
           want.jumpCount == hero.jumpCount && want.onLand == hero.onLand &&
           want.huge == hero.huge && want.shield == hero.shield && want.flying == hero.flying;
}

void Bot::give(Session& session, VXControlLayer& control, sim::Input input) {
    switch (input) {
        case sim::Input::JumpDown:
            if (!jumpHeld_) {
                const engine::Vec2 at = touchPointOf(control.jumpButton);
                press(session, kJumpFinger, at.x, at.y);
                jumpHeld_ = true;
            }
            break;
        case sim::Input::JumpUp:
            if (jumpHeld_) {
                release(session, kJumpFinger);
                jumpHeld_ = false;
            }
            break;
        case sim::Input::SlideDown:
            if (!slideHeld_) {
                const engine::Vec2 at = touchPointOf(control.slideButton);
                press(session, kSlideFinger, at.x, at.y);
                slideHeld_ = true;
            }
            break;
        case sim::Input::SlideUp:
            if (slideHeld_) {
                release(session, kSlideFinger);
                slideHeld_ = false;
            }
            break;
        case sim::Input::None:
            break;
    }
}

void Bot::steer(Session& session, VXControlLayer* control) {
    VXActor* actor = control->getActor();
    VXMapLayer* map = control->getMapLayer();
    const uint64_t next = session.frame();
    power_.observe(*actor, next);
    watchWarnings(*map, next);
    const float speed = map->getSpeed();
    if (speed > lastSpeed_ + 1000.0f) {
        boostFrame_ = next == 0 ? 0 : next - 1;
    } else if (speed <= static_cast<float>(BASE_SPEED)) {
        boostFrame_ = 0;
    }
    lastSpeed_ = speed;
    // The map places new track (roads with what stands on them) only at the track's end, which
    // otherwise just scrolls: a jump of the end is new track ahead, all of it past the old end.
    const float trackEnd = map->roadEndX;
    const float oldEnd = lastTrackEnd_ - lastScroll_;
    const bool trackGrew = trackEnd > oldEnd + 0.5f;
    lastTrackEnd_ = trackEnd;
    lastScroll_ = speed * frameTime();

    // The tap's finger lifts in the frame after its press, before anything else of the frame.
    if (releaseJumpAt_ != 0 && releaseJumpAt_ <= next) {
        releaseJumpAt_ = 0;
        give(session, *control, sim::Input::JumpUp);
    }
    // A flight, the gold area's standstill: nothing to steer, and touches are refused.
    if (actor->getIsFlying() || map->getIsMapStop()) {
        planned_ = false;
        return;
    }
    const sim::Hero hero = heroNow(*actor, *control, next);
    int k = static_cast<int>(next - trackBase_);
    const bool deviated = !onPlan(hero, next);
    // The table knows the map's speed frame by frame; a boost it did not foresee moves the
    // whole track, and the table is taken again.
    const bool speedOff = planned_ && k < track_.frames && track_.speedBefore(k) != speed;
    bool search = false;
    std::vector<PlanStep> ahead;  // the moves of the plan followed that are still to come
    if (!planned_ || deviated || speedOff || k + kHorizon > track_.frames) {
        const std::vector<PlanStep> kept = plan_.steps;
        const uint64_t oldBase = trackBase_;
        const bool keep = planned_ && !deviated;
        readTrack(*map, hero, next);
        k = 0;
        search = true;
        hopeless_ = false;
        TrackRun start;
        start.hero = hero;
        start.motion = track_.motion;
        start.jumpReleaseAt = releaseFrame(next);
        if (keep) {
            // The plan still followed is kept if it holds on the track taken afresh.
            std::vector<PlanStep> rest;
            for (const PlanStep& step : kept) {
                const int64_t at = static_cast<int64_t>(oldBase) + step.frame;
                if (at >= static_cast<int64_t>(next)) {
                    rest.push_back({static_cast<int>(at - static_cast<int64_t>(next)), step.input});
                }
            }
            Plan again = planner_.replay(start, track_, 0, kHorizon, rest);
            planFrames_ += static_cast<uint64_t>(again.length);
            if (again.trouble < 0 && again.alive) {
                plan_ = std::move(again);
                search = false;
            } else {
                ahead = std::move(rest);
            }
        }
        if (search) {
            plan_.start = start;
        }
    } else {
        if (trackGrew || warningsChanged_) {
            // What came onto the track since is added to the table; the plan holds as far as
            // none of it comes near the hero.
            const int touched = addToTrack(*map, hero, oldEnd, trackGrew, next, k);
            if (touched < plan_.end()) {
                hopeless_ = false;
            }
            plan_.truncate(touched);
        }
        // The plan carried on to the look ahead's reach, a frame more each frame.
        const int target = std::min(track_.horizon, k + kHorizon);
        while (plan_.end() < target && plan_.trouble < 0 && planner_.extend(plan_, track_)) {
        }
        search = plan_.trouble >= 0 && next >= nextSearch_ && !hopeless_;
        for (std::size_t i = 0; search && i < plan_.steps.size(); ++i) {
            if (plan_.steps[i].frame >= k) {
                ahead.push_back(plan_.steps[i]);
            }
        }
    }
    if (search) {
        // From the hero as it is, with what the plan's run has done to the track so far.
        TrackRun start = k > plan_.from && k <= plan_.end()
                             ? plan_.runs[static_cast<std::size_t>(k - 1 - plan_.from)]
                             : plan_.start;
        start.hero = hero;
        start.jumpReleaseAt = releaseFrame(next);
        if (k == 0) {
            start.motion = track_.motion;
        }
        // A plan that dies gets many times the effort: it is rare, and it is the end. The
        // effort is for finding a way to live: once a try lives through the look ahead, the
        // search goes on only as far as a plain one would.
        const int budget = planned_ && !plan_.alive ? config_.planBudget * config_.dyingEffort
                                                    : config_.planBudget;
        // Most new trouble comes into sight at the look ahead's end, past the moves already
        // chosen: moves added after those are tried first, at a fraction of the effort, and
        // only when they do not clear it does the search start over without them.
        // Their best (the plan followed, or better) is the one the search must beat: a search
        // that cannot clear the trouble either keeps it rather than take a worse plan.
        bool found = false;
        std::vector<PlanStep> rival;
        if (!ahead.empty()) {
            Plan more = planner_.plan(start, track_, k, k + kHorizon, kKeptBudget, ahead);
            ++plans_;
            planFrames_ += static_cast<uint64_t>(planner_.lastCost());
            found = more.trouble < 0 && more.alive;
            if (found) {
                plan_ = std::move(more);
            } else {
                rival = std::move(more.steps);
            }
        }
        if (!found) {
            plan_ = planner_.plan(start, track_, k, k + kHorizon, budget, {},
                                  rival.empty() ? nullptr : &rival, config_.planBudget);
            ++plans_;
            planFrames_ += static_cast<uint64_t>(planner_.lastCost());
            hopeless_ = !plan_.alive && planner_.lastCost() < budget;
        }
        // A plan that lives through its trouble is searched again once the trouble is near;
        // one that dies, every few frames.
        if (plan_.trouble < 0) {
            nextSearch_ = 0;
        } else if (plan_.alive) {
            const int troubleIn = plan_.trouble - k;
            nextSearch_ = next + static_cast<uint64_t>(std::max<int>(kSearchAgain, troubleIn - 30));
        } else {
            nextSearch_ = next + kSearchAgain;
        }
    }
    planned_ = true;
    for (const PlanStep& step : plan_.steps) {
        if (step.frame == k) {
            const bool tap = step.input == sim::Input::JumpDown && !pressGlides(hero);
            give(session, *control, step.input);
            if (tap) {
                releaseJumpAt_ = next + 1;
            }
        }
    }
}

void Bot::reflexSteer(Session& session, VXControlLayer* control) {
    VXActor* actor = control->getActor();
    VXMapLayer* map = control->getMapLayer();
    const uint64_t next = session.frame();
    if (releaseJumpAt_ != 0 && releaseJumpAt_ <= next) {
        releaseJumpAt_ = 0;
        give(session, *control, sim::Input::JumpUp);
    }
    if (actor->getIsFlying() || map->getIsMapStop()) {
        return;
    }
    // What a player sees just in front of the hero: ground to run on at the probe, and a solid
    // box in the way, low (jump over it) or at head height (slide under it).
    const sim::Hero hero = sim::snapshotHero(*actor, control);
    const engine::Rect me = hero.bounds();
    const float feet = me.minY();
    const float head = me.maxY();
    const float front = me.maxX();
    const float probe = front + kReflexReach;
    bool ground = false;
    bool low = false;
    bool high = false;
    for (VXBox* box : *map->getBoxArray()) {
        if (box == nullptr || box->getIsRemove() || box->getIsPervious()) {
            continue;
        }
        const engine::Rect r = sim::boxRect(sim::snapshotBox(*box, 0));
        if (r.maxX() < me.minX() || r.minX() > probe) {
            continue;
        }
        if (r.minX() <= probe && r.maxX() >= probe && r.maxY() <= feet + 2.0f &&
            r.maxY() >= feet - 40.0f) {
            ground = true;
        }
        if (r.minX() >= front - 2.0f && r.maxY() > feet + 2.0f && r.minY() < head) {
            (r.minY() > feet + 0.4f * (head - feet) ? high : low) = true;
        }
    }
    // It acts on what it saw a reaction time ago.
    const bool falling = !hero.onLand && hero.speed < 0.0f;
    uint8_t seen = 0;
    if (kReflexSlides && high && hero.onLand) {
        seen |= kReflexSlide;
    }
    if ((hero.onLand && (low || !ground)) || (falling && !ground)) {
        seen |= kReflexJump;
    }
    reflexSeen_[next % kReflexDelay] = seen;
    const uint8_t want = next >= kReflexDelay ? reflexSeen_[(next + 1) % kReflexDelay] : 0;
    const bool wantSlide = (want & kReflexSlide) != 0;
    if (wantSlide != slideHeld_) {
        give(session, *control, wantSlide ? sim::Input::SlideDown : sim::Input::SlideUp);
    }
    if ((want & kReflexJump) != 0 && !wantSlide && releaseJumpAt_ == 0 && !jumpHeld_ &&
        hero.jumpCount < hero.maxJumps) {
        give(session, *control, sim::Input::JumpDown);
        releaseJumpAt_ = next + 1;
    }
}

int Bot::releaseFrame(uint64_t nextFrame) const {
    if (releaseJumpAt_ == 0 || releaseJumpAt_ < nextFrame) {
        return -1;
    }
    return static_cast<int>(releaseJumpAt_ - nextFrame);
}

}  // namespace desktop

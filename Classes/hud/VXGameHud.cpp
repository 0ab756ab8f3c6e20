/*
 * Shows the run's figures and buttons and runs the dialogs laid over the run: pause, revival,
 * bounty rules and rewards, the fly prop offer, results and the rank-up scene. The dialogs share
 * IsPause_, the run's pause state, and pauseLocked, which keeps the pause toggle from acting while
 * a slide or dialog is in charge. Code that opens a dialog during a slide must call
 * finishPauseSlide() first, or the slide's end would release the dialog's lock. A finished run
 * goes through settleRun(), which stores the results, then showResults(), and after the player's
 * tap to the rank-up scene or straight to the prop scene.
 */
#include "VXGameHud.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "GameData.h"
#include "StepOrder.h"
#include "VXGameSave.h"
#include "VXGameSound.h"
#include "VXMessageBox.h"
#include "engine/Actions.h"
#include "engine/Finite.h"
#include "engine/Services.h"
#include "engine/Stage.h"
#include "menus/PropScene.h"
#include "player/VXActor.h"
#include "run/RunButtons.h"
#include "run/VXControlLayer.h"
#include "world/VXMapLayer.h"

namespace {

// ---- sound effects ------------------------------------------------------------------------

constexpr const char* kMenuMusic = "res/sound/main.mp3";

// ---- results ------------------------------------------------------------------------------
constexpr int kGoldPerScore = 60;     // raw score points per gold coin
// A run of 25000 m gives 25000 / 10000 + 1 = 3 times the gold, one under 10000 m the plain amount.
constexpr int kFastModeStep = 10000;  // metres per extra gold multiple in fast mode
constexpr int kAchievementDistance = 10000;
// Compared with the final score, after the doubling, the distance share and both bonuses, not with
// the raw score.
constexpr int kAchievementFinalScore = 500000;

// Gold and score bonus in percent of a hero or pet: base + level × per level.
struct Bonus {
    float gold = 0.0f;
    float score = 0.0f;
};

// The row is not checked here; heroBonus() and petBonus() bring it into range first. With a base
// of 5 and a step of 2, level 3 gives 5 + 3 × 2 = 11 percent.
Bonus bonusOfRow(int row, int level) {
    const float* data = kHeroPetData[row];
    const float l = static_cast<float>(level);
    return {data[kGoldBonusBase] + l * data[kGoldBonusStep],
            data[kScoreBonusBase] + l * data[kScoreBonusStep]};
}

std::string madeUpName(int n) {
    // An index past either end repeats the first or last name instead of reading outside the
    // table.
    return kMadeUpNames[std::clamp(n, 0, kMadeUpNameCount - 1)];
}

// ---- rank-up animation ----------------------------------------------------------------------
constexpr float kRankPlayerDelay = 0.8f;
constexpr float kRankOvertake = 0.4f;
constexpr float kRankSettle = 0.2f;
constexpr float kRankRivalDelay = 1.3f;
constexpr float kRankRivalLeave = 0.2f;
// Must outlast both cards' moves: the player's ends at 0.8 + 0.4 + 0.2 = 1.4 s and the rival's at
// 1.3 + 0.2 = 1.5 s, which leaves 0.8 s to look at the result.
constexpr float kRankDuration = 2.3f;
constexpr float kRankMaxLoss = 123.0f;  // how far below the player's best the rival may stand
constexpr int kRivalAvatars = 5;
// Across the middle of a card: the avatar's, the name's and the score's centres, and the least
// room left between the name and either neighbour.
constexpr float kRankAvatarX = 30.0f;
constexpr float kRankNameX = 90.0f;
constexpr float kRankScoreX = 165.0f;
constexpr float kRankNameGap = 4.0f;

// A label centred at (x, y) where it fits between `left` and `right`; one that does not fit its
// place moves to stand inside the room, and one wider than the room is made smaller to fill it.
void placeBetween(engine::Node* label, float x, float y, float left, float right) {
    const float room = right - left;
    const float width = label->getContentSize().width;
    // With left 52, right 140 and a label 110 wide, the room is 88 and the scale 88 / 110 = 0.8.
    // The first two guards skip labels that fit or a room of no width; the last one keeps the
    // division from running on an empty label.
    if (width > room && room > 0.0f && width > 0.0f) {
        label->setScale(room / width);
    }
    const float shown = width * label->getScaleX();
    // The left edge that centres the label, pushed left if its right end would pass `right`, then
    // right if it would start before `left`. The left limit is applied last, so it wins when both
    // can't hold. In the example above with x = 90: min(90 - 44, 140 - 88) = 46, raised to 52.
    const float start = std::max(left, std::min(x - shown / 2.0f, right - shown));
    // Turns the left edge back into the position of the anchor point, so labels with any
    // horizontal anchor land in the same place.
    label->setPosition(start + label->getAnchorPoint().x * shown, y);
}

// ---- revival --------------------------------------------------------------------------------
constexpr float kRevivalX = 275.0f;
constexpr float kRevivalY = 340.0f;
// Seconds of both the hero's flight and the map's extra speed after a revival; they share the
// value so that they end together.
constexpr float kRevivalFlight = 2.0f;

// ---- bounty ---------------------------------------------------------------------------------
// Props granted per task: magnet, giant, fly, shield (stored values 31 to 34).
constexpr int kBountyReward[kBountyTaskCount][4] = {
    {0, 1, 0, 0}, {1, 1, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}, {1, 1, 1, 0}, {1, 1, 1, 0},
    {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
// Offsets from the panel's centre of 1 to 4 reward icons, left to right.
constexpr float kIconOffsets[4][4] = {
    {0, 0, 0, 0}, {-60, 60, 0, 0}, {-100, 0, 100, 0}, {-120, -40, 40, 120}};
constexpr float kGoldModeRearm = 2.0f;

// ---- fly prop -------------------------------------------------------------------------------
constexpr float kFlyTick = 0.01f;
// From 100 percent the bar needs 334 ticks to reach 0 (333 × 0.3 = 99.9), about 3.3 s at one tick
// every 0.01 s.
constexpr float kFlyStep = 0.3f;  // bar percentage lost per tick

// ---- pause slide ----------------------------------------------------------------------------
constexpr float kSlideTime = 0.2f;
constexpr float kMenuShift = 100.0f;  // the home button sits this far right while running
// The toggle's place in the menu, which stands kMenuShift right while the run is going.
constexpr engine::Vec2 kToggleInMenu =
    run::buttonPlace(run::kPauseToggle) - engine::Vec2(kMenuShift, 0.0f);
// Marks both moves of a slide so that finishPauseSlide() can find and stop them without touching
// other actions.
constexpr int kSlideActionTag = 1;

constexpr const char* kFlyTimerKey = "flytimers";
constexpr const char* kRankTimerKey = "backForRank";
constexpr const char* kGoldModeTimerKey = "restartGoldMode";

engine::Size visibleSize() {
    return engine::Stage::instance().getVisibleSize();
}

std::string formatInt(const char* format, int value) {
    // Text beyond 47 bytes is cut off, and each Chinese character takes three bytes in UTF-8;
    // longer formats need a larger buffer.
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void playEffect(int id) {
    VXGameSound::sharedEngine()->playEffectById(id, false);
}

// "%d" of a number, without the formatting machinery.
std::string decimalText(int value) {
    // The longest int, -2147483648, takes 11 characters. to_chars writes no terminating zero,
    // hence the string is built from the end pointer.
    char text[16];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end.ptr);
}

// A float truncated toward zero; values beyond int's range stop at its ends, NaN gives 0.
int truncToInt(float value) {
    return engine::saturatingInt(value);
}

int clampToInt(int64_t value) {
    // The clamp comes before the cast, so a sum or product too large for int ends at INT_MAX
    // instead of wrapping to a negative number.
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// Adds `amount` to a stored counter without running past int's range.
void addToStore(int id, int64_t amount) {
    // The stored int is widened by the 64-bit amount, so the sum can't overflow before it is
    // clamped.
    VXGameSave::updateValue(id, clampToInt(VXGameSave::getDataById(id) + amount));
}

// value + value × percent / 100, in single precision, truncated.
int withBonus(int value, float percent) {
    // A float holds whole numbers exactly up to 16777216; larger values are rounded here even with
    // a bonus of 0 percent.
    const float v = static_cast<float>(value);
    return truncToInt(v + v * percent / 100.0f);
}

engine::BitmapFontLabel* makeLabel(const std::string& text, const std::string& font,
                                   engine::Vec2 anchor = {0.5f, 0.5f}) {
    auto* label = engine::BitmapFontLabel::create(text, font);
    if (label != nullptr) {
        label->setAnchorPoint(anchor);
    }
    return label;
}

void addAt(engine::Node* parent, engine::Node* child, engine::Vec2 position, int z = 0) {
    // Accepts null for either node, so callers pass the result of a create call straight in, and a
    // picture that could not be made is left out.
    if (parent == nullptr || child == nullptr) {
        return;
    }
    child->setPosition(position);
    parent->addChild(child, z);
}

// A button whose normal and pressed pictures are `file`, zooming while pressed.
engine::Button* makeButton(const std::string& file) {
    auto* button = engine::Button::create(file, file);
    if (button != nullptr) {
        button->setPressedActionEnabled(true);
    }
    return button;
}

// A menu at (0, 0) holding one picture item at `position`.
engine::Menu* makeOkMenu(const std::string& file, engine::Vec2 position,
                         engine::MenuItem::Callback callback) {
    auto* item = engine::ImageMenuItem::create(file, file, std::move(callback));
    if (item == nullptr) {
        return nullptr;
    }
    item->setPosition(position);
    auto* menu = engine::Menu::create(item);
    if (menu != nullptr) {
        // With the menu at the origin, item positions count directly in the coordinates of the
        // menu's parent.
        menu->setPosition(0.0f, 0.0f);
    }
    return menu;
}

void goToPropScene() {
    // Without a new scene the current one stays on.
    if (auto* next = PropScene::createScene()) {
        engine::Stage::instance().replaceScene(next);
    }
}

// The selected hero's bonuses; a hero the table does not know counts as hero 0.
Bonus heroBonus() {
    int hero = VXGameSave::getHeroSelect();
    if (hero < 0 || hero >= kHeroCount) {
        engine::log("results: selected hero %d is unknown, counted as hero 0", hero);
        hero = 0;
    }
    return bonusOfRow(hero, VXGameSave::getDataById(StoreId::kHeroLevelFirst + hero));
}

// The selected pet's bonuses; none without a pet (-1) or with one the table does not know.
Bonus petBonus() {
    const int pet = VXGameSave::getHeroPet();
    // Having no pet is an ordinary choice, so it returns before the range check that logs unknown
    // pets.
    if (pet == -1) {
        return {};
    }
    if (pet < 0 || pet >= kPetCount) {
        engine::log("results: selected pet %d is unknown, counted as no pet", pet);
        return {};
    }
    // Pets share the table with the heroes and start at kPetRowFirst, while their levels are
    // stored from kPetLevelFirst on; the pet number is the offset into both.
    return bonusOfRow(kPetRowFirst + pet, VXGameSave::getDataById(StoreId::kPetLevelFirst + pet));
}

}  // namespace

VXGameHud* VXGameHud::create() {
    return engine::createAutoreleased<VXGameHud>();
}

bool VXGameHud::init() {
    if (!engine::Layer::init()) {
        return false;
    }
    // Has to come before initUI(): it sets to null the node pointers that initUI() fills.
    initValues();
    initUI();
    return true;
}

void VXGameHud::initValues() {
    IsPause_ = false;
    pauseLocked = false;
    newBestDistance = false;
    flyPropShown = false;
    flyPropUsed = false;
    nextTaskIndex = 0;
    hudMenu = nullptr;
    pauseToggle = nullptr;
    homeItem = nullptr;
    scoreLabel = nullptr;
    distanceLabel = nullptr;
    bestSprite = nullptr;
    bestLabel = nullptr;
    taskLabel = nullptr;
    rewardPanel = nullptr;
    rulesPanel = nullptr;
    flyBar = nullptr;
}

void VXGameHud::initUI() {
    const engine::Size size = visibleSize();
    const float w = size.width;
    const float h = size.height;
    const bool bounty = g_nCurMode == kModeBounty;

    addAt(this, engine::Sprite::create("game/game_bx.png"), {120.0f, h - 32.5f});
    addAt(this, engine::Sprite::create("game/game_jl.png"), {330.0f, h - 34.5f});

    // Must agree with the "0" the labels start with, because updateScores() and updateDistance()
    // skip a number equal to the one remembered here.
    shownScore_ = 0;
    shownDistance_ = 0;
    scoreLabel = makeLabel("0", "font/ziti_2.fnt");
    if (scoreLabel != nullptr) {
        scoreLabel->setScale(1.2f);
        addAt(this, scoreLabel, {126.0f, h - 26.5f});
    }
    distanceLabel = makeLabel("0", "font/ziti_2.fnt");
    if (distanceLabel != nullptr) {
        distanceLabel->setScale(1.2f);
        addAt(this, distanceLabel, {333.0f, h - 26.5f});
    }

    bestSprite = engine::Sprite::create("game/game_best.png");
    addAt(this, bestSprite, {550.0f, h - 34.5f});
    bestLabel = makeLabel(formatInt("%d", VXGameSave::getDataById(StoreId::kBestDistance)),
                          "font/ziti_2.fnt");
    if (bestLabel != nullptr && bestSprite != nullptr) {
        bestLabel->setScale(1.2f);
        // The label is a child of the sprite, so its place counts from the sprite's corner;
        // updateBest() uses the same coordinates for its line.
        addAt(bestSprite, bestLabel, {bestSprite->getContentSize().width / 2.0f + 40.0f, 28.0f});
    }

    if (bounty) {
        // Bounty mode puts the distance of the current task where the best distance stands in the
        // other modes.
        if (bestSprite != nullptr) {
            bestSprite->setVisible(false);
        }
        if (bestLabel != nullptr) {
            bestLabel->setVisible(false);
        }
        if (auto* caption = makeLabel("任务:", "font/ziti_1.fnt")) {
            caption->setScale(0.7f);
            addAt(this, caption, {530.0f, h - 32.5f});
        }
        // Starts empty; setTaskTag() writes the distance.
        taskLabel = makeLabel("", "font/ziti_3.fnt");
        addAt(this, taskLabel, {600.0f, h - 32.5f});
    }

    const char* pausePicture = run::buttonPicture(run::kPauseToggle);
    auto* pauseItem = engine::ImageMenuItem::create(pausePicture, pausePicture);
    auto* resumeItem = engine::ImageMenuItem::create("game/game_bf.png", "game/game_bf.png");
    pauseToggle =
        engine::ToggleMenuItem::create([this](engine::MenuItem* sender) { pauseCallBack(sender); },
                                       std::vector<engine::MenuItem*>{pauseItem, resumeItem});
    if (pauseToggle != nullptr) {
        // Given in menu coordinates; the menu's own shift of kMenuShift below brings the toggle to
        // its real place on the screen.
        pauseToggle->setPosition(kToggleInMenu);
    }
    homeItem =
        engine::ImageMenuItem::create("game/game_zjm.png", "game/game_zjm.png",
                                      [this](engine::MenuItem* sender) { homeCallBack(sender); });
    if (homeItem != nullptr) {
        homeItem->setPosition(770.0f, h - 90.0f);
    }
    hudMenu = engine::Menu::create(std::vector<engine::MenuItem*>{pauseToggle, homeItem});
    if (hudMenu != nullptr) {
        hudMenu->setPosition(0.0f, 0.0f);
        addChild(hudMenu, 0);
        // The run starts unpaused, so the menu takes its running position, the same one slide()
        // returns to on resume.
        hudMenu->setPosition(kMenuShift, 0.0f);
    }

    rewardPanel = engine::Sprite::create("share_button/msg.png");
    if (rewardPanel != nullptr) {
        // Built once and kept hidden; showGoldView() fills it for each reward and gold_ok()
        // empties it again.
        rewardPanel->setVisible(false);
        addAt(this, rewardPanel, {w / 2.0f, h / 2.0f});
    }
}

// ---- score and distance -------------------------------------------------------------------

// Both are called every frame of the run: a label is only told again when its number changed.
void VXGameHud::updateScores(int score) {
    if (scoreLabel != nullptr && score != shownScore_) {
        shownScore_ = score;
        scoreLabel->setString(decimalText(score));
    }
}

void VXGameHud::updateDistance(int metres) {
    if (distanceLabel != nullptr && metres != shownDistance_) {
        shownDistance_ = metres;
        distanceLabel->setString(decimalText(metres));
    }
}

void VXGameHud::updateBest(int /*metres*/) {
    if (bestSprite == nullptr || bestLabel == nullptr) {
        return;
    }
    auto* line = engine::Sprite::create("game/line.png");
    addAt(bestSprite, line, {bestLabel->getPositionX(), bestLabel->getPositionY() - 10.0f});
}

// ---- pause and home -------------------------------------------------------------------------

void VXGameHud::setPauseToggleEnabled(bool enabled) {
    if (pauseToggle != nullptr) {
        pauseToggle->setEnabled(enabled);
    }
}

void VXGameHud::pauseCallBack(engine::Ref* /*sender*/) {
    if (ControlLayer_ != nullptr && ControlLayer_->getGuideOver()) {
        return;
    }
    playEffect(SoundEffect::kPress);
    // A tap during a slide or dialog still clicks, but changes nothing.
    if (pauseLocked) {
        return;
    }
    pauseLocked = true;
    setPauseToggleEnabled(false);
    // Flips the state first, so each getIsPause() below reads the new one: false means the run was
    // just resumed.
    pause(!getIsPause());

    // Handed to the menu's slide, which runs it at its end; until then the toggle stays locked and
    // disabled.
    auto* unlock = engine::CallBack::create([this] { pauseItemLock(); });
    // The countdown runs on this layer, so it is taken off and put back here. If the bar has
    // already run out, the restarted timer finds no bar and takes itself off at its first tick.
    const bool flyTimerCounts = flyPropShown && !flyPropUsed;
    if (!getIsPause()) {
        VXGameSound::sharedEngine()->resumeBackgroundMusic();
        // The toggle moves left inside the menu by as much as the menu moves right, so it stands
        // still on the screen while the home button slides away. Pausing does the reverse and
        // brings the home button in.
        slide(-kMenuShift, kMenuShift, unlock);
        if (flyTimerCounts) {
            schedule([this](float dt) { flytimers(dt); }, kFlyTimerKey, kFlyTick);
        }
    } else {
        VXGameSound::sharedEngine()->pauseBackgroundMusic();
        slide(kMenuShift, 0.0f, unlock);
        if (flyTimerCounts) {
            unschedule(kFlyTimerKey);
        }
    }
    if (hudMenu == nullptr) {
        // Without the menu no slide can end the lock.
        pauseItemLock();
    }
}

// `toggleBy` is a relative step and `menuX` a final position. `done` runs when the menu's move
// ends, so without a menu it is not called, and pauseCallBack() unlocks by itself in that case.
void VXGameHud::slide(float toggleBy, float menuX, engine::CallBack* done) {
    if (pauseToggle != nullptr) {
        // Needs the same duration as the menu's move below, or the toggle would drift on the
        // screen while the two cancel out.
        engine::Action* move = engine::MoveBy::create(kSlideTime, {toggleBy, 0.0f});
        move->setTag(kSlideActionTag);
        pauseToggle->runAction(move);
    }
    if (hudMenu != nullptr) {
        engine::Action* move =
            engine::Sequence::create(engine::MoveTo::create(kSlideTime, {menuX, 0.0f}), done);
        move->setTag(kSlideActionTag);
        hudMenu->runAction(move);
    }
}

void VXGameHud::finishPauseSlide() {
    // With no slide running this returns without touching the lock, so it does not release one
    // that a dialog holds.
    if (hudMenu == nullptr || hudMenu->getActionByTag(kSlideActionTag) == nullptr) {
        return;
    }
    // The pause state changed when the slide began, so it already names the position the slide was
    // heading for.
    const bool paused = getIsPause();
    // Stopping the sequence also drops the unlock callback at its end, which is why
    // pauseItemLock() is called by hand below.
    hudMenu->stopActionByTag(kSlideActionTag);
    hudMenu->setPosition(paused ? 0.0f : kMenuShift, 0.0f);
    if (pauseToggle != nullptr) {
        pauseToggle->stopActionByTag(kSlideActionTag);
        // Set from the fixed place rather than by a step, since the stopped move may have covered
        // any part of its way.
        pauseToggle->setPosition(kToggleInMenu.x + (paused ? kMenuShift : 0.0f), kToggleInMenu.y);
    }
    pauseItemLock();
}

void VXGameHud::pause(bool paused) {
    // The flag and the run change together here; setting IsPause_ elsewhere would leave the
    // toggle's next flip out of step with the run.
    setIsPause(paused);
    if (ControlLayer_ != nullptr) {
        ControlLayer_->pauseGameAll(paused);
    }
}

void VXGameHud::pauseItemLock() {
    pauseLocked = false;
    setPauseToggleEnabled(true);
}

void VXGameHud::homeCallBack(engine::Ref* /*sender*/) {
    playEffect(SoundEffect::kPress);
    VXGameSound::sharedEngine()->playBackgroundMusic(kMenuMusic, true);
    goToPropScene();
}

// ---- results panel ----------------------------------------------------------------------------

void VXGameHud::showGameOverMsg(int score, int distance) {
    playEffect(SoundEffect::kGameOver);
    auto* box = VXMessageBox::create(0);
    if (box != nullptr) {
        addChild(box, kHudMessageBoxTag, kHudMessageBoxTag);
    }
    // Settles before the panel is built, so the results are stored even if the player leaves
    // without tapping the button, and the panel shows the values that were stored.
    const Settlement settled = settleRun(score, distance);
    showResults(box, score, distance, settled);
}

VXGameHud::Settlement VXGameHud::settleRun(int score, int distance) {
    const Bonus hero = heroBonus();
    const Bonus pet = petBonus();
    Settlement settled;

    // Records, gold, totals and flags of the run reach the file together.
    VXGameSave::Transaction results;
    // Computed in 64 bits because doubling a large score could pass int's range. A score of 1000
    // over 2000 m gives 2 × 1000 + 5 × 2000 = 12000.
    const int base =
        clampToInt(2 * static_cast<int64_t>(score) + 5 * static_cast<int64_t>(distance));
    // The pet's bonus applies to the result of the hero's, each truncated: 12000 with 10 and then
    // 5 percent becomes 13200 and then 13860, not the 13800 a joint 15 percent would give.
    settled.finalScore = withBonus(withBonus(base, hero.score), pet.score);

    const int storedBest = VXGameSave::getDataById(StoreId::kBestScore);
    if (storedBest < settled.finalScore) {
        VXGameSave::updateValue(StoreId::kBestScore, settled.finalScore);
    }
    // Uses the value read before the write, so the panel shows this run's score when it is the new
    // best.
    settled.bestScore = std::max(storedBest, settled.finalScore);

    // Whole coins only: a raw score of 3599 gives 59. In fast mode over 25000 m that becomes 59 ×
    // 3 = 177, before the hero's and the pet's gold bonus.
    int64_t gold64 = score / kGoldPerScore;
    if (g_nCurMode == kModeFast) {
        gold64 *= distance / kFastModeStep + 1;
    }
    settled.gold = withBonus(withBonus(clampToInt(gold64), hero.gold), pet.gold);
    addToStore(StoreId::kGold, settled.gold);
    // Kept in members as well, because the returned Settlement lives only as long as
    // showGameOverMsg().
    settledFinalScore = settled.finalScore;
    settledGold = settled.gold;

    // Equalling the record does not count as a new one.
    if (VXGameSave::getDataById(StoreId::kBestDistance) < distance) {
        VXGameSave::updateValue(StoreId::kBestDistance, distance);
        settled.newBestDistance = true;
        // The result panel reads the copy in `settled`; this member outlives it and tells
        // onMsgOkCallBack() whether to show the rank-up scene.
        newBestDistance = true;
    }
    addToStore(StoreId::kTotalDistance, distance);
    // The flag goes from 0 to 1 once and is not written again. It looks at this run's distance,
    // not at the total stored above.
    if (VXGameSave::getDataById(StoreId::kRun10000m) == 0 && distance >= kAchievementDistance) {
        VXGameSave::updateValue(StoreId::kRun10000m, 1);
    }
    if (VXGameSave::getDataById(StoreId::kRunScore500000) == 0 &&
        settled.finalScore >= kAchievementFinalScore) {
        VXGameSave::updateValue(StoreId::kRunScore500000, 1);
    }
    // Puts everything written above on its way to the file in one go, before any of the panel is
    // built.
    results.commit();
    return settled;
}

void VXGameHud::showResults(engine::Node* box, int score, int distance, const Settlement& settled) {
    const engine::Size size = visibleSize();
    const float w = size.width;
    const float h = size.height;
    auto* panel = engine::Sprite::create("count/count_db.png");
    addAt(box, panel, {w / 2.0f, h / 2.0f});
    if (panel != nullptr) {
        // Children of the panel are placed in the panel's own coordinates, not the screen's.
        addAt(panel, makeLabel(formatInt("%d", settled.bestScore), "font/ziti_2.fnt"),
              {290.0f, h - 215.0f});
        if (auto* finalLabel = makeLabel(formatInt("%d", settled.finalScore), "font/ziti_5.fnt")) {
            finalLabel->setScale(1.5f);
            addAt(panel, finalLabel, {250.0f, h - 280.0f});
        }
        // Anchored at its left middle, like the two labels below, so the numbers line up on the
        // left whatever their length.
        addAt(panel, makeLabel(formatInt("%d", distance), "font/ziti_2.fnt", {0.0f, 0.5f}),
              {250.0f, h - 310.0f});
        addAt(panel, makeLabel(formatInt("%d", score), "font/ziti_2.fnt", {0.0f, 0.5f}),
              {250.0f, h - 340.0f});
        addAt(panel, makeLabel(formatInt("%d", settled.gold), "font/ziti_2.fnt", {0.0f, 0.5f}),
              {250.0f, h - 385.0f});
    }
    if (settled.newBestDistance) {
        addAt(box, engine::Sprite::create("count/count_new.png"),
              {w / 2.0f + 160.0f, h / 2.0f + 40.0f});
    }
    if (auto* ok = makeButton("count/count_an.png")) {
        ok->addTouchEventListener([this](engine::Widget* sender, engine::TouchEventType type) {
            onMsgOkCallBack(sender, type);
        });
        // Drawn at z 3, above the panel, so the panel does not cover the button.
        addAt(box, ok, {w / 2.0f, h - 420.0f}, 3);
    }
}

void VXGameHud::onMsgOkCallBack(engine::Ref* /*sender*/, engine::TouchEventType type) {
    // A press sends several touch events; only the release closes the panel.
    if (type != engine::TouchEventType::Ended) {
        return;
    }
    playEffect(SoundEffect::kPress);
    VXGameSound::sharedEngine()->playBackgroundMusic(kMenuMusic, true);
    removeChildByTag(kHudMessageBoxTag, true);
    if (newBestDistance) {
        upateRank();
    } else {
        goToPropScene();
    }
}

// Stages the player's card overtaking a made-up rival's, then moves on to the prop scene. The
// rival's score, face and name are drawn at random here and nothing is stored.
void VXGameHud::upateRank() {
    const engine::Size size = visibleSize();
    const float w = size.width;
    const float h = size.height;
    auto& random = engine::Services::instance().random();

    auto* overlay = engine::ColorLayer::create(engine::Color4{0, 0, 0, 200});
    // Without an overlay there is nothing to animate, so the way to the prop scene is taken at
    // once.
    if (overlay == nullptr) {
        backForRank(0.0f);
        return;
    }
    addChild(overlay, kHudRankOverlayTag, kHudRankOverlayTag);

    const int best = VXGameSave::getDataById(StoreId::kBestScore);
    // Scales the random draw to a gap below the best score: a best of 1000 and a draw of 0.5 give
    // 1000 - 61.5, truncated to 938.
    const int rivalScore = truncToInt(static_cast<float>(best) - random.uniform() * kRankMaxLoss);

    // A card: the avatar, the name and the score across its middle.
    auto buildCard = [&](engine::Vec2 position, int avatar, const std::string& name,
                         engine::Color4 nameColor, int shownScore) -> engine::Sprite* {
        auto* card = engine::Sprite::create("rank/phb_k.png");
        if (card == nullptr) {
            return nullptr;
        }
        addAt(overlay, card, position);
        const float y = card->getContentSize().height / 2.0f;
        engine::Sprite* face = engine::Sprite::create(formatInt("rank/phb_tx%d.png", avatar));
        addAt(card, face, {kRankAvatarX, y});
        engine::BitmapFontLabel* scoreText =
            engine::BitmapFontLabel::create(formatInt("%d", shownScore), "font/ziti_3.fnt");
        if (scoreText != nullptr) {
            // Scaled and placed before the name is laid out, because its bounding box sets the
            // right limit of the name's room.
            scoreText->setScale(0.8f);
            scoreText->setPosition(kRankScoreX, y);
        }
        if (auto* label = engine::SystemFontLabel::create(name, "arial", 15.0f)) {
            label->setTextColor(nameColor);
            // Without a picture or a score, the avatar's centre or the card's edge limits the name
            // instead.
            const float left = face != nullptr ? face->getBoundingBox().maxX() : kRankAvatarX;
            const float right = scoreText != nullptr ? scoreText->getBoundingBox().minX()
                                                     : card->getContentSize().width;
            placeBetween(label, kRankNameX, y, left + kRankNameGap, right - kRankNameGap);
            card->addChild(label);
        }
        // Added to the card after the name, though it was created first.
        if (scoreText != nullptr) {
            card->addChild(scoreText);
        }
        return card;
    };

    // Pictures are numbered from 1, hence the + 1 before truncating: a draw of 0.5 gives 0.5 × 5 +
    // 1 = 3.5, so face 3.
    const int rivalAvatar = truncToInt(random.uniform() * kRivalAvatars + 1.0f);
    const int rivalNameIndex = truncToInt(random.uniform() * kRankRivalNames + 1.0f);
    auto* rival = buildCard({w / 2.0f, h / 2.0f + 40.0f}, rivalAvatar, madeUpName(rivalNameIndex),
                            engine::Color4{0, 0, 0, 255}, rivalScore);
    auto* player =
        buildCard({w / 2.0f, h / 2.0f - 40.0f}, VXGameSave::getDataById(StoreId::kAvatar), "我",
                  engine::Color4{0, 0, 255, 255}, best);

    // The moves need both cards; if one is missing, the other stands still and the timer below
    // still ends the scene.
    if (rival != nullptr && player != nullptr) {
        const engine::Vec2 rivalStart = rival->getPosition();
        // A point to the right of the rival at the same height. The player's card goes there first
        // and then slides left into the rival's place, just as the rival starts to leave.
        const engine::Vec2 overtake(rivalStart.x + rival->getContentSize().width / 2.0f + 50.0f,
                                    rivalStart.y);
        player->runAction(
            engine::Sequence::create(engine::Delay::create(kRankPlayerDelay),
                                     engine::MoveTo::create(kRankOvertake, overtake),
                                     engine::MoveTo::create(kRankSettle, rivalStart)));
        rival->runAction(engine::Sequence::create(
            engine::Delay::create(kRankRivalDelay),
            engine::MoveTo::create(kRankRivalLeave, {-500.0f, rivalStart.y})));
    }
    addAt(overlay, makeLabel("排名上升", "font/ziti_1.fnt"),
          {rival != nullptr ? rival->getPositionX() : w / 2.0f, h / 2.0f + 100.0f});

    // Set outside the card check, so the scene moves on even when no card could be made.
    scheduleOnce([this](float dt) { backForRank(dt); }, kRankTimerKey, kRankDuration);
}

void VXGameHud::backForRank(float /*dt*/) {
    removeChildByTag(kHudRankOverlayTag, true);
    goToPropScene();
}

// ---- revival ----------------------------------------------------------------------------------

void VXGameHud::resurrectSet(bool lock) {
    if (lock) {
        // A death within the toggle's slide: the offer takes the lock over from the slide.
        finishPauseSlide();
    }
    if (!pauseLocked) {
        if (getIsPause()) {
            return;
        }
        pauseLocked = lock;
        setPauseToggleEnabled(!lock);
        pause(!getIsPause());
    } else {
        if (lock) {
            return;
        }
        pauseLocked = false;
        setPauseToggleEnabled(true);
        pause(!getIsPause());
    }
}

// Only builds the dialog; pausing the run and locking the toggle is the job of resurrectSet(true).
void VXGameHud::showResurrection() {
    const engine::Size size = visibleSize();
    const float w = size.width;
    const float h = size.height;

    auto* box = VXMessageBox::create(0);
    if (box == nullptr) {
        return;
    }
    addChild(box, kHudMessageBoxTag, kHudMessageBoxTag);
    addAt(box, engine::Sprite::create("share_button/msg.png"), {w / 2.0f, h / 2.0f});
    addAt(box, makeLabel("马上复活", "font/ziti_1.fnt"), {w / 2.0f, h / 2.0f + 60.0f});
    addAt(box, makeLabel(formatInt("花费%d金币", kRevivalPrice), "font/ziti_1.fnt"),
          {w / 2.0f, h / 2.0f + 10.0f});
    if (auto* cancel = makeButton("share_button/btn_cancel.png")) {
        cancel->addTouchEventListener([this](engine::Widget* sender, engine::TouchEventType type) {
            rebirthCancel(sender, type);
        });
        addAt(box, cancel, {w / 2.0f - 85.0f, h / 2.0f - 70.0f});
    }
    if (auto* ok = makeButton("share_button/btn_ok.png")) {
        ok->addTouchEventListener([this](engine::Widget* sender, engine::TouchEventType type) {
            rebirthOk(sender, type);
        });
        addAt(box, ok, {w / 2.0f + 75.0f, h / 2.0f - 70.0f});
    }
}

void VXGameHud::rebirthOk(engine::Ref* /*sender*/, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended) {
        return;
    }
    playEffect(SoundEffect::kPress);
    const int gold = VXGameSave::getDataById(StoreId::kGold);
    // With too little gold the dialog stays open and nothing is charged, so the player can still
    // cancel.
    if (gold < kRevivalPrice) {
        return;
    }
    removeChildByTag(kHudMessageBoxTag, true);
    // The price and the count of revivals bought go to the file together.
    VXGameSave::Transaction revival;
    VXGameSave::updateValue(StoreId::kGold, gold - kRevivalPrice);
    if (ControlLayer_ != nullptr) {
        // Cleared before resurrectSet() resumes the run, so the run does not go on with the hero
        // still marked dead.
        ControlLayer_->isDead = false;
    }
    resurrectSet(false);

    VXActor* hero = ControlLayer_ != nullptr ? ControlLayer_->getActor() : nullptr;
    // The price is paid and the run resumed by now; without a hero only the steps that act on it
    // are left out.
    if (hero != nullptr) {
        hero->setPosition(engine::Vec2(kRevivalX, kRevivalY));
        hero->setActorState(kHeroRunning);
        hero->updateState(kHeroFlying, true);
        hero->fly(kRevivalFlight, false);
        if (VXMapLayer* map = hero->getMapLayer()) {
            map->extraSpeed(kRevivalFlight, SUPER_SPEED);
        }
        hero->updateHp(1);
        // Gives the hero its per-frame update again, at the hero's fixed place in the order of
        // steps.
        hero->scheduleUpdate(step_order::kHero);
    }
    // Still inside the transaction opened above, which ends when this method returns.
    addToStore(StoreId::kRevivalsBought, 1);
}

void VXGameHud::rebirthCancel(engine::Ref* /*sender*/, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended) {
        return;
    }
    playEffect(SoundEffect::kPress);
    removeChildByTag(kHudMessageBoxTag, true);
    if (ControlLayer_ != nullptr) {
        // The run is not resumed on this way; the control layer takes over with the end of the
        // game.
        ControlLayer_->showGameOverCallBack();
    }
}

// ---- bounty mode ------------------------------------------------------------------------------

void VXGameHud::setTaskTag(int index) {
    if (index < 0) {
        engine::log("bounty: task %d does not exist, showing the first", index);
    }
    // Past the last task the label keeps naming the last distance.
    const int shown = std::clamp(index, 0, kBountyTaskCount - 1);
    if (taskLabel != nullptr) {
        taskLabel->setString(formatInt("%d米", kBountyTaskDistance[shown]));
    }
    // Counts calls, whatever index was shown. gold_ok() passes the counter itself, so each reward
    // moves the label on to the following task.
    nextTaskIndex += 1;
}

void VXGameHud::showGoldGuide() {
    const engine::Size size = visibleSize();
    const float w = size.width;
    const float h = size.height;

    // Comes before the lock is taken: a slide still running would otherwise reach its end under
    // the dialog and unlock the toggle.
    finishPauseSlide();
    pause(true);
    pauseLocked = true;
    setPauseToggleEnabled(false);

    // A second call replaces the open rules instead of stacking another panel over them.
    if (rulesPanel != nullptr) {
        rulesPanel->removeFromParentAndCleanup(true);
    }
    rulesPanel = engine::Sprite::create("share_button/msg.png");
    if (rulesPanel == nullptr) {
        // Nothing to close it with: do not leave the run paused behind an absent dialog.
        guideOver(nullptr);
        return;
    }
    addAt(this, rulesPanel, {w / 2.0f, h / 2.0f});
    addAt(rulesPanel, makeLabel("赏金模式规则", "font/ziti_1.fnt"), {200.0f, 230.0f});
    addAt(rulesPanel,
          makeLabel(formatInt("赏金模式需花费%d金币", kBountyEntryFee), "font/ziti_3.fnt"),
          {200.0f, 180.0f});
    addAt(rulesPanel, makeLabel("完成任务越多奖励道具越多", "font/ziti_3.fnt"), {200.0f, 140.0f});
    if (auto* menu = makeOkMenu("share_button/btn_ok.png", {w / 2.0f - 200.0f, h / 2.0f - 170.0f},
                                [this](engine::MenuItem* sender) { guideOver(sender); })) {
        rulesPanel->addChild(menu, 0);
    } else {
        // Without a button nobody could close the rules, so they are taken down and the run goes
        // on.
        guideOver(nullptr);
    }
}

// Serves both the OK button and the failure paths of showGoldGuide(), which pass null; the panel
// may therefore be missing here.
void VXGameHud::guideOver(engine::Ref* /*sender*/) {
    if (rulesPanel != nullptr) {
        rulesPanel->removeFromParentAndCleanup(true);
        rulesPanel = nullptr;
    }
    pauseLocked = false;
    pause(false);
    setPauseToggleEnabled(true);
}

void VXGameHud::showGoldView(int task) {
    // Guards the index into kBountyReward and returns before the run is paused or anything is
    // granted.
    if (task < 0 || task >= kBountyTaskCount) {
        engine::log("bounty: no reward for task %d", task);
        return;
    }
    const engine::Size size = visibleSize();
    const float w = size.width;
    const float h = size.height;

    finishPauseSlide();
    pause(true);
    pauseLocked = true;
    setPauseToggleEnabled(false);

    const int* row = kBountyReward[task];
    // The reward is the player's as soon as it is shown, whatever happens to the dialog.
    {
        VXGameSave::Transaction reward;
        for (int prop = 0; prop < 4; ++prop) {
            // Props the task does not grant cause no write to the store.
            if (row[prop] != 0) {
                addToStore(kPropStoreId[prop], row[prop]);
            }
        }
    }

    if (rewardPanel == nullptr) {
        // Goes through the normal closing steps, so the run resumes and the task label moves on
        // although no dialog was shown.
        gold_ok(nullptr);
        return;
    }
    rewardPanel->setVisible(true);
    addAt(rewardPanel, makeLabel("任务奖励", "font/ziti_1.fnt"), {200.0f, 220.0f});

    int shown = 0;
    for (int prop = 0; prop < 4; ++prop) {
        // Counts the kinds of prop granted, not the pieces. Each row of kBountyReward has at least
        // one, so the row index shown - 1 below is not negative.
        shown += row[prop] != 0 ? 1 : 0;
    }
    const float c = rewardPanel->getContentSize().width / 2.0f;
    const float y = rewardPanel->getContentSize().height / 2.0f;
    int slot = 0;
    for (int prop = 0; prop < 4; ++prop) {
        if (row[prop] == 0) {
            continue;
        }
        // The slot moves on only for props that are shown. For the row {1, 0, 1, 0} two icons are
        // shown, so the offsets are {-60, 60}: the magnet stands at c - 60 and the fly prop at c +
        // 60.
        const float x = c + kIconOffsets[shown - 1][slot++];
        addAt(rewardPanel,
              engine::Sprite::createWithSpriteFrameName(formatInt("phb_tx%d.png", prop + 1)),
              {x, y});
        // Starts 25 px right of the icon's middle, past its edge: centred there, the count
        // would cover the right of the 44 px icon.
        addAt(rewardPanel, makeLabel(formatInt("*%d", row[prop]), "font/ziti_2.fnt", {0.0f, 0.5f}),
              {x + 25.0f, 140.0f});
    }

    if (auto* menu = makeOkMenu("share_button/btn_ok.png", {w / 2.0f - 200.0f, h / 2.0f - 170.0f},
                                [this](engine::MenuItem* sender) { gold_ok(sender); })) {
        rewardPanel->addChild(menu, 0);
    } else {
        gold_ok(nullptr);
    }
}

// Closes the reward and arms the next task. showGoldView() also calls it with null when the panel
// or its button could not be made.
void VXGameHud::gold_ok(engine::Ref* /*sender*/) {
    if (rewardPanel != nullptr) {
        rewardPanel->setVisible(false);
        // The panel is used again for the next reward, so the title, icons and button of this one
        // must go, or they would show through under the new ones.
        rewardPanel->removeAllChildrenWithCleanup(true);
    }
    pauseLocked = false;
    pause(false);
    setPauseToggleEnabled(true);
    if (ControlLayer_ != nullptr) {
        ControlLayer_->goldmodeUpdate(0);
    }
    // goldViewShown stays as it is for another 2 s after the dialog closes; restartGoldMode() then
    // clears it.
    scheduleOnce([this](float dt) { restartGoldMode(dt); }, kGoldModeTimerKey, kGoldModeRearm);
    setTaskTag(nextTaskIndex);
}

void VXGameHud::restartGoldMode(float /*dt*/) {
    if (ControlLayer_ != nullptr) {
        ControlLayer_->goldViewShown = false;
    }
}

// ---- fly prop -----------------------------------------------------------------------------------

void VXGameHud::showFlyProp() {
    // The flag is set once below and only initValues() clears it, so an offer that ran out does
    // not come back either.
    if (flyPropShown) {
        return;  // one offer per run
    }
    const engine::Size size = visibleSize();
    const float w = size.width;
    const float h = size.height;

    flyPropShown = true;
    auto* layer = engine::Layer::create();
    addChild(layer, 0, kHudFlyPropTag);

    const char* picture = run::buttonPicture(run::kFlyPropButton);
    // The item takes one sprite per state, so the same picture is made twice.
    auto* normal = engine::Sprite::createWithSpriteFrameName(picture);
    auto* pressed = engine::Sprite::createWithSpriteFrameName(picture);
    if (normal != nullptr && pressed != nullptr) {
        if (auto* item = engine::SpriteMenuItem::create(
                normal, pressed, [this](engine::MenuItem* sender) { usePropFly(sender); })) {
            item->setPosition(run::buttonPlace(run::kFlyPropButton));
            if (auto* menu = engine::Menu::create(item)) {
                addAt(layer, menu, {0.0f, 0.0f});
            }
        }
    }
    addAt(layer, engine::Sprite::create("hero/stage_lvxtk.png"), {w / 2.0f, h / 2.0f});
    flyBar = engine::ProgressBar::create(engine::Sprite::create("hero/stage_lvxt.png"));
    if (flyBar != nullptr) {
        // Together with the change rate below, this fixes the bar's left end and lets it shrink in
        // width only.
        flyBar->setMidpoint(engine::Vec2(0.0f, 0.0f));
        flyBar->setBarChangeRate(engine::Vec2(1.0f, 0.0f));
        flyBar->setPercentage(100.0f);
        addAt(layer, flyBar, {w / 2.0f, h / 2.0f});
    }
    schedule([this](float dt) { flytimers(dt); }, kFlyTimerKey, kFlyTick);
}

void VXGameHud::flytimers(float /*dt*/) {
    // Takes care of a timer that was restarted after the offer ended, as pauseCallBack() can do.
    if (flyBar == nullptr || flyPropUsed) {
        unschedule(kFlyTimerKey);
        return;
    }
    flyBar->setPercentage(flyBar->getPercentage() - kFlyStep);
    if (flyBar->getPercentage() <= 0.0f) {
        removeChildByTag(kHudFlyPropTag, true);
        // The bar was a child of the removed layer; clearing the pointer keeps the next tick from
        // reaching for it.
        flyBar = nullptr;
        unschedule(kFlyTimerKey);
    }
}

void VXGameHud::usePropFly(engine::Ref* /*sender*/) {
    // Tells pauseCallBack() not to start the countdown again when the run is paused and resumed
    // later.
    flyPropUsed = true;
    removeChildByTag(kHudFlyPropTag, true);
    flyBar = nullptr;  // it went with its layer
    unschedule(kFlyTimerKey);
    if (ControlLayer_ != nullptr) {
        ControlLayer_->startFly();
    }
}

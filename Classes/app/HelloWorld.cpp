/*
 * Shows the title and a start button while the game's armatures load, and fills in the player's
 * starting values before it announces that loading is done. init builds the screen, starts the
 * music, loads the sprite sheets and queues six armature files; their progress reports come to
 * dataLoaded, which shows a tip for each report short of completion. The completing report writes
 * the whole starting profile or just its missing values, then posts the notifications and
 * schedules the tip to be hidden. The start button and the back key do not wait for any of this.
 */
#include "HelloWorld.h"

#include <string>

#include "GameData.h"
#include "HostExit.h"
#include "VXGameSave.h"
#include "VXGameSound.h"
#include "engine/Armature.h"
#include "engine/Events.h"
#include "engine/Finite.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Notifications.h"
#include "engine/Services.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrames.h"
#include "engine/Stage.h"
#include "menus/VXStart.h"

namespace {

constexpr char kTitlePicture[] = "brevola/gameTitleBg.png";
constexpr char kStartPicture[] = "brevola/btn_home_start.png";
constexpr char kMenuMusic[] = "res/sound/main.mp3";
constexpr char kTipFont[] = "arial";
constexpr float kTipFontSize = 25.0f;
constexpr char kTipPrefix[] = "Tips:";
constexpr char kHideTipKey[] = "forEgame";
constexpr char kEventBuyCoin[] = "TAG_BUY_COIN";
constexpr int kStartingGold = 1000;
constexpr int kAvatarCount = 5;

// What a new player starts with, in the order it is written; the avatar, drawn, comes after.
constexpr StartingValue kStartingValues[] = {
    {StoreId::kTutorialStage, 1},         {StoreId::kHeroLevelFirst, 1},
    {StoreId::kHeroLevelFirst + 1, 1},    {StoreId::kHeroLevelFirst + 2, 1},
    {StoreId::kPetLevelFirst, 1},         {StoreId::kPetLevelFirst + 1, 1},
    {StoreId::kPetLevelFirst + 2, 1},     {StoreId::kHeroOwnedFirst, 1},
    {StoreId::kHeroOwnedFirst + 1, 1},    {StoreId::kHeroOwnedFirst + 2, 1},
    {StoreId::kPetOwnedFirst, 1},         {StoreId::kPetOwnedFirst + 1, 1},
    {StoreId::kPetOwnedFirst + 2, 1},     {StoreId::kPetSelect, -1},
    {StoreId::kGold, kStartingGold},      {StoreId::kMusicSwitch, 0},  // on
    {StoreId::kSoundSwitch, 0},                                        // on
    {StoreId::kModeUnlockedFirst, 1},     {StoreId::kModeUnlockedFirst + 1, 0},
    {StoreId::kModeUnlockedFirst + 2, 0}, {StoreId::kUnusedFirstLaunch, 0},
    {StoreId::kBountyRulesShown, 0},
};

// 1..5; a draw of exactly 1 gives 6, for which the pack has a picture too.
int drawAvatar() {
    const float draw = engine::Services::instance().random().uniform();
    // The fraction is dropped: a draw of 0.5 gives 3.5 and so avatar 3, and 0.99 gives 5.95 and so
    // avatar 5.
    return engine::saturatingInt(draw * kAvatarCount + 1);
}

}  // namespace

std::span<const StartingValue> startingValues() {
    return kStartingValues;
}

// Overwrites whatever is stored, so it is meant for a profile whose tutorial stage is still 0,
// which dataLoaded checks. Writing that stage as 1 is what keeps a later launch from coming here
// again and setting earned gold back to 1000.
void writeFirstLaunchStore() {
    // One file: a kill leaves a new player's whole profile or none of it.
    VXGameSave::Transaction saving;
    for (const StartingValue& v : kStartingValues) {
        VXGameSave::updateValue(v.id, v.value);
    }
    VXGameSave::updateValue(StoreId::kAvatar, drawAvatar());
}

// Returns how many values it added, which dataLoaded uses to decide whether to post kEventBuyCoin.
// If a profile was cut off after the tutorial stage, the levels and the owned flags, thirteen
// entries are there; the other nine and the avatar are added, and the result is 10.
int completeFirstLaunchStore() {
    // Written one at a time, the first launch ended with the avatar, which nothing else writes:
    // a profile with the tutorial stage and without an avatar was cut short.
    if (VXGameSave::getDataById(StoreId::kTutorialStage) == 0 ||
        VXGameSave::hasValue(StoreId::kAvatar)) {
        return 0;
    }
    // Only what was never written: a value that is there, whatever it holds, may have been
    // earned.
    VXGameSave::Transaction saving;
    int written = 0;
    for (const StartingValue& v : kStartingValues) {
        // Tests for presence, not for a nonzero value: 0 is a real setting, such as music on, and
        // gold spent down to 0 must not be topped up again.
        if (!VXGameSave::hasValue(v.id)) {
            VXGameSave::updateValue(v.id, v.value);
            ++written;
        }
    }
    if (!VXGameSave::hasValue(StoreId::kAvatar)) {
        VXGameSave::updateValue(StoreId::kAvatar, drawAvatar());
        ++written;
    }
    if (written > 0) {
        engine::logWith(engine::LogLevel::Warning, "runa",
                        "loading: the first launch of this profile was cut short; %d missing "
                        "starting value(s) written",
                        written);
    }
    return written;
}

engine::Scene* HelloWorld::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (scene == nullptr) {
        return nullptr;
    }
    if (HelloWorld* layer = HelloWorld::create()) {
        scene->addChild(layer);
    }
    return scene;
}

HelloWorld* HelloWorld::create() {
    return engine::createAutoreleased<HelloWorld>();
}

bool HelloWorld::init() {
    if (!engine::Layer::init()) {
        return false;
    }
    engine::KeyListener* keys = engine::KeyListener::create();
    keys->onKeyPressed = [this](int code) { onKeyPressed(code); };
    engine::Stage::instance().events().addKeyListener(keys, this);

    const engine::Size win = engine::Stage::instance().getVisibleSize();
    if (engine::Sprite* title = engine::Sprite::create(kTitlePicture)) {
        title->setPosition(win.width / 2, win.height / 2);
        addChild(title);
    }

    // A start button is what leaves this scene, so it is made even without its picture.
    engine::Node* normal = engine::Sprite::create(kStartPicture);
    engine::Node* pressed = engine::Sprite::create(kStartPicture);
    if (normal == nullptr || pressed == nullptr) {
        normal = engine::Sprite::create();
        pressed = nullptr;
    }
    engine::SpriteMenuItem* start = engine::SpriteMenuItem::create(
        normal, pressed, [this](engine::MenuItem* sender) { menu_close(sender); });
    engine::Menu* menu = engine::Menu::create();
    if (menu != nullptr) {
        menu->setPosition(0, 0);
        addChild(menu);
        if (start != nullptr) {
            start->setPosition(win.width / 2 + 260, 100);
            menu->addChild(start);
        }
    }

    tipLabel = engine::SystemFontLabel::create("", kTipFont, kTipFontSize);
    if (tipLabel != nullptr) {
        tipLabel->setPosition(400, 50);
        addChild(tipLabel);
    }
    // Has to be false before the armatures are queued below, since dataLoaded ignores every report
    // once it is true.
    isLoaded = false;

    VXGameSound* sound = VXGameSound::sharedEngine();
    sound->preloadAll();
    sound->playBackgroundMusic(kMenuMusic, true);

    for (const char* sheet : kSpriteSheets) {
        engine::FrameLibrary::instance().loadSheet(sheet);
    }
    engine::ArmatureLibrary& armatures = engine::ArmatureLibrary::instance();
    const char* const* groups[] = {kHeroArmatureNames, kPetArmatureNames};
    for (const char* const* names : groups) {
        // The 3 is the length of both name tables, kHeroCount and kPetCount; if either table
        // changes size, this bound must follow.
        for (int i = 0; i < 3; ++i) {
            armatures.loadAsync(armatureFile(names[i]), this,
                                [this](float percent) { dataLoaded(percent); });
        }
    }
    startMenuShown = false;
    return true;
}

void HelloWorld::dataLoaded(float percent) {
    if (isLoaded) {
        return;
    }
    if (percent < 1.0f) {
        showWords();
        return;
    }
    // Set before anything is written or posted, so a further report, even one arriving from inside
    // a notification handler, cannot run the completion twice.
    isLoaded = true;
    if (VXGameSave::getDataById(StoreId::kTutorialStage) == 0) {
        writeFirstLaunchStore();
        engine::NotificationCenter::instance().post(kEventBuyCoin);
    } else if (completeFirstLaunchStore() > 0) {
        engine::NotificationCenter::instance().post(kEventBuyCoin);
    }
    // A menu opened by an early start press redraws itself from the store and the armatures.
    engine::NotificationCenter::instance().post(kEventLoadingDone);
    scheduleOnce([this](float dt) { forEgame(dt); }, kHideTipKey, kTipHideDelay);
}

void HelloWorld::showWords() {
    if (tipLabel == nullptr) {
        return;
    }
    // AppDelegate seeds this generator from the clock's seconds before it creates this scene, so
    // the tips vary between launches. The last index is not remembered, and the same tip may come
    // twice running.
    const long index = engine::Services::instance().rand48().next() % kTipCount;
    tipLabel->setString(std::string(kTipPrefix) + kTips[index]);
    tipLabel->setColor(engine::colors::yellow);
    tipLabel->setTextColor(engine::Color4{255, 255, 0, 255});
}

// Hides the label instead of removing it, so tipLabel still points to a child of this layer
// afterwards.
void HelloWorld::forEgame(float) {
    if (tipLabel != nullptr) {
        tipLabel->setVisible(false);
    }
}

// Despite the name, this opens the start menu in place of the loading scene, and it does so even
// before loading is done. If the menu scene cannot be made, the current scene stays and the button
// can be pressed again.
void HelloWorld::menu_close(engine::Ref*) {
    if (engine::Scene* menu = VXStart::createScene()) {
        engine::Stage::instance().replaceScene(menu);
    }
}

void HelloWorld::onKeyPressed(int keyCode) {
    if (keyCode == engine::kKeyBack) {
        exitGame();
    }
}

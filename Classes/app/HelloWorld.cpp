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
constexpr const char* kSpriteSheets[] = {"box.plist", "effect/effects.plist"};
constexpr char kTipFont[] = "arial";
constexpr float kTipFontSize = 25.0f;
constexpr char kTipPrefix[] = "Tips:";
constexpr char kHideTipKey[] = "forEgame";
constexpr char kEventBuyCoin[] = "TAG_BUY_COIN";
constexpr int kStartingGold = 1000;
constexpr int kAvatarCount = 5;

}  // namespace

void writeFirstLaunchStore() {
    VXGameSave::updateValue(StoreId::kTutorialStage, 1);
    for (int i = 0; i < kHeroCount; ++i) {
        VXGameSave::updateValue(StoreId::kHeroLevelFirst + i, 1);
    }
    for (int i = 0; i < kPetCount; ++i) {
        VXGameSave::updateValue(StoreId::kPetLevelFirst + i, 1);
    }
    for (int i = 0; i < kHeroCount; ++i) {
        VXGameSave::updateBuyHero(StoreId::kHeroOwnedFirst + i, true);
    }
    for (int i = 0; i < kPetCount; ++i) {
        VXGameSave::updateBuyPet(StoreId::kPetOwnedFirst + i, true);
    }
    VXGameSave::updateHeroPet(-1);
    VXGameSave::updateValue(StoreId::kGold, kStartingGold);
    VXGameSave::setMusicSwitch(true);
    VXGameSave::setSoundSwitch(true);
    VXGameSave::updateValue(StoreId::kModeUnlockedFirst, 1);
    VXGameSave::updateValue(StoreId::kModeUnlockedFirst + 1, 0);
    VXGameSave::updateValue(StoreId::kModeUnlockedFirst + 2, 0);
    VXGameSave::updateValue(StoreId::kUnusedFirstLaunch, 0);
    VXGameSave::updateValue(StoreId::kBountyRulesShown, 0);
    // 1..5; a draw of exactly 1 gives 6, for which the pack has a picture too.
    const float draw = engine::Services::instance().random().uniform();
    VXGameSave::updateValue(StoreId::kAvatar, engine::saturatingInt(draw * kAvatarCount + 1));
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
    isLoaded = false;

    VXGameSound* sound = VXGameSound::sharedEngine();
    sound->preloadAll();
    sound->playBackgroundMusic(kMenuMusic, true);

    for (const char* sheet : kSpriteSheets) {
        engine::SpriteFrameCache::instance().addSpriteFramesWithFile(sheet);
    }
    engine::ArmatureDataManager& armatures = engine::ArmatureDataManager::instance();
    const char* const* groups[] = {kHeroArmatureNames, kPetArmatureNames};
    for (const char* const* names : groups) {
        for (int i = 0; i < 3; ++i) {
            armatures.loadFileAsync(std::string("armature/") + names[i] + ".ExportJson", this,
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
    isLoaded = true;
    if (VXGameSave::getDataById(StoreId::kTutorialStage) == 0) {
        writeFirstLaunchStore();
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
    const long index = engine::Services::instance().rand48().next() % kTipCount;
    tipLabel->setString(std::string(kTipPrefix) + kTips[index]);
    tipLabel->setColor(engine::colors::yellow);
    tipLabel->setTextColor(engine::Color4{255, 255, 0, 255});
}

void HelloWorld::forEgame(float) {
    if (tipLabel != nullptr) {
        tipLabel->setVisible(false);
    }
}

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

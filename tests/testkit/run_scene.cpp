/*
 * Runs a whole run scene without a screen and hands tests the parts they act on. SetUp adds the
 * run's assets to a freshly reset engine; a test then seeds the store, calls startRun and steers
 * the run through the pointers it fills in. The remaining helpers turn nodes into touch points and
 * picture names, and recorded audio into counts.
 */
#include "run_scene.h"

#include "GameData.h"
#include "VXGameSave.h"
#include "VXGameSound.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "engine/Widgets.h"
#include "run/VXGameScene.h"

namespace testkit {

void RunSceneTest::SetUp() {
    EngineTest::SetUp();
    ASSERT_TRUE(loadRunAssets());
}

// These point into the scene graph that the base TearDown resets, so they are cleared first.
void RunSceneTest::TearDown() {
    scene = nullptr;
    gameScene = nullptr;
    control = nullptr;
    hud = nullptr;
    hero = nullptr;
    map = nullptr;
    EngineTest::TearDown();
}

void RunSceneTest::seedStore(int tutorialStage, int heroType, int pet, int gold) {
    VXGameSave::updateValue(StoreId::kTutorialStage, tutorialStage);
    for (int id = StoreId::kHeroLevelFirst; id < StoreId::kHeroLevelFirst + 6; ++id) {
        VXGameSave::updateValue(id, 1);
    }
    VXGameSave::updateHeroSelect(heroType);
    VXGameSave::updateHeroPet(pet);
    VXGameSave::updateValue(StoreId::kGold, gold);
    VXGameSave::updateValue(StoreId::kAvatar, 2);
    VXGameSave::setMusicSwitch(true);
    VXGameSave::setSoundSwitch(true);
}

// The mode is set before the scene is built. A failed ASSERT leaves this function but not the
// calling test, so some pointers may still be null there.
void RunSceneTest::startRun(int mode) {
    g_nCurMode = mode;
    scene = VXGameScene::scene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    gameScene = scene->getChildren().at(0);
    engine::Stage::instance().runWithScene(scene);
    step();
    for (engine::Node* child : gameScene->getChildren()) {
        if (auto* layer = dynamic_cast<VXControlLayer*>(child)) {
            control = layer;
        }
        if (auto* layer = dynamic_cast<VXGameHud*>(child)) {
            hud = layer;
        }
    }
    ASSERT_NE(control, nullptr);
    ASSERT_NE(hud, nullptr);
    ASSERT_EQ(hud->getControlLayer(), control);
    hero = control->getActor();
    map = control->getMapLayer();
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(map, nullptr);
}

// Twenty map pixels make a metre: 100 metres set runDistance to 2000.
void RunSceneTest::reachDistance(int metres) {
    map->runDistance = static_cast<float>(metres) * 20.0f;
    step();
}

engine::Vec2 RunSceneTest::worldCentre(const engine::Node* node) {
    const engine::Size size = node->getContentSize();
    return node->convertToWorldSpace(engine::Vec2(size.width / 2.0f, size.height / 2.0f));
}

// Touch space has y down, world space y up: with a design height of 640, a centre at world y 100
// is touched at y 540.
engine::Vec2 RunSceneTest::touchPoint(const engine::Node* node) {
    const engine::Vec2 world = worldCentre(node);
    const float h = engine::Stage::instance().designResolution().height;
    return {world.x, h - world.y};
}

// Unwraps menu items by recursion down to a button or sprite. A null item fails each cast and
// gives "".
std::string RunSceneTest::pictureOf(const engine::Node* node) {
    if (const auto* button = dynamic_cast<const engine::Button*>(node)) {
        return button->normalPicture().name();
    }
    if (const auto* toggle = dynamic_cast<const engine::ToggleMenuItem*>(node)) {
        return pictureOf(toggle->getSelectedItem());
    }
    if (const auto* item = dynamic_cast<const engine::SpriteMenuItem*>(node)) {
        return pictureOf(item->getNormalImage());
    }
    const auto* sprite = dynamic_cast<const engine::Sprite*>(node);
    if (sprite == nullptr) {
        return "";
    }
    // The frame name is preferred, since frames cut from one sheet share its texture path.
    if (!sprite->currentFrameName().empty()) {
        return sprite->currentFrameName();
    }
    return sprite->getTexture() != nullptr ? sprite->getTexture()->path() : "";
}

int RunSceneTest::soundCount(int id) const {
    return audio->timesPlayed(VXGameSound::effectFile(id));
}

}  // namespace testkit

/*
 * Starts a real run scene from a seeded store and gives tests direct pointers to its control
 * layer, hero and map. A test calls seedStore and then startRun, which finds the control layer and
 * takes the hero and map from it. Freezing, moving, landing and reading banners go through those
 * pointers, so they need a started run.
 */
#include "RunFixture.h"

#include "GameData.h"
#include "VXGameSave.h"
#include "VXGameSound.h"
#include "engine/Armature.h"
#include "engine/FileSystem.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrames.h"
#include "engine/Stage.h"
#include "run/VXGameScene.h"

namespace runtest {

void RunTest::SetUp() {
    EngineTest::SetUp();
    ASSERT_TRUE(testkit::loadRunAssets());
}

void RunTest::TearDown() {
    scene = nullptr;
    gameScene = nullptr;
    control = nullptr;
    hero = nullptr;
    map = nullptr;
    EngineTest::TearDown();
}

void RunTest::seedStore(int tutorialStage, int heroType) {
    VXGameSave::updateValue(StoreId::kTutorialStage, tutorialStage);
    // Six consecutive ids hold the hero levels; each is put at level 1.
    for (int id = StoreId::kHeroLevelFirst; id < StoreId::kHeroLevelFirst + 6; ++id) {
        VXGameSave::updateValue(id, 1);
    }
    VXGameSave::updateHeroSelect(heroType);
    VXGameSave::updateHeroPet(-1);
    VXGameSave::updateValue(StoreId::kGold, 1000);
    VXGameSave::setMusicSwitch(true);
    VXGameSave::setSoundSwitch(true);
}

void RunTest::startRun() {
    scene = VXGameScene::scene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    gameScene = scene->getChildren().at(0);
    engine::Stage::instance().runWithScene(scene);
    step();
    // The layer is found by its type, so the search does not depend on the order of the scene's
    // children.
    for (engine::Node* child : gameScene->getChildren()) {
        if (auto* layer = dynamic_cast<VXControlLayer*>(child)) {
            control = layer;
        }
    }
    ASSERT_NE(control, nullptr);
    hero = control->getActor();
    map = control->getMapLayer();
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(map, nullptr);
}

void RunTest::freezeWorld() {
    map->setIsMapStop(true);
}

void RunTest::reachDistance(int metres) {
    // The map counts 20 pixels to a metre, so 75 metres is stored as 1500.
    map->runDistance = static_cast<float>(metres) * 20.0f;
    step();
}

engine::Vec2 RunTest::touchPoint(const engine::Node* node) const {
    // The bounding box is in the parent's space, so the parent converts its centre to world space.
    const engine::Rect box = node->getBoundingBox();
    const engine::Vec2 world =
        node->getParent()->convertToWorldSpace(engine::Vec2(box.midX(), box.midY()));
    // Touch y runs down from the top: at a design height of 480, a node at world y 70 is touched
    // at 410.
    const float h = engine::Stage::instance().designResolution().height;
    return {world.x, h - world.y};
}

std::size_t RunTest::claimedTouches() const {
    return engine::Stage::instance().events().claimedTouchCount();
}

int RunTest::soundCount(int id) const {
    return audio->timesPlayed(VXGameSound::effectFile(id));
}

std::string RunTest::pictureOf(const engine::Node* node) {
    const auto* sprite = dynamic_cast<const engine::Sprite*>(node);
    // A null node, a node that is no sprite and a sprite without a texture all give an empty
    // string.
    if (sprite == nullptr || sprite->getTexture() == nullptr) {
        return "";
    }
    return sprite->getTexture()->path();
}

std::vector<std::string> RunTest::bannerTexts() const {
    std::vector<std::string> texts;
    for (engine::Node* child : control->getChildren()) {
        if (child->getLocalZOrder() != kBannerZOrder) {
            continue;
        }
        for (engine::Node* inner : child->getChildren()) {
            // Only labels directly under a banner node are read, not deeper ones.
            if (auto* label = dynamic_cast<engine::Label*>(inner)) {
                texts.push_back(label->getString());
            }
        }
    }
    return texts;
}

void RunTest::landHero() {
    // Waits at most 120 frames for both the landing and the running state; if either is still
    // missing, the assertions below fail.
    for (int i = 0; i < 120 && !(hero->getIsOnLand() && hero->getActorState() == 4); ++i) {
        step();
    }
    ASSERT_TRUE(hero->getIsOnLand());
    ASSERT_EQ(hero->getActorState(), 4);
}

}  // namespace runtest

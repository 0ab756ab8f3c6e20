/*
 * Builds a complete run scene for a test, then drives it by touch and reads back what the HUD
 * shows. The store has to be seeded before the run starts, since the scene picks up its tutorial
 * stage and other saved values on the way in. startRun then finds the control layer and the HUD
 * among the scene's children and takes the hero and map from the control layer; the other helpers
 * work through those pointers. Taps are aimed at positions computed from nodes, and results are
 * read from pictures, label texts, stored values and played sounds.
 */
#include "HudFixture.h"

#include <functional>

#include "GameData.h"
#include "VXGameSave.h"
#include "VXGameSound.h"
#include "engine/Armature.h"
#include "engine/FileSystem.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrames.h"
#include "engine/Stage.h"
#include "engine/Widgets.h"
#include "run/VXGameScene.h"

namespace hudtest {

void HudTest::SetUp() {
    EngineTest::SetUp();
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
    // without its assets.
    ASSERT_TRUE(testkit::loadRunAssets());
}

void HudTest::TearDown() {
    // These are plain pointers into the scene tree, which this fixture does not own; they are
    // dropped before the base class tears the engine down.
    scene = nullptr;
    gameScene = nullptr;
    control = nullptr;
    hud = nullptr;
    hero = nullptr;
    map = nullptr;
    // The mode is a global and would otherwise carry over into the next test, for example leaving
    // bounty mode on.
    g_nCurMode = 0;
    EngineTest::TearDown();
}

// Prop counts are not written here, so a test that needs some stores them after this call and
// before the run starts.
void HudTest::seedStore(int tutorialStage, int heroType, int pet, int gold) {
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

void HudTest::startRun(int mode) {
    // Set before the scene is built, so the mode is already in place during construction.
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

// Raises a stored tutorial stage below 2 to 2, which keeps the tutorial out of the run; a higher
// stage is left as it is.
void HudTest::startStill(int mode) {
    if (stored(StoreId::kTutorialStage) < 2) {
        VXGameSave::updateValue(StoreId::kTutorialStage, 2);
    }
    startRun(mode);
    map->setIsMapStop(true);
    // Past the start banner; the hero has landed on the start staircase.
    stepSeconds(3.0);
}

void HudTest::reachDistance(int metres) {
    // The map counts 20 units to a metre, so 1500 metres is a runDistance of 30000.
    map->runDistance = static_cast<float>(metres) * 20.0f;
    step();
}

void HudTest::killHero() {
    hero->death();
    step();
}

engine::Vec2 HudTest::worldCentre(const engine::Node* node) {
    const engine::Size size = node->getContentSize();
    return node->convertToWorldSpace(engine::Vec2(size.width / 2.0f, size.height / 2.0f));
}

// Touches count y from the top and the world from the bottom: with a design height of 480, a world
// y of 290 becomes a touch y of 190.
engine::Vec2 HudTest::touchPoint(const engine::Node* node) {
    const engine::Vec2 world = worldCentre(node);
    const float h = engine::Stage::instance().designResolution().height;
    return {world.x, h - world.y};
}

void HudTest::tapNode(const engine::Node* node) {
    // A button that was not found fails here instead of being dereferenced.
    ASSERT_NE(node, nullptr);
    tap(touchPoint(node));
}

engine::Node* HudTest::messageBox() const {
    return hud->getChildByTag(kHudMessageBoxTag);
}

engine::Node* HudTest::buttonShowing(const engine::Node* root, const std::string& picture) const {
    if (root == nullptr) {
        return nullptr;
    }
    std::function<engine::Node*(engine::Node*)> walk = [&](engine::Node* node) -> engine::Node* {
        // A button with another picture is not returned, but its children are still searched; the
        // first match in depth-first order wins.
        if (dynamic_cast<engine::Button*>(node) != nullptr ||
            dynamic_cast<engine::MenuItem*>(node) != nullptr) {
            if (showsPicture(node, picture)) {
                return node;
            }
        }
        for (engine::Node* child : node->getChildren()) {
            if (engine::Node* found = walk(child)) {
                return found;
            }
        }
        return nullptr;
    };
    return walk(const_cast<engine::Node*>(root));
}

std::string HudTest::pictureOf(const engine::Node* node) {
    if (const auto* button = dynamic_cast<const engine::Button*>(node)) {
        return button->normalPicture().name();
    }
    // A toggle shows whichever item is selected, so its picture changes with its state.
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
    // The frame name comes first because a sprite cut from a sheet has a texture path that names
    // the sheet, not the picture.
    if (!sprite->currentFrameName().empty()) {
        return sprite->currentFrameName();
    }
    return sprite->getTexture() != nullptr ? sprite->getTexture()->path() : "";
}

// A null root gives an empty list, and a label's own text comes before those of its children.
std::vector<std::string> HudTest::textsUnder(const engine::Node* root) {
    std::vector<std::string> texts;
    std::function<void(engine::Node*)> walk = [&](engine::Node* node) {
        if (auto* label = dynamic_cast<engine::Label*>(node)) {
            texts.push_back(label->getString());
        }
        for (engine::Node* child : node->getChildren()) {
            walk(child);
        }
    };
    if (root != nullptr) {
        walk(const_cast<engine::Node*>(root));
    }
    return texts;
}

// Matches the end of the shown name, and only at a folder boundary: "share_button/btn_ok.png"
// matches "res/share_button/btn_ok.png", while "btn_ok.png" would not match "big_btn_ok.png".
bool HudTest::showsPicture(const engine::Node* node, const std::string& picture) {
    const std::string shown = pictureOf(node);
    return shown.size() >= picture.size() &&
           shown.compare(shown.size() - picture.size(), picture.size(), picture) == 0 &&
           (shown.size() == picture.size() || shown[shown.size() - picture.size() - 1] == '/');
}

int HudTest::stored(int id) const {
    return VXGameSave::getDataById(id);
}

int HudTest::soundCount(int id) const {
    return audio->timesPlayed(VXGameSound::effectFile(id));
}

bool HudTest::inPropScene() const {
    return testkit::preRunSceneRunning();
}

}  // namespace hudtest

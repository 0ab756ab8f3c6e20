/*
 * Starts a run that stands still, kills the hero, taps nodes at their place on screen and reads
 * back what the HUD then shows. A run has to be started first, since the helpers work on the hero,
 * map and HUD of the running scene. A button is found by its picture, and the node found is what
 * tapNode() takes.
 */
#include "hud_fixture.h"

#include <functional>

#include "GameData.h"
#include "VXGameSave.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Widgets.h"
#include "testkit.h"

namespace hudtest {

void HudTest::startStill(int mode) {
    // Only a stage below 2 is raised, and before the run starts, so the run opens past the
    // tutorial.
    if (stored(StoreId::kTutorialStage) < 2) {
        VXGameSave::updateValue(StoreId::kTutorialStage, 2);
    }
    startRun(mode);
    map->setIsMapStop(true);
    // Past the start banner; the hero has landed on the start staircase.
    stepSeconds(3.0);
}

void HudTest::killHero() {
    hero->death();
    step();
}

void HudTest::tapNode(const engine::Node* node) {
    // A null node fails the test but leaves only this helper; the caller carries on.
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
        // Another kind of node with the same picture is passed over, but its children are still
        // searched.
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

bool HudTest::showsPicture(const engine::Node* node, const std::string& picture) {
    const std::string shown = pictureOf(node);
    // The match is on whole path parts: "game/line.png" fits "res/game/line.png" but not
    // "res/minigame/line.png". The size check comes first so that the subtraction cannot wrap
    // below zero.
    return shown.size() >= picture.size() &&
           shown.compare(shown.size() - picture.size(), picture.size(), picture) == 0 &&
           (shown.size() == picture.size() || shown[shown.size() - picture.size() - 1] == '/');
}

int HudTest::stored(int id) const {
    return VXGameSave::getDataById(id);
}

bool HudTest::inPropScene() const {
    return testkit::preRunSceneRunning();
}

}  // namespace hudtest

#pragma once
// A whole run scene, headless, on the real asset pack, seen from the HUD: the store seeded as a
// player would have it, the scene started, and helpers that tap the HUD's buttons and dialogs the
// way a finger does and read the run back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Types.h"
#include "hud/VXGameGuide.h"
#include "hud/VXGameHud.h"
#include "player/VXActor.h"
#include "run/VXControlLayer.h"
#include "testkit.h"
#include "world/VXMapLayer.h"

namespace hudtest {

class HudTest : public testkit::EngineTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Stored values as after the first launch, with tutorial stage `tutorialStage` (1: the
    // first run, 2: a later run), the chosen hero and pet (-1: none), each at level 1, and
    // `gold`. No props are owned.
    void seedStore(int tutorialStage, int hero = 0, int pet = -1, int gold = 1000);
    // Builds a run scene in mode `mode`, runs it and steps the frame in which it enters.
    void startRun(int mode = 0);
    // A later run with the world standing still, past its start banner.
    void startStill(int mode = 0);
    // Moves the run to `metres` and steps one frame.
    void reachDistance(int metres);
    // Kills the hero and steps the frame in which the control layer hands over.
    void killHero();

    // Taps the centre of `node` on screen (a touch down and up, one frame each).
    void tapNode(const engine::Node* node);
    // The touch-space point at the centre of `node`.
    static engine::Vec2 touchPoint(const engine::Node* node);
    // The node's centre in world space (y up).
    static engine::Vec2 worldCentre(const engine::Node* node);

    // The HUD's modal box (results or revival) and its buttons by picture, or nullptr.
    engine::Node* messageBox() const;
    engine::Node* buttonShowing(const engine::Node* root, const std::string& picture) const;
    // The file of the picture a sprite or sprite item shows now; "" for none.
    static std::string pictureOf(const engine::Node* node);
    // Whether the node shows `picture` (a frame name or a file under the search path).
    static bool showsPicture(const engine::Node* node, const std::string& picture);
    // Every text of the labels below `root`, depth first in drawing order.
    static std::vector<std::string> textsUnder(const engine::Node* root);

    int stored(int id) const;
    // How often sound effect `id` played since the last clearSounds().
    int soundCount(int id) const;
    void clearSounds() { audio->events.clear(); }
    // Whether the running scene (after any replacement) is the pre-run scene.
    bool inPropScene() const;

    engine::Scene* scene = nullptr;
    engine::Node* gameScene = nullptr;
    VXControlLayer* control = nullptr;
    VXGameHud* hud = nullptr;
    VXActor* hero = nullptr;
    VXMapLayer* map = nullptr;
};

}  // namespace hudtest

#pragma once
// A whole run scene, headless, on the real asset pack: the store seeded as a player would have
// it, the scene started, and helpers that touch the screen the way a finger does and read the
// run back. The run and HUD tests build on it.

#include <gtest/gtest.h>

#include <string>

#include "engine/Node.h"
#include "engine/Types.h"
#include "hud/VXGameHud.h"
#include "player/VXActor.h"
#include "run/VXControlLayer.h"
#include "testkit.h"
#include "world/VXMapLayer.h"

namespace testkit {

class RunSceneTest : public EngineTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Stored values as after the first launch, with tutorial stage `tutorialStage` (1: the
    // first run, 2: a later run), the chosen hero and pet (-1: none), each at level 1, avatar 2
    // and `gold`. No props are owned.
    void seedStore(int tutorialStage, int hero = 0, int pet = -1, int gold = 1000);
    // Builds a run scene in mode `mode`, runs it and steps the frame in which it enters.
    void startRun(int mode = 0);
    // Moves the run to `metres` (the map's pixels) and steps one frame.
    void reachDistance(int metres);

    // The touch-space point at the centre of `node`.
    static engine::Vec2 touchPoint(const engine::Node* node);
    // The node's centre in world space (y up).
    static engine::Vec2 worldCentre(const engine::Node* node);
    // The file of the picture a sprite, button or sprite item shows now; "" for none.
    static std::string pictureOf(const engine::Node* node);

    // How often sound effect `id` played since the last clearSounds().
    int soundCount(int id) const;
    void clearSounds() { audio->events.clear(); }

    engine::Scene* scene = nullptr;
    engine::Node* gameScene = nullptr;
    VXControlLayer* control = nullptr;
    VXGameHud* hud = nullptr;
    VXActor* hero = nullptr;
    VXMapLayer* map = nullptr;
};

}  // namespace testkit

#pragma once
// A whole run scene, headless, on the real asset pack: the store seeded as a player would have
// it, the scene started, and helpers that touch the on-screen buttons and read the run back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Types.h"
#include "player/VXActor.h"
#include "run/VXControlLayer.h"
#include "testkit.h"
#include "world/VXMapLayer.h"

namespace runtest {

class RunTest : public testkit::EngineTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Stored values as the loading scene's first launch leaves them, with tutorial stage
    // `tutorialStage` (1: the first run, 2: a later run), hero `hero`, no pet.
    void seedStore(int tutorialStage, int hero = 0);
    // Builds a run scene, runs it and steps the frame in which it enters.
    void startRun();
    // Stops the world where it stands, so the distance only changes when a test sets it.
    void freezeWorld();
    // Moves the run to `metres` (the map's pixels) and steps one frame.
    void reachDistance(int metres);

    // The touch-space point at the centre of a node of the control layer.
    engine::Vec2 touchPoint(const engine::Node* node) const;
    void press(const engine::Node* node) { touchBegin(touchPoint(node)); }
    void release(const engine::Node* node) { touchEnd(touchPoint(node)); }

    // Touches a listener has claimed and not yet ended.
    std::size_t claimedTouches() const;
    // How often sound effect `id` played since the last clearSounds().
    int soundCount(int id) const;
    void clearSounds() { audio->events.clear(); }
    // The file of the picture a sprite shows now.
    static std::string pictureOf(const engine::Node* sprite);
    // Texts of the banners (z-order 100) on the control layer now, in drawing order.
    std::vector<std::string> bannerTexts() const;

    // Puts the hero on the ground of the start staircase, running.
    void landHero();

    engine::Scene* scene = nullptr;
    engine::Node* gameScene = nullptr;
    VXControlLayer* control = nullptr;
    VXActor* hero = nullptr;
    VXMapLayer* map = nullptr;
};

}  // namespace runtest

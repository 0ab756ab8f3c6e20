#pragma once
// A whole run scene seen from the control layer: the shared run scene of the test kit, with
// helpers that touch the run's buttons and read the run back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameData.h"
#include "engine/Node.h"
#include "run_scene.h"

namespace runtest {

class RunTest : public testkit::RunSceneTest {
  protected:
    // Stored values as the loading scene's first launch leaves them, with tutorial stage
    // `tutorialStage` (1: the first run, 2: a later run), hero `heroType`, no pet.
    void seedStore(int tutorialStage, int heroType = 0) {
        RunSceneTest::seedStore(tutorialStage, heroType);
    }
    // Builds a run scene in the mode the test has set in g_nCurMode, runs it and steps the frame
    // in which it enters.
    void startRun() { RunSceneTest::startRun(g_nCurMode); }
    // Stops the world where it stands, so the distance only changes when a test sets it.
    void freezeWorld();

    void press(const engine::Node* node) { touchBegin(touchPoint(node)); }
    void release(const engine::Node* node) { touchEnd(touchPoint(node)); }

    // Touches a listener has claimed and not yet ended.
    std::size_t claimedTouches() const;
    // Texts of the banners (z-order 100) on the control layer now, in drawing order.
    std::vector<std::string> bannerTexts() const;

    // Puts the hero on the ground of the start staircase, running.
    void landHero();
};

}  // namespace runtest

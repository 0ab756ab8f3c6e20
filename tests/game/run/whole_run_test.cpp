// One run as a player lives it: entry, running and jumping until the hero dies, the revival
// refused, the results settled and the rank-up, then the pre-run scene; the store read back.

#include <cmath>
#include <vector>

#include "GameData.h"
#include "VXGameSave.h"
#include "engine/Stage.h"
#include "hud/VXGameHud.h"
#include "run_fixture.h"
#include "world/VXAutoScrollLayer.h"
#include "world/VXBox.h"

namespace runtest {
namespace {

using WholeRunTest = RunTest;

// Touch space (y down) of a design point (y up).
engine::Vec2 atScreen(float x, float y) {
    return {x, 480.0f - y};
}

TEST_F(WholeRunTest, FromEntryThroughARefusedRevivalToThePreRunScene) {
    seedStore(2);
    VXGameSave::updateValue(StoreId::kGold, 1500);
    VXGameSave::updateValue(StoreId::kShieldProps, 1);
    VXGameSave::updateValue(StoreId::kTotalDistance, 70);
    startRun();
    EXPECT_TRUE(hero->getIsWithDefense());
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kShieldProps), 0);

    // Jump now and then and let the track decide how far the hero gets.
    int frames = 0;
    while (!control->isDead && frames < 60 * 120) {
        if (frames % 40 == 0) {
            tap(touchPoint(control->jumpButton));
            frames += 2;
        } else {
            step();
            ++frames;
        }
    }
    ASSERT_TRUE(control->isDead);
    EXPECT_EQ(hero->getActorState(), 8);
    EXPECT_TRUE(control->isPaused);
    ASSERT_NE(hud->getChildByTag(kHudMessageBoxTag), nullptr);
    const int score = control->lastScore;
    const int metres = control->distance;
    ASSERT_GT(metres, 0);

    // Not enough gold to revive: OK does nothing, cancel settles the run.
    tap(atScreen(475.0f, 170.0f));
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kGold), 1500);
    EXPECT_TRUE(control->isDead);
    tap(atScreen(315.0f, 170.0f));
    ASSERT_NE(hud->getChildByTag(kHudMessageBoxTag), nullptr);
    EXPECT_TRUE(control->isPaused);

    // Hero 0 at level 1 and no pet: no bonus either way.
    const int finalScore = 2 * score + 5 * metres;
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kBestScore), finalScore);
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kGold), 1500 + score / 60);
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kBestDistance), metres);
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kTotalDistance), 70 + metres);
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kRevivalsBought), 0);
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kRun10000m), 0);
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kRunScore500000), 0);

    // A first best distance: OK plays the rank-up, and 2.3 s later the pre-run scene.
    tap(atScreen(400.0f, 60.0f));
    EXPECT_NE(hud->getChildByTag(kHudRankOverlayTag), nullptr);
    EXPECT_FALSE(testkit::preRunSceneRunning());
    stepSeconds(2.0);
    EXPECT_FALSE(testkit::preRunSceneRunning());
    stepSeconds(0.5);
    EXPECT_TRUE(testkit::preRunSceneRunning());

    // What the run left behind, as a new process reads it.
    reopenStore();
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kBestDistance), metres);
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kGold), 1500 + score / 60);
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kTutorialStage), 2);
}

// Every node below `root` stands at a place that is a number.
::testing::AssertionResult everyPlaceIsANumber(engine::Node* root) {
    const engine::Vec2 p = root->getPosition();
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        return ::testing::AssertionFailure()
               << "a node tagged " << root->getTag() << " stands at (" << p.x << ", " << p.y << ")";
    }
    for (engine::Node* child : root->getChildren()) {
        ::testing::AssertionResult inner = everyPlaceIsANumber(child);
        if (!inner) {
            return inner;
        }
    }
    return ::testing::AssertionSuccess();
}

// A stalled or broken clock hands the game frame times that are no time. Mixed into a run they
// lose nothing: coins on their way to the hero are still taken and recycled, the background
// keeps wrapping, the map level stays a level and every place stays a number.
TEST_F(WholeRunTest, FrameTimesThatAreNoNumberLoseNothing) {
    seedStore(2);
    startRun();
    const float width = engine::Stage::instance().getVisibleSize().width;
    stepSeconds(1.0);
    // In flight the hero is safe from the track and pulls in every coin within reach.
    control->startFly();
    step();
    ASSERT_TRUE(hero->getIsFlying());

    // The first bad frame comes while coins fly to the hero.
    std::vector<engine::RefPtr<VXBox>> flying;
    for (int i = 0; i < 120 && flying.empty(); ++i) {
        step();
        for (VXBox* box : *map->getBoxArray()) {
            if (box->getType() == 11 && box->getIsFlyToDie() && !box->getIsRemove()) {
                flying.emplace_back(box);
            }
        }
    }
    ASSERT_FALSE(flying.empty());
    // Each pair of strips a hair short of its wrap, so the wrap falls among the bad frames.
    for (std::size_t i = 0; i < map->bgLayers.size(); ++i) {
        ASSERT_NE(map->bgLayers[i], nullptr);
        map->bgLayers[i]->setPositionX(i % 2 == 0 ? 2.0f - width : 2.0f);
    }

    const float bad[] = {NAN, INFINITY, -INFINITY};
    std::vector<bool> recycled(flying.size(), false);
    for (int frame = 0; frame < 150; ++frame) {
        if (frame % 30 < 3) {
            stepDt(bad[frame % 30]);
        } else {
            step();
        }
        SCOPED_TRACE(frame);
        ASSERT_TRUE(everyPlaceIsANumber(engine::Stage::instance().getRunningScene()));
        ASSERT_GE(map->getMapLevel(), 0);
        ASSERT_LE(map->getMapLevel(), 9);
        for (std::size_t i = 0; i < flying.size(); ++i) {
            recycled[i] = recycled[i] || map->getBoxFreeArray()->contains(flying[i].get());
        }
    }

    EXPECT_TRUE(hero->getIsFlying());
    for (std::size_t i = 0; i < flying.size(); ++i) {
        EXPECT_TRUE(recycled[i]) << "coin " << i << " of " << flying.size()
                                 << " was never taken off the track";
    }
    for (std::size_t i = 0; i < map->bgLayers.size(); ++i) {
        const float x = map->bgLayers[i]->getPositionX();
        EXPECT_GT(x, -width) << "strip " << i;
        EXPECT_LE(x, width) << "strip " << i;
        if (i % 2 == 0) {
            EXPECT_GT(x, 0.0f) << "strip " << i << " has wrapped to the right";
        }
    }
}

}  // namespace
}  // namespace runtest

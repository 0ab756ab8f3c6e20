// One run as a player lives it: entry, running and jumping until the hero dies, the revival
// refused, the results settled and the rank-up, then the pre-run scene; the store read back.

#include "GameData.h"
#include "RunFixture.h"
#include "VXGameSave.h"
#include "engine/Stage.h"
#include "hud/VXGameHud.h"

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
    VXGameHud* hud = control->getGameHud();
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

}  // namespace
}  // namespace runtest

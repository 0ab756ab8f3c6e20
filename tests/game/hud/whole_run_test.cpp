// One run from entry to the pre-run scene as a player lives it: running, a pause, death, a
// revival that cannot be paid, refusal, results, the rank-up and the way out, with the store
// read back at the end.

#include "GameData.h"
#include "VXGameSave.h"
#include "engine/Stage.h"
#include "hud_fixture.h"

namespace hudtest {
namespace {

class WholeRunTest : public HudTest {};

TEST_F(WholeRunTest, FromEntryThroughDeathAndResultsToThePreRunScene) {
    seedStore(2, 2, 2,
              1500);  // hero 2 and pet 2 at level 1: +20 % / +40 % score, +20 % / +30 % gold
    VXGameSave::updateValue(StoreId::kTotalDistance, 5000);
    startRun();

    stepSeconds(1.0);
    EXPECT_GT(map->runDistance, 0.0f);
    tapNode(hud->pauseToggle);
    const float pausedAt = map->runDistance;
    stepSeconds(1.0);
    EXPECT_EQ(map->runDistance, pausedAt);
    tapNode(hud->pauseToggle);
    stepSeconds(0.3);
    EXPECT_GT(map->runDistance, pausedAt);

    // Nobody steers: the hero runs into its end on its own.
    for (int frame = 0; frame < 60 * 60 && messageBox() == nullptr; ++frame) {
        step();
    }
    ASSERT_NE(messageBox(), nullptr) << "the hero never died";
    EXPECT_TRUE(control->isDead);
    const int score = control->lastScore;
    const int metres = control->distance;
    ASSERT_GT(metres, 0);
    ASSERT_NE(messageBox(), nullptr);
    tapNode(buttonShowing(messageBox(), "share_button/btn_ok.png"));  // 1500 gold is too little
    EXPECT_EQ(stored(StoreId::kGold), 1500);
    tapNode(buttonShowing(messageBox(), "share_button/btn_cancel.png"));

    const int base = 2 * score + 5 * metres;
    const int finalScore = base * 6 / 5 * 7 / 5;
    const int gold = score / 60 * 6 / 5 * 13 / 10;
    EXPECT_EQ(stored(StoreId::kBestScore), finalScore);
    EXPECT_EQ(stored(StoreId::kGold), 1500 + gold);
    EXPECT_EQ(stored(StoreId::kBestDistance), metres);
    EXPECT_EQ(stored(StoreId::kTotalDistance), 5000 + metres);

    tapNode(buttonShowing(messageBox(), "count/count_an.png"));
    ASSERT_NE(hud->getChildByTag(kHudRankOverlayTag), nullptr);
    stepSeconds(2.4);
    EXPECT_TRUE(inPropScene());
    hud = nullptr;
    control = nullptr;

    reopenStore();
    EXPECT_EQ(stored(StoreId::kBestScore), finalScore);
    EXPECT_EQ(stored(StoreId::kGold), 1500 + gold);
    EXPECT_EQ(stored(StoreId::kBestDistance), metres);
    EXPECT_EQ(stored(StoreId::kTotalDistance), 5000 + metres);
    EXPECT_EQ(stored(StoreId::kRevivalsBought), 0);
    EXPECT_EQ(stored(StoreId::kRun10000m), 0);
    EXPECT_EQ(stored(StoreId::kRunScore500000), 0);
}

// The first run: the tutorial hands over to the real game in the same run, and that run ends
// like any other, through the results to the pre-run scene, with the tutorial not to come again.
// A hero lost half-way through the tutorial leaves the same way.
TEST_F(WholeRunTest, TheTutorialRunEndsInThePreRunScene) {
    for (const int tipsBeforeDeath : {2, 4}) {
        SCOPED_TRACE(tipsBeforeDeath);
        VXGameSave::updateValue(StoreId::kBestDistance, 0);
        seedStore(1);
        startRun();
        auto* guide = dynamic_cast<VXGameGuide*>(gameScene->getChildByTag(kGuideLayerTag));
        ASSERT_NE(guide, nullptr);
        const char* copies[] = {"game/game_ty.png", "game/game_hx.png", "new/new_tools_1.png",
                                "new/new_tools_2.png"};
        int tips = 0;
        for (int frame = 0; frame < 60 * 30 && tips < tipsBeforeDeath; ++frame) {
            if (engine::Node* box = guide->getChildByTag(kGuideMessageBoxTag)) {
                tapNode(buttonShowing(box, copies[tips++]));
            } else {
                step();
            }
        }
        ASSERT_EQ(tips, tipsBeforeDeath);
        EXPECT_EQ(control->getGuideOver(), tipsBeforeDeath < 4);
        if (tipsBeforeDeath < 4) {
            hero->death();
        }

        for (int frame = 0; frame < 60 * 120 && messageBox() == nullptr; ++frame) {
            step();
        }
        ASSERT_NE(messageBox(), nullptr) << "the hero never died";
        tapNode(buttonShowing(messageBox(), "share_button/btn_cancel.png"));
        tapNode(buttonShowing(messageBox(), "count/count_an.png"));
        stepSeconds(2.4);  // the rank-up, should the run have earned one
        EXPECT_TRUE(inPropScene());
        hud = nullptr;
        control = nullptr;
        EXPECT_EQ(stored(StoreId::kTutorialStage), 2);
    }
}

}  // namespace
}  // namespace hudtest

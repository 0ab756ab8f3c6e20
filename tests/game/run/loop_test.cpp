// The control layer's per-frame step: distance, banners, power bar and super mode, the new-best
// mark, the queued slide and the hand-over at death.

#include <limits>
#include <string>

#include "GameData.h"
#include "VXGameSave.h"
#include "hud/VXGameHud.h"
#include "hud/VXMiniMap.h"
#include "run_fixture.h"

namespace runtest {
namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class LoopTest : public RunTest {
  protected:
    // A later run whose world stands still, past its start banner.
    void startStill(int bestDistance = 0) {
        // Both stored values go in before startRun builds the scene, so the run starts with its
        // best distance already in place. Everything after this line works on the built run. The
        // hero is landed before the three-second wait, so each test begins with a running hero, no
        // start banner and a standing map.
        seedStore(2);
        VXGameSave::updateValue(StoreId::kBestDistance, bestDistance);
        startRun();
        freezeWorld();
        landHero();
        stepSeconds(3.0);
    }
    // Line marks the HUD has put on the best-distance display: all there is but its label.
    std::size_t bestMarks() const {
        std::size_t marks = 0;
        for (engine::Node* child : control->getGameHud()->bestSprite->getChildren()) {
            // Counts whatever is attached besides the label, so a mark added a second time shows
            // as 2 instead of going unnoticed.
            marks += child != control->getGameHud()->bestLabel ? 1u : 0u;
        }
        return marks;
    }
};

TEST_F(LoopTest, DistanceIsTheMapsPixelsOverTwentyInWholeMetres) {
    struct Case {
        float pixels;
        int metres;
    };
    // The first case is 2479 pixels: 2479 / 20 = 123.95, cut down to 123 and not rounded to 124.
    // -40 would give -2 and is held at 0. NaN must come out as 0 as well. 1e30 / 20 = 5e28 does
    // not fit an int, so the result is capped at 2000000000, just below the 32-bit limit of
    // 2147483647.
    const Case cases[] = {
        {20.0f * 123.0f + 19.0f, 123},
        {19.9f, 0},
        {-40.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {1.0e30f, 2000000000},
    };
    startStill();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixels);
        map->runDistance = c.pixels;
        // Distance and label are brought up to date by the frame step, so a changed runDistance
        // shows in neither until a frame has passed.
        step();
        EXPECT_EQ(control->distance, c.metres);
        EXPECT_EQ(control->getGameHud()->distanceLabel->getString(), std::to_string(c.metres));
    }
}

TEST_F(LoopTest, MilestoneBannerShowsOnceAtEachThousandWithItsDistance) {
    startStill();
    reachDistance(999);
    EXPECT_TRUE(bannerTexts().empty());

    reachDistance(1000);
    ASSERT_EQ(bannerTexts().size(), 1u);
    EXPECT_TRUE(contains(bannerTexts()[0], "1000")) << bannerTexts()[0];
    EXPECT_TRUE(contains(bannerTexts()[0], "不错哦,完成里程")) << bannerTexts()[0];
    // Halfway to the next milestone nothing new may appear. The count stays at 1 because the 1000
    // banner is still on screen, not because a second one replaced it.
    reachDistance(1500);
    EXPECT_EQ(bannerTexts().size(), 1u);

    // The banner fades in and out and then removes itself, about 2.5 s in all.
    stepSeconds(2.6);
    EXPECT_TRUE(bannerTexts().empty());
    reachDistance(1999);
    EXPECT_TRUE(bannerTexts().empty());
    reachDistance(2000);
    ASSERT_EQ(bannerTexts().size(), 1u);
    EXPECT_TRUE(contains(bannerTexts()[0], "2000"));
}

// A banner still fading when the run ends for good does not stay frozen over the results.
TEST_F(LoopTest, ABannerGoesWhenTheRunEnds) {
    startStill();
    reachDistance(1000);
    ASSERT_EQ(bannerTexts().size(), 1u);
    // The callback is followed by no step, so the banner has to be removed within the call itself
    // and not by its own fade, which has barely begun.
    control->showGameOverCallBack();
    EXPECT_TRUE(bannerTexts().empty());
}

TEST_F(LoopTest, BannerStandsAtTheTopCentreAndGrowsFromNothing) {
    startStill();
    reachDistance(1000);
    engine::Node* banner = nullptr;
    // Banners are recognised by their z-order, since they are plain children of the control layer.
    // The loop keeps the last match, which is the sole banner here because one milestone has been
    // passed.
    for (engine::Node* child : control->getChildren()) {
        if (child->getLocalZOrder() == kBannerZOrder) {
            banner = child;
        }
    }
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->getPosition(), engine::Vec2(400.0f, 380.0f));
    // Checked right after the banner appears, while it is still growing. Two frames later it must
    // have reached full size, so extra steps before this check would make it fail.
    EXPECT_LT(banner->getScale(), 1.0f);
    step(2);
    EXPECT_FLOAT_EQ(banner->getScale(), 1.0f);
    ASSERT_EQ(banner->getChildrenCount(), 1u);
    engine::Node* label = banner->getChildren().at(0);
    // With its anchor at the left edge and middle height, the text starts 20 units into the banner
    // and runs to the right, however many digits the distance has.
    EXPECT_EQ(label->getPosition(), engine::Vec2(20.0f, 25.0f));
    EXPECT_EQ(label->getAnchorPoint(), engine::Vec2(0.0f, 0.5f));
}

TEST_F(LoopTest, ABoostPastSeveralMilestonesShowsEachInOrder) {
    startStill();
    // One frame jumps over both 1000 and 2000. A frame shows at most one milestone banner, so 1000
    // comes now and 2000 with the next step. The step after that adds nothing, and nextMilestone
    // is left at 3, which stands for 3000.
    reachDistance(2600);
    ASSERT_EQ(bannerTexts().size(), 1u);
    EXPECT_TRUE(contains(bannerTexts()[0], "1000"));
    step();
    ASSERT_EQ(bannerTexts().size(), 2u);
    EXPECT_TRUE(contains(bannerTexts()[1], "2000"));
    step();
    EXPECT_EQ(bannerTexts().size(), 2u);
    EXPECT_EQ(control->nextMilestone, 3);
}

TEST_F(LoopTest, OwnRecordBannerAndBestMarkComeOnceWhenTheBestIsPassed) {
    startStill(300);
    reachDistance(299);
    EXPECT_TRUE(bannerTexts().empty());
    EXPECT_EQ(bestMarks(), 0u);

    // A boost that steps over 300 m still counts.
    reachDistance(305);
    ASSERT_EQ(bannerTexts().size(), 1u);
    EXPECT_TRUE(contains(bannerTexts()[0], "不错哦,超过自己"));
    EXPECT_EQ(bestMarks(), 1u);
    // Both distances lie beyond the old best but below 1000, so no milestone banner can mix into
    // the count. A record banner or mark repeated on later frames would raise one of the two
    // counts above 1.
    reachDistance(310);
    reachDistance(600);
    EXPECT_EQ(bannerTexts().size(), 1u);
    EXPECT_EQ(bestMarks(), 1u);
}

TEST_F(LoopTest, EqualToTheBestShowsTheBannerButIsNoNewBest) {
    startStill(300);
    // The two checks differ at equality: the banner needs a distance of at least the best, the
    // mark needs more than the best. At 300 of 300 the banner shows alone, and 301 adds the mark.
    reachDistance(300);
    EXPECT_EQ(bannerTexts().size(), 1u);
    EXPECT_EQ(bestMarks(), 0u);
    reachDistance(301);
    EXPECT_EQ(bestMarks(), 1u);
}

TEST_F(LoopTest, WithoutAnEarlierBestNoRecordBannerOrMarkEverShows) {
    startStill(0);
    // The distances stop at 999, short of the first milestone, so an empty banner list speaks for
    // the record banner alone. A stored best of 0 counts as no best; otherwise 1 m would already
    // beat it.
    for (int metres : {1, 50, 400, 999}) {
        reachDistance(metres);
    }
    EXPECT_TRUE(bannerTexts().empty());
    EXPECT_EQ(bestMarks(), 0u);
    EXPECT_FALSE(control->beatBestShown);
    EXPECT_FALSE(control->newBestShown);
}

TEST_F(LoopTest, EightThousandPointsFillTheBarAndStartSuperMode) {
    startStill();
    // The points are added to the current score, whatever it is, because the bar fills by what is
    // gained. 4000 of the 8000 needed gives 50 percent.
    hero->setScore(hero->getScore() + 4000);
    step();
    EXPECT_NEAR(control->getMiniMap()->getPercentOfPowerBar(), 50.0f, 0.01f);
    EXPECT_FALSE(control->isSuperMode);

    hero->setScore(hero->getScore() + 4000);
    step();
    EXPECT_TRUE(control->isSuperMode);
    EXPECT_TRUE(hero->getIsFlying());
    EXPECT_TRUE(map->getSuperMode());

    // Score gained during super mode does not fill the bar again; it drains by 0.15 a frame.
    const float before = control->getMiniMap()->getPercentOfPowerBar();
    // 16000 points are two full bars' worth, so if they counted at all the bar would rise, and the
    // comparison with the earlier level would fail.
    hero->setScore(hero->getScore() + 16000);
    step();
    EXPECT_LT(control->getMiniMap()->getPercentOfPowerBar(), before);

    // Starts at 2 for the step that began super mode and the one just above. A full bar of 100
    // draining by 0.15 lasts 100 / 0.15 = 666.7, so about 667 frames; the tolerance of 2 allows
    // for where counting begins. The limit of 2000 ends the loop if super mode never does.
    int frames = 2;
    while (control->isSuperMode && frames < 2000) {
        step();
        ++frames;
    }
    EXPECT_NEAR(frames, 667, 2);
    EXPECT_FALSE(control->isSuperMode);
    EXPECT_FALSE(map->getSuperMode());
    EXPECT_FLOAT_EQ(control->getMiniMap()->getPercentOfPowerBar(), 0.0f);
}

TEST_F(LoopTest, NoMilestoneBannerDuringSuperMode) {
    startStill();
    hero->setScore(hero->getScore() + 8000);
    step();
    ASSERT_TRUE(control->isSuperMode);
    // Super mode holds back the banner but not the measuring: distance and its label must still
    // follow the run to 1000.
    reachDistance(1000);
    EXPECT_TRUE(bannerTexts().empty());
    EXPECT_EQ(control->distance, 1000);
    EXPECT_EQ(control->getGameHud()->distanceLabel->getString(), "1000");
}

TEST_F(LoopTest, SlideAskedForInTheAirStartsOnLanding) {
    startStill();
    press(control->jumpButton);
    release(control->jumpButton);
    // State 0 is the first jump. The slide press below must leave it untouched and merely set
    // pendingSlide.
    ASSERT_EQ(hero->getActorState(), 0);
    press(control->slideButton);
    EXPECT_TRUE(control->pendingSlide);
    EXPECT_EQ(hero->getActorState(), 0);
    // Released before landing: the queued slide still starts.
    release(control->slideButton);
    int frames = 0;
    // Landing may show as running (4) before the queued slide (6) begins, so either state ends the
    // loop, and the extra step after it gives the slide its frame. The 120-frame limit keeps a
    // hero who never lands from hanging the test.
    while (hero->getActorState() != 4 && hero->getActorState() != 6 && frames < 120) {
        step();
        ++frames;
    }
    step();
    EXPECT_EQ(hero->getActorState(), 6);
    EXPECT_FALSE(control->pendingSlide);
}

TEST_F(LoopTest, BountyTasksFireOnceEachInOrderEvenWhenAFramePassesThem) {
    seedStore(2);
    VXGameSave::updateValue(StoreId::kBountyRulesShown, 1);
    // Has to be set before startRun, which passes the current value of g_nCurMode on when it
    // builds the scene.
    g_nCurMode = 2;
    startRun();
    freezeWorld();
    landHero();

    reachDistance(1499);
    EXPECT_FALSE(control->goldViewShown);
    // One frame carries the run past the first two tasks.
    reachDistance(3200);
    EXPECT_TRUE(control->goldViewShown);
    EXPECT_TRUE(hud->rewardPanel->isVisible());
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kGiantProps), 1);
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kMagnetProps), 0);
    // Closing the panel moves the label on to the second task's distance, although the run at 3200
    // m is already past it. The task itself has not fired yet, which is why the magnet count above
    // is still 0.
    hud->gold_ok(nullptr);
    EXPECT_EQ(hud->taskLabel->getString(), "3000米");

    // The second task waits for the two-second re-arm, then fires from where the run stands.
    stepSeconds(1.9);
    EXPECT_FALSE(hud->rewardPanel->isVisible());
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kMagnetProps), 0);
    // 1.9 s and 0.2 s lie on either side of the two-second wait. No distance is set in between, so
    // the task fires from the standing position. It brings a magnet and another giant, taking the
    // giants from 1 to 2.
    stepSeconds(0.2);
    EXPECT_TRUE(hud->rewardPanel->isVisible());
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kMagnetProps), 1);
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kGiantProps), 2);
    hud->gold_ok(nullptr);
    EXPECT_EQ(hud->taskLabel->getString(), "4500米");

    // Nothing more until the next task's distance.
    stepSeconds(2.5);
    EXPECT_FALSE(hud->rewardPanel->isVisible());
    reachDistance(4500);
    EXPECT_TRUE(hud->rewardPanel->isVisible());
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kFlyProps), 1);
}

TEST_F(LoopTest, BountyTasksStopAfterTheLastOne) {
    seedStore(2);
    VXGameSave::updateValue(StoreId::kBountyRulesShown, 1);
    g_nCurMode = 2;
    startRun();
    freezeWorld();
    landHero();
    // Each round closes the panel and waits 2.1 s, just over the re-arm time, so the next task is
    // ready when its distance is reached. Without the wait, the check at the top of the following
    // round would find no panel.
    for (int task = 0; task < kBountyTaskCount; ++task) {
        reachDistance(kBountyTaskDistance[task]);
        ASSERT_TRUE(hud->rewardPanel->isVisible()) << task;
        hud->gold_ok(nullptr);
        stepSeconds(2.1);
    }
    EXPECT_EQ(hud->taskLabel->getString(), "22000米");
    // Far beyond the last task and again past the re-arm time, so neither distance nor waiting can
    // be the reason that no panel opens.
    reachDistance(40000);
    stepSeconds(2.1);
    EXPECT_FALSE(hud->rewardPanel->isVisible());
    EXPECT_FALSE(control->goldViewShown);
    // Shields come with task 3 and tasks 6 to 11.
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kShieldProps), 7);
}

TEST_F(LoopTest, DeathHandsOverToTheRevivalOfferOnce) {
    startStill();
    hero->death();
    step();
    EXPECT_TRUE(control->isDead);
    EXPECT_TRUE(control->isPaused);
    EXPECT_TRUE(hud->getIsPause());
    EXPECT_TRUE(hud->pauseLocked);
    EXPECT_NE(hud->getChildByTag(kHudMessageBoxTag), nullptr);
    std::size_t boxes = 0;
    // The hero stays dead through these frames, so a hand-over repeated per frame would add more
    // boxes. They are counted over the children because a lookup by tag would return one box
    // however many there were.
    step(10);
    for (engine::Node* child : hud->getChildren()) {
        boxes += child->getTag() == kHudMessageBoxTag ? 1u : 0u;
    }
    EXPECT_EQ(boxes, 1u);
}

TEST_F(LoopTest, PauseGameAllStopsTheWholeRunAndOneResumeUndoesAnyNumberOfPauses) {
    // The world is not frozen here, unlike in startStill: runDistance has to grow by itself for
    // the test to tell a stopped run from a resumed one.
    seedStore(2);
    startRun();
    landHero();
    const float before = map->runDistance;
    control->pauseGameAll(true);
    // Pausing is a state and not a count, so the second call adds nothing that would need a second
    // resume. The HUD layer is left running while map, hero and mini map stop.
    control->pauseGameAll(true);
    step(30);
    EXPECT_FLOAT_EQ(map->runDistance, before);
    EXPECT_TRUE(map->isPaused());
    EXPECT_TRUE(hero->isPaused());
    EXPECT_TRUE(control->getMiniMap()->isPaused());
    EXPECT_FALSE(control->getGameHud()->isPaused());
    control->pauseGameAll(false);
    step(30);
    EXPECT_GT(map->runDistance, before);
    EXPECT_FALSE(hero->isPaused());
    EXPECT_FALSE(control->isPaused);
}

}  // namespace
}  // namespace runtest

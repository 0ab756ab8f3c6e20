// The fly-prop offer at the start of a run: its button and time bar, tapping it, letting it run
// out, and its timer under the HUD's pause and under the run's own pause.

#include "GameData.h"
#include "VXGameSave.h"
#include "engine/Stage.h"
#include "hud_fixture.h"

namespace hudtest {
namespace {

// The runs here use startRun, not startStill: three seconds at 60 frames each would use up 180
// ticks of 0.3, or 54 percent of the bar, before the test began.
class FlyPropTest : public HudTest {
  protected:
    void startWithFlyProps(int owned) {
        seedStore(2);
        // Stored before the run starts, since the offer is made on entry and depends on this
        // count.
        VXGameSave::updateValue(StoreId::kFlyProps, owned);
        startRun();
        map->setIsMapStop(true);
    }
    engine::Node* offer() const { return hud->getChildByTag(kHudFlyPropTag); }
    // Gives nullptr when the offer is gone, because buttonShowing accepts a null root.
    engine::Node* flyButton() const { return buttonShowing(offer(), "phb_tx3.png"); }
    // Valid only while the offer is up; flyBar is null once it has been taken or has run out.
    float barLeft() const { return hud->flyBar->getPercentage(); }
};

TEST_F(FlyPropTest, OwningFlyPropsOffersOneInTheMiddleOfTheScreen) {
    startWithFlyProps(2);
    ASSERT_NE(offer(), nullptr);
    EXPECT_TRUE(hud->flyPropShown);
    ASSERT_NE(flyButton(), nullptr);
    EXPECT_EQ(worldCentre(flyButton()), engine::Vec2(400.0f, 290.0f));
    ASSERT_NE(hud->flyBar, nullptr);
    EXPECT_EQ(hud->flyBar->getParent(), offer());
    EXPECT_EQ(hud->flyBar->getPosition(), engine::Vec2(400.0f, 240.0f));
    EXPECT_GT(barLeft(), 99.0f);
    // One offer per run, however often it is asked for.
    hud->showFlyProp();
    // Counted over the children, because a lookup by tag could not reveal a second offer.
    int offers = 0;
    for (engine::Node* child : hud->getChildren()) {
        offers += child->getTag() == kHudFlyPropTag ? 1 : 0;
    }
    EXPECT_EQ(offers, 1);
}

TEST_F(FlyPropTest, NoFlyPropsNoOffer) {
    startWithFlyProps(0);
    EXPECT_EQ(offer(), nullptr);
    EXPECT_FALSE(hud->flyPropShown);
}

TEST_F(FlyPropTest, TappingSpendsOneAndFliesForEightSeconds) {
    startWithFlyProps(2);
    tapNode(flyButton());
    // One of the two is spent at the tap, and the offer goes away together with its bar and timer.
    EXPECT_EQ(stored(StoreId::kFlyProps), 1);
    EXPECT_TRUE(hud->flyPropUsed);
    EXPECT_EQ(offer(), nullptr);
    EXPECT_EQ(hud->flyBar, nullptr);
    EXPECT_FALSE(hud->isScheduled("flytimers"));
    EXPECT_TRUE(hero->getIsFlying());
    EXPECT_FLOAT_EQ(hero->getFlyDuration(), 8.0f);
}

TEST_F(FlyPropTest, LeftAloneTheBarRunsOutAfterAbout334TicksSpendingNothing) {
    startWithFlyProps(2);
    const float start = barLeft();
    step(10);
    EXPECT_NEAR(start - barLeft(), 3.0f, 0.01f);  // 0.3 a tick, one tick a frame
    // 325 ticks so far have used 97.5 percent, so the offer must still be there; 15 more pass the
    // 334 ticks that empty a full bar (100 / 0.3 is about 333.3).
    step(315);
    EXPECT_NE(offer(), nullptr);
    step(15);
    EXPECT_EQ(offer(), nullptr);
    EXPECT_EQ(hud->flyBar, nullptr);
    EXPECT_FALSE(hud->isScheduled("flytimers"));
    EXPECT_EQ(stored(StoreId::kFlyProps), 2);
    EXPECT_FALSE(hero->getIsFlying());
}

TEST_F(FlyPropTest, ThePauseToggleFreezesTheBarAndResumeContinuesIt) {
    startWithFlyProps(1);
    step(30);
    tapNode(hud->pauseToggle);
    // Read after the tap, so ticks during the tap's own frames do not count against the freeze.
    const float frozen = barLeft();
    stepSeconds(2.0);
    EXPECT_EQ(barLeft(), frozen);

    tapNode(hud->pauseToggle);
    step(10);
    EXPECT_LT(barLeft(), frozen);
    // The tap's two frames and the ten after it cost at most 12 ticks, or 3.6 percent. Catching up
    // on the two paused seconds would cost another 36.
    EXPECT_GT(barLeft(), frozen - 4.0f);
}

TEST_F(FlyPropTest, PauseAndResumeAfterItRanOutBringNothingBack) {
    startWithFlyProps(1);
    // More than the 334 ticks the bar lasts, so resuming finds no timer to continue and must not
    // start one.
    step(400);
    ASSERT_EQ(offer(), nullptr);
    tapNode(hud->pauseToggle);
    stepSeconds(0.3);
    tapNode(hud->pauseToggle);
    stepSeconds(0.3);
    EXPECT_EQ(offer(), nullptr);
    EXPECT_FALSE(hud->isScheduled("flytimers"));
}

TEST_F(FlyPropTest, TheBarKeepsRunningWhileTheRevivalOfferHoldsTheRun) {
    startWithFlyProps(1);
    step(5);
    hero->death();
    step();
    ASSERT_TRUE(control->isPaused);
    const float before = barLeft();
    step(10);
    // Ten ticks take 3 percent; the limit of 2 leaves some slack. The death pauses the control
    // layer, but this timer belongs to the HUD and goes on.
    EXPECT_LT(barLeft(), before - 2.0f);
}

}  // namespace
}  // namespace hudtest

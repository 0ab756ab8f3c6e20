// The run's side of the tutorial: the tips fire by distance, once each and in order; the
// player's own touches are dropped while it runs; after the last tip the real game begins.

#include <array>

#include "GameData.h"
#include "VXGameSave.h"
#include "hud/VXGameGuide.h"
#include "hud/VXGameHud.h"
#include "run_fixture.h"

namespace runtest {
namespace {

engine::Vec2 atScreen(float x, float y) {
    return {x, 480.0f - y};
}

class TutorialSideTest : public RunTest {
  protected:
    VXGameGuide* guide() const {
        return dynamic_cast<VXGameGuide*>(gameScene->getChildByTag(kGuideLayerTag));
    }
    bool tipOpen() const { return guide()->getChildByTag(kGuideMessageBoxTag) != nullptr; }
    // Moves the run onto a trigger distance and lets the tip open.
    void reachPixels(int pixels) {
        map->runDistance = static_cast<float>(pixels);
        step(2);
    }
    engine::Node* startBanner() const {
        for (engine::Node* child : control->getChildren()) {
            if (child->getLocalZOrder() == kStartBannerZOrder) {
                return child;
            }
        }
        return nullptr;
    }
};

TEST_F(TutorialSideTest, TipsFireInOrderOnceEachAndThenTheRealGameBegins) {
    seedStore(1);
    startRun();
    freezeWorld();
    landHero();
    ASSERT_NE(guide(), nullptr);
    const std::array<int, 4> trigger = map->guideTriggerX;
    for (std::size_t i = 0; i < trigger.size(); ++i) {
        ASSERT_GT(trigger[i], 0) << i;
        if (i > 0) {
            ASSERT_GT(trigger[i], trigger[i - 1]) << i;
        }
    }

    // Before the first tip the player's touches do nothing.
    tap(touchPoint(control->jumpButton));
    EXPECT_EQ(hero->getActorState(), 4);
    EXPECT_FALSE(tipOpen());

    // Tip 0: the run stops under its box until the copy of the jump button is tapped; then
    // the guide jumps for the player.
    reachPixels(trigger[0]);
    ASSERT_TRUE(tipOpen());
    EXPECT_EQ(guide()->getGuideType(), 22);
    EXPECT_TRUE(control->isPaused);
    EXPECT_EQ(map->guideTriggerX[0], 0);
    tap(atScreen(700.0f, 70.0f));
    EXPECT_FALSE(tipOpen());
    EXPECT_FALSE(control->isPaused);
    EXPECT_EQ(hero->getActorState(), 0);
    landHero();

    // Between tips the player's slide is dropped.
    touchBegin(touchPoint(control->slideButton));
    EXPECT_NE(hero->getActorState(), 6);
    EXPECT_FALSE(control->pendingSlide);
    touchEnd(touchPoint(control->slideButton));

    // Tip 1 holds the slide for 1.5 s, then lets go.
    reachPixels(trigger[1]);
    ASSERT_TRUE(tipOpen());
    EXPECT_EQ(guide()->getGuideType(), 23);
    tap(atScreen(100.0f, 70.0f));
    stepSeconds(0.5);
    EXPECT_EQ(hero->getActorState(), 6);
    stepSeconds(1.3);
    EXPECT_EQ(hero->getActorState(), 4);

    // Tip 2: the free magnet.
    reachPixels(trigger[2]);
    ASSERT_TRUE(tipOpen());
    EXPECT_EQ(guide()->getGuideType(), 28);
    tap(atScreen(620.0f, 110.0f));
    stepSeconds(0.2);
    EXPECT_TRUE(hero->getIsAutoCoin());
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kMagnetProps), 0);
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kGold), 1000);

    // Tip 3 ends the tutorial at once; the start banner waits behind its box.
    reachPixels(trigger[3]);
    ASSERT_TRUE(tipOpen());
    EXPECT_EQ(guide()->getGuideType(), 29);
    EXPECT_FALSE(control->getGuideOver());
    EXPECT_TRUE(control->getGameHud()->pauseToggle->isEnabled());
    stepSeconds(1.0);
    ASSERT_NE(startBanner(), nullptr);
    EXPECT_GT(startBanner()->getPositionX(), 800.0f);
    tap(atScreen(700.0f, 150.0f));
    stepSeconds(0.2);
    EXPECT_TRUE(hero->getIsHuge());
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kGiantProps), 0);
    stepSeconds(2.0);
    EXPECT_TRUE(control->beginShown);
    EXPECT_EQ(startBanner(), nullptr);

    // Every trigger is spent: passing them again opens nothing, and the player steers.
    for (int pixels : trigger) {
        reachPixels(pixels + 1);
        EXPECT_FALSE(tipOpen());
    }
    stepSeconds(4.0);
    landHero();
    tap(touchPoint(control->jumpButton));
    EXPECT_EQ(hero->getActorState(), 0);
}

}  // namespace
}  // namespace runtest

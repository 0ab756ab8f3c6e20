// The tutorial run: the four tips in order with their boxes, copy buttons and hand, the
// made-up touches that jump, slide, use the magnet and the giant form, the player's own touches
// held off until the last tip, and the start banner after it.

#include <array>
#include <string>

#include "GameData.h"
#include "VXGameSave.h"
#include "engine/Stage.h"
#include "hud_fixture.h"

namespace hudtest {
namespace {

constexpr int kStateRunning = 4;
constexpr int kStateSliding = 6;

class GuideTest : public HudTest {
  protected:
    // The first run with the world standing still on the guide road, the hero on its feet.
    void startTutorial() {
        seedStore(1);
        startRun();
        guide = dynamic_cast<VXGameGuide*>(gameScene->getChildByTag(kGuideLayerTag));
        ASSERT_NE(guide, nullptr);
        map->setIsMapStop(true);
        triggers = map->guideTriggerX;
        for (int i = 0; i < 4; ++i) {
            ASSERT_GT(triggers[static_cast<std::size_t>(i)], 0) << i;
        }
        landHero();
    }
    void landHero() {
        for (int i = 0; i < 240 && !(hero->getIsOnLand() && hero->getActorState() == kStateRunning);
             ++i) {
            step();
        }
        ASSERT_TRUE(hero->getIsOnLand());
    }
    // Moves the run to tip `i`'s trigger; the tip opens within a frame or two.
    void reachTip(int i) {
        map->runDistance = static_cast<float>(triggers[static_cast<std::size_t>(i)]);
        step(2);
    }
    engine::Node* box() const { return guide->getChildByTag(kGuideMessageBoxTag); }
    engine::Node* copyButton(const std::string& picture) const {
        return buttonShowing(box(), picture);
    }
    engine::Node* pictureIn(engine::Node* root, const std::string& picture) const {
        for (engine::Node* child : root->getChildren()) {
            if (showsPicture(child, picture)) {
                return child;
            }
        }
        return nullptr;
    }
    void pressJumpButton() { tap(touchPoint(control->jumpButton)); }

    VXGameGuide* guide = nullptr;
    std::array<int, 4> triggers{};
};

struct TipCase {
    int tip;
    int guideType;
    const char* instruction;
    const char* copy;
    engine::Vec2 copyAt;
};

constexpr TipCase kTips[] = {
    {0, 22, "guide/set_xs_wz0.png", "game/game_ty.png", {700.0f, 70.0f}},
    {1, 23, "guide/set_xs_wz1.png", "game/game_hx.png", {100.0f, 70.0f}},
    {2, 28, "guide/set_xs_wz6.png", "new/new_tools_1.png", {620.0f, 110.0f}},
    {3, 29, "guide/set_xs_wz7.png", "new/new_tools_2.png", {700.0f, 150.0f}},
};

TEST_F(GuideTest, TheFirstRunStartsTheTutorialAndMarksItPlayed) {
    startTutorial();
    EXPECT_TRUE(control->getGuideOver());
    EXPECT_EQ(stored(StoreId::kTutorialStage), 2);
    EXPECT_EQ(guide->getLocalZOrder(), kGuideLayerTag);
    EXPECT_EQ(guide->getControlLayer(), control);
    ASSERT_NE(guide->fakeTouch(), nullptr);
    EXPECT_FALSE(guide->getTouchLock());
    ASSERT_NE(guide->handSprite, nullptr);
    EXPECT_FALSE(guide->handSprite->isVisible());
    EXPECT_FALSE(guide->ringSprite->isVisible());
    EXPECT_EQ(guide->handSprite->getParent()->getTag(), kGuideHandLayerTag);
    EXPECT_EQ(box(), nullptr);
}

TEST_F(GuideTest, EachTipOpensItsBoxWithTheCopyAndTheHandAndPausesTheRun) {
    startTutorial();
    for (const TipCase& t : kTips) {
        SCOPED_TRACE(t.tip);
        reachTip(t.tip);
        ASSERT_NE(box(), nullptr);
        EXPECT_EQ(box()->getLocalZOrder(), kGuideMessageBoxTag);
        EXPECT_EQ(guide->getGuideType(), t.guideType);
        EXPECT_TRUE(guide->getTouchLock());
        EXPECT_TRUE(control->isPaused);
        engine::Node* instruction = pictureIn(box(), t.instruction);
        ASSERT_NE(instruction, nullptr);
        EXPECT_EQ(instruction->getPosition(), engine::Vec2(400.0f, 274.0f));
        engine::Node* copy = copyButton(t.copy);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getPosition(), t.copyAt);
        EXPECT_TRUE(guide->handSprite->isVisible());
        EXPECT_EQ(guide->handSprite->getPosition(), t.copyAt + engine::Vec2(0.0f, 5.0f));
        EXPECT_EQ(guide->handSprite->getRotation(), -135.0f);
        EXPECT_EQ(guide->ringSprite->getPosition(), t.copyAt);

        // Taps elsewhere on the box do nothing; the copy closes it.
        tap({400.0f, 100.0f});
        ASSERT_NE(box(), nullptr);
        tapNode(copy);
        EXPECT_EQ(box(), nullptr);
        EXPECT_FALSE(control->isPaused);
        EXPECT_FALSE(guide->handSprite->isVisible());
        EXPECT_FALSE(guide->ringSprite->isVisible());
        stepSeconds(2.5);  // the slide tip's long press is over
    }
    // Each fired once: passing the triggers again opens nothing.
    for (int i = 0; i < 4; ++i) {
        reachTip(i);
        EXPECT_EQ(box(), nullptr) << i;
    }
}

TEST_F(GuideTest, TheTipsPerformJumpSlideMagnetAndGiantForm) {
    startTutorial();

    reachTip(0);
    tapNode(copyButton("game/game_ty.png"));
    EXPECT_EQ(hero->getJumpCount(), 1);
    EXPECT_FALSE(hero->getIsOnLand());
    EXPECT_FALSE(guide->getTouchLock());
    landHero();

    reachTip(1);
    tapNode(copyButton("game/game_hx.png"));
    stepSeconds(0.3);
    EXPECT_EQ(hero->getActorState(), kStateSliding);
    stepSeconds(1.3);  // 1.6 s since the tap: 0.2 s lead and most of the 1.5 s hold
    EXPECT_EQ(hero->getActorState(), kStateSliding);
    stepSeconds(0.2);
    EXPECT_NE(hero->getActorState(), kStateSliding);

    reachTip(2);
    tapNode(copyButton("new/new_tools_1.png"));
    EXPECT_TRUE(hero->getIsAutoCoin());
    EXPECT_EQ(stored(StoreId::kMagnetProps), 0);  // free in the first run

    reachTip(3);
    EXPECT_FALSE(control->getGuideOver());
    tapNode(copyButton("new/new_tools_2.png"));
    EXPECT_TRUE(hero->getIsHuge());
    EXPECT_EQ(stored(StoreId::kGiantProps), 0);
}

TEST_F(GuideTest, ThePlayersTouchesWaitForTheEndOfTheTutorial) {
    startTutorial();
    pressJumpButton();
    EXPECT_EQ(hero->getJumpCount(), 0);
    EXPECT_TRUE(hero->getIsOnLand());

    reachTip(0);
    tapNode(copyButton("game/game_ty.png"));
    landHero();
    pressJumpButton();  // between tips
    EXPECT_EQ(hero->getJumpCount(), 0);
    EXPECT_TRUE(hero->getIsOnLand());
    EXPECT_FALSE(hud->pauseToggle->isEnabled());

    for (int tip = 1; tip < 4; ++tip) {
        reachTip(tip);
        ASSERT_NE(box(), nullptr);
        tapNode(buttonShowing(box(), kTips[tip].copy));
        stepSeconds(2.5);
    }
    EXPECT_FALSE(control->getGuideOver());
    EXPECT_TRUE(hud->pauseToggle->isEnabled());
    EXPECT_TRUE(control->beginShown);  // the start banner has run its course

    landHero();
    pressJumpButton();
    EXPECT_EQ(hero->getJumpCount(), 1);
}

TEST_F(GuideTest, TheStartBannerWaitsBehindTheLastTipsBox) {
    startTutorial();
    for (int tip = 0; tip < 3; ++tip) {
        reachTip(tip);
        tapNode(buttonShowing(box(), kTips[tip].copy));
        stepSeconds(2.5);
    }
    reachTip(3);
    ASSERT_NE(box(), nullptr);
    stepSeconds(5.0);
    EXPECT_FALSE(control->beginShown);
    tapNode(copyButton("new/new_tools_2.png"));
    stepSeconds(5.0);
    EXPECT_TRUE(control->beginShown);
}

// On the moving guide road, as a new player lives it: every box is answered as soon as it
// opens. The coin row of the magnet tip starts under the floating bars, so its trigger comes
// due while the slide is still held; it must wait, or the hero stands up in front of the bars
// and is carried off the screen.
// A hero that dies in the frame its tip comes due gets the revival offer alone; the tip opens
// once the hero is back.
TEST_F(GuideTest, ATipWaitsForTheRevival) {
    startTutorial();
    VXGameSave::updateValue(StoreId::kGold, kRevivalPrice);
    hero->death();
    reachTip(0);
    EXPECT_EQ(box(), nullptr);
    ASSERT_NE(messageBox(), nullptr);
    tapNode(buttonShowing(messageBox(), "share_button/btn_ok.png"));
    ASSERT_FALSE(control->isDead);
    step(2);
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(guide->getGuideType(), 22);
    EXPECT_TRUE(control->isPaused);
}

class GuideRoadTest : public GuideTest, public ::testing::WithParamInterface<int> {};

TEST_P(GuideRoadTest, APlayerWhoAnswersEveryTipAtOnceGetsThroughTheGuideRoad) {
    seedStore(1, GetParam());
    startRun();
    guide = dynamic_cast<VXGameGuide*>(gameScene->getChildByTag(kGuideLayerTag));
    ASSERT_NE(guide, nullptr);
    int tipsAnswered = 0;
    int slideFrames = 0;
    bool magnetOpenedDuringSlide = false;
    for (int frame = 0; frame < 60 * 30 && tipsAnswered < 4; ++frame) {
        if (box() != nullptr) {
            magnetOpenedDuringSlide =
                magnetOpenedDuringSlide || (guide->getGuideType() == 28 && guide->isHoldingTouch());
            tapNode(buttonShowing(box(), kTips[tipsAnswered].copy));
            ++tipsAnswered;
            continue;
        }
        ASSERT_FALSE(control->isDead) << "died after " << tipsAnswered << " tips";
        if (hero->getActorState() == kStateSliding) {
            ++slideFrames;
        }
        step();
    }
    EXPECT_EQ(tipsAnswered, 4);
    EXPECT_FALSE(magnetOpenedDuringSlide);
    // The long press holds the slide for its 1.5 s (one frame either way for the step order).
    EXPECT_NEAR(slideFrames, 90, 2);
    stepSeconds(3.0);  // the giant form and the start banner
    EXPECT_FALSE(control->isDead);
    EXPECT_TRUE(control->beginShown);
}

// Whichever hero the new player has chosen.
INSTANTIATE_TEST_SUITE_P(EveryHero, GuideRoadTest, ::testing::Values(0, 1, 2));

TEST_F(GuideTest, ALaterRunHasNoTutorial) {
    seedStore(2);
    startRun();
    EXPECT_EQ(gameScene->getChildByTag(kGuideLayerTag), nullptr);
    EXPECT_FALSE(control->getGuideOver());
    EXPECT_TRUE(hud->pauseToggle->isEnabled());
}

TEST_F(GuideTest, AnUnknownTipIsRefusedWithoutPausingTheRun) {
    startTutorial();
    guide->runGuide(24, {10.0f, 10.0f}, {10.0f, 10.0f}, 1.0f, 0);
    EXPECT_EQ(box(), nullptr);
    EXPECT_FALSE(guide->getTouchLock());
    EXPECT_FALSE(control->isPaused);
    EXPECT_EQ(logs->count("no tip of type 24"), 1u);
}

}  // namespace
}  // namespace hudtest

// The revival offer at every death: its price, what a revival does to the hero and the run, the
// pause lock around it, and refusing it.

#include <string>

#include "GameData.h"
#include "VXGameSave.h"
#include "VXGameSound.h"
#include "engine/Stage.h"
#include "hud/VXMiniMap.h"
#include "hud_fixture.h"

namespace hudtest {
namespace {

constexpr int kButtonSound = 10;

class RevivalTest : public HudTest {
  protected:
    engine::Node* okButton() const {
        return buttonShowing(messageBox(), "share_button/btn_ok.png");
    }
    engine::Node* cancelButton() const {
        return buttonShowing(messageBox(), "share_button/btn_cancel.png");
    }
    bool offerOpen() const {
        return messageBox() != nullptr && okButton() != nullptr && cancelButton() != nullptr;
    }
};

TEST_F(RevivalTest, DeathOpensTheOfferAndPausesTheRunBehindIt) {
    seedStore(2);
    startStill();
    killHero();
    ASSERT_TRUE(offerOpen());
    EXPECT_TRUE(control->isDead);
    EXPECT_TRUE(hud->getIsPause());
    EXPECT_TRUE(control->isPaused);
    EXPECT_TRUE(hud->pauseLocked);
    EXPECT_FALSE(hud->pauseToggle->isEnabled());
    EXPECT_EQ(messageBox()->getLocalZOrder(), kHudMessageBoxTag);

    const std::vector<std::string> texts = textsUnder(messageBox());
    EXPECT_EQ(texts, (std::vector<std::string>{"马上复活", "花费2000金币"}));
    EXPECT_EQ(worldCentre(cancelButton()), engine::Vec2(315.0f, 170.0f));
    EXPECT_EQ(worldCentre(okButton()), engine::Vec2(475.0f, 170.0f));

    // Frames go by and the offer stays the only one.
    stepSeconds(1.0);
    int boxes = 0;
    for (engine::Node* child : hud->getChildren()) {
        boxes += child->getTag() == kHudMessageBoxTag ? 1 : 0;
    }
    EXPECT_EQ(boxes, 1);
}

// Every frame of a run the map steps first, then the hero, then the control layer, which reads
// what the other two did; revivals must not change that.
TEST_F(RevivalTest, TheRunStepsInItsOrderBeforeAndAfterRevivals) {
    seedStore(2, 0, -1, 3 * kRevivalPrice);
    startStill();
    auto runOrder = [this] {
        std::vector<std::string> order;
        for (const engine::Ref* target : engine::Stage::instance().scheduler().stepOrder()) {
            if (target == map) {
                order.emplace_back("map");
            } else if (target == hero) {
                order.emplace_back("hero");
            } else if (target == control) {
                order.emplace_back("control");
            }
        }
        return order;
    };
    const std::vector<std::string> expected{"map", "hero", "control"};
    for (int revivals = 0; revivals < 3; ++revivals) {
        SCOPED_TRACE(::testing::Message() << revivals << " revivals");
        EXPECT_EQ(runOrder(), expected);
        // The hero's step kills it, and the control layer's step of the same frame hands over.
        hero->setHp(0);
        step();
        ASSERT_TRUE(control->isDead);
        ASSERT_TRUE(offerOpen());
        tapNode(okButton());
        ASSERT_FALSE(control->isDead);
        // The revival's flight ends on the start staircase.
        stepSeconds(3.0);
        ASSERT_NE(hero->getActorState(), kHeroDead);
    }
    EXPECT_EQ(runOrder(), expected);
}

struct PriceCase {
    const char* name;
    int gold;
    int revivalsBefore;
    bool revives;
    int goldAfter;
};

class RevivalPriceTest : public RevivalTest, public ::testing::WithParamInterface<PriceCase> {};

TEST_P(RevivalPriceTest, OkRevivesOnlyWithTheFullPrice) {
    const PriceCase& c = GetParam();
    seedStore(2, 0, -1, c.gold);
    VXGameSave::updateValue(StoreId::kRevivalsBought, c.revivalsBefore);
    startStill();
    killHero();
    ASSERT_TRUE(offerOpen());
    clearSounds();
    tapNode(okButton());

    EXPECT_EQ(soundCount(kButtonSound), 1);
    EXPECT_EQ(stored(StoreId::kGold), c.goldAfter);
    EXPECT_EQ(stored(StoreId::kRevivalsBought), c.revivalsBefore + (c.revives ? 1 : 0));
    EXPECT_EQ(offerOpen(), !c.revives);
    EXPECT_EQ(control->isDead, !c.revives);
    EXPECT_EQ(hud->getIsPause(), !c.revives);
    EXPECT_EQ(hud->pauseToggle->isEnabled(), c.revives);
}

using testkit::PrintTo;

INSTANTIATE_TEST_SUITE_P(Gold, RevivalPriceTest,
                         ::testing::Values(PriceCase{"ExactlyThePrice", 2000, 0, true, 0},
                                           PriceCase{"OneShort", 1999, 0, false, 1999},
                                           PriceCase{"Plenty", 5000, 3, true, 3000},
                                           PriceCase{"TenthRevival", 2000, 9, true, 0}),
                         testkit::CaseName());

TEST_F(RevivalTest, TheRevivedHeroFliesBackIntoTheRun) {
    seedStore(2, 0, -1, 2000);
    startStill();
    map->setIsMapStop(false);
    killHero();
    tapNode(okButton());

    EXPECT_EQ(hero->getHp(), 1);
    EXPECT_TRUE(hero->getIsFlying());
    EXPECT_NE(hero->getActorState(), 8);
    EXPECT_TRUE(engine::Stage::instance().scheduler().hasUpdate(hero));
    EXPECT_FALSE(control->isPaused);
    // The revival boost of the super speed is running on the map.
    EXPECT_EQ(map->getSpeedExtra(), static_cast<float>(SUPER_SPEED));
    EXPECT_NE(map->getActionByTag(9), nullptr);
    stepSeconds(3.0);
    EXPECT_TRUE(hud->pauseToggle->isEnabled());
    tapNode(hud->pauseToggle);
    EXPECT_TRUE(hud->getIsPause());
}

TEST_F(RevivalTest, RevivalPutsTheHeroAtItsRestartPlace) {
    seedStore(2, 0, -1, 2000);
    startStill();
    killHero();
    // Straight from the callback, before any frame: the hero is placed and flying.
    hud->rebirthOk(nullptr, engine::TouchEventType::Ended);
    EXPECT_EQ(hero->getPosition(), engine::Vec2(275.0f, 340.0f));
    EXPECT_TRUE(hero->getIsFlying());
    EXPECT_EQ(messageBox(), nullptr);
}

TEST_F(RevivalTest, ADeathInTheFrameThatFillsTheBarLeavesSuperModeForAfterTheRevival) {
    seedStore(2, 0, -1, 2000);
    startStill();
    clearSounds();
    // The hero's step of the next frame kills it, and the control step then sees the gain of
    // 8000 points that fills the bar.
    hero->setHp(0);
    hero->setScore(hero->getScore() + 8000);
    step();
    ASSERT_TRUE(offerOpen());
    EXPECT_EQ(hero->getActorState(), 8);
    EXPECT_FALSE(control->isSuperMode);
    EXPECT_FALSE(hero->getIsFlying());
    EXPECT_FALSE(map->getSuperMode());
    EXPECT_EQ(soundCount(SoundEffect::kFlyBegin), 0);
    EXPECT_FLOAT_EQ(control->getMiniMap()->getPercentOfPowerBar(), 100.0f);

    tapNode(okButton());
    ASSERT_FALSE(control->isDead);
    step();
    // The full bar starts super mode now, and the hero comes down to its flight height from
    // the revival point (340), not up from where it died.
    EXPECT_TRUE(control->isSuperMode);
    EXPECT_TRUE(map->getSuperMode());
    EXPECT_TRUE(hero->getIsFlying());
    EXPECT_GT(hero->getPositionY(), 300.0f);
    EXPECT_LE(hero->getPositionY(), 340.0f);
    stepSeconds(0.5);
    EXPECT_FLOAT_EQ(hero->getPositionY(), 300.0f);
    EXPECT_NE(hero->getActorState(), 8);
}

TEST_F(RevivalTest, OnlyTheReleaseOnAButtonCounts) {
    seedStore(2, 0, -1, 5000);
    startStill();
    killHero();
    for (auto type : {engine::TouchEventType::Began, engine::TouchEventType::Moved,
                      engine::TouchEventType::Cancelled}) {
        hud->rebirthOk(nullptr, type);
        hud->rebirthCancel(nullptr, type);
    }
    EXPECT_TRUE(offerOpen());
    EXPECT_EQ(stored(StoreId::kGold), 5000);
}

TEST_F(RevivalTest, TwoDeathsWith4000GoldTwoRevivals) {
    seedStore(2, 0, -1, 4000);
    startStill();
    killHero();
    tapNode(okButton());
    stepSeconds(3.0);
    killHero();
    ASSERT_TRUE(offerOpen());
    tapNode(okButton());
    EXPECT_FALSE(offerOpen());
    EXPECT_EQ(stored(StoreId::kGold), 0);
    EXPECT_EQ(stored(StoreId::kRevivalsBought), 2);

    stepSeconds(3.0);
    killHero();
    ASSERT_TRUE(offerOpen());
    tapNode(okButton());
    EXPECT_TRUE(offerOpen());  // no gold for a third
}

TEST_F(RevivalTest, RefusingOpensTheResultsWithTheToggleStillLocked) {
    seedStore(2, 0, -1, 1999);
    startStill();
    killHero();
    tapNode(okButton());  // inert
    tapNode(cancelButton());

    ASSERT_NE(messageBox(), nullptr);
    EXPECT_NE(buttonShowing(messageBox(), "count/count_an.png"), nullptr);
    EXPECT_EQ(okButton(), nullptr);
    EXPECT_TRUE(hud->pauseLocked);
    EXPECT_FALSE(hud->pauseToggle->isEnabled());
    EXPECT_TRUE(control->isPaused);
    EXPECT_EQ(stored(StoreId::kRevivalsBought), 0);
}

TEST_F(RevivalTest, ADeathWithinTheResumeSlideStillHoldsTheRunUntilTheRevival) {
    seedStore(2, 0, -1, 2000);
    startStill();
    tapNode(hud->pauseToggle);
    stepSeconds(0.3);
    tapNode(hud->pauseToggle);  // resumed; the toggle slides back for 0.2 s
    ASSERT_TRUE(hud->pauseLocked);
    killHero();

    ASSERT_TRUE(offerOpen());
    EXPECT_TRUE(hud->getIsPause());
    EXPECT_TRUE(control->isPaused);
    stepSeconds(0.5);  // the slide would have ended by now
    EXPECT_TRUE(hud->pauseLocked);
    EXPECT_FALSE(hud->pauseToggle->isEnabled());
    EXPECT_EQ(worldCentre(hud->pauseToggle), engine::Vec2(770.0f, 451.0f));
    EXPECT_EQ(worldCentre(hud->homeItem), engine::Vec2(870.0f, 390.0f));

    tapNode(okButton());
    EXPECT_FALSE(hud->getIsPause());
    EXPECT_FALSE(control->isPaused);
    EXPECT_FALSE(hud->pauseLocked);
    EXPECT_TRUE(hud->pauseToggle->isEnabled());
    EXPECT_TRUE(showsPicture(hud->pauseToggle, "game/game_zt.png"));
}

}  // namespace
}  // namespace hudtest

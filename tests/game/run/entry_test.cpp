// Entering a run: what the control layer builds, what it reads and spends from the store, and
// how the first (tutorial) run differs from later ones and bounty mode from the others.

#include <string>

#include "GameData.h"
#include "VXGameSave.h"
#include "engine/Armature.h"
#include "engine/Label.h"
#include "hud/VXGameHud.h"
#include "hud/VXMiniMap.h"
#include "run_fixture.h"

namespace runtest {
namespace {

// Looks among the direct children of the game scene and gives null when the run has no guide
// layer, which is how later runs are told from the first.
engine::Node* guideOf(engine::Node* gameScene) {
    return gameScene->getChildByTag(kGuideLayerTag);
}

using EntryTest = RunTest;

// Stage 1 marks the first run. Shields and fly props are both in stock here, so a run that spent a
// shield or offered the fly prop would show it.
TEST_F(EntryTest, FirstRunMakesBothPropsFreeKeepsShieldsAndStartsTheTutorial) {
    seedStore(1);
    VXGameSave::updateValue(StoreId::kShieldProps, 3);
    VXGameSave::updateValue(StoreId::kFlyProps, 2);
    startRun();

    EXPECT_TRUE(control->freeProp1);
    EXPECT_TRUE(control->freeProp2);
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kShieldProps), 3);
    EXPECT_FALSE(hero->getIsWithDefense());
    EXPECT_EQ(control->getGameHud()->getChildByTag(kHudFlyPropTag), nullptr);
    EXPECT_FALSE(control->getGameHud()->flyPropShown);

    // The tutorial has started: it is marked as played at once, and no start banner follows.
    EXPECT_TRUE(control->getGuideOver());
    // The stored stage moves from 1 to 2 on entry, not at the end of the tutorial, so the next run
    // already counts as a later one.
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kTutorialStage), 2);
    ASSERT_NE(guideOf(gameScene), nullptr);
    // The same constant serves as the layer's tag and as its z-order.
    EXPECT_EQ(guideOf(gameScene)->getLocalZOrder(), kGuideLayerTag);
    // One second is past the 0.8 s at which a later run brings in its banner, so finding none here
    // means that none was started.
    stepSeconds(1.0);
    for (engine::Node* child : control->getChildren()) {
        EXPECT_NE(child->getLocalZOrder(), kStartBannerZOrder);
    }
}

// Stage 2 marks a later run. Three shields are owned so that spending exactly one shows as 2,
// apart from both spending none and spending all.
TEST_F(EntryTest, LaterRunSpendsOneShieldOffersTheFlyPropAndRunsTheStartBanner) {
    seedStore(2);
    VXGameSave::updateValue(StoreId::kShieldProps, 3);
    VXGameSave::updateValue(StoreId::kFlyProps, 1);
    startRun();
    // The start staircase needs a jump after about 2 s; the banner does not.
    freezeWorld();

    EXPECT_TRUE(hero->getIsWithDefense());
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kShieldProps), 2);
    EXPECT_FALSE(control->freeProp1);
    EXPECT_FALSE(control->freeProp2);
    EXPECT_TRUE(control->getGameHud()->flyPropShown);
    EXPECT_FALSE(control->getGuideOver());
    EXPECT_EQ(guideOf(gameScene), nullptr);

    // 0.8 s after entry the start banner comes in from the right edge, and about 1.9 s later
    // it has passed and gone.
    auto startBanner = [this]() -> engine::Node* {
        // The children are searched again on each call, so a banner that has left the layer gives
        // null rather than a stale pointer.
        for (engine::Node* child : control->getChildren()) {
            if (child->getLocalZOrder() == kStartBannerZOrder) {
                return child;
            }
        }
        return nullptr;
    };
    // The waits add up to checks at 0.7, 0.9, 1.9 and 2.9 s after entry: before the banner, just
    // after it comes in, in the middle of its way and after it has gone.
    stepSeconds(0.7);
    EXPECT_EQ(startBanner(), nullptr);
    stepSeconds(0.2);
    ASSERT_NE(startBanner(), nullptr);
    // The centre of the banner is still to the right of x 800, so it has only begun to move in.
    EXPECT_GT(startBanner()->getPositionX(), 800.0f);
    EXPECT_FLOAT_EQ(startBanner()->getPositionY(), 240.0f);
    stepSeconds(1.0);
    ASSERT_NE(startBanner(), nullptr);
    EXPECT_NEAR(startBanner()->getPositionX(), 400.0f, 0.5f);
    // The flag waits for the banner to pass; being on screen is not enough to set it.
    EXPECT_FALSE(control->beginShown);
    stepSeconds(1.0);
    EXPECT_EQ(startBanner(), nullptr);
    EXPECT_TRUE(control->beginShown);
}

// A hero that dies while the start banner crosses: the banner is hidden with the hand-over, so
// it does not hang frozen over the revival offer and the results; after a revival its end still
// comes, with the fly-prop offer of a bounty run.
TEST_F(EntryTest, ADeathWhileTheStartBannerCrossesHidesIt) {
    seedStore(2);
    // Exactly the price of one revival, so that the revival below can be paid for.
    VXGameSave::updateValue(StoreId::kGold, kRevivalPrice);
    VXGameSave::updateValue(StoreId::kFlyProps, 1);
    // With the rules marked as shown, their panel cannot come up and pause the run while the
    // banner crosses.
    VXGameSave::updateValue(StoreId::kBountyRulesShown, 1);
    // The mode is a global and must be set before startRun builds the scene.
    g_nCurMode = 2;
    startRun();
    freezeWorld();
    // 1.5 s after entry lies inside the crossing, which lasts from about 0.8 s to 2.7 s.
    stepSeconds(1.5);
    engine::Sprite* banner = control->startBanner;
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->getLocalZOrder(), kStartBannerZOrder);
    EXPECT_TRUE(banner->isVisible());
    hero->death();
    // The control layer gets one frame to take over the death before its flag and the banner are
    // read.
    step();
    ASSERT_TRUE(control->isDead);
    EXPECT_FALSE(banner->isVisible());

    // The handler is called directly with an ended touch, in place of a tap on the OK button.
    control->getGameHud()->rebirthOk(nullptr, engine::TouchEventType::Ended);
    ASSERT_FALSE(control->isDead);
    // Together with the 1.5 s before the death this makes about 3 s of run time, past the end of
    // the crossing at about 2.7 s.
    stepSeconds(1.5);
    EXPECT_TRUE(control->beginShown);
    EXPECT_EQ(control->startBanner, nullptr);
    EXPECT_TRUE(control->getGameHud()->flyPropShown);
    for (engine::Node* child : control->getChildren()) {
        EXPECT_NE(child->getLocalZOrder(), kStartBannerZOrder);
    }
}

// seedStore writes no prop counts, so the run starts from what a fresh store holds: no shield to
// spend and no fly prop to offer.
TEST_F(EntryTest, NoShieldIsSpentWhenNoneIsOwned) {
    seedStore(2);
    startRun();
    EXPECT_FALSE(hero->getIsWithDefense());
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kShieldProps), 0);
    EXPECT_FALSE(control->getGameHud()->flyPropShown);
}

TEST_F(EntryTest, BuildsTheWorldButtonsAndPetInTheirPlaces) {
    seedStore(2, 1);
    VXGameSave::updateHeroPet(1);
    // The two counts differ, so labels swapped between the buttons would be noticed.
    VXGameSave::updateValue(StoreId::kMagnetProps, 4);
    VXGameSave::updateValue(StoreId::kGiantProps, 7);
    startRun();

    EXPECT_EQ(hero->getType(), 1);
    EXPECT_EQ(hero->getMapLayer(), map);
    EXPECT_FLOAT_EQ(hero->getMaxLeftPosX(), 250.0f);
    EXPECT_FLOAT_EQ(map->getSpeed(), static_cast<float>(BASE_SPEED));

    engine::Armature* pet = control->getArmaturePet();
    ASSERT_NE(pet, nullptr);
    // The stored pet index counts from 0 and the armature names from 1, so pet 1 is "pet2".
    EXPECT_EQ(pet->getArmatureName(), "pet2");
    EXPECT_EQ(pet->getAnimation()->getCurrentMovementID(), "fly");
    EXPECT_FLOAT_EQ(pet->getScale(), 0.6f);
    EXPECT_EQ(pet->getPosition(), engine::Vec2(420.0f, 240.0f));

    struct Button {
        engine::Sprite* sprite;
        const char* picture;
        engine::Vec2 at;
    };
    const Button buttons[] = {
        {control->slideButton, "game/game_hx.png", {100.0f, 70.0f}},
        {control->jumpButton, "game/game_ty.png", {700.0f, 70.0f}},
        {control->prop1Button, "new/new_tools_1.png", {620.0f, 110.0f}},
        {control->prop2Button, "new/new_tools_2.png", {700.0f, 150.0f}},
    };
    for (const Button& b : buttons) {
        ASSERT_NE(b.sprite, nullptr) << b.picture;
        // Only the end of the path is compared, since the texture's path may begin with a search
        // directory.
        EXPECT_TRUE(pictureOf(b.sprite).ends_with(b.picture)) << pictureOf(b.sprite);
        EXPECT_EQ(b.sprite->getPosition(), b.at) << b.picture;
        EXPECT_GT(b.sprite->getContentSize().width, 0.0f) << b.picture;
    }
    ASSERT_NE(control->prop1CountLabel, nullptr);
    ASSERT_NE(control->prop2CountLabel, nullptr);
    EXPECT_EQ(control->prop1CountLabel->getString(), "4");
    EXPECT_EQ(control->prop2CountLabel->getString(), "7");
    // Each label is a child of its button, so its position (10, 10) is measured within the button
    // and not on the screen.
    EXPECT_EQ(control->prop1CountLabel->getParent(), control->prop1Button);
    EXPECT_EQ(control->prop2CountLabel->getParent(), control->prop2Button);
    EXPECT_EQ(control->prop1CountLabel->getPosition(), engine::Vec2(10.0f, 10.0f));

    // Drawing order: map, hero, pet, buttons, power bar.
    const std::vector<engine::Node*> expected = {
        map,
        hero,
        pet,
        control->slideButton,
        control->jumpButton,
        control->prop1Button,
        control->prop2Button,
        control->getMiniMap(),
    };
    const auto& children = control->getChildren();
    // Only the first eight children are compared in order; the layer may hold more after them.
    ASSERT_GE(children.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(children.at(i), expected[i]) << "child " << i;
    }
    // The HUD is drawn above the whole run.
    ASSERT_EQ(gameScene->getChildrenCount(), 2u);
    // A later run adds no guide layer, so the control layer and the HUD are the only two children,
    // in that order.
    EXPECT_EQ(gameScene->getChildren().at(0), control);
    EXPECT_EQ(gameScene->getChildren().at(1), control->getGameHud());
    EXPECT_EQ(control->getGameHud()->getControlLayer(), control);
}

// Hero types run from 0 to 2, so a stored 9 has no armature; the run falls back to type 0 instead
// of failing to start.
TEST_F(EntryTest, AnUnknownHeroInTheStoreRunsAsTheFirstHeroWithOneLogLine) {
    seedStore(2, 9);
    startRun();
    EXPECT_EQ(hero->getType(), 0);
    EXPECT_EQ(logs->count("no hero 9"), 1u);
    // Sixty frames of running show that the replacement hero really plays, not merely that it was
    // created.
    step(60);
    EXPECT_GT(control->distance, 0);
}

TEST_F(EntryTest, StartsTheRunMusicAndReadsTheBestDistance) {
    seedStore(2);
    VXGameSave::updateValue(StoreId::kBestDistance, 345);
    startRun();
    // Each music event overwrites the result, so the check is on the last track started: it must
    // be the run music, and looped.
    bool played = false;
    for (const testkit::AudioEvent& e : audio->events) {
        if (e.kind == testkit::AudioEvent::Kind::PlayMusic) {
            played = e.file == "res/sound/background.mp3" && e.loop;
        }
    }
    EXPECT_TRUE(played);
    EXPECT_EQ(control->bestDistance, 345);
    EXPECT_EQ(control->nextMilestone, 1);
    EXPECT_EQ(control->distance, 0);
}

TEST_F(EntryTest, BountyModeShowsTheFirstTaskAndTheRulesOnlyOnce) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // seedStore does not touch the flag for the rules, so the second pass finds the 1 that the
        // first one stored, and that is what keeps the panel away.
        seedStore(2);
        g_nCurMode = 2;
        startRun();
        // Nothing but the rules may pause the run: the hero must not meet a wall and die.
        freezeWorld();
        ASSERT_NE(hud->taskLabel, nullptr);
        EXPECT_EQ(hud->taskLabel->getString(), "1500米");
        // The flag is already stored on entry, about two seconds before the panel itself appears.
        EXPECT_EQ(VXGameSave::getDataById(StoreId::kBountyRulesShown), 1);
        // The checks at 1.9 s and 2.1 s enclose the moment at which the panel opens.
        stepSeconds(1.9);
        EXPECT_EQ(hud->rulesPanel, nullptr);
        stepSeconds(0.2);
        if (run == 0) {
            EXPECT_NE(hud->rulesPanel, nullptr);
            EXPECT_TRUE(control->isPaused);
        } else {
            EXPECT_EQ(hud->rulesPanel, nullptr);
            EXPECT_FALSE(control->isPaused);
        }
    }
}

TEST_F(EntryTest, BountyModeOffersTheFlyPropOnlyOnceTheStartBannerHasPassed) {
    seedStore(2);
    VXGameSave::updateValue(StoreId::kBountyRulesShown, 1);
    VXGameSave::updateValue(StoreId::kFlyProps, 2);
    g_nCurMode = 2;
    startRun();
    freezeWorld();
    EXPECT_FALSE(hud->flyPropShown);
    // At 2.5 s the banner is still crossing and at 3.0 s it has gone, so the offer must appear
    // between the two checks.
    stepSeconds(2.5);
    EXPECT_FALSE(control->beginShown);
    EXPECT_FALSE(hud->flyPropShown);
    stepSeconds(0.5);
    EXPECT_TRUE(control->beginShown);
    EXPECT_TRUE(hud->flyPropShown);
    // Offering the prop spends nothing; both are still in the store.
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kFlyProps), 2);
}

}  // namespace
}  // namespace runtest

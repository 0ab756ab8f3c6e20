// The hero's model and state machine: the type table, what creation leaves, which state requests
// are taken and what entering a state does.

#include <string>
#include <vector>

#include "StepOrder.h"
#include "engine/Armature.h"
#include "engine/SpriteFrames.h"
#include "engine/Stage.h"
#include "hero_track.h"

namespace herotest {
namespace {

using HeroStateTest = HeroTrack;

struct TypeRow {
    int type;
    const char* armature;
    int baseJumpHigh;
    int maxJumpTimes;
    float animationSpeed;
    float glowXFactor;
};

TEST_F(HeroStateTest, EachTypeIsBuiltFromItsRow) {
    const TypeRow rows[] = {
        {0, "09_nan", 900, 2, 1.2f, 0.25f},
        {1, "07_nv", 900, 3, 1.1f, 0.0f},
        {2, "08_nv", 950, 2, 1.2f, 0.0f},
    };
    for (const TypeRow& row : rows) {
        SCOPED_TRACE(row.type);
        VXActor* made = makeHero(row.type);
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(VXActor::getArmatureName(row.type), row.armature);
        EXPECT_EQ(made->getArmature()->getArmatureName(), row.armature);
        EXPECT_EQ(made->getType(), row.type);
        EXPECT_EQ(made->getBaseJumpHigh(), row.baseJumpHigh);
        EXPECT_EQ(made->getMaxJumpTimes(), row.maxJumpTimes);
        EXPECT_EQ(made->getHp(), 1);
        EXPECT_FLOAT_EQ(made->getArmature()->getScaleX(), 0.4f);
        EXPECT_FLOAT_EQ(made->getArmature()->getAnimation()->getSpeedScale(), row.animationSpeed);
        // Armature content 180 x 220 at 0.4, width x 0.8.
        EXPECT_NEAR(made->getContentSize().width, kHeroWidth, 1e-3);
        EXPECT_NEAR(made->getContentSize().height, kHeroHeight, 1e-3);

        // The fields creation leaves.
        EXPECT_FALSE(made->getIsOnLand());
        EXPECT_FALSE(made->getIsOnBlock());
        EXPECT_EQ(made->getSpeed(), 0.0f);
        EXPECT_EQ(made->getActorGravity(), 3500.0f);
        EXPECT_FALSE(made->getIsFlying());
        EXPECT_FALSE(made->getIsHuge());
        EXPECT_FALSE(made->getIsAutoCoin());
        EXPECT_EQ(made->getMaxLeftPosX(), 250.0f);
        EXPECT_FALSE(made->getIsIgnoreGravity());
        EXPECT_EQ(made->getScore(), 0);
        EXPECT_FALSE(made->getIsWithDefense());
        EXPECT_EQ(made->getActorState(), 4);
        EXPECT_EQ(made->getJumpCount(), 0);
        EXPECT_EQ(made->getFlyDuration(), 0.0f);
        EXPECT_EQ(currentAnimation(made), "runfast");

        // The body is invisible; the armature stands at half the frame width (58 px), the
        // glow is hidden one z above it.
        EXPECT_EQ(made->getOpacity(), 0);
        EXPECT_EQ(made->getArmature()->displayedOpacity(), 1.0f);
        EXPECT_FLOAT_EQ(made->getArmature()->getPositionX(), 29.0f);
        EXPECT_FLOAT_EQ(made->getArmature()->getPositionY(), 0.0f);
        ASSERT_NE(made->getGlowSprite(), nullptr);
        EXPECT_FALSE(made->getGlowSprite()->isVisible());
        EXPECT_EQ(made->getGlowSprite()->getParent(), made);
        EXPECT_EQ(made->getGlowSprite()->getLocalZOrder(),
                  made->getArmature()->getLocalZOrder() + 1);

        // The shield glow stands glowXFactor widths right of the centre, scaled to the height.
        made->showDefense();
        EXPECT_TRUE(made->getGlowSprite()->isVisible());
        EXPECT_NEAR(made->getGlowSprite()->getPositionX(), kHeroWidth * (row.glowXFactor + 0.5f),
                    1e-3);
        EXPECT_NEAR(made->getGlowSprite()->getPositionY(), kHeroHeight / 2.0f, 1e-3);
        EXPECT_NEAR(made->getGlowSprite()->getScaleX(), kHeroHeight / 100.0f + 0.2f, 1e-4);
        made->removeFromParent();
    }
}

TEST_F(HeroStateTest, TypesWithoutARowMakeNoHero) {
    for (int type : {-1, 3, 7}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(VXActor::getArmatureName(type), nullptr);
        EXPECT_EQ(VXActor::createActor(type), nullptr);
    }
}

TEST_F(HeroStateTest, MissingBodyFrameIsLoggedAndMakesNoHero) {
    engine::FrameLibrary::instance().clear();
    EXPECT_EQ(VXActor::createActor(0), nullptr);
    EXPECT_EQ(logs->count("Invalid spriteFrameName: game_dj_mb.png"), 1u);
    EXPECT_EQ(VXActor::createWithSpriteFrame(nullptr, 0), nullptr);
}

// One request of the state machine from a given state.
struct Request {
    const char* name;
    int from;
    bool flying;  // the flight flag that goes with state 5
    int state;
    bool force;
    bool taken;
    const char* animation;  // what a taken request plays
    int jumpSounds;         // sound effect 8 on entry
};

TEST_F(HeroStateTest, RequestsAreTakenOrIgnoredByTheRules) {
    const Request requests[] = {
        {"running ignores running", 4, false, 4, false, false, nullptr, 0},
        {"running forced into running replays it", 4, false, 4, true, true, "runfast", 0},
        {"first jump is always replayed", 0, false, 0, false, true, "jump", 1},
        {"second jump is not replayed", 2, false, 2, false, false, nullptr, 0},
        {"third jump is not replayed", 1, false, 1, false, false, nullptr, 0},
        {"jump to second jump", 0, false, 2, false, true, "jump_1", 1},
        {"second to third jump", 2, false, 1, false, true, "jump_1", 1},
        {"landing from a jump", 0, false, 4, false, true, "runfast", 0},
        {"sliding ignores running", 6, false, 4, false, false, nullptr, 0},
        {"sliding is left by force", 6, false, 4, true, true, "runfast", 0},
        {"sliding can jump", 6, false, 0, false, true, "jump", 1},
        {"running to sliding", 4, false, 6, false, true, "slide", 0},
        {"running to flying", 4, false, 5, false, true, "fly", 0},
        {"flying ignores running", 5, true, 4, false, false, nullptr, 0},
        {"flying ignores running even forced", 5, true, 4, true, false, nullptr, 0},
        {"flying ignores sliding", 5, true, 6, false, false, nullptr, 0},
        {"flying ignores gliding", 5, true, 9, true, false, nullptr, 0},
        {"flying accepts the first jump", 5, true, 0, false, true, "jump", 1},
        {"second jump to gliding", 2, false, 9, false, true, "fly_1", 0},
    };
    for (const Request& r : requests) {
        SCOPED_TRACE(r.name);
        VXActor* made = makeHero(0);
        made->setActorState(r.from);
        made->setIsFlying(r.flying);
        // Let the current animation run a little, so a replay shows as a restart.
        step(5);
        const std::string before = currentAnimation(made);
        const float frameBefore = made->getArmature()->getAnimation()->getCurrentFrame();
        ASSERT_GT(frameBefore, 0.0f);
        clearSounds();

        made->updateState(r.state, r.force);

        if (r.taken) {
            EXPECT_EQ(made->getActorState(), r.state);
            EXPECT_EQ(currentAnimation(made), r.animation);
            EXPECT_EQ(made->getArmature()->getAnimation()->getCurrentFrame(), 0.0f);
        } else {
            EXPECT_EQ(made->getActorState(), r.from);
            EXPECT_EQ(currentAnimation(made), before);
            EXPECT_EQ(made->getArmature()->getAnimation()->getCurrentFrame(), frameBefore);
        }
        EXPECT_EQ(soundCount(8), r.jumpSounds);
        made->removeFromParent();
    }
}

TEST_F(HeroStateTest, GlidingFloatsSlowlyFromRest) {
    makeHero(2);
    hero->setSpeed(-400.0f);
    hero->updateState(9, false);
    EXPECT_EQ(hero->getActorState(), 9);
    EXPECT_EQ(hero->getSpeed(), 0.0f);
    EXPECT_EQ(hero->getActorGravity(), 100.0f);
    EXPECT_EQ(currentAnimation(hero), "fly_1");
}

TEST_F(HeroStateTest, DeathIgnoresEveryLaterRequestAndStopsTheStep) {
    VXRoad* road = addRoad(0.0f, 10);
    makeHero(0);
    standOn(road, 250.0f);
    step(3);
    clearSounds();

    hero->death();
    EXPECT_EQ(hero->getActorState(), 8);
    EXPECT_EQ(soundCount(3), 1);
    // Asking again is harmless: no second death sound.
    hero->death();
    hero->updateState(8, true);
    EXPECT_EQ(soundCount(3), 1);

    const std::string animation = currentAnimation(hero);
    for (int state : {0, 1, 2, 4, 5, 6, 9}) {
        for (bool force : {false, true}) {
            hero->updateState(state, force);
            EXPECT_EQ(hero->getActorState(), 8) << state << " force " << force;
        }
    }
    EXPECT_EQ(currentAnimation(hero), animation);
    EXPECT_EQ(soundCount(8), 0);

    // The per-frame step no longer runs: nothing moves a hero in mid-air.
    hero->setPosition(250.0f, 300.0f);
    hero->setIsOnLand(false);
    hero->setSpeed(100.0f);
    step(10);
    EXPECT_EQ(hero->getPosition(), engine::Vec2(250.0f, 300.0f));
    EXPECT_EQ(hero->getSpeed(), 100.0f);

    // Only setting the state directly and registering the step again bring it back.
    hero->setActorState(4);
    hero->scheduleUpdate(step_order::kHero);
    step();
    EXPECT_GT(hero->getPositionY(), 300.0f);
    EXPECT_LT(hero->getSpeed(), 100.0f);
    hero->updateState(0, false);
    EXPECT_EQ(hero->getActorState(), 0);
}

// A flight refuses the dead state, so a hero that loses its last hit point while flying (carried
// off the left edge as a flight starts) must keep stepping: when the flight ends, its step sees
// no hit points and the death is taken then. Stopping the step at the refused request left the
// hero hanging off screen for good and the run without an end.
TEST_F(HeroStateTest, AHeroThatLosesItsLastPointWhileFlyingDiesWhenTheFlightEnds) {
    VXRoad* road = addRoad(0.0f, 10);
    makeHero(0);
    standOn(road, 250.0f);
    step(3);
    hero->setPositionX(-hero->getContentSize().width);
    hero->updateState(kHeroFlying, true);
    hero->fly(1.0f, false);
    step();
    ASSERT_EQ(hero->getHp(), 0);
    EXPECT_EQ(hero->getActorState(), kHeroFlying) << "a flight keeps its state";
    EXPECT_TRUE(engine::Stage::instance().scheduler().hasUpdate(hero));
    stepSeconds(3.0);
    EXPECT_EQ(hero->getActorState(), kHeroDead);
    EXPECT_FALSE(engine::Stage::instance().scheduler().hasUpdate(hero));
}

// The map is the hero's sibling in the run, not its child: taken out of the tree (and so let go
// by its parent) it stays whole for as long as the hero reads it.
TEST_F(HeroStateTest, TheHeroHoldsItsMapWhenTheMapLeavesTheTree) {
    makeHero(0, {250.0f, 300.0f});
    addBox(11, {250.0f, 300.0f});
    map->removeFromParentAndCleanup(true);
    map = nullptr;
    step(3);
    ASSERT_NE(hero->getMapLayer(), nullptr);
    EXPECT_EQ(hero->getScore(), 20) << "the coin on the held map is still taken";

    hero->setMapLayer(nullptr);
    step();
    EXPECT_EQ(hero->getMapLayer(), nullptr);
}

TEST_F(HeroStateTest, SlidingHalvesTheCollisionHeightAndLeavingRestoresIt) {
    VXRoad* road = addRoad(0.0f, 10);
    makeHero(0);
    standOn(road, 250.0f);
    step();

    hero->slide();
    EXPECT_EQ(hero->getActorState(), 6);
    EXPECT_NEAR(hero->getContentSize().width, kHeroWidth, 1e-3);
    EXPECT_NEAR(hero->getContentSize().height, kHeroHeight / 2.0f, 1e-3);
    // The lower box drops back onto the road and stays sliding there.
    step(30);
    EXPECT_TRUE(hero->getIsOnLand());
    EXPECT_EQ(hero->getActorState(), 6);
    EXPECT_NEAR(heroBottom(), kRoadTop[0] - 1.0f, 1.0f);

    hero->slideOver();
    EXPECT_EQ(hero->getActorState(), 4);
    EXPECT_NEAR(hero->getContentSize().height, kHeroHeight, 1e-3);
    step(2);
    EXPECT_TRUE(hero->getIsOnLand());
    EXPECT_NEAR(hero->getPositionY(), standingY(kRoadTop[0]), 1.0f);

    // A flying hero does not slide.
    hero->setIsFlying(true);
    hero->slide();
    EXPECT_EQ(hero->getActorState(), 4);
}

}  // namespace
}  // namespace herotest

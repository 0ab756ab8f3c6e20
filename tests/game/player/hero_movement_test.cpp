// The hero's own physics: gravity and its long-frame rule, jumps and air jumps, landing on and
// rising through roads, running off a road's end, the drift towards the running x and the
// off-screen rules.

#include <cmath>
#include <limits>
#include <vector>

#include "hero_track.h"

namespace herotest {
namespace {

using HeroMovementTest = HeroTrack;

constexpr float kGravity = 3500.0f;

TEST_F(HeroMovementTest, GravityTreatsLongFramesAsShortOnes) {
    struct Case {
        float dt;
        float integrated;  // the step the fall is computed with
    };
    const Case cases[] = {
        {1.0f / 60.0f, 1.0f / 60.0f},
        {0.099f, 0.099f},
        {0.1f, 0.01f},
        {0.15f, 0.01f},
        {2.0f, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        VXActor* made = makeHero(0, {250.0f, 300.0f});
        made->setSpeed(200.0f);
        stepDt(c.dt);
        const float t = c.integrated;
        EXPECT_NEAR(made->getPositionY(), 300.0f + 200.0f * t - kGravity * 0.5f * t * t, 1e-3);
        EXPECT_NEAR(made->getSpeed(), 200.0f - kGravity * t, 1e-3);
        made->removeFromParent();
    }
}

TEST_F(HeroMovementTest, BrokenFrameTimesMoveNothing) {
    map->setSpeed(450.0f);
    for (float dt :
         {-0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(dt);
        VXActor* made = makeHero(0, {200.0f, 300.0f});
        made->setSpeed(200.0f);
        made->update(dt);
        EXPECT_EQ(made->getPosition(), engine::Vec2(200.0f, 300.0f));
        EXPECT_EQ(made->getSpeed(), 200.0f);
        made->removeFromParent();
    }
}

TEST_F(HeroMovementTest, SpeedsThatAreNoNumberLeaveTheHeroWhereItIs) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        float speed;
        float gravity;
        float mapSpeed;
    };
    for (const Case& c :
         {Case{kNaN, kGravity, 450.0f}, Case{kInf, kGravity, 450.0f}, Case{0.0f, kNaN, 450.0f},
          Case{0.0f, -kInf, 450.0f}, Case{0.0f, 0.0f, kNaN}}) {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.gravity << " " << c.mapSpeed);
        map->setSpeed(c.mapSpeed);
        VXActor* made = makeHero(0, {200.0f, 300.0f});
        made->setSpeed(c.speed);
        made->setActorGravity(c.gravity);
        made->update(kFrame);
        EXPECT_TRUE(std::isfinite(made->getPositionX()));
        EXPECT_EQ(made->getPositionY(), 300.0f);
        EXPECT_TRUE(std::isfinite(made->getSpeed()));
        made->removeFromParent();
    }
}

TEST_F(HeroMovementTest, TapsGiveWeakerAirJumpsUpToTheTypesLimit) {
    struct Case {
        int type;
        std::vector<float> speeds;  // upward speed right after each accepted tap
        std::vector<int> states;
    };
    const Case cases[] = {
        {0, {900.0f, 850.0f}, {0, 2}},
        {1, {900.0f, 850.0f, 800.0f}, {0, 2, 1}},
        {2, {950.0f, 900.0f}, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        VXRoad* road = addRoad(0.0f, 10);
        makeHero(c.type);
        standOn(road, 250.0f);
        step(2);
        ASSERT_EQ(hero->getActorState(), 4);
        clearSounds();

        for (std::size_t i = 0; i < c.speeds.size(); ++i) {
            hero->jump(0.0f);
            EXPECT_EQ(hero->getSpeed(), c.speeds[i]) << "tap " << i;
            EXPECT_EQ(hero->getActorState(), c.states[i]) << "tap " << i;
            EXPECT_EQ(hero->getJumpCount(), static_cast<int>(i) + 1);
            EXPECT_FALSE(hero->getIsOnLand());
            step(6);
        }
        EXPECT_EQ(soundCount(8), static_cast<int>(c.speeds.size()));

        // One tap too many is refused until the hero lands or bounces.
        const float falling = hero->getSpeed();
        const int state = hero->getActorState();
        hero->jump(0.0f);
        EXPECT_EQ(hero->getSpeed(), falling);
        EXPECT_EQ(hero->getActorState(), state);
        EXPECT_EQ(soundCount(8), static_cast<int>(c.speeds.size()));

        // So is a launch while still moving; a bounce stops the hero first, and its launch
        // gives the air jumps back.
        hero->jump(500.0f);
        EXPECT_EQ(hero->getSpeed(), falling);
        hero->setSpeed(0.0f);
        hero->jump(500.0f);
        EXPECT_EQ(hero->getSpeed(), 500.0f);
        EXPECT_EQ(hero->getJumpCount(), 0);
        EXPECT_EQ(hero->getActorState(), 0);
        hero->jump(0.0f);
        EXPECT_EQ(hero->getSpeed(), c.speeds[0]);

        hero->removeFromParent();
        road->removeFromParent();
        map->setBoxArray(nullptr);
    }
}

TEST_F(HeroMovementTest, AFlyingHeroCannotJump) {
    makeHero(0);
    hero->setIsFlying(true);
    hero->jump(0.0f);
    hero->jump(800.0f);
    EXPECT_EQ(hero->getSpeed(), 0.0f);
    EXPECT_EQ(hero->getJumpCount(), 0);
    EXPECT_EQ(hero->getActorState(), 4);
}

TEST_F(HeroMovementTest, LandingSinksOnePixelAndRunsOneFrameLater) {
    VXRoad* road = addRoad(0.0f, 10);
    makeHero(0);
    standOn(road, 250.0f);
    step(2);
    hero->jump(0.0f);

    // Fly the jump until the collision pass reports the landing.
    int frames = 0;
    while (!hero->getIsOnLand() && frames < 120) {
        step();
        ++frames;
    }
    ASSERT_TRUE(hero->getIsOnLand());
    // A first jump is about half a second in the air.
    EXPECT_NEAR(static_cast<float>(frames) / 60.0f, 0.51f, 0.05f);
    const float depth = kRoadTop[0] - heroBottom();
    EXPECT_GE(depth, 1.0f);
    EXPECT_LT(depth, 2.0f);
    EXPECT_EQ(hero->getSpeed(), 0.0f);
    // Noticed by the next gravity step, not this one.
    EXPECT_EQ(hero->getActorState(), 0);
    EXPECT_EQ(hero->getJumpCount(), 1);

    step();
    EXPECT_EQ(hero->getActorState(), 4);
    EXPECT_EQ(hero->getJumpCount(), 0);
    EXPECT_EQ(currentAnimation(hero), "runfast");
    EXPECT_TRUE(hero->getIsOnLand());
    // Standing keeps it at the same depth.
    const float y = hero->getPositionY();
    step(30);
    EXPECT_FLOAT_EQ(hero->getPositionY(), y);
}

TEST_F(HeroMovementTest, ARisingHeroPassesUpThroughARoadAndLandsOnItsTop) {
    // A high road whose body the hero starts inside of.
    addRoad(0.0f, 10, 2);
    makeHero(0, {250.0f, 100.0f});
    hero->setSpeed(900.0f);
    hero->setActorState(0);

    float y = 100.0f;
    float v = 900.0f;
    const float t = 1.0f / 60.0f;
    // While rising, nothing corrects the free flight.
    for (int i = 0; i < 10; ++i) {
        step();
        y += v * t - kGravity * 0.5f * t * t;
        v -= kGravity * t;
        ASSERT_NEAR(hero->getPositionY(), y, 1e-2) << "frame " << i;
        EXPECT_FALSE(hero->getIsOnLand());
    }
    step(60);
    EXPECT_TRUE(hero->getIsOnLand());
    EXPECT_NEAR(hero->getPositionY(), standingY(kRoadTop[2]), 1.0f);
    EXPECT_EQ(hero->getActorState(), 4);
}

TEST_F(HeroMovementTest, RunningOffARoadsEndFallsStillRunning) {
    // Two middle tiles: 240 px, ending 19 px right of the hero's left edge.
    VXRoad* road = addRoad(0.0f, 2);
    const float right = road->getBoundingBox().maxX();
    makeHero(0);
    standOn(road, 250.0f);
    step(2);
    ASSERT_TRUE(hero->getIsOnLand());
    ASSERT_GT(right, hero->getBoundingBox().minX());

    scroll(450.0f);
    int frames = 0;
    while (hero->getIsOnLand() && frames < 60) {
        step();
        ++frames;
    }
    ASSERT_FALSE(hero->getIsOnLand());
    // It left the road when the road's end passed its left edge.
    EXPECT_LE(road->getBoundingBox().maxX(), hero->getBoundingBox().minX() + 1.0f);
    const float top = hero->getPositionY();
    step(10);
    EXPECT_LT(hero->getPositionY(), top - 5.0f);
    EXPECT_EQ(hero->getActorState(), 4);
    EXPECT_EQ(currentAnimation(hero), "runfast");
    // A tap still jumps while falling off an edge.
    hero->jump(0.0f);
    EXPECT_EQ(hero->getSpeed(), 900.0f);
}

TEST_F(HeroMovementTest, TheHeroDriftsTowardsItsRunningX) {
    struct Case {
        float x;
        float drift;  // in map speed x dt
    };
    const Case cases[] = {
        {150.0f, 0.25f}, {249.0f, 0.25f},  {250.0f, 0.0f},
        {260.0f, 0.0f},  {261.0f, -0.25f}, {400.0f, -0.25f},
    };
    VXRoad* road = addRoad(0.0f, 12);
    // The world stands still but reports its speed, so only the drift moves the hero.
    map->setSpeed(600.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        makeHero(0);
        standOn(road, c.x);
        step();
        EXPECT_NEAR(hero->getPositionX(), c.x + c.drift * 600.0f / 60.0f, 1e-3);
        EXPECT_TRUE(hero->getIsOnLand());
        hero->removeFromParent();
    }
}

TEST_F(HeroMovementTest, OffScreenSidewaysTheHeroIsParkedHigh) {
    struct Case {
        float x;
        bool parked;
        float parkedX;
    };
    const Case cases[] = {
        {790.0f, false, 0.0f},    // its left edge is still on screen
        {829.0f, true, 829.0f},   // left edge at 800.2
        {1000.0f, true, 900.0f},  // held 100 px beyond the edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        makeHero(0, {c.x, 200.0f});
        step();
        EXPECT_EQ(hero->getIsIgnoreGravity(), c.parked);
        if (c.parked) {
            EXPECT_FLOAT_EQ(hero->getPositionX(), c.parkedX);
            EXPECT_FLOAT_EQ(hero->getPositionY(), 420.0f);
            // Gravity waits while it is away: a second frame does not move it down.
            step();
            EXPECT_FLOAT_EQ(hero->getPositionY(), 420.0f);
        } else {
            EXPECT_LT(hero->getPositionY(), 200.0f);
        }
        EXPECT_EQ(hero->getHp(), 1);
        EXPECT_NE(hero->getActorState(), 8);
        hero->removeFromParent();
    }
}

}  // namespace
}  // namespace herotest

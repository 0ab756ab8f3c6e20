// The collision pass against solid boxes: springs and bounces, the hurting obstacle, floating
// bars, being carried back by a blocking box, and the two ways of getting lost.

#include "GameData.h"
#include "engine/Actions.h"
#include "hero_track.h"
#include "world/VXWorldTables.h"

namespace herotest {
namespace {

class HeroCollisionTest : public HeroOnRoad {
  protected:
    // The hero with both air jumps spent, its feet `above` pixels over `top`, falling.
    void dropOnto(float top, float above = 2.0f, float speed = -300.0f) {
        hero->jump(0.0f);
        hero->jump(0.0f);
        hero->setPosition(hero->getPositionX(), top + above + hero->getContentSize().height / 2);
        hero->setSpeed(speed);
    }
};

struct Launch {
    const char* name;
    int boxType;
    int heroType;
    int mode;
    float factor;  // of BaseJumpHigh
    float sink;    // how far the box stands in the road
    int mapBoost;  // 0: none
};

TEST_F(HeroCollisionTest, LandingOnSpringsAndObstaclesLaunchesTheHero) {
    const Launch cases[] = {
        {"spring", 8, 0, 0, 1.3f, 0.0f, 2000},
        {"spring, strong jumper", 8, 2, 0, 1.3f, 0.0f, 2000},
        {"spring in bounty mode", 8, 1, 2, 1.3f, 0.0f, 4000},
        {"obstacle 1", 4, 0, 0, 0.8f, kObstacleSink, 0},
        {"obstacle 1, strong jumper", 4, 2, 0, 0.8f, kObstacleSink, 0},
        {"obstacle 2", 5, 1, 0, 0.8f, kObstacleSink, 0},
        {"brick block", 19, 0, 0, 0.8f, 0.0f, 0},
        {"glass block", 20, 0, 0, 0.8f, 0.0f, 0},
    };
    for (const Launch& c : cases) {
        SCOPED_TRACE(c.name);
        g_nCurMode = c.mode;
        map->setSpeed(0.0f);
        VXBox* box = addBoxOnRoad(c.boxType, road, 250.0f, c.sink);
        makeHero(c.heroType);
        dropOnto(box->getBoundingBox().maxY());
        clearSounds();

        step();
        const float launch = static_cast<float>(hero->getBaseJumpHigh()) * c.factor;
        EXPECT_FLOAT_EQ(hero->getSpeed(), launch);
        EXPECT_EQ(hero->getJumpCount(), 0);
        EXPECT_EQ(hero->getActorState(), 0);
        EXPECT_EQ(currentAnimation(hero), "jump");
        EXPECT_EQ(soundCount(8), 1);
        // The box shows its contact (sound effect 11 with its land or burst effect).
        EXPECT_EQ(soundCount(11), 1);
        EXPECT_EQ(hero->getScore(), world::boxScore(c.boxType));
        // Pushed back on top of the box, not into it.
        EXPECT_GE(heroBottom(), box->getBoundingBox().maxY() - 1.0f);
        EXPECT_FALSE(hero->getIsOnLand());

        if (c.mapBoost != 0) {
            EXPECT_EQ(map->getSpeed(), static_cast<float>(c.mapBoost));
            EXPECT_NE(map->getActionByTag(kMapBoostTag), nullptr);
        } else {
            EXPECT_EQ(map->getSpeed(), 0.0f);
            EXPECT_EQ(map->getActionByTag(kMapBoostTag), nullptr);
        }
        // The launch rises well clear of the box.
        stepSeconds(0.2);
        EXPECT_GT(heroBottom(), box->getBoundingBox().maxY() + 50.0f);
        hero->removeFromParent();
        box->removeFromParent();
        map->getBoxArray()->eraseObject(box);
        // A spring's boost lasts half a second.
        stepSeconds(0.35);
        EXPECT_EQ(map->getActionByTag(kMapBoostTag), nullptr);
        EXPECT_EQ(map->getSpeed(), static_cast<float>(c.mapBoost != 0 ? BASE_SPEED : 0));
    }
}

TEST_F(HeroCollisionTest, ARisingHeroIsNotLaunchedBySpring) {
    VXBox* spring = addBoxOnRoad(8, road, 250.0f, 0.0f);
    makeHero(0);
    // Feet just inside the spring's top, still on the way up.
    hero->setPosition(250.0f, spring->getBoundingBox().maxY() - 3.0f + kHeroHeight / 2.0f);
    hero->setSpeed(200.0f);
    hero->setActorState(0);
    step();
    EXPECT_LT(hero->getSpeed(), 200.0f);
    EXPECT_EQ(map->getActionByTag(kMapBoostTag), nullptr);
}

struct Hazard {
    const char* name;
    bool fromSide;  // else landing on top
    bool shield;
    bool giant;
    bool survives;
    bool blocked;
};

TEST_F(HeroCollisionTest, TheHurtingObstacleTakesTheShieldOrTheLife) {
    const Hazard cases[] = {
        {"run into it", true, false, false, false, true},
        {"run into it shielded", true, true, false, true, true},
        {"run into it giant", true, false, true, true, false},
        {"land on it", false, false, false, false, false},
        {"land on it shielded", false, true, false, true, false},
        {"land on it giant", false, false, true, true, false},
    };
    for (const Hazard& c : cases) {
        SCOPED_TRACE(c.name);
        makeHero(0);
        standOn(road, 250.0f);
        if (c.giant) {
            hero->huge(5.0f);
        }
        if (c.shield) {
            hero->showDefense();
        }
        step(30);
        ASSERT_TRUE(hero->getIsOnLand());
        const engine::Rect body = hero->getBoundingBox();

        VXBox* spikes = nullptr;
        if (c.fromSide) {
            // The collision rectangle of type 6 is 16 px either side of its centre: put its left
            // edge 3 px inside the hero's right edge.
            spikes = addBoxOnRoad(6, road, body.maxX() - 3.0f + 16.0f);
        } else {
            spikes = addBoxOnRoad(6, road, 250.0f);
            dropOnto(spikes->getBoxRect().maxY(), 2.0f);
        }
        clearSounds();
        const float x = hero->getPositionX();
        step();

        EXPECT_EQ(hero->getScore(), 50);
        EXPECT_EQ(hero->getHp(), c.survives ? 1 : 0);
        EXPECT_EQ(hero->getActorState() == 8, !c.survives);
        EXPECT_EQ(soundCount(3), c.survives ? 0 : 1);
        EXPECT_FALSE(hero->getIsWithDefense());
        EXPECT_FALSE(hero->getGlowSprite()->isVisible());
        if (c.survives) {
            EXPECT_EQ(hero->getIsOnBlock(), c.blocked);
        }
        if (c.fromSide) {
            // Pushed back out of the obstacle but for one pixel, giant or not.
            EXPECT_LT(hero->getPositionX(), x - 10.0f);
        }
        if (c.giant) {
            // A giant smashes it on the way.
            EXPECT_TRUE(spikes->getIsRemove());
        }
        hero->removeFromParent();
        spikes->removeFromParent();
        map->getBoxArray()->eraseObject(spikes);
    }
}

struct BarCase {
    const char* name;
    int type;
    bool fromBelow;  // else from the side
};

TEST_F(HeroCollisionTest, FloatingBarsBlockWithoutBouncing) {
    const BarCase cases[] = {
        {"beam from the side", 9, false},
        {"pipe from the side", 10, false},
        {"beam from below", 9, true},
        {"pipe from below", 10, true},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.name);
        makeHero(0);
        standOn(road, 250.0f);
        step(2);
        const engine::Rect body = hero->getBoundingBox();
        // Bars hang with their bottom 50 px above the road.
        VXBox* bar = addBox(c.type, {0.0f, 0.0f});
        const float barX = c.fromBelow ? 250.0f : body.maxX() - 3.0f + 30.0f;
        bar->setPosition(barX, kRoadTop[0] + 50.0f + bar->getContentSize().height / 2.0f);
        if (c.fromBelow) {
            // Jumping up under it.
            hero->jump(0.0f);
        }
        clearSounds();
        const engine::Vec2 before = hero->getPosition();
        const float speed = hero->getSpeed();
        step();

        EXPECT_TRUE(hero->getIsOnBlock());
        EXPECT_EQ(hero->getScore(), 35);
        EXPECT_EQ(soundCount(11), 0);
        EXPECT_FALSE(bar->getIsRemove());
        if (c.fromBelow) {
            // No bounce and no correction: the jump goes on as in free flight.
            EXPECT_NEAR(hero->getSpeed(), speed - 3500.0f / 60.0f, 1e-3);
            EXPECT_GT(hero->getPositionY(), before.y);
            EXPECT_FLOAT_EQ(hero->getPositionX(), before.x);
        } else {
            // Pushed back to one pixel inside the bar.
            EXPECT_NEAR(hero->getPositionX(), before.x - 2.0f, 1.0f);
            EXPECT_TRUE(hero->getIsOnLand());
        }
        hero->removeFromParent();
        bar->removeFromParent();
        map->getBoxArray()->eraseObject(bar);
    }
}

TEST_F(HeroCollisionTest, ASlidingHeroPassesUnderABarThatStopsAStandingOne) {
    for (bool sliding : {true, false}) {
        SCOPED_TRACE(sliding ? "sliding" : "standing");
        makeHero(0);
        standOn(road, 250.0f);
        step(2);
        if (sliding) {
            hero->slide();
            step(30);
            ASSERT_TRUE(hero->getIsOnLand());
        }
        VXBox* bar = addBox(10, {400.0f, 0.0f});
        bar->setPositionY(kRoadTop[0] + 50.0f + bar->getContentSize().height / 2.0f);
        scroll(450.0f);
        bool blocked = false;
        // Long enough for the bar to pass the hero entirely.
        for (int i = 0; i < 40 && !blocked; ++i) {
            step();
            blocked = hero->getIsOnBlock();
        }
        EXPECT_EQ(blocked, !sliding);
        EXPECT_EQ(hero->getScore(), sliding ? 0 : 35);
        if (sliding) {
            EXPECT_LT(bar->getBoundingBox().maxX(), hero->getBoundingBox().minX());
            EXPECT_EQ(hero->getActorState(), 6);
        }
        map->setIsMapStop(true);
        hero->removeFromParent();
        bar->removeFromParent();
        map->getBoxArray()->eraseObject(bar);
    }
}

TEST_F(HeroCollisionTest, ABlockedHeroIsCarriedBackWithTheWorldUntilItIsLost) {
    makeHero(0);
    standOn(road, 250.0f);
    hero->showDefense();
    step(2);
    VXBox* bar = addBox(9, {400.0f, 0.0f});
    bar->setPositionY(kRoadTop[0] + 50.0f + bar->getContentSize().height / 2.0f);
    scroll(450.0f);

    int frames = 0;
    while (!hero->getIsOnBlock() && frames < 60) {
        step();
        ++frames;
    }
    ASSERT_TRUE(hero->getIsOnBlock());
    // From now on the hero moves left with the bar, keeping its distance to it.
    const float gap = bar->getPositionX() - hero->getPositionX();
    for (int i = 0; i < 20; ++i) {
        const float x = hero->getPositionX();
        step();
        ASSERT_TRUE(hero->getIsOnBlock());
        EXPECT_NEAR(hero->getPositionX(), x - map->getSpeed() / 60.0f, 1.5f);
        EXPECT_NEAR(bar->getPositionX() - hero->getPositionX(), gap, 1.5f);
    }
    // Off the left edge the shield does not help.
    frames = 0;
    while (hero->getActorState() != 8 && frames < 120) {
        step();
        ++frames;
    }
    EXPECT_EQ(hero->getActorState(), 8);
    EXPECT_EQ(hero->getHp(), 0);
    EXPECT_TRUE(hero->getIsWithDefense());
    EXPECT_LE(hero->getBoundingBox().maxX(), 0.0f);
}

TEST_F(HeroCollisionTest, AGlideEndsOnObstaclesAndStopsUnderBars) {
    struct Case {
        const char* name;
        int heroType;
        bool gliding;
        int boxType;
        float gravityAfter;
        bool blocked;
    };
    const Case cases[] = {
        {"glider onto an obstacle", 2, true, 4, 3500.0f, false},
        {"glider onto a spring", 2, true, 8, 3500.0f, false},
        {"other hero, slow fall, onto an obstacle", 0, false, 4, 100.0f, false},
        {"glider landing under a bar", 2, true, 9, 100.0f, true},
        {"jumper landing under a bar", 2, false, 10, 100.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeHero(c.heroType);
        VXBox* box = nullptr;
        if (c.boxType == 9 || c.boxType == 10) {
            // Feet 1 px over the road, head inside the bar above it; the road comes first in
            // the track, so the landing is resolved and the bar is not.
            box = addBox(c.boxType, {250.0f, 0.0f});
            box->setPositionY(kRoadTop[0] + 50.0f + box->getContentSize().height / 2.0f);
            hero->setPosition(250.0f, kRoadTop[0] + 1.0f + kHeroHeight / 2.0f);
        } else {
            box = addBoxOnRoad(c.boxType, road, 250.0f, c.boxType == 8 ? 0.0f : kObstacleSink);
            hero->setPosition(250.0f, box->getBoundingBox().maxY() + 1.0f + kHeroHeight / 2.0f);
        }
        hero->setActorState(c.gliding ? 9 : 0);
        hero->setActorGravity(100.0f);
        hero->setSpeed(-60.0f);
        step();
        EXPECT_EQ(hero->getActorGravity(), c.gravityAfter);
        EXPECT_EQ(hero->getIsOnBlock(), c.blocked);
        hero->removeFromParent();
        box->removeFromParent();
        map->getBoxArray()->eraseObject(box);
    }
}

struct Lost {
    const char* name;
    engine::Vec2 at;
    bool shield;
    bool giant;
    engine::Vec2 after;  // where the step leaves it
};

TEST_F(HeroCollisionTest, FallingOutOrLeavingOnTheLeftKillsRegardless) {
    const Lost cases[] = {
        {"fallen below the screen", {250.0f, -50.0f}, false, false, {250.0f, -1.0f}},
        {"fallen, shielded", {250.0f, -50.0f}, true, false, {250.0f, -1.0f}},
        {"fallen, giant", {250.0f, -70.0f}, false, true, {250.0f, -1.0f}},
        {"off the left edge", {-40.0f, 300.0f}, false, false, {-40.0f, 420.0f}},
        {"off the left edge, shielded", {-40.0f, 300.0f}, true, false, {-40.0f, 420.0f}},
        {"off the left edge, giant", {-50.0f, 300.0f}, false, true, {-50.0f, 420.0f}},
        {"far off the left edge", {-300.0f, 300.0f}, true, false, {-100.0f, 420.0f}},
    };
    for (const Lost& c : cases) {
        SCOPED_TRACE(c.name);
        makeHero(0, c.at);
        if (c.shield) {
            hero->showDefense();
        }
        if (c.giant) {
            hero->huge(5.0f);
        }
        clearSounds();
        step();
        EXPECT_EQ(hero->getHp(), 0);
        EXPECT_EQ(hero->getActorState(), 8);
        EXPECT_EQ(soundCount(3), 1);
        EXPECT_FLOAT_EQ(hero->getPositionX(), c.after.x);
        if (c.after.y > 0.0f) {
            EXPECT_FLOAT_EQ(hero->getPositionY(), c.after.y);
        } else {
            EXPECT_LT(hero->getPositionY(), c.at.y);
        }
        hero->removeFromParent();
    }
}

}  // namespace
}  // namespace herotest

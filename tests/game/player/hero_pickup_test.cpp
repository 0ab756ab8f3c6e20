// What touching a box does apart from physics: points, items, the plane and the shield, hit
// points, and the magnet.

#include <climits>

#include "GameData.h"
#include "engine/Particles.h"
#include "hero_track.h"
#include "world/VXEffectLayer.h"
#include "world/VXWorldTables.h"

namespace herotest {
namespace {

using testkit::PrintTo;

// Boxes are put on or near a hero, a contact is made, and the score, removal flag, sound counts,
// hit points and power-up flags are compared with a table or fixed values. The contact comes
// either from a direct call to collideWithGift or updateCollide, or from step(), which runs it as
// part of a frame. Table rows run one after another on the same map, so a round starts with a new
// hero and usually ends by detaching the hero and forgetting the box. Sounds are cleared just
// before the contact, because setting up may play some of its own.
class HeroPickupTest : public HeroOnRoad {
  protected:
    // A hero flying at y 300 (the 0.3 s rise is over).
    void flying() {
        // The hero must stand before it can be sent up. 0.35 s is a little past the rise, so
        // nearly all of the 4 s at full height is left for the caller. A failed ASSERT here
        // returns from this helper alone, not from the test that called it.
        standing();
        hero->fly(4.0f, false);
        stepSeconds(0.35);
        ASSERT_NEAR(hero->getPositionY(), 300.0f, 1e-3);
    }

    // A box is both a child node and an entry in the map's box array. Both go, or the next round
    // would still find the old box in the array.
    void forget(VXBox* box) {
        box->removeFromParent();
        map->getBoxArray()->eraseObject(box);
    }
};

// Being consumed, being removed and scoring are independent: type 4 scores 50 but is neither
// consumed nor removed, while types 21 and 22 are consumed yet stay and score nothing.
struct Gift {
    int type;
    bool consumed;  // taken as an item, no physics
    bool removed;
    int sound;  // 0: none
    int points;
};

TEST_F(HeroPickupTest, EachBoxTypeScoresOnceAndItemsAreTaken) {
    const Gift gifts[] = {
        {-6, false, false, 0, 0},  {-3, false, false, 0, 0},  {0, false, false, 0, 0},
        {4, false, false, 0, 50},  {5, false, false, 0, 50},  {6, false, false, 0, 50},
        {7, true, true, 11, 50},   {8, false, false, 0, 35},  {9, false, false, 0, 35},
        {10, false, false, 0, 35}, {11, true, true, 4, 20},   {13, true, true, 5, 50},
        {14, true, true, 5, 50},   {15, true, true, 5, 50},   {16, true, true, 4, 500},
        {17, true, true, 5, 50},   {19, false, false, 0, 50}, {20, false, false, 0, 50},
        {21, true, false, 0, 0},   {22, true, false, 0, 0},
    };
    for (const Gift& g : gifts) {
        SCOPED_TRACE(g.type);
        // The score table is checked on its own first, so a wrong table entry can be told from a
        // score that was not credited.
        EXPECT_EQ(world::boxScore(g.type), g.points);
        standing();
        // The place does not matter here: the contact is made by the call below and no frame is
        // stepped after the box is added.
        VXBox* box = addBox(g.type, {600.0f, 300.0f});
        ASSERT_NE(box, nullptr);
        clearSounds();
        EXPECT_EQ(hero->collideWithGift(box), g.consumed);
        EXPECT_EQ(hero->getScore(), g.points);
        EXPECT_EQ(box->getIsRemove(), g.removed);
        // Type 13 plays two effects, its item sound 5 and the sound 6 of the flight it starts; the
        // other types with a sound play one.
        EXPECT_EQ(audio->effectsPlayed().size(), g.sound != 0 ? (g.type == 13 ? 2u : 1u) : 0u);
        if (g.sound != 0) {
            EXPECT_EQ(soundCount(g.sound), 1);
        }
        // A second contact gives nothing more.
        hero->collideWithGift(box);
        // For a type that stays, such as 4, the score remaining at 50 shows that the award is
        // remembered apart from the removal flag.
        EXPECT_EQ(hero->getScore(), g.points);

        // What the items grant.
        EXPECT_EQ(hero->getIsFlying(), g.type == 13);
        EXPECT_EQ(hero->getIsHuge(), g.type == 14);
        EXPECT_EQ(hero->getIsAutoCoin(), g.type == 15);
        EXPECT_EQ(hero->getIsWithDefense(), g.type == 17);
        // Without a shield the plane takes the hero's single hit point, 1 to 0.
        EXPECT_EQ(hero->getHp(), g.type == 7 ? 0 : 1);
        hero->removeFromParent();
        forget(box);
    }
}

// The collision pass looks closely only at boxes near the hero; one whose collision rectangle
// just reaches the hero's, however the box is set up, must still be among them.
struct EdgeCase {
    const char* name;
    int type;
    // May lie outside 0 to 1: at -3 the picture is drawn well away from the box's position, so a
    // search by position alone would miss it.
    engine::Vec2 anchor;
    // A negative scale mirrors the box about its anchor, which puts its rectangle on the other
    // side.
    float scale;
    float rotation;
    // From the hero's right edge to the box rectangle's left edge; for the plane, from the
    // hero's top to the bottom of the plane's picture, above it.
    float gap;
    bool touches;
};

// The fixture already derives from the test base class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in that base a second time.
class HeroPickupEdgeTest : public HeroPickupTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(HeroPickupEdgeTest, ABoxWhoseRectangleJustReachesTheHeroIsTouched) {
    const EdgeCase& c = GetParam();
    standing();
    // It starts at the origin so that the rectangle read below gives offsets from the box's own
    // position.
    VXBox* box = addBox(c.type, {0.0f, 0.0f});
    ASSERT_NE(box, nullptr);
    box->setAnchorPoint(c.anchor);
    box->setScale(c.scale);
    box->setRotation(c.rotation);
    const engine::Rect heroRect = hero->getBoundingBox();
    // The plane is tested from above. With a gap of 4 its rectangle ends 1 point below the hero's
    // top and touches; with 5.5 it ends half a point above and misses. Adding half the height
    // gives the right centre because the plane rows use a centred anchor, scale 1 and no rotation.
    if (c.type == world::kBoxPlane) {
        // The plane's rectangle reaches 5 points below its picture.
        box->setPosition(heroRect.midX(),
                         heroRect.maxY() + c.gap + box->getContentSize().height / 2.0f);
    } else {
        // With the box at the origin, minX is the distance from its position to its left edge,
        // whatever the anchor, scale and rotation. If it were -20, a gap of 0 would put the box 20
        // to the right of the hero's right edge, with the two edges meeting exactly.
        const engine::Rect rect = box->getBoxRect();
        box->setPosition(heroRect.maxX() + c.gap - rect.minX(), heroRect.midY());
    }
    // The pass is called directly instead of through step(), so nothing moves between placing and
    // checking and a gap of 0.01 stays 0.01.
    hero->updateCollide(kFrame);
    EXPECT_EQ(box->getIsRemove(), c.touches);
    EXPECT_EQ(hero->getScore(), c.touches ? world::boxScore(c.type) : 0);
}

// Rows with a gap of 0 expect a touch: rectangles that share just an edge count as meeting, and
// 0.01 apart they no longer do.
INSTANTIATE_TEST_SUITE_P(
    Reach, HeroPickupEdgeTest,
    ::testing::Values(EdgeCase{"CoinEdgeToEdge", 11, {0.5f, 0.5f}, 1.0f, 0.0f, 0.0f, true},
                      EdgeCase{"CoinJustApart", 11, {0.5f, 0.5f}, 1.0f, 0.0f, 0.01f, false},
                      EdgeCase{"CoinAnchoredAtItsCorner", 11, {0.0f, 0.0f}, 1.0f, 0.0f, 0.0f, true},
                      EdgeCase{"CoinAnchoredFarOutside", 11, {-3.0f, 0.5f}, 1.0f, 0.0f, 0.0f, true},
                      EdgeCase{"CoinThreeTimesItsSize", 11, {0.5f, 0.5f}, 3.0f, 0.0f, 0.0f, true},
                      EdgeCase{"CoinMirrored", 11, {0.25f, 0.5f}, -2.0f, 0.0f, 0.0f, true},
                      EdgeCase{"CoinTurned", 11, {0.5f, 0.5f}, 1.0f, 30.0f, 0.0f, true},
                      EdgeCase{"GemEdgeToEdge", 16, {0.5f, 0.5f}, 1.0f, 0.0f, 0.0f, true},
                      EdgeCase{
                          "PlaneReachingBelowItsPicture", 7, {0.5f, 0.5f}, 1.0f, 0.0f, 4.0f, true},
                      EdgeCase{"PlaneJustAbove", 7, {0.5f, 0.5f}, 1.0f, 0.0f, 5.5f, false}),
    testkit::CaseName());

TEST_F(HeroPickupTest, ACoinRowIsTakenCoinByCoinAndEachRingsOnce) {
    standing();
    const float y = hero->getPositionY();
    // The coins stand at x 350, 383, 416, 449 and 482, close enough for the hero to reach a new
    // one soon after the last.
    for (int i = 0; i < 5; ++i) {
        addBox(11, {350.0f + 33.0f * static_cast<float>(i), y});
    }
    scroll(450.0f);
    step(45);
    // Five coins at 20 points each, so none is skipped or counted twice.
    EXPECT_EQ(hero->getScore(), 100);
    EXPECT_EQ(soundCount(4), 5);

    // With the world standing still a taken coin waits for the map to recycle it: touching it
    // again rings nothing.
    map->setIsMapStop(true);
    // The coin now stays under the hero for all ten frames below, so one sound and 20 more points
    // (100 to 120) show that a removed coin is passed over.
    map->setSpeed(0.0f);
    VXBox* coin = addBox(11, hero->getPosition());
    clearSounds();
    step(10);
    EXPECT_TRUE(coin->getIsRemove());
    EXPECT_EQ(hero->getScore(), 120);
    EXPECT_EQ(soundCount(4), 1);
}

TEST_F(HeroPickupTest, AFlyingHeroSmashesEverythingButRoads) {
    // These go through the whole frame, unlike the direct calls above. Types 8, 9 and 10 would be
    // physical obstacles to a hero on foot and 7 would hurt it.
    for (int type : {4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 19, 20}) {
        SCOPED_TRACE(type);
        flying();
        VXBox* box = addBox(type, hero->getPosition());
        clearSounds();
        step();
        EXPECT_TRUE(box->getIsRemove());
        EXPECT_EQ(hero->getScore(), world::boxScore(type));
        // A second frame at the same spot shows that the smashed box does not score again.
        step();
        EXPECT_EQ(hero->getScore(), world::boxScore(type));
        // Smashed, not taken: no item sound, nothing granted, nothing hurt.
        EXPECT_EQ(soundCount(4), 0);
        EXPECT_EQ(soundCount(5), 0);
        EXPECT_EQ(soundCount(11), 0);
        EXPECT_EQ(hero->getHp(), 1);
        EXPECT_FALSE(hero->getIsHuge());
        EXPECT_FALSE(hero->getIsAutoCoin());
        EXPECT_FALSE(hero->getIsWithDefense());
        EXPECT_EQ(hero->getFlyDuration(), 4.0f);
        // Neither a spring nor an obstacle may push the hero off its flying height.
        EXPECT_NEAR(hero->getPositionY(), 300.0f, 1e-3);
        hero->removeFromParent();
        forget(box);
    }

    // A road in the way is flown through, untouched.
    flying();
    // The road is moved to the hero's level by hand, since a flight at 300 would otherwise pass
    // above it.
    VXRoad* high = addRoad(100.0f, 4, 2);
    high->setPositionY(hero->getPositionY() - 60.0f);
    step(5);
    EXPECT_FALSE(high->getIsRemove());
    EXPECT_EQ(hero->getScore(), 0);
    EXPECT_NEAR(hero->getPositionY(), 300.0f, 1e-3);
}

// A zero in launch or sound leaves that check out for the row.
struct GiantCase {
    const char* name;
    int type;
    bool dropOnIt;  // else the box stands at the hero's centre
    bool removed;
    float launch;  // the speed the hero leaves with, 0 for none
    int sound;
};

TEST_F(HeroPickupTest, AGiantHeroSmashesAllButSpringsAndFeelsNoHits) {
    // The launch speeds are shares of 900: the spring gives 1170 and the smashed obstacle 720.
    const GiantCase cases[] = {
        {"coin", 11, false, true, 0.0f, 4},
        {"plane", 7, false, true, 0.0f, 11},
        {"gem", 16, false, true, 0.0f, 4},
        {"beam", 9, false, true, 0.0f, 0},
        {"spring", 8, true, false, 900.0f * 1.3f, 11},
        {"obstacle", 4, true, true, 900.0f * 0.8f, 11},
    };
    for (const GiantCase& c : cases) {
        SCOPED_TRACE(c.name);
        standing();
        hero->huge(5.0f);
        // The shield is there as a witness: if it is still up after the plane, the giant form took
        // the hit and not the shield.
        hero->showDefense();
        // Half a second lets the hero settle at its new size, with most of the 5 s giant form
        // still to come.
        step(30);
        VXBox* box = nullptr;
        if (c.dropOnIt) {
            box = addBoxOnRoad(c.type, road, 250.0f, c.type == 8 ? 0.0f : kObstacleSink);
            // The hero's underside is set 2 above the box. Falling at 300 a second it covers about
            // 5 in one frame, so the single step below is enough to land on the box.
            hero->setPositionY(box->getBoundingBox().maxY() + 2.0f +
                               hero->getContentSize().height / 2.0f);
            hero->setIsOnLand(false);
            hero->setSpeed(-300.0f);
        } else {
            box = addBox(c.type, hero->getPosition());
        }
        clearSounds();
        step();
        EXPECT_EQ(box->getIsRemove(), c.removed);
        EXPECT_EQ(hero->getScore(), world::boxScore(c.type));
        if (c.launch > 0.0f) {
            EXPECT_FLOAT_EQ(hero->getSpeed(), c.launch);
        }
        if (c.sound != 0) {
            EXPECT_EQ(soundCount(c.sound), 1);
        }
        EXPECT_EQ(hero->getHp(), 1);
        EXPECT_TRUE(hero->getIsWithDefense());
        hero->removeFromParent();
        forget(box);
    }
}

// Particle systems playing on the map's effects layer.
int burstsPlaying(VXMapLayer* map) {
    int playing = 0;
    for (int i = 0; i < VXEffectLayer::kBatchCount; ++i) {
        engine::ParticleBatch* batch = map->getEffectLayer()->getParticleBatch(i);
        // A batch slot may be empty.
        if (batch == nullptr) {
            continue;
        }
        for (engine::Node* child : batch->getChildren()) {
            // The cast gives null for a child that is not a particle system, and such a child is
            // not counted.
            auto* system = dynamic_cast<engine::ParticleSystem*>(child);
            playing += system != nullptr && system->isActive() ? 1 : 0;
        }
    }
    return playing;
}

// A giant both takes coins and smashes boxes. If each way started its own burst, the giant's count
// would be higher than the normal hero's.
TEST_F(HeroPickupTest, AGiantHeroTakingACoinBurstsItOnce) {
    int bursts[2] = {0, 0};
    for (bool giant : {false, true}) {
        SCOPED_TRACE(giant ? "giant" : "normal");
        standing();
        if (giant) {
            hero->huge(5.0f);
            step(30);
        }
        // Let earlier bursts die out.
        stepSeconds(3.0);
        // The giant has used 0.5 + 3 of its 5 seconds, so it is still giant when the coin comes.
        // Systems still playing are subtracted below.
        const int before = burstsPlaying(map);
        addBox(11, hero->getPosition());
        clearSounds();
        step();
        bursts[giant ? 1 : 0] = burstsPlaying(map) - before;
        EXPECT_EQ(soundCount(4), 1);
        EXPECT_EQ(hero->getScore(), 20);
        hero->removeFromParent();
    }
    // Without this, two counts of zero would pass the comparison that follows.
    EXPECT_GT(bursts[0], 0);
    EXPECT_EQ(bursts[1], bursts[0]);
}

TEST_F(HeroPickupTest, TheShieldAbsorbsOnePlaneAndTheNextKills) {
    standing();
    hero->showDefense();
    EXPECT_TRUE(hero->getGlowSprite()->isVisible());
    VXBox* first = addBox(7, hero->getPosition());
    clearSounds();
    step();
    EXPECT_TRUE(first->getIsRemove());
    EXPECT_EQ(soundCount(11), 1);
    EXPECT_FALSE(hero->getIsWithDefense());
    EXPECT_FALSE(hero->getGlowSprite()->isVisible());
    EXPECT_EQ(hero->getHp(), 1);
    // 8 is the state of a dead hero.
    EXPECT_NE(hero->getActorState(), 8);

    // The first plane is already marked removed, so this one alone can hurt the hero. The sounds
    // are not cleared again, so the last count covers both contacts.
    addBox(7, hero->getPosition());
    step();
    EXPECT_EQ(hero->getHp(), 0);
    EXPECT_EQ(hero->getActorState(), 8);
    EXPECT_EQ(soundCount(3), 1);
}

TEST_F(HeroPickupTest, HitPointsStayBetweenNoneAndTheTypesMost) {
    struct Case {
        int start;
        int delta;
        int after;
    };
    // The result is the start plus the change, held between 0 and this type's most, 1. Sums such
    // as 1 + INT_MAX or -5 + INT_MIN do not fit an int, where overflow is undefined, so the limit
    // has to hold without forming them as plain ints.
    const Case cases[] = {
        {1, 1, 1},
        {1, -5, 0},
        {1, -1, 0},
        {0, 1, 1},
        {0, -1, 0},
        {0, 3, 1},
        {1, INT_MAX, 1},
        {1, INT_MIN, 0},
        // A count damaged from outside still ends in range.
        {INT_MAX, 1, 1},
        {-5, INT_MIN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.delta);
        makeHero(0);
        hero->setHp(c.start);
        // No frame is stepped after this, which is why the state is still 4 below.
        hero->updateHp(c.delta);
        EXPECT_EQ(hero->getHp(), c.after);
        // Running out does not kill by itself; the next frame does.
        EXPECT_EQ(hero->getActorState(), 4);
        hero->removeFromParent();
    }
}

TEST_F(HeroPickupTest, TheScoreStopsAtTheLargestInt) {
    standing();
    // The gem is worth 500 and just 100 are left, so a plain addition would overflow.
    hero->setScore(INT_MAX - 100);
    VXBox* gem = addBox(16, {600.0f, 300.0f});
    ASSERT_NE(gem, nullptr);
    hero->collideWithGift(gem);
    EXPECT_EQ(hero->getScore(), INT_MAX);
}

struct Pull {
    const char* name;
    bool magnet;
    bool flight;
    int type;
    float distance;
    bool taken;  // already removed
    bool pulled;
};

// The magnet and a flight pull alike: type 11 only, and strictly closer than 400, so exactly 400
// is out of reach.
TEST_F(HeroPickupTest, TheMagnetPullsCoinsCloserThan400Pixels) {
    const Pull cases[] = {
        {"coin at 399", true, false, 11, 399.0f, false, true},
        {"coin at 400", true, false, 11, 400.0f, false, false},
        {"coin at 399 while flying", false, true, 11, 399.0f, false, true},
        {"coin at 400 while flying", false, true, 11, 400.0f, false, false},
        {"no magnet", false, false, 11, 100.0f, false, false},
        {"gem", true, false, 16, 100.0f, false, false},
        {"prop", true, false, 15, 100.0f, false, false},
        {"coin already taken", true, false, 11, 100.0f, true, false},
    };
    for (const Pull& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.flight) {
            flying();
        } else {
            standing();
        }
        if (c.magnet) {
            hero->autoCoin(4.0f);
        }
        VXBox* box = addBox(c.type, hero->getPosition() + engine::Vec2(c.distance, 0.0f));
        if (c.taken) {
            box->remove();
        }
        step();
        EXPECT_EQ(box->getIsFlyToDie(), c.pulled);
        if (c.pulled) {
            // It flies in and is taken on contact.
            stepSeconds(0.5);
            // Half a second has to be enough for the farthest pulled coin, 399 pixels away.
            EXPECT_TRUE(box->getIsRemove());
            EXPECT_EQ(hero->getScore(), 20);
        }
        hero->removeFromParent();
        forget(box);
    }
}

TEST_F(HeroPickupTest, ASecondMagnetDoesNotExtendTheFirst) {
    standing();
    hero->autoCoin(4.0f);
    EXPECT_TRUE(hero->getIsAutoCoin());
    stepSeconds(2.0);
    hero->autoCoin(4.0f);
    // 3.9 s after the first magnet began it still works, and at 4.1 s it is over. A second one
    // counted from 2.0 s would have lasted until 6.0; the last check, at 6.1 s, shows that nothing
    // comes back later.
    stepSeconds(1.9);
    EXPECT_TRUE(hero->getIsAutoCoin());
    stepSeconds(0.2);
    EXPECT_FALSE(hero->getIsAutoCoin());
    stepSeconds(2.0);
    EXPECT_FALSE(hero->getIsAutoCoin());
}

}  // namespace
}  // namespace herotest

// Boxes: their types, collision rectangles, recycling and coin pooling, magnet flight and the
// effects they play when the hero hits them.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/SpriteFrames.h"
#include "world_fixture.h"

namespace worldtest {
namespace {

using testkit::PrintTo;

using engine::Vec2;

// Tests get a map with an empty track. The parameterised suites below build on it too.
class BoxTest : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        ASSERT_NE(makeMap(), nullptr);
        clearTrack();
        // The world stands still unless a test moves it; actions and timers still run.
        map->setIsMapStop(true);
    }
};

// ---- types ----------------------------------------------------------------------------------

struct TypeCase {
    const char* name;
    int type;
    const char* frame;
    // The opposite of getIsPervious().
    bool solid;
    bool glow;
};

// BoxTest already brings in ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class BoxTypeTest : public BoxTest, public ::testing::WithParamInterface<TypeCase> {};

// The box is made without the map, so what is checked is the state createBox() alone leaves: full
// speed scale, no flag set and no map layer.
TEST_P(BoxTypeTest, BoxShowsItsFrameWithItsSolidityAndDecoration) {
    const TypeCase c = GetParam();
    VXBox* box = VXBox::createBox(c.type);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getType(), c.type);
    EXPECT_EQ(box->getSpriteFrame(), engine::FrameLibrary::instance().frame(c.frame));
    EXPECT_EQ(box->getIsPervious(), !c.solid);
    EXPECT_FLOAT_EQ(box->getSpeedScale(), 1.0f);
    EXPECT_FALSE(box->getIsRemove());
    EXPECT_FALSE(box->getIsFlyToDie());
    EXPECT_FALSE(box->getIsGiveCoin());
    EXPECT_EQ(box->getMapLayer(), nullptr) << "only the map's own requests set it";
    // Type 11, the coin, is the only type here that goes back to the pool. Others are dropped when
    // they leave the track.
    EXPECT_EQ(box->isShouldInFreeArray(), c.type == 11);
    // An ASSERT, because the lines below read the first child and would run past an empty list.
    ASSERT_EQ(box->getChildrenCount(), c.glow ? 1u : 0u);
    if (c.glow) {
        auto* glow = dynamic_cast<engine::Sprite*>(box->getChildren()[0]);
        ASSERT_NE(glow, nullptr);
        EXPECT_EQ(glow->currentFrameName(), "fireball_normal.png");
        // A child's position counts from its parent's lower left corner, so half the content size
        // is the middle of the box.
        EXPECT_EQ(glow->getPosition(),
                  Vec2(box->getContentSize().width / 2, box->getContentSize().height / 2));
    }
}

// The two banners, 21 and 22, share a frame, so only getType() tells them apart. Types 12 and 18
// are left out because they cannot be made, as the next test checks.
INSTANTIATE_TEST_SUITE_P(
    Types, BoxTypeTest,
    ::testing::Values(TypeCase{"GoldDecoTop", -6, "jk_zyj_0.png", false, false},
                      TypeCase{"GoldDecoMiddle", -5, "jk_zj_0.png", false, false},
                      TypeCase{"GoldDecoLowA", -4, "jk_zj_1.png", false, false},
                      TypeCase{"GoldDecoLowB", -3, "jk_zj_2.png", false, false},
                      TypeCase{"Stone", 0, "Stein.png", true, false},
                      TypeCase{"Obstacle1", 4, "za_zhangai_1.png", true, false},
                      TypeCase{"Obstacle2", 5, "za_zhangai_2.png", true, false},
                      TypeCase{"Obstacle3", 6, "za_zhangai_3.png", true, false},
                      TypeCase{"Plane", 7, "Plane22.png", true, false},
                      TypeCase{"Spring", 8, "block-bounce-stone03.png", true, false},
                      TypeCase{"Bar1", 9, "za_D_1.png", true, false},
                      TypeCase{"Bar2", 10, "za_D_2.png", true, false},
                      TypeCase{"Coin", 11, "coin01_0000.png", false, false},
                      TypeCase{"FlightProp", 13, "phb_tx3.png", false, true},
                      TypeCase{"GiantProp", 14, "phb_tx2.png", false, true},
                      TypeCase{"MagnetProp", 15, "phb_tx1.png", false, true},
                      TypeCase{"Gem", 16, "game_dj_ys.png", false, true},
                      TypeCase{"ShieldProp", 17, "phb_tx4.png", false, true},
                      TypeCase{"Brick", 19, "za_zhuan.png", true, false},
                      TypeCase{"Glass", 20, "za_boli.png", true, false},
                      TypeCase{"DistanceBanner", 21, "game_dj_juli.png", false, false},
                      TypeCase{"BestBanner", 22, "game_dj_juli.png", false, false}),
    testkit::CaseName());

TEST_F(BoxTest, TypesWithoutAFrameAreNotMade) {
    // 12, 18 and 1 are gaps inside the range of types, while 23 and -7 lie just past its ends at
    // 22 and -6. Both ways of making a box have to refuse them.
    for (int type : {12, 18, 23, -7, 1}) {
        EXPECT_EQ(VXBox::createBox(type), nullptr) << type;
        EXPECT_EQ(map->createBoxWithType(type), nullptr) << type;
    }
    EXPECT_TRUE(boxes().empty()) << "nothing half-made on the track";
    // Without a frame no box is made, even for a type that is otherwise valid.
    EXPECT_EQ(VXBox::createWithSpriteFrame(nullptr, 11), nullptr);
}

// Obstacle 1 keeps its full size: 100 - 28 = 72 and 100 - 32 = 68. The spikes would span x from 64
// to 136 and lose 20 on each side, leaving 84 to 116, and they lose 10 in height at the top. The
// plane loses 10 at each end of its width.
TEST_F(BoxTest, CollisionRectangleIsNarrowedForSpikesAndThePlane) {
    struct Case {
        int type;
        engine::Rect rect;
    };
    // Obstacle 1 is 56 x 64, the spikes 72 x 60, the plane 96 x 44, each centred at (100, 100).
    for (const Case& c : {Case{4, engine::Rect(72.0f, 68.0f, 56.0f, 64.0f)},
                          Case{6, engine::Rect(84.0f, 70.0f, 32.0f, 50.0f)},
                          Case{7, engine::Rect(62.0f, 73.0f, 76.0f, 34.0f)}}) {
        VXBox* box = addBox(c.type, Vec2(100.0f, 100.0f));
        ASSERT_NE(box, nullptr);
        const engine::Rect rect = box->getBoxRect();
        EXPECT_EQ(rect.origin, c.rect.origin) << c.type;
        EXPECT_EQ(rect.size, c.rect.size) << c.type;
    }
}

// ---- recycling and pooling ------------------------------------------------------------------

TEST_F(BoxTest, TakenCoinStaysUntilTheNextMapStepThenWaitsInThePoolForTheNextCoin) {
    VXBox* coin = addBox(11, Vec2(300.0f, 200.0f));
    ASSERT_NE(coin, nullptr);
    // Set only so that the checks after recycling can show it was cleared; a coin keeping it would
    // carry it into its next use.
    coin->setIsGiveCoin(true);
    // remove() just marks the coin. It leaves the track and the batch in a later step of the map,
    // and only while the map is running.
    coin->remove();
    EXPECT_TRUE(coin->getIsRemove());
    step(3);  // the map is stopped: nothing recycles
    EXPECT_TRUE(map->getBoxArray()->contains(coin));
    EXPECT_EQ(coin->getParent(), map->getBoxBatchNode()) << "still on screen";

    map->setIsMapStop(false);
    // At speed 0 the step recycles without scrolling, which is why the coin can be expected at
    // exactly (300, 200) when it comes back.
    map->setSpeed(0.0f);
    step();
    EXPECT_FALSE(map->getBoxArray()->contains(coin));
    ASSERT_EQ(map->getBoxFreeArray()->size(), 1u);
    EXPECT_EQ(map->getBoxFreeArray()->at(0), coin);
    // Off the batch and off the track, the coin is kept alive by the pool's reference.
    EXPECT_EQ(coin->getParent(), nullptr);
    EXPECT_FALSE(coin->getIsRemove());
    EXPECT_FALSE(coin->getIsGiveCoin());
    EXPECT_FALSE(coin->getIsFlyToDie());
    EXPECT_EQ(coin->getType(), 11);

    // Asked for while the coin is still waiting, so a pool that handed out whatever it had would
    // be caught here.
    EXPECT_NE(map->createBoxWithType(4), coin) << "only coins come from the pool";
    // The coin is back on the track at once but has no parent yet, and its position is the old
    // one. The caller must both place it and add it to the batch.
    EXPECT_EQ(map->createBoxWithType(11), coin);
    EXPECT_TRUE(map->getBoxFreeArray()->empty());
    EXPECT_TRUE(map->getBoxArray()->contains(coin));
    EXPECT_EQ(coin->getParent(), nullptr) << "the caller adds it to the batch";
    EXPECT_EQ(coin->getPosition(), Vec2(300.0f, 200.0f)) << "handed back unchanged";
    EXPECT_NE(map->createBoxWithType(11), coin) << "an empty pool makes a new coin";
}

TEST_F(BoxTest, BoxIsRecycledOnceItsRightEdgeReachesTheScreensLeftEdge) {
    struct Case {
        int type;
        float rightEdge;
        bool recycled;
        bool pooled;
    };
    map->setIsMapStop(false);
    for (const Case& c :
         {Case{11, 0.0f, true, true}, Case{11, 0.5f, false, false}, Case{11, -40.0f, true, true},
          Case{4, 0.0f, true, false}, Case{4, 1.0f, false, false},
          // A place that is no number can be neither seen nor taken.
          Case{11, NAN, true, true}, Case{4, NAN, true, false}}) {
        SCOPED_TRACE(std::to_string(c.type) + " at " + std::to_string(c.rightEdge));
        clearTrack();
        // Cleared after the track, so that a coin left from the case before cannot be in the pool
        // when it is checked.
        map->getBoxFreeArray()->clear();
        VXBox* probe = VXBox::createBox(c.type);
        ASSERT_NE(probe, nullptr);
        // Half the width comes from a box that never joins the track. A box's position is its
        // centre, so rightEdge - half puts the right edge exactly where the case wants it.
        const float half = probe->getContentSize().width / 2.0f;
        VXBox* box = addBox(c.type, Vec2(c.rightEdge - half, 200.0f));
        map->setSpeed(0.0f);
        map->update(kFrame);
        // A recycled box that is not pooled may no longer exist, so from here its pointer is only
        // compared and never followed.
        EXPECT_EQ(map->getBoxArray()->contains(box), !c.recycled);
        EXPECT_EQ(map->getBoxFreeArray()->contains(box), c.pooled);
    }
}

TEST_F(BoxTest, RecycledPlaneTakesItsPulsingFlameWithIt) {
    // The plane is 96 wide, so at x = -60 its right edge is at -12, already past the screen's
    // edge. It stays on the track only because the map is stopped, which gives the flame time to
    // appear.
    VXBox* plane = addBox(7, Vec2(-60.0f, 200.0f));
    ASSERT_NE(plane, nullptr);
    plane->showSelfEffect(0.0f);
    step(2);
    ASSERT_EQ(plane->getChildrenCount(), 2u);
    engine::Node* flame = plane->getChildren()[0];
    EXPECT_EQ(flame->getNumberOfRunningActions(), 1u);

    plane->retain();  // to look at it after the track lets it go
    map->setIsMapStop(false);
    step();
    EXPECT_FALSE(map->getBoxArray()->contains(plane));
    EXPECT_EQ(flame->getNumberOfRunningActions(), 0u) << "nothing left running on its own";
    plane->release();
}

// ---- magnet flight --------------------------------------------------------------------------

TEST_F(BoxTest, FlyingBoxFliesToItsFirstAimAndLeavesTheMapsScrolling) {
    engine::Node* hero = engine::Node::create();
    hero->setPosition(250.0f, 200.0f);
    control->addChild(hero);
    engine::Node* other = engine::Node::create();
    other->setPosition(500.0f, 400.0f);
    control->addChild(other);

    VXBox* coin = addBox(11, Vec2(500.0f, 200.0f));
    VXBox* still = addBox(11, Vec2(600.0f, 200.0f));
    // The first aim wins: the second call neither redirects the flight nor starts another.
    coin->flyToAim(hero);
    coin->flyToAim(other);
    EXPECT_TRUE(coin->getIsFlyToDie());
    EXPECT_EQ(coin->getAimNode(), hero);

    map->setIsMapStop(false);
    step(6);  // 0.1 s: 100 px of flight, 45 px of scrolling
    // In 0.1 s the coin covers 100 of the 250 to the hero, from 500 to 400. Had the map scrolled
    // it as well, it would be near 355.
    EXPECT_NEAR(coin->getPositionX(), 400.0f, 0.01f);
    EXPECT_FLOAT_EQ(coin->getPositionY(), 200.0f);
    EXPECT_LT(still->getPositionX(), 600.0f - 44.0f) << "boxes that do not fly scroll";

    // Once it is taken it stops where it is.
    coin->remove();
    const Vec2 at = coin->getPosition();
    // With the map stopped nothing recycles or scrolls the taken coin, so a move in the next steps
    // could only come from a flight still going on.
    map->setIsMapStop(true);
    step(3);
    EXPECT_EQ(coin->getPosition(), at);
}

// The first three cases spoil the frame time and the last two the aim. Each step has to be dropped
// whole: a single NaN added to the position would stay there for good.
TEST_F(BoxTest, AFlyingBoxTakesNoStepThatIsNoNumber) {
    struct Case {
        float dt;
        Vec2 aim;
    };
    for (const Case& c : {Case{NAN, Vec2(250.0f, 200.0f)}, Case{INFINITY, Vec2(250.0f, 200.0f)},
                          Case{-1.0f, Vec2(250.0f, 200.0f)}, Case{kFrame, Vec2(NAN, 200.0f)},
                          Case{kFrame, Vec2(INFINITY, INFINITY)}}) {
        SCOPED_TRACE(testing::Message() << c.dt << " to (" << c.aim.x << ", " << c.aim.y << ")");
        engine::Node* aim = engine::Node::create();
        aim->setPosition(c.aim);
        control->addChild(aim);
        VXBox* coin = addBox(11, Vec2(500.0f, 200.0f));
        coin->flyToAim(aim);
        // Called directly, so the frame time arrives exactly as the case gives it, without passing
        // through the engine's own step.
        coin->updateForMoveToAim(c.dt);
        EXPECT_EQ(coin->getPosition(), Vec2(500.0f, 200.0f));
        // Taken before its aim goes, so that no flight is left heading for a node that is no
        // longer there.
        coin->remove();
        aim->removeFromParent();
    }
}

// The distance to the aim is zero, so a direction found by dividing by it would be 0/0 and the
// coin's place would be no number.
TEST_F(BoxTest, BoxOnItsAimStaysPutAndTheMapDoesNotMoveIt) {
    engine::Node* hero = engine::Node::create();
    hero->setPosition(300.0f, 200.0f);
    control->addChild(hero);
    VXBox* coin = addBox(11, Vec2(300.0f, 200.0f));
    coin->flyToAim(hero);
    map->setIsMapStop(false);
    // At 800 a second, ten frames would scroll a standing box about 133 to the left, so a coin the
    // map still moved would be easy to tell.
    map->setSpeed(800.0f);
    step(10);
    EXPECT_EQ(coin->getPosition(), Vec2(300.0f, 200.0f));
    EXPECT_TRUE(map->getBoxArray()->contains(coin));
}

TEST_F(BoxTest, CoinClearedWhileFlyingComesBackFromThePoolStanding) {
    engine::Node* hero = engine::Node::create();
    hero->setPosition(250.0f, 300.0f);
    control->addChild(hero);
    VXBox* coin = addBox(11, Vec2(600.0f, 200.0f));
    coin->flyToAim(hero);
    step();
    // Clears the track with the coin in mid-flight and not yet taken, so the flight has to be
    // ended by the way into the pool and not by remove().
    map->resetLeftLine();
    EXPECT_FALSE(coin->getIsFlyToDie());

    ASSERT_EQ(map->createBoxWithType(11), coin);
    coin->setPosition(700.0f, 150.0f);
    map->getBoxBatchNode()->addChild(coin, 20);
    // The map is stopped, so only a flight left running could move the coin from where it was just
    // put.
    step(10);
    EXPECT_EQ(coin->getPosition(), Vec2(700.0f, 150.0f)) << "no flight left over";
}

// ---- effects of a hit -----------------------------------------------------------------------

struct BombCase {
    const char* name;
    int type;
    std::vector<int> batches;  // effect batches that start playing
    int bursts;                // systems started in each of them
    // False for the types without an effect: showBombEffect() leaves them on the track.
    bool removed;
};

class BombEffectTest : public BoxTest, public ::testing::WithParamInterface<BombCase> {};

TEST_P(BombEffectTest, BurstPlaysTheTypesEffectAtTheBoxAndTakesItOff) {
    const BombCase c = GetParam();
    VXBox* box = addBox(c.type, Vec2(400.0f, 200.0f));
    ASSERT_NE(box, nullptr);
    box->showBombEffect();
    EXPECT_EQ(box->getIsRemove(), c.removed);
    // Goes through all twelve batches, not just the expected ones, so an effect that also starts
    // in a wrong batch fails too.
    for (int batch = 0; batch < 12; ++batch) {
        const bool plays = std::find(c.batches.begin(), c.batches.end(), batch) != c.batches.end();
        const std::vector<engine::ParticleSystem*> active = activeSystems(batch);
        ASSERT_EQ(active.size(), plays ? static_cast<std::size_t>(c.bursts) : 0u)
            << "batch " << batch;
        for (std::size_t i = 0; i < active.size(); ++i) {
            // Floating bars break at three points: 80 above, at and 80 below the centre.
            const float rise = c.bursts == 3 ? 80.0f - 80.0f * static_cast<float>(i) : 0.0f;
            // For a bar, systems 0, 1 and 2 rise by 80, 0 and -80 and so stand at y = 280, 200 and
            // 120. With one burst the rise is 0 and it plays at the box itself.
            EXPECT_EQ(active[i]->getPosition(), Vec2(400.0f, 200.0f + rise));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Types, BombEffectTest,
    ::testing::Values(
        BombCase{"Coin", 11, {10, 11}, 1, true}, BombCase{"Obstacle1", 4, {0, 1}, 1, true},
        BombCase{"Obstacle2", 5, {9}, 1, true}, BombCase{"Plane", 7, {9}, 1, true},
        BombCase{"Bar1", 9, {9}, 3, true}, BombCase{"Bar2", 10, {9}, 3, true},
        BombCase{"Glass", 20, {8}, 1, true}, BombCase{"FlightProp", 13, {4, 5, 6, 7}, 1, true},
        BombCase{"Gem", 16, {4, 5, 6, 7}, 1, true}, BombCase{"ShieldPropHasNone", 17, {}, 0, false},
        BombCase{"BrickHasNone", 19, {}, 0, false}, BombCase{"StoneHasNone", 0, {}, 0, false},
        BombCase{"GoldDecoHasNone", -4, {}, 0, false}, BombCase{"BannerHasNone", 21, {}, 0, false}),
    testkit::CaseName());

// Without a map layer there are no effect batches to play in. On the map this type would play in
// batches 0 and 1, so batch 0 is where a stray effect would show.
TEST_F(BoxTest, BoxMadeOutsideTheMapIsTakenOffWithoutAnEffect) {
    VXBox* box = VXBox::createBox(4);
    ASSERT_NE(box, nullptr);
    box->showBombEffect();
    EXPECT_TRUE(box->getIsRemove());
    EXPECT_TRUE(activeSystems(0).empty());
}

// An obstacle bursts and is taken off with no action running. The spring and the brick block stay,
// each with the one action of its land effect.
TEST_F(BoxTest, HitPlaysTheHitSoundThenTheLandOrTheBurstEffect) {
    struct Case {
        int type;
        bool removed;
        std::size_t actions;
    };
    for (const Case& c : {Case{4, true, 0u}, Case{8, false, 1u}, Case{19, false, 1u}}) {
        VXBox* box = addBox(c.type, Vec2(400.0f, 200.0f));
        // Counted anew for each box, because the hits of the earlier cases are still in the total.
        const int before = soundCount("res/sound/hit.mp3");
        box->showCollideEffect();
        EXPECT_EQ(soundCount("res/sound/hit.mp3"), before + 1) << c.type;
        EXPECT_EQ(box->getIsRemove(), c.removed) << c.type;
        EXPECT_EQ(box->getNumberOfRunningActions(), c.actions) << c.type;
    }
}

TEST_F(BoxTest, SpringPlaysItsBounceOnceAndRestsOnItsFirstFrame) {
    VXBox* spring = addBox(8, Vec2(400.0f, 114.0f));
    spring->showLandEffect();
    std::vector<std::string> shown;
    for (int i = 0; i < 40; ++i) {
        step();
        const std::string frame = spring->currentFrameName();
        // Keeps a frame name only when it differs from the last one kept, so the list holds the
        // order of the frames and not how long each was shown.
        if (!frame.empty() && (shown.empty() || shown.back() != frame)) {
            shown.push_back(frame);
        }
    }
    EXPECT_EQ(shown,
              (std::vector<std::string>{"block-bounce-stone02.png", "block-bounce-stone01.png",
                                        "block-bounce-stone02.png", "block-bounce-stone03.png"}));
    EXPECT_EQ(spring->getNumberOfRunningActions(), 0u);
    // The frames of the bounce must not leave the spring with another size, since its collision
    // rectangle would change with it.
    EXPECT_EQ(spring->getContentSize(), engine::Size(64.0f, 48.0f));
}

// The time is the top's height divided by 40 with the fraction dropped: 150 / 40 = 3.75 gives 3 s,
// 80 / 40 gives 2 s, and 39 / 40 gives 0, so that block drops at once. The block from 150
// therefore sinks at 50 a second, not 40.
TEST_F(BoxTest, BrickBlockSinksItsTopToTheScreenBottomInWholeSecondsOf40Pixels) {
    struct Case {
        float top;
        float seconds;
    };
    // Blocks are 64 px tall.
    for (const Case& c : {Case{150.0f, 3.0f}, Case{80.0f, 2.0f}, Case{39.0f, 0.0f}}) {
        SCOPED_TRACE(c.top);
        VXBox* block = addBox(19, Vec2(400.0f, c.top - 32.0f));
        block->showLandEffect();
        if (c.seconds > 0.0f) {
            stepSeconds(c.seconds / 2.0f);
            // An even sinking has covered half the way after half the time: from 150 the top is
            // near 75. The tolerance of 2 leaves room for a frame or so.
            EXPECT_NEAR(block->getPositionY() + 32.0f, c.top / 2.0f, 2.0f) << "halfway";
            stepSeconds(c.seconds / 2.0f);
        } else {
            step();
        }
        // One step beyond the time the move needs, so that a remainder from adding up frame times
        // cannot leave it unfinished.
        step();
        EXPECT_NEAR(block->getPositionY() + 32.0f, 0.0f, 0.01f);
        EXPECT_EQ(block->getNumberOfRunningActions(), 0u);
    }

    // A block whose top is already below the screen has nothing to sink.
    VXBox* sunk = addBox(19, Vec2(400.0f, -40.0f));
    // Its top is at -40 + 32 = -8, so moving the top to 0 would lift the block back up instead of
    // sinking it.
    sunk->showLandEffect();
    step();
    EXPECT_FLOAT_EQ(sunk->getPositionY(), -40.0f);
}

TEST_F(BoxTest, PlaneGetsItsGlowAndPulsingJetFlameAfterTheDelay) {
    VXBox* plane = addBox(7, Vec2(700.0f, 210.0f));
    VXBox* coin = addBox(11, Vec2(700.0f, 300.0f));
    plane->showSelfEffect(0.1f);
    coin->showSelfEffect(0.1f);
    // The delay of 0.1 s is six frames: five are too few, and the two that follow carry it past
    // the end.
    step(5);
    EXPECT_EQ(plane->getChildrenCount(), 0u);
    step(2);
    // The coin made the same call and gets nothing, as only the plane has an effect of its own.
    EXPECT_EQ(coin->getChildrenCount(), 0u);
    ASSERT_EQ(plane->getChildrenCount(), 2u);

    // Children in drawing order: the flame behind the plane first.
    auto* flame = dynamic_cast<engine::Sprite*>(plane->getChildren()[0]);
    auto* glow = dynamic_cast<engine::Sprite*>(plane->getChildren()[1]);
    ASSERT_NE(flame, nullptr);
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->currentFrameName(), "eff_stufffly.png");
    EXPECT_EQ(glow->getPosition(), Vec2(48.0f, 22.0f));
    EXPECT_EQ(flame->currentFrameName(), "eff_stufffly_1.png");
    EXPECT_EQ(flame->getLocalZOrder(), -1);
    EXPECT_EQ(flame->getAnchorPoint(), Vec2(0.0f, 0.5f));
    // Anchored at the middle of its left edge, the flame starts 10 to the left of the plane's
    // centre (48, 22), so its pulse scales it about that point.
    EXPECT_EQ(flame->getPosition(), Vec2(38.0f, 22.0f));
    // Both start outside the expected 1.0 to 1.2, so the first frame replaces them. The 60 frames
    // are one second, in which the pulse has to reach both of its ends.
    float low = 10.0f;
    float high = 0.0f;
    for (int i = 0; i < 60; ++i) {
        step();
        low = std::min(low, flame->getScale());
        high = std::max(high, flame->getScale());
    }
    EXPECT_NEAR(low, 1.0f, 0.05f);
    EXPECT_NEAR(high, 1.2f, 0.05f);

    // A plane destroyed before its delay is over gets no flame.
    VXBox* hit = addBox(7, Vec2(700.0f, 150.0f));
    hit->showSelfEffect(0.1f);
    // The map is stopped, so the removed plane stays on the track and can still be looked at after
    // the ten frames, which outlast the six of the delay.
    hit->remove();
    step(10);
    EXPECT_EQ(hit->getChildrenCount(), 0u);
}

}  // namespace
}  // namespace worldtest

// The prepared sequences of the map: the gold area and the way back, clearing the track, the
// tutorial's guide road with its four triggers, and the plane warning.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Sprite.h"
#include "world/VXAutoScrollLayer.h"
#include "world_fixture.h"

namespace worldtest {
namespace {

using engine::Vec2;

// Each test starts with a fresh map in the running scene. A fatal assertion in SetUp makes
// GoogleTest skip the test body, so the bodies use the map without a null check.
class SpecialTest : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        ASSERT_NE(makeMap(), nullptr);
    }

    // Sprites on `parent` showing the sheet frame `frame`.
    static std::vector<engine::Sprite*> spritesShowing(engine::Node* parent,
                                                       const std::string& frame) {
        std::vector<engine::Sprite*> out;
        for (engine::Node* child : parent->getChildren()) {
            auto* sprite = dynamic_cast<engine::Sprite*>(child);
            if (sprite != nullptr && sprite->currentFrameName() == frame) {
                out.push_back(sprite);
            }
        }
        return out;
    }
    // Roads of `type` sorted from left to right.
    std::vector<VXRoad*> roadsOf(int type) const {
        std::vector<VXRoad*> out;
        for (VXBox* box : boxes(type)) {
            // The cast is unchecked: type must be one whose boxes are roads, as 1 and 3 are in
            // these tests.
            out.push_back(static_cast<VXRoad*>(box));
        }
        // Sorted so that index i - 1 is the left neighbour and back() the rightmost road, whatever
        // the track order.
        std::sort(out.begin(), out.end(),
                  [](VXRoad* a, VXRoad* b) { return a->getPositionX() < b->getPositionX(); });
        return out;
    }
    static std::string texturePath(const VXAutoScrollLayer* strip) {
        return strip->getPicture()->getTexture()->path();
    }
};

// ---- the gold area ----------------------------------------------------------------------

TEST_F(SpecialTest, GoldAreaFreezesTheTrackForTwoSecondsThenLaysGoldRoads) {
    step(10);  // moving, but not yet far enough for a new road (and perhaps a plane)
    const float distance = map->runDistance;
    // Copies, since the boxes go when the gold track is laid. Comparing whole vectors also catches
    // a box added or dropped during the freeze.
    std::vector<Vec2> before;
    for (VXBox* box : boxes()) {
        before.push_back(box->getPosition());
    }
    const float stripX = map->bgLayers[0]->getPositionX();

    map->showGoldArea();
    EXPECT_TRUE(map->getSuperMode());
    EXPECT_TRUE(map->getIsMapStop());
    EXPECT_TRUE(map->flashSprite->isVisible());
    EXPECT_EQ(map->flashSprite->getOpacity(), 255);
    EXPECT_TRUE(map->skySprite->isVisible());
    EXPECT_EQ(map->skySprite->getOpacity(), 255);

    // The freeze lasts 2 s: this stops 0.05 s before its end, and the 0.1 s step further down ends
    // 0.05 s after it.
    stepSeconds(1.95);
    std::vector<Vec2> during;
    for (VXBox* box : boxes()) {
        during.push_back(box->getPosition());
    }
    EXPECT_EQ(during, before) << "nothing on the track moves";
    EXPECT_FLOAT_EQ(map->runDistance, distance) << "no distance is counted";
    EXPECT_LT(map->bgLayers[0]->getPositionX(), stripX) << "the background keeps scrolling";
    EXPECT_TRUE(map->getIsMapStop());

    stepSeconds(0.1);
    EXPECT_FALSE(map->getIsMapStop());
    EXPECT_FALSE(map->skySprite->isVisible());
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(map->bgLayers[i]->isVisible(), i >= 6) << "strip " << i;
    }
    EXPECT_GT(map->runDistance, distance);
    EXPECT_TRUE(boxes(1).empty()) << "the old track is gone";
    ASSERT_FALSE(roadsOf(3).empty());
    for (VXBox* box : boxes()) {
        const int type = box->getType();
        EXPECT_TRUE(type == 3 || type == 11 || (type >= -6 && type <= -3) ||
                    (type >= 13 && type <= 17))
            << "type " << type;
    }

    // The flash fades while it grows; the speed and level go on as they were.
    stepSeconds(0.6);
    // 2.65 s after the call, so about 0.65 s after the switch, the flash must have run its course.
    EXPECT_EQ(map->flashSprite->getOpacity(), 0);
    EXPECT_NEAR(map->flashSprite->getScale(), 15.0f, 0.01f);
}

TEST_F(SpecialTest, GoldAreaBannerCrossesTheControlLayerAndGoes) {
    map->showGoldArea();
    std::vector<engine::Sprite*> banners = spritesShowing(control, "eff_wz_cjjl1.png");
    ASSERT_EQ(banners.size(), 1u);
    engine::Sprite* banner = banners[0];
    const float half = banner->getContentSize().width / 2.0f;
    EXPECT_EQ(banner->getLocalZOrder(), 1200);
    // Half its width beyond x = 800 puts the centred sprite's left edge just at the right screen
    // edge, so it starts out of sight.
    EXPECT_EQ(banner->getPosition(), Vec2(half + 800.0f, 240.0f));
    ASSERT_EQ(banner->getChildrenCount(), 1u);
    auto* shine = dynamic_cast<engine::Sprite*>(banner->getChildren()[0]);
    ASSERT_NE(shine, nullptr);
    EXPECT_EQ(shine->currentFrameName(), "eff_wz_cjjl0.png");
    EXPECT_EQ(shine->getPosition(), Vec2(half, banner->getContentSize().height / 2.0f));

    stepSeconds(0.45);
    EXPECT_EQ(banner->getPosition(), Vec2(400.0f, 240.0f));
    // The shine switches between shown and hidden, so one look could hit a shown moment; 30
    // frames, half a second, are watched for a hidden one.
    bool blinked = false;
    for (int i = 0; i < 30; ++i) {
        step();
        blinked = blinked || !shine->isVisible();
    }
    EXPECT_TRUE(blinked);
    stepSeconds(1.5);
    EXPECT_TRUE(spritesShowing(control, "eff_wz_cjjl1.png").empty());
}

TEST_F(SpecialTest, GoldRoadsStandAtTheTopHeightTouchingEachOther) {
    map->showGoldArea();
    stepSeconds(5.0);
    const std::vector<VXRoad*> roads = roadsOf(3);
    ASSERT_GE(roads.size(), 3u);
    for (std::size_t i = 0; i < roads.size(); ++i) {
        SCOPED_TRACE("gold road " + std::to_string(i));
        EXPECT_EQ(roads[i]->getRoadLength(), 4);
        EXPECT_EQ(roads[i]->getHight(), 2);
        EXPECT_EQ(roads[i]->getHightLine(), 150);
        EXPECT_FLOAT_EQ(roads[i]->getBoundingBox().maxY(), 150.0f);
        EXPECT_FALSE(roads[i]->getIsCanStand());
        if (i > 0) {
            // Each road starts where the one before ends. Normal roads instead overlap by 34 px,
            // as the guide road tests show.
            EXPECT_NEAR(roads[i]->getLeftPos().x, roads[i - 1]->getRightPos().x, 0.01f);
        }
    }
    EXPECT_GT(roads.back()->getRightPos().x, 800.0f) << "the gold track reaches past the edge";
}

TEST_F(SpecialTest, GoldRoadCarriesThreeCoinWavesAndDecorationRows) {
    // Super mode and an empty track are set directly, without showGoldArea, so no freeze runs and
    // no frame passes; with the cursors at 0, the piece positions follow from the scripted draws
    // alone.
    map->setSuperMode(true);
    map->resetLeftLine();
    map->goldDecoX.fill(0.0f);
    // In each row the first draw gives the number of pieces (0.03 is 3) and the second decides
    // whether a gap comes first. Only then does a third draw set the gap as 200 px times its
    // value: 0.5 is 100 px, 0.25 is 50 px. At 0.9 and 0.6 there is a gap, at 0.2 further down
    // there is none.
    random->script({0.03f, 0.9f, 0.5f,      // top row: 3 boxes after a 100 px step
                    0.0f, 0.9f, 0.5f,       // middle row: none, the step still taken
                    0.02f, 0.6f, 0.25f,     // bottom row: 2 boxes after a 50 px step
                    0.7f, 0.3f,             // of kinds a and b
                    0.99f, 0.99f, 0.99f});  // the waves' buff draws
    map->addGoldRoad();
    EXPECT_EQ(random->pending(), 0u);

    const std::vector<VXRoad*> roads = roadsOf(3);
    ASSERT_EQ(roads.size(), 1u);
    EXPECT_FLOAT_EQ(roads[0]->getLeftPos().x, 0.0f);
    // roadWidth(4) is 2 * 48 + 4 * 72 = 384; with the overlap of normal roads it would be 350.
    EXPECT_FLOAT_EQ(map->roadEndX, roadWidth(4)) << "no overlap between gold roads";

    struct Deco {
        int type;
        float x, y;
        int z;
    };
    // Top pieces are 110 px wide, bottom ones 90 (a) and 80 (b).
    const std::vector<Deco> expected = {{-6, 100.0f, 334.0f, -6},
                                        {-6, 210.0f, 334.0f, -6},
                                        {-6, 320.0f, 334.0f, -6},
                                        {-4, 50.0f, 143.0f, -4},
                                        {-3, 140.0f, 143.0f, -4}};
    // Collected in track order, top row before bottom row. The top pieces follow each other by
    // their 110 px width from x = 100; the bottom ones stand at 50 and 50 + 90 = 140.
    std::vector<VXBox*> decos;
    for (VXBox* box : boxes()) {
        if (box->getType() < 0) {
            decos.push_back(box);
        }
    }
    ASSERT_EQ(decos.size(), expected.size());
    for (std::size_t i = 0; i < decos.size(); ++i) {
        EXPECT_EQ(decos[i]->getType(), expected[i].type) << i;
        EXPECT_EQ(decos[i]->getPosition(), Vec2(expected[i].x, expected[i].y)) << i;
        EXPECT_EQ(decos[i]->getLocalZOrder(), expected[i].z) << i;
        EXPECT_FLOAT_EQ(decos[i]->getSpeedScale(), 0.1f) << i;
    }
    // Cursors below the screen edge wait there; the top row ended at 430.
    EXPECT_FLOAT_EQ(map->goldDecoX[0], 800.0f);
    // The middle row ended at 0 + 100 and the bottom row at 50 + 90 + 80 = 220, both left of 800,
    // so they are raised to the edge like the top one.
    EXPECT_FLOAT_EQ(map->goldDecoX[1], 800.0f);
    EXPECT_FLOAT_EQ(map->goldDecoX[2], 800.0f);

    // Three waves of 362 px over the road: 11 coins each, rising, falling and flat.
    const std::vector<VXBox*> coins = boxes(11);
    ASSERT_EQ(coins.size(), 33u);
    const float baseY[] = {240.0f, 300.0f, 190.0f};
    const float sign[] = {1.0f, -1.0f, 0.0f};
    for (std::size_t wave = 0; wave < 3; ++wave) {
        for (std::size_t i = 0; i < 11; ++i) {
            const VXBox* coin = coins[wave * 11 + i];
            EXPECT_FLOAT_EQ(coin->getPositionX(), 33.0f * static_cast<float>(i));
            const float rise = coin->getPositionY() - baseY[wave];
            // The flat wave is checked at all 11 coins. In the others only coins 1 to 5 must lie
            // above or below the base height; for the first coin and those from 6 on the height is
            // left open.
            if (sign[wave] == 0.0f) {
                EXPECT_NEAR(rise, 0.0f, 0.1f);
            } else if (i > 0 && i < 6) {
                EXPECT_GT(rise * sign[wave], 0.0f) << "wave " << wave << " coin " << i;
            }
        }
    }

    // Further right the cursors go on from where they are.
    random->script({0.01f, 0.2f, 0.0f, 0.2f, 0.0f, 0.2f, 0.99f, 0.99f, 0.99f});
    map->addGoldRoad();
    // One piece laid at 800 moves the top cursor to 800 + 110 = 910. That is past the edge, so it
    // is not set back to 800.
    EXPECT_FLOAT_EQ(map->goldDecoX[0], 910.0f);
    EXPECT_EQ(boxes(-6).back()->getPosition(), Vec2(800.0f, 334.0f));
    EXPECT_FLOAT_EQ(roadsOf(3)[1]->getLeftPos().x, roadWidth(4));
}

TEST_F(SpecialTest, DecorationRowsScrollWithTheirPiecesAndStayNearTheScreen) {
    map->setSuperMode(true);
    map->resetLeftLine();
    map->goldDecoX = {900.0f, 1000.0f, 1100.0f};
    map->roadEndX = 2000.0f;  // no road is due in this step
    map->setSpeed(300.0f);
    step(1);  // 5 px of track, half a pixel of decoration
    // 300 px/s at 60 frames a second is 5 px, and a tenth of that is 0.5 px: the cursor goes from
    // 900 to 899.5. If a cursor stood still, the next piece would leave a gap after those already
    // scrolled.
    const float moved = 0.1f * 300.0f / 60.0f;
    EXPECT_NEAR(map->goldDecoX[0], 900.0f - moved, 1e-3f);
    EXPECT_NEAR(map->goldDecoX[2], 1100.0f - moved, 1e-3f);

    // A row two screens ahead takes no more pieces; its random step is still drawn.
    map->resetLeftLine();
    map->goldDecoX = {1700.0f, 800.0f, 800.0f};
    random->script({0.04f, 0.9f, 0.5f,  // top row: 4 pieces offered after a 100 px step
                    0.01f, 0.2f,        // middle row: 1 piece
                    0.0f, 0.2f,         // bottom row: none
                    0.99f, 0.99f, 0.99f});
    map->addGoldRoad();
    // 1700 is beyond 2 * 800, so the four offered pieces are refused, yet the gap of 0.5 * 200
    // still moves the cursor to 1800. Had they been laid, it would stand at 1800 + 4 * 110 = 2240.
    EXPECT_EQ(countOf(-6), 0u);
    EXPECT_EQ(countOf(-5), 1u);
    EXPECT_FLOAT_EQ(map->goldDecoX[0], 1800.0f);

    // Held for minutes, the gold area keeps as many boxes as in its first seconds.
    map->showGoldArea();
    // The first 20 s let the track fill up. Then the highest count over 20 s is taken, since the
    // number changes as boxes come and go and a single look would depend on the moment.
    stepSeconds(20.0);
    std::size_t early = 0;
    for (int i = 0; i < 60 * 20; ++i) {
        step(1);
        early = std::max(early, map->getBoxArray()->size());
    }
    stepSeconds(120.0);
    std::size_t late = 0;
    float farthest = 0.0f;
    for (int i = 0; i < 60 * 20; ++i) {
        step(1);
        late = std::max(late, map->getBoxArray()->size());
    }
    for (VXBox* box : boxes()) {
        if (box->getType() < 0) {
            farthest = std::max(farthest, box->getPositionX());
        }
    }
    EXPECT_LE(late, early + early / 10) << "early peak " << early;
    // The limit is a cursor just short of two screens (1600) that takes a full gap of 200 px and
    // four pieces of 110 px, 2240 in all.
    EXPECT_LT(farthest, 2.0f * 800.0f + 4.0f * 110.0f + 200.0f);
}

TEST_F(SpecialTest, ClearedTrackSendsItsCoinsToThePoolForTheNextRequest) {
    clearTrack();
    VXRoad* road = addRoad(4, 0, 100.0f);
    std::vector<VXBox*> coins;
    for (int i = 0; i < 5; ++i) {
        coins.push_back(addBox(11, Vec2(150.0f + 33.0f * static_cast<float>(i), 120.0f)));
    }
    // One coin is marked as given and one as removed, so that the pool check below proves the
    // flags are reset and not merely untouched.
    coins[1]->setIsGiveCoin(true);
    coins[2]->remove();
    VXBox* spring = addBox(8, Vec2(300.0f, 114.0f), 15);

    map->resetLeftLine();
    EXPECT_TRUE(map->getBoxArray()->empty());
    EXPECT_FLOAT_EQ(map->roadEndX, 0.0f);
    EXPECT_EQ(road->getParent(), nullptr);
    EXPECT_EQ(spring->getParent(), nullptr);
    // Only coins are pooled: of the seven boxes put on the track, the road and the spring leave
    // and the five coins are kept, in track order.
    ASSERT_EQ(map->getBoxFreeArray()->size(), coins.size());
    for (std::size_t i = 0; i < coins.size(); ++i) {
        VXBox* pooled = map->getBoxFreeArray()->at(i);
        EXPECT_EQ(pooled, coins[i]);
        EXPECT_EQ(pooled->getParent(), nullptr);
        EXPECT_FALSE(pooled->getIsRemove());
        EXPECT_FALSE(pooled->getIsGiveCoin());
        EXPECT_FALSE(pooled->getIsFlyToDie());
    }
    // The pool hands out its first entry, so the request gets the same object back that was the
    // first coin of the old track, and four remain.
    EXPECT_EQ(map->createBoxWithType(11), coins[0]);
    EXPECT_EQ(map->getBoxFreeArray()->size(), coins.size() - 1);
}

TEST_F(SpecialTest, BackFromTheGoldAreaOnANewThemeAndTheStartStaircase) {
    map->showGoldArea();
    stepSeconds(2.5);
    // Values unlike those of a fresh run, so that a reset of speed, distance or level on the way
    // back would be noticed.
    map->setSpeed(612.0f);
    map->runDistance = 20000.0f;
    map->setMapLevel(1);
    const std::string fileName = map->bgLayers[0]->getFileName();

    random->script({1.0f});  // theme 11
    map->fromGoldAreaBackToNormalRoad();
    EXPECT_FALSE(map->getSuperMode());
    EXPECT_TRUE(map->flashSprite->isVisible());
    EXPECT_EQ(map->flashSprite->getOpacity(), 255);
    EXPECT_FALSE(map->skySprite->isVisible());
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE("strip " + std::to_string(i));
        EXPECT_EQ(map->bgLayers[i]->isVisible(), i < 6);
        if (i < 4) {
            EXPECT_NE(texturePath(map->bgLayers[i]).find("game/gd_zyj_3.png"), std::string::npos)
                << texturePath(map->bgLayers[i]);
        } else if (i < 6) {
            EXPECT_NE(texturePath(map->bgLayers[i]).find("game/gd_zj_2.png"), std::string::npos)
                << texturePath(map->bgLayers[i]);
        }
    }
    EXPECT_EQ(map->bgLayers[0]->getFileName(), fileName) << "only the picture changes";

    // The track is the start staircase again from the left edge; nothing else starts over.
    EXPECT_TRUE(roadsOf(3).empty());
    const std::vector<VXRoad*> roads = roadsOf(1);
    ASSERT_EQ(roads.size(), 1u);
    EXPECT_EQ(roads[0]->getRoadLength(), 12);
    EXPECT_FLOAT_EQ(roads[0]->getLeftPos().x, 0.0f);
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_FLOAT_EQ(map->getSpeed(), 612.0f);
    EXPECT_FLOAT_EQ(map->runDistance, 20000.0f);
    EXPECT_EQ(map->getMapLevel(), 1);
    EXPECT_FALSE(map->getIsMapStop());
}

TEST_F(SpecialTest, LeavingBeforeTheGoldAreaHasBegunCancelsIt) {
    map->showGoldArea();
    stepSeconds(1.0);
    map->fromGoldAreaBackToNormalRoad();
    EXPECT_FALSE(map->getIsMapStop()) << "the world must not stay frozen";
    // 3 s after the call the moment of the switch has passed; had it stayed scheduled, the gold
    // roads and the sky would show up now although the area was left.
    stepSeconds(2.0);
    EXPECT_FALSE(map->getSuperMode());
    EXPECT_TRUE(roadsOf(3).empty());
    EXPECT_FALSE(map->skySprite->isVisible());
    EXPECT_TRUE(map->bgLayers[0]->isVisible());
    EXPECT_FALSE(map->bgLayers[6]->isVisible());
}

// ---- the guide road -----------------------------------------------------------------------

TEST_F(SpecialTest, GuideRoadLaysItsObstacleCourseAndTriggers) {
    // Two seconds of running first, so that the distance is above 0 and its reset is really
    // tested.
    step(120);
    map->showGuideRoad();
    EXPECT_FLOAT_EQ(map->runDistance, 0.0f);
    EXPECT_EQ(map->roadHightIndex, 1);
    const std::vector<VXRoad*> roads = roadsOf(1);
    ASSERT_EQ(roads.size(), 1u);
    const float width = roadWidth(50);
    EXPECT_EQ(roads[0]->getRoadLength(), 50);
    EXPECT_FLOAT_EQ(roads[0]->getLeftPos().x, 0.0f);
    EXPECT_FLOAT_EQ(roads[0]->getBoundingBox().maxY(), 90.0f);
    // The road is 96 + 50 * 72 = 3696 px wide; its end is recorded 34 px earlier, at 3662, where
    // the next road begins.
    EXPECT_FLOAT_EQ(map->roadEndX, width - 34.0f);

    // Positions derive from the road width. The first of 50 coins stands 24.5 steps left of 0.6 *
    // 3696, at 1482.6, which centres the row there; the five obstacles start at 1.03 * 3696 - 24.5
    // * 56 + 20 = 2454.88.
    struct Row {
        int type;
        std::size_t count;
        float firstX;
        float step;
        float bottom;
        int z;
    };
    // Spring 64 x 48 sunk 12 px; bars 60 px wide hanging 50 px up; coins and obstacles on it.
    for (const Row& row :
         {Row{8, 1u, 0.2f * width, 0.0f, 78.0f, 15}, Row{10, 5u, 0.35f * width, 60.0f, 140.0f, 15},
          Row{11, 50u, 0.6f * width - 24.5f * 30.0f, 30.0f, 90.0f, 20},
          Row{4, 5u, 1.03f * width - 24.5f * 56.0f + 20.0f, 56.0f, 90.0f, 20}}) {
        SCOPED_TRACE("type " + std::to_string(row.type));
        const std::vector<VXBox*> placed = boxes(row.type);
        ASSERT_EQ(placed.size(), row.count);
        for (std::size_t i = 0; i < placed.size(); ++i) {
            EXPECT_NEAR(placed[i]->getPositionX(), row.firstX + row.step * static_cast<float>(i),
                        0.01f);
            EXPECT_FLOAT_EQ(placed[i]->getBoundingBox().minY(), row.bottom);
            EXPECT_EQ(placed[i]->getLocalZOrder(), row.z);
        }
    }
    // Each trigger is the object's x less the lead at which it fires, cut to an integer: spring
    // 739.2 - 32 - 350 = 357.2, bars 1293.6 - 600 = 693.6, coins 1482.6 - 380 = 1102.6, obstacles
    // 2454.88 - 400 = 2054.88.
    EXPECT_EQ(map->guideTriggerX, (std::array<int, 4>{357, 693, 1102, 2054}));
}

TEST_F(SpecialTest, EachGuideTriggerFiresOnceAsItsObjectComesNear) {
    map->showGuideRoad();
    // Copied first, because the loop sets each entry of the map to 0 once it has fired.
    const std::array<int, 4> triggers = map->guideTriggerX;
    // Where the first object of each trigger stands when the trigger fires.
    struct Due {
        int type;
        float leadX;  // centre x, or the left edge for the spring
    };
    const std::array<Due, 4> due = {{{8, 350.0f}, {10, 600.0f}, {11, 380.0f}, {4, 400.0f}}};
    std::vector<int> fired;
    // One frame at 450 px/s covers 7.5 px, so a trigger is noticed at most that much late; 0.1
    // covers rounding.
    const float frameTravel = 450.0f / 60.0f + 0.1f;
    for (int frame = 0; frame < 60 * 8; ++frame) {
        step();
        // As run control reads them: fire once reached, then clear.
        for (std::size_t k = 0; k < 4; ++k) {
            if (map->guideTriggerX[k] != 0 &&
                map->runDistance >= static_cast<float>(map->guideTriggerX[k])) {
                fired.push_back(static_cast<int>(k));
                EXPECT_LT(map->runDistance - static_cast<float>(triggers[k]), frameTravel);
                VXBox* first = boxes(due[k].type).front();
                // The spring is 64 px wide, so 32 less than its centre is its left edge.
                const float x = k == 0 ? first->getPositionX() - 32.0f : first->getPositionX();
                EXPECT_NEAR(x, due[k].leadX, frameTravel) << "trigger " << k;
                map->guideTriggerX[k] = 0;
            }
        }
    }
    EXPECT_EQ(fired, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(map->guideTriggerX, (std::array<int, 4>{}));
    EXPECT_EQ(map->getMapLevel(), 0);
}

TEST_F(SpecialTest, NormalRoadsFollowTheGuideRoadOneStepUp) {
    map->showGuideRoad();
    random->script({0.0f, 0.9f});  // a 10-tile road, then the height step
    VXRoad* next = map->createRoad();
    ASSERT_NE(next, nullptr);
    // The guide road starts at x = 0 and is the leftmost, so front() finds it; the new road begins
    // at 3696 - 34 = 3662.
    const VXRoad* guide = roadsOf(1).front();
    EXPECT_EQ(guide->getRoadLength(), 50);
    EXPECT_EQ(next->getHight(), 1);
    EXPECT_FLOAT_EQ(next->getLeftPos().x, guide->getRightPos().x - 34.0f);
}

// ---- the plane warning --------------------------------------------------------------------

TEST_F(SpecialTest, PlaneComesTwoPointThreeSecondsAfterItsRoadWasMade) {
    clearTrack();
    map->setIsMapStop(true);  // the plane's own way in is all that moves
    VXRoad* road = addRoad(4, 1);
    // No crowd; the floating type; a plane; no obstacles, their type; no coin row.
    random->script({0.99f, 0.0f, 0.05f, 0.0f, 0.0f, 0.9f});
    map->createBoxOnRoad(road);
    const std::vector<engine::Sprite*> warnings = spritesShowing(map, "PPlane11.png");
    ASSERT_EQ(warnings.size(), 1u);
    engine::Sprite* warning = warnings[0];
    // Kept alive past its removal from the map, so that its parent can still be read at the end;
    // the release further down balances this.
    warning->retain();
    EXPECT_EQ(warning->getPosition(), Vec2(400.0f, 210.0f));
    EXPECT_EQ(warning->getOpacity(), 0);

    // The sound is due between the two looks: none at 1.45 s, one at 1.55 s.
    stepSeconds(1.45);
    EXPECT_EQ(soundCount("res/sound/plane.mp3"), 0);
    stepSeconds(0.1);
    EXPECT_EQ(soundCount("res/sound/plane.mp3"), 1);
    int brightest = 0;
    for (int i = 0; i < 42; ++i) {  // to 2.25 s: it flashes up and fades again
        step();
        brightest = std::max(brightest, static_cast<int>(warning->getOpacity()));
    }
    // The limit is 240 and not 255, because a frame need not fall exactly on the peak of the
    // flash.
    EXPECT_GT(brightest, 240);
    EXPECT_LT(warning->getOpacity(), 40);
    EXPECT_TRUE(boxes(7).empty());
    EXPECT_EQ(warning->getParent(), map);

    stepSeconds(0.1);  // 2.35 s
    const std::vector<VXBox*> planes = boxes(7);
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_EQ(planes[0]->getPosition(), Vec2(800.0f, 210.0f));
    EXPECT_FLOAT_EQ(planes[0]->getSpeedScale(), 1.5f);
    EXPECT_EQ(planes[0]->getLocalZOrder(), 20);
    EXPECT_EQ(planes[0]->getParent(), map->getBoxBatchNode());
    EXPECT_EQ(warning->getParent(), nullptr) << "the warning is gone";
    EXPECT_EQ(soundCount("res/sound/plane.mp3"), 1);
    warning->release();

    stepSeconds(0.15);
    EXPECT_EQ(planes[0]->getChildrenCount(), 2u) << "its jet flame";
}

}  // namespace
}  // namespace worldtest

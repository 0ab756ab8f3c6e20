// What the map places on each new segment: blocks in gaps, springs and coin arcs on low roads,
// floating rows on high roads, ground obstacles, plane warnings, coin crowds and sine rows.

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/Sprite.h"
#include "world_fixture.h"

namespace worldtest {
namespace {

using testkit::PrintTo;

using engine::Vec2;

class PlacementTest : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        ASSERT_NE(makeMap(), nullptr);
        clearTrack();
    }

    // Everything on the track but the roads.
    std::vector<VXBox*> placed() const {
        std::vector<VXBox*> out;
        for (VXBox* box : boxes()) {
            if (box->getType() < 1 || box->getType() > 3) {
                out.push_back(box);
            }
        }
        return out;
    }
    std::size_t placedOf(int type) const {
        std::size_t n = 0;
        for (VXBox* box : placed()) {
            n += box->getType() == type ? 1 : 0;
        }
        return n;
    }
    // Plane warnings waiting on the map.
    std::size_t warnings() const {
        std::size_t n = 0;
        for (engine::Node* child : map->getChildren()) {
            auto* sprite = dynamic_cast<engine::Sprite*>(child);
            n += sprite != nullptr && sprite->currentFrameName() == "PPlane11.png" ? 1 : 0;
        }
        return n;
    }
    void script(const std::vector<float>& draws) {
        for (float d : draws) {
            random->script({d});
        }
    }
};

// ---- gaps -----------------------------------------------------------------------------------

struct BlockCase {
    const char* name;
    float draw;
    int type;
    float rise;
};

class GapBlockTest : public PlacementTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(GapBlockTest, GapGetsExactlyOneBlockOrGem) {
    const BlockCase c = GetParam();
    map->roadEndX = 900.0f;
    map->roadHightIndex = 2;
    script({0.155f, 0.9f, c.draw});  // a 200 px gap at level 0, the height step, the block
    VXRoad* gap = map->createRoad();
    ASSERT_NE(gap, nullptr);
    ASSERT_EQ(gap->getType(), 2);
    map->createBoxOnRoad(gap);

    EXPECT_EQ(random->pending(), 0u);
    const std::vector<VXBox*> all = boxes();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->getType(), c.type);
    EXPECT_EQ(all[0]->getPosition(), Vec2(1000.0f, 150.0f + c.rise));
    EXPECT_EQ(all[0]->getLocalZOrder(), 20);
    EXPECT_EQ(all[0]->getParent(), map->getBoxBatchNode());
    EXPECT_EQ(all[0]->getMapLayer(), map);
}

INSTANTIATE_TEST_SUITE_P(Draws, GapBlockTest,
                         ::testing::Values(BlockCase{"brick at 0.05", 0.05f, 19, 0.0f},
                                           BlockCase{"gem at 0.15, raised", 0.15f, 16, 100.0f},
                                           BlockCase{"glass at 0.25", 0.25f, 20, 0.0f},
                                           BlockCase{"brick at 0.35", 0.35f, 19, 0.0f},
                                           BlockCase{"gem at a draw of 1", 1.0f, 16, 100.0f}),
                         testkit::CaseName());

// ---- roads ----------------------------------------------------------------------------------

TEST_F(PlacementTest, RoadTooShortForACrowdStillCountsAsFilled) {
    struct Case {
        std::vector<float> draws;
        std::size_t coins;
    };
    // The crowd draw, the floating type, an obstacle count of 1, obstacle type 4; only a road
    // that is not filled goes on to the coin arc over the obstacles and its buff draw.
    for (const Case& c :
         {Case{{0.0f, 0.0f, 0.5f, 0.05f}, 0u}, Case{{0.99f, 0.0f, 0.5f, 0.05f, 0.1f, 0.99f}, 3u}}) {
        SCOPED_TRACE(c.draws.front());
        clearTrack();
        VXRoad* road = addRoad(2, 1);  // 240 px: one crowd cell
        script(c.draws);
        map->createBoxOnRoad(road);
        EXPECT_EQ(random->pending(), 0u);
        EXPECT_EQ(placedOf(4), 1u);
        EXPECT_EQ(placedOf(11), c.coins);
        EXPECT_EQ(placed().size(), 1u + c.coins);
    }
}

TEST_F(PlacementTest, OneTileRoadGetsNeitherFloatingRowNorObstacles) {
    for (int hight : {1, 2}) {
        SCOPED_TRACE(hight);
        clearTrack();
        VXRoad* road = addRoad(1, hight);
        // No crowd; the largest row and obstacle counts (2 and 2, each modulo 1); no coin row.
        if (hight == 2) {
            script({0.99f, 0.99f, 0.0f, 0.99f, 0.0f, 0.9f});
        } else {
            script({0.99f, 0.0f, 0.99f, 0.0f, 0.9f});
        }
        map->createBoxOnRoad(road);
        EXPECT_EQ(random->pending(), 0u);
        EXPECT_TRUE(placed().empty());
        EXPECT_EQ(warnings(), 0u);
    }
}

TEST_F(PlacementTest, HighRoadFloatingRowHangsFiftyPixelsAboveTheRoad) {
    struct Case {
        float typeDraw;
        int type;
    };
    for (const Case& c : {Case{0.05f, 9}, Case{0.15f, 10}, Case{0.25f, 11}}) {
        SCOPED_TRACE(c.type);
        clearTrack();
        VXRoad* road = addRoad(4, 2);
        const float cx = road->getPositionX();
        // No crowd; a row of 2; its type; the flat coin row (then its buff draw).
        script({0.99f, 0.7f, c.typeDraw, 0.1f, 0.0f});
        map->createBoxOnRoad(road);
        EXPECT_EQ(random->pending(), 0u);

        std::vector<VXBox*> row;
        std::vector<VXBox*> coins;
        for (VXBox* box : placed()) {
            (box->getLocalZOrder() == 15 ? row : coins).push_back(box);
        }
        ASSERT_EQ(row.size(), 2u);
        const engine::Size size = row[0]->getContentSize();
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(row[i]->getType(), c.type);
            EXPECT_FLOAT_EQ(row[i]->getPositionX(),
                            cx + size.width * (static_cast<float>(i) - 0.5f));
            EXPECT_FLOAT_EQ(row[i]->getBoundingBox().minY(), 150.0f + 50.0f);
        }
        // The almost flat row just above the road over its whole width: 384 / 33 -> 12 coins.
        ASSERT_EQ(coins.size(), 12u);
        for (std::size_t i = 0; i < coins.size(); ++i) {
            EXPECT_EQ(coins[i]->getType(), 11);
            EXPECT_FLOAT_EQ(coins[i]->getPositionX(),
                            road->getLeftPos().x + 33.0f * static_cast<float>(i));
            EXPECT_NEAR(coins[i]->getPositionY(), 170.0f, 0.25f);
        }
        EXPECT_EQ(placedOf(4) + placedOf(5) + placedOf(6), 0u) << "a row means no obstacles";
        EXPECT_EQ(warnings(), 0u) << "a row means no plane";
    }
}

struct ObstacleCase {
    const char* name;
    float roadWidthPx;
    float typeDraw;
    int type;
    std::size_t count;
};

class ObstacleCountTest : public PlacementTest,
                          public ::testing::WithParamInterface<ObstacleCase> {};

TEST_P(ObstacleCountTest, ObstaclesThatWouldNotFitAreCutToTheRoadWidth) {
    const ObstacleCase c = GetParam();
    VXRoad* road = addRoad(4, 1);
    // A road narrower than its tiles, so that three obstacles may not fit.
    road->setContentSize(engine::Size(c.roadWidthPx, road->getContentSize().height));
    const float cx = road->getPositionX();
    // No crowd; the floating type; no plane; a count of 3 % 4; the type; no coin arc.
    script({0.99f, 0.0f, 0.99f, 1.0f, c.typeDraw, 0.9f});
    map->createBoxOnRoad(road);
    EXPECT_EQ(random->pending(), 0u);

    const std::vector<VXBox*> obstacles = placed();
    ASSERT_EQ(obstacles.size(), c.count) << "the measuring probe is never placed";
    const float bw = obstacles[0]->getContentSize().width;
    const float half = static_cast<float>(c.count / 2);
    for (std::size_t i = 0; i < obstacles.size(); ++i) {
        const auto fi = static_cast<float>(i);
        EXPECT_EQ(obstacles[i]->getType(), c.type);
        EXPECT_EQ(obstacles[i]->getLocalZOrder(), 15);
        EXPECT_FLOAT_EQ(obstacles[i]->getPositionX(), cx + bw * (fi + 0.5f - half) + 20.0f * fi);
        EXPECT_FLOAT_EQ(obstacles[i]->getBoundingBox().minY(), 120.0f - 12.0f) << "sunk 12 px";
    }
}

// Obstacles are 56, 64 and 72 px wide: three fit on 200 px unless they are 72 wide, when
// (int)(200 / 72 - 1) = 1 stays; on 150 px three 64 px ones give way to one.
INSTANTIATE_TEST_SUITE_P(
    Widths, ObstacleCountTest,
    ::testing::Values(ObstacleCase{"three of 56 px on 200 px", 200.0f, 0.05f, 4, 3},
                      ObstacleCase{"one of 72 px on 200 px", 200.0f, 0.25f, 6, 1},
                      ObstacleCase{"three of 64 px on 200 px", 200.0f, 0.15f, 5, 3},
                      ObstacleCase{"one of 64 px on 150 px", 150.0f, 0.15f, 5, 1},
                      ObstacleCase{"three of 72 px on the whole road", roadWidth(4), 0.25f, 6, 3}),
    testkit::CaseName());

struct PlaneCase {
    const char* name;
    int level;
    int tiles;
    std::vector<float> draws;
    std::size_t warnings;
};

class PlaneThresholdTest : public PlacementTest, public ::testing::WithParamInterface<PlaneCase> {};

TEST_P(PlaneThresholdTest, PlaneWarningOddsGrowWithTheLevel) {
    const PlaneCase c = GetParam();
    map->setMapLevel(c.level);
    VXRoad* road = addRoad(c.tiles, 1);
    script(c.draws);
    map->createBoxOnRoad(road);
    EXPECT_EQ(random->pending(), 0u);
    EXPECT_EQ(warnings(), c.warnings);
    EXPECT_TRUE(placed().empty()) << "the plane itself comes later";
}

// Draws: no crowd, the floating type, [the plane draw,] no obstacles, their type, no coin row.
INSTANTIATE_TEST_SUITE_P(
    Levels, PlaneThresholdTest,
    ::testing::Values(
        PlaneCase{"level 0 under 0.1", 0, 4, {0.99f, 0.0f, 0.095f, 0.0f, 0.0f, 0.9f}, 1},
        PlaneCase{"level 0 over 0.1", 0, 4, {0.99f, 0.0f, 0.105f, 0.0f, 0.0f, 0.9f}, 0},
        PlaneCase{"level 3 under 0.55", 3, 4, {0.99f, 0.0f, 0.545f, 0.0f, 0.0f, 0.9f}, 1},
        PlaneCase{"level 3 over 0.55", 3, 4, {0.99f, 0.0f, 0.555f, 0.0f, 0.0f, 0.9f}, 0},
        PlaneCase{"level 6 under 1", 6, 4, {0.99f, 0.0f, 0.995f, 0.0f, 0.0f, 0.9f}, 1},
        PlaneCase{"level 6 at a draw of 1", 6, 4, {0.99f, 0.0f, 1.0f, 0.0f, 0.0f, 0.9f}, 1},
        PlaneCase{"level 9 at a draw of 1", 9, 16, {0.99f, 0.0f, 1.0f, 0.0f, 0.0f, 0.9f}, 1},
        PlaneCase{"level 9 on three tiles, none", 9, 3, {0.99f, 0.0f, 0.0f, 0.0f, 0.9f}, 0}),
    testkit::CaseName());

struct SpringArcCase {
    const char* name;
    float arcDraw;
    std::size_t coins;
    float firstX;  // from the road's left end
    float firstY;  // above the road's top
};

class SpringArcTest : public PlacementTest, public ::testing::WithParamInterface<SpringArcCase> {};

TEST_P(SpringArcTest, LowRoadGetsASpringInTheMiddleAndOneOfFourArcs) {
    const SpringArcCase c = GetParam();
    VXRoad* road = addRoad(8, 0);  // 672 px
    const float left = road->getLeftPos().x;
    // No crowd; an arc; which one; its buff draws (none); the floating type; no plane.
    script({0.99f, 0.1f, c.arcDraw, 0.99f, 0.99f, 0.0f, 0.99f});
    map->createBoxOnRoad(road);

    const std::vector<VXBox*> springs = boxes(8);
    ASSERT_EQ(springs.size(), 1u);
    EXPECT_FLOAT_EQ(springs[0]->getPositionX(), left + 336.0f);
    EXPECT_FLOAT_EQ(springs[0]->getBoundingBox().minY(), 90.0f) << "stands on the road";
    EXPECT_EQ(springs[0]->getLocalZOrder(), 15);

    const std::vector<VXBox*> coins = boxes(11);
    ASSERT_EQ(coins.size(), c.coins);
    EXPECT_FLOAT_EQ(coins[0]->getPositionX(), left + c.firstX);
    EXPECT_FLOAT_EQ(coins[0]->getPositionY(), 90.0f + c.firstY);
    EXPECT_EQ(placed().size(), 1u + c.coins) << "no obstacles on a low road";
}

// Arcs over a 672 px road with a 48 px spring: the whole width (21 coins), two short arcs of
// 36 px (2 coins each), half the width from the spring (11) and a wave over the whole width.
INSTANTIATE_TEST_SUITE_P(
    Arcs, SpringArcTest,
    ::testing::Values(SpringArcCase{"the whole width", 0.05f, 21u, 0.0f, 48.0f},
                      SpringArcCase{"two short arcs", 0.15f, 4u, 0.0f, 48.0f},
                      SpringArcCase{"half from the spring", 0.25f, 11u, 336.0f, 78.0f},
                      SpringArcCase{"a wave", 0.35f, 21u, 0.0f, 98.0f}),
    testkit::CaseName());

// ---- crowds -----------------------------------------------------------------------------

// The coins of the track drawn as a grid of 33 px cells from `origin` (bottom left), top row
// first: "1" a coin, "." nothing.
std::vector<std::string> coinGrid(const std::vector<VXBox*>& coins, Vec2 origin, int columns,
                                  int rows) {
    std::vector<std::string> grid(static_cast<std::size_t>(rows),
                                  std::string(static_cast<std::size_t>(columns), '.'));
    for (VXBox* coin : coins) {
        const float fx = (coin->getPositionX() - origin.x) / 33.0f;
        const float fy = (coin->getPositionY() - origin.y) / 33.0f;
        const long col = std::lround(fx);
        const long row = rows - 1 - std::lround(fy);
        if (std::fabs(fx - static_cast<float>(col)) > 0.01f || col < 0 || col >= columns ||
            row < 0 || row >= rows) {
            ADD_FAILURE() << "coin off the grid at " << coin->getPositionX() << ", "
                          << coin->getPositionY();
            continue;
        }
        grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = '1';
    }
    return grid;
}

struct WordCase {
    const char* name;
    float span;
    float wordDraw;
    std::vector<std::string> picture;
};

class WordTest : public PlacementTest, public ::testing::WithParamInterface<WordCase> {};

TEST_P(WordTest, FiveCrowdsSpellAWord) {
    const WordCase c = GetParam();
    script({0.0f, c.wordDraw});
    EXPECT_TRUE(map->createBoxInRect(Vec2(100.0f, 300.0f), Vec2(100.0f + c.span, 300.0f), false));
    EXPECT_EQ(random->pending(), 0u);
    // Five crowds of five columns, centred on the span.
    const Vec2 origin(100.0f + c.span / 2.0f - 412.5f, 300.0f);
    EXPECT_EQ(coinGrid(boxes(11), origin, 25, 7), c.picture);
    for (VXBox* coin : boxes(11)) {
        EXPECT_EQ(coin->getLocalZOrder(), 20);
    }
}

// Crowds stand 165 px apart, one coin step after the last column of the one before, so the
// letters of a word follow each other without an empty column.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Words, WordTest, ::testing::Values(
    WordCase{"HELLO", 1155.0f, 0.9f, {
        "1...1111111....1.....111.",
        "1...11....1....1....1...1",
        "1...11....1....1....1...1",
        "111111111.1....1....1...1",
        "1...11....1....1....1...1",
        "1...11....1....1....1...1",
        "1...1111111111111111.111."}},
    WordCase{"HAPPY", 1319.0f, 0.1f, {
        "1...1.111.1111.1111.1...1",
        "1...11...11...11...11...1",
        "1...11...11...11...1.1.1.",
        "11111111111111.1111...1..",
        "1...11...11....1......1..",
        "1...11...11....1......1..",
        "1...11...11....1......1.."}}),
    testkit::CaseName());
// clang-format on

TEST_F(PlacementTest, CrowdCountFollowsTheSpanInCellsOf165) {
    struct Case {
        float span;
        bool force;
        std::vector<float> draws;  // the crowd draw, then one figure draw per crowd
        bool result;
        std::size_t coins;
    };
    // Figure 5 (draw 0.045 -> pattern 43) has five coins and no buff cell.
    for (const Case& c :
         {Case{494.0f, false, {0.0f}, true, 0u}, Case{495.0f, false, {0.0f, 0.045f}, true, 5u},
          Case{1320.0f, false, {0.0f, 0.045f, 0.045f, 0.045f, 0.045f, 0.045f, 0.045f}, true, 30u},
          Case{1155.0f, false, {0.21f}, false, 0u},
          Case{495.0f, true, {0.99f, 0.045f}, true, 5u}}) {
        SCOPED_TRACE(c.span);
        clearTrack();
        script(c.draws);
        EXPECT_EQ(map->createBoxInRect(Vec2(0.0f, 200.0f), Vec2(c.span, 200.0f), c.force),
                  c.result);
        EXPECT_EQ(random->pending(), 0u);
        EXPECT_EQ(boxes().size(), c.coins);
    }
}

TEST_F(PlacementTest, BuffCellsHoldABuffAtTheLevelsOddsElseACoin) {
    struct Case {
        int level;
        std::vector<float> draws;  // the buff cell's draw [and the buff type draw]
        int centreType;
    };
    // Figure 2 (pattern 40): twenty coins around one buff cell in its middle.
    for (const Case& c : {Case{0, {0.05f, 0.1f}, 13}, Case{0, {0.15f}, 11},
                          Case{8, {0.45f, 0.65f}, 16}, Case{8, {0.55f}, 11}}) {
        SCOPED_TRACE(c.level);
        clearTrack();
        map->setMapLevel(c.level);
        script(c.draws);
        map->createBoxCrowd(Vec2(100.0f, 100.0f), 40);
        EXPECT_EQ(random->pending(), 0u);
        EXPECT_EQ(boxes().size(), 21u);
        EXPECT_EQ(countOf(11), c.centreType == 11 ? 21u : 20u);
        for (VXBox* box : boxes()) {
            if (box->getPosition() == Vec2(166.0f, 199.0f)) {
                EXPECT_EQ(box->getType(), c.centreType);
                EXPECT_EQ(box->getLocalZOrder(), c.centreType == 11 ? 20 : 21);
            }
        }
    }
}

TEST_F(PlacementTest, BuffDrawAndCrowdCells) {
    struct BuffCase {
        float draw;
        int type;
    };
    for (const BuffCase& c : {BuffCase{0.0f, 13}, BuffCase{0.2f, 13}, BuffCase{0.21f, 14},
                              BuffCase{0.4f, 14}, BuffCase{0.5f, 15}, BuffCase{0.65f, 16},
                              BuffCase{0.7f, 16}, BuffCase{0.71f, 17}, BuffCase{1.0f, 17}}) {
        random->script({c.draw});
        EXPECT_EQ(map->getRandomBuffInBoxCrowd(), c.type) << c.draw;
    }

    struct CellCase {
        int pattern, row, column, value;
    };
    for (const CellCase& c : {CellCase{10, 0, 0, 0}, CellCase{10, 0, 1, 1}, CellCase{39, 3, 2, 2},
                              CellCase{48, 6, 2, 1}, CellCase{-1, 0, 0, 0}, CellCase{49, 0, 0, 0},
                              CellCase{0, 7, 0, 0}, CellCase{0, 0, 5, 0}, CellCase{0, -1, 1, 0}}) {
        EXPECT_EQ(map->getPosValue(c.pattern, c.row, c.column), c.value)
            << c.pattern << " " << c.row << " " << c.column;
    }
}

// ---- sine rows ----------------------------------------------------------------------------

TEST_F(PlacementTest, SineRowPlacesCoins33ApartAndAlwaysAtLeastOne) {
    struct Case {
        float length;
        float step;
        std::size_t coins;
    };
    for (const Case& c :
         {Case{0.0f, 0.0f, 1u}, Case{-50.0f, 0.0f, 1u}, Case{0.0f, 0.5f, 1u}, Case{66.0f, 0.0f, 2u},
          Case{67.0f, 0.0f, 3u}, Case{100.0f, 0.0f, 4u}, Case{100.0f, -0.5f, 4u}}) {
        SCOPED_TRACE(std::to_string(c.length) + " " + std::to_string(c.step));
        clearTrack();
        random->script({0.99f});  // no buff
        map->addGameCoinInSin(Vec2(200.0f, 300.0f), 40.0f, c.length, c.step, true);
        const std::vector<VXBox*> coins = boxes(11);
        ASSERT_EQ(coins.size(), c.coins);
        EXPECT_EQ(coins[0]->getPosition(), Vec2(200.0f, 300.0f));
        for (std::size_t i = 0; i < coins.size(); ++i) {
            EXPECT_FLOAT_EQ(coins[i]->getPositionX(), 200.0f + 33.0f * static_cast<float>(i));
            // Half a sine period over the length rises and comes back; a negative step dips.
            const float rise = coins[i]->getPositionY() - 300.0f;
            if (c.step < 0.0f) {
                EXPECT_LE(rise, 0.0f);
            } else {
                EXPECT_GE(rise, 0.0f);
                EXPECT_LE(rise, 40.0f);
            }
        }
    }

    // Over 100 px with step 0 the curve is half a period: its middle coins stand high, near
    // sin(33 x 3.14 / (100 / 33)) x 40.
    clearTrack();
    random->script({0.99f});
    map->addGameCoinInSin(Vec2(0.0f, 0.0f), 40.0f, 100.0f, 0.0f, false);
    EXPECT_NEAR(boxes(11)[1]->getPositionY(), 40.0f * std::sin(3.14 / (100.0 / 33.0)), 1e-3);
    EXPECT_NEAR(boxes(11)[3]->getPositionY(), 40.0f * std::sin(3.0 * 3.14 / (100.0 / 33.0)), 1e-3);
}

TEST_F(PlacementTest, SineRowBuffSitsOnTheMiddleCoin) {
    struct Case {
        bool withBuff;
        float draw;
        bool buff;
    };
    for (const Case& c :
         {Case{true, 0.05f, true}, Case{true, 0.15f, false}, Case{false, 0.05f, false}}) {
        clearTrack();
        if (c.buff) {
            random->script({c.draw, 0.5f});  // odds, then the magnet prop
        } else {
            random->script({c.draw});
        }
        map->addGameCoinInSin(Vec2(0.0f, 100.0f), 20.0f, 100.0f, 0.001f, c.withBuff);
        EXPECT_EQ(random->pending(), 0u);
        ASSERT_EQ(countOf(11), 4u);
        EXPECT_EQ(countOf(15), c.buff ? 1u : 0u);
        if (c.buff) {
            EXPECT_EQ(boxes(15)[0]->getPosition(), boxes(11)[2]->getPosition());
            EXPECT_EQ(boxes(15)[0]->getLocalZOrder(), 21);
        }
    }
}

}  // namespace
}  // namespace worldtest

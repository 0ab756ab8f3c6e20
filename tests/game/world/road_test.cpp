// Road segments: the tile row, the heights, the collision box and the drawing of a road.

#include <string>
#include <vector>

#include "engine/Render.h"
#include "engine/SpriteFrames.h"
#include "world_fixture.h"

namespace worldtest {
namespace {

using testkit::PrintTo;

using engine::Vec2;

// Builds road segments directly or through the map fixture and checks what other code relies on:
// tile order, standing height, end points, drawn output and the fallback for bad arguments. A road
// takes two steps, createRoad and then initRoad, and can be stood on only after the second. The
// parameterized test covers the geometry, while the plain tests cover drawing and out-of-range
// input.
class RoadTest : public WorldTest {};

struct TileRowCase {
    const char* name;
    int type;
    // Counts middle tiles only; the two end caps come on top, so 3 tiles means 5 entries in
    // frames.
    int tiles;
    int hight;
    std::vector<std::string> frames;
    // Y of the top edge in pixels: height index 0 gives 90, 1 gives 120 and 2 gives 150.
    int hightLine;
};

class TileRowTest : public WorldTest, public ::testing::WithParamInterface<TileRowCase> {};

TEST_P(TileRowTest, CapsAroundAlternatingMiddleTilesAtTheHeightsTopLine) {
    const TileRowCase c = GetParam();
    VXRoad* road = VXRoad::createRoad(c.type);
    ASSERT_NE(road, nullptr);
    EXPECT_FALSE(road->getIsCanStand()) << "not before it is built";
    road->initRoad(c.type, c.tiles, c.hight);

    EXPECT_EQ(road->getType(), c.type);
    EXPECT_EQ(road->getRoadLength(), c.tiles);
    EXPECT_EQ(road->getHight(), c.hight);
    EXPECT_EQ(road->getHightLine(), c.hightLine);
    EXPECT_TRUE(road->getIsCanStand());
    EXPECT_FALSE(road->getIsPervious());
    // Hides only the road's own picture; the child tiles must not inherit this, which the drawing
    // test below checks.
    EXPECT_EQ(road->getOpacity(), 0);
    EXPECT_EQ(road->getLengthLine(), static_cast<int>(roadWidth(c.tiles)));
    // The box is 15 px lower than a tile, so the edge things stand on lies below the top of the
    // tile picture.
    EXPECT_EQ(road->getContentSize(), engine::Size(roadWidth(c.tiles), kTileHeight - 15.0f));
    EXPECT_EQ(road->getAnchorPoint(), Vec2(0.5f, 0.5f));

    const auto& tiles = road->getChildren();
    // Must stop the test on a mismatch, because the loop indexes frames by the tile's position.
    ASSERT_EQ(tiles.size(), c.frames.size());
    float x = 0.0f;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        SCOPED_TRACE("tile " + std::to_string(i));
        auto* tile = dynamic_cast<engine::Sprite*>(tiles[i]);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->getSpriteFrame(), engine::FrameLibrary::instance().frame(c.frames[i]));
        EXPECT_EQ(tile->getAnchorPoint(), Vec2(0.0f, 0.0f));
        EXPECT_EQ(tile->getPosition(), Vec2(x, 0.0f));
        // Summing the real widths makes a gap or an overlap between neighbours fail at the next
        // tile.
        x += tile->getContentSize().width;
    }

    // Placed as the map places it, its top edge is the top line and its ends are the row's.
    road->setPosition(300.0f, static_cast<float>(c.hightLine) - road->getContentSize().height / 2);
    EXPECT_FLOAT_EQ(road->getBoundingBox().maxY(), static_cast<float>(c.hightLine));
    // Both end points carry the y of the road's centre, not of its top edge.
    EXPECT_EQ(road->getLeftPos(), Vec2(300.0f - roadWidth(c.tiles) / 2, road->getPositionY()));
    EXPECT_EQ(road->getRightPos(), Vec2(300.0f + roadWidth(c.tiles) / 2, road->getPositionY()));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TileRowTest,
    ::testing::Values(TileRowCase{"one tile, low",
                                  1,
                                  1,
                                  0,
                                  {"TileMap_0_0.png", "TileMap_0_1.png", "TileMap_0_3.png"},
                                  90},
                      TileRowCase{"three tiles, middle",
                                  1,
                                  3,
                                  1,
                                  {"TileMap_0_0.png", "TileMap_0_1.png", "TileMap_0_2.png",
                                   "TileMap_0_1.png", "TileMap_0_3.png"},
                                  120},
                      TileRowCase{
                          "gold road of four tiles, high",
                          3,
                          4,
                          2,
                          {"TileMap_gold_0_0.png", "TileMap_gold_0_1.png", "TileMap_gold_0_2.png",
                           "TileMap_gold_0_1.png", "TileMap_gold_0_2.png", "TileMap_gold_0_3.png"},
                          150}),
    testkit::CaseName());

TEST_F(RoadTest, TransparentRoadStillShowsItsTilesAtFullOpacity) {
    ASSERT_NE(makeMap(), nullptr);
    clearTrack();
    VXRoad* road = addRoad(2, 0, 100.0f);
    ASSERT_NE(road, nullptr);

    engine::DrawList list;
    road->visit(list, engine::Transform::identity(), 1.0f);
    // Two middle tiles plus two caps make four commands; a fifth would mean the transparent parent
    // was drawn too.
    ASSERT_EQ(list.size(), 4u) << "the four tiles and nothing of the road's own picture";
    for (const engine::DrawCommand& command : list.commands()) {
        EXPECT_EQ(command.color.a, 255);
    }
    road->setVisible(false);
    // Without this the four commands of the first visit would still be counted.
    list.clear();
    road->visit(list, engine::Transform::identity(), 1.0f);
    EXPECT_EQ(list.size(), 0u);
}

TEST_F(RoadTest, OutOfRangeHeightOrTypeIsLoggedAndKeptInsideTheTables) {
    VXRoad* high = VXRoad::createRoad(1);
    ASSERT_NE(high, nullptr);
    high->initRoad(1, 2, 7);
    // Index 7 falls back to the highest line, the same 150 that index 2 gives.
    EXPECT_EQ(high->getHightLine(), 150);
    EXPECT_EQ(logs->count("height index 7"), 1u);

    VXRoad* odd = VXRoad::createRoad(5);
    ASSERT_NE(odd, nullptr);
    odd->initRoad(5, 2, 0);
    // An unknown type still yields a usable object, but with no children and zero length, and the
    // log reports it once.
    EXPECT_EQ(odd->getChildrenCount(), 0u);
    EXPECT_EQ(odd->getLengthLine(), 0);
    EXPECT_EQ(logs->count("road type 5 has no tiles"), 1u);
}

}  // namespace
}  // namespace worldtest

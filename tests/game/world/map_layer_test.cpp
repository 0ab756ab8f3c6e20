// The map layer's own work: the start staircase, the next segment, the per-frame step, speed,
// boosts, the map level and the background theme.

#include <cmath>
#include <string>
#include <vector>

#include "GameData.h"
#include "engine/FileSystem.h"
#include "engine/SpriteFrames.h"
#include "engine/Stage.h"
#include "engine/Texture.h"
#include "world/VXAutoScrollLayer.h"
#include "world/VXEffectLayer.h"
#include "world_fixture.h"

namespace worldtest {
namespace {

using testkit::PrintTo;

using engine::Vec2;

// These tests check how the map lays its track, moves it and dresses the background. The three
// edge helpers turn a box's position, taken as its centre, into its top, left and right edges.
// Most tests make a map, often clear the track and set its fields by hand, script the random
// draws, and then call a single builder or one update so that the result can be worked out
// exactly. Draws must be scripted in the order in which the map uses them, and before the call
// that uses them. Others step the whole stage, which also runs the boost timer and the background
// strips.
float topOf(const VXBox* box) {
    return box->getPositionY() + box->getContentSize().height / 2.0f;
}
float leftOf(const VXBox* box) {
    return box->getPositionX() - box->getContentSize().width / 2.0f;
}
float rightOf(const VXBox* box) {
    return box->getPositionX() + box->getContentSize().width / 2.0f;
}

class MapLayerTest : public WorldTest {};

// ---- the start staircase ------------------------------------------------------------------

struct StaircaseCase {
    const char* name;
    float screenWidth;
    // The number of roads expected for this screen width.
    int roads;
};

class StaircaseTest : public WorldTest, public ::testing::WithParamInterface<StaircaseCase> {};

TEST_P(StaircaseTest, TwelveTileRoadsAlternateLowAndMiddleOverlappingPastTheRightEdge) {
    const StaircaseCase c = GetParam();
    // The width must be set before the map is made, because the start staircase is laid out during
    // creation and is as long as the screen needs.
    engine::Stage::instance().setDesignResolution(c.screenWidth, 480.0f,
                                                  engine::ResolutionPolicy::ExactFit);
    ASSERT_NE(makeMap(), nullptr);

    const std::vector<VXBox*> track = boxes();
    ASSERT_EQ(track.size(), static_cast<std::size_t>(c.roads)) << "only roads, no boxes on them";
    // Each road starts 34 px before the last one ends, so left edges lie one road width less 34
    // apart.
    const float advance = roadWidth(12) - 34.0f;
    for (std::size_t i = 0; i < track.size(); ++i) {
        SCOPED_TRACE("road " + std::to_string(i));
        auto* road = dynamic_cast<VXRoad*>(track[i]);
        ASSERT_NE(road, nullptr);
        EXPECT_EQ(road->getType(), 1);
        EXPECT_EQ(road->getRoadLength(), 12);
        // Even roads take height index 0 with the top line at 90, odd ones index 1 with the line
        // at 120.
        EXPECT_EQ(road->getHight(), static_cast<int>(i % 2));
        EXPECT_EQ(road->getHightLine(), i % 2 == 0 ? 90 : 120);
        EXPECT_FLOAT_EQ(topOf(road), static_cast<float>(road->getHightLine()));
        EXPECT_FLOAT_EQ(leftOf(road), advance * static_cast<float>(i));
        EXPECT_EQ(road->getParent(), map->getBoxBatchNode());
        EXPECT_EQ(road->getLocalZOrder(), 10);
        if (i > 0) {
            EXPECT_FLOAT_EQ(rightOf(track[i - 1]) - leftOf(road), 34.0f) << "overlap";
        }
    }
    // Together the two checks say that the staircase is just long enough: the last road reaches
    // past the right edge but starts no further than on it. At 1852 px the third road starts at 2
    // * 926 = 1852, which is why equality is allowed.
    EXPECT_GT(rightOf(track.back()), c.screenWidth);
    EXPECT_LE(leftOf(track.back()), c.screenWidth);
    // The track end counts each road without its overlap. With one road it is 926 although the
    // road's right edge is at 960, and the next piece starts at 926.
    EXPECT_FLOAT_EQ(map->roadEndX, advance * static_cast<float>(c.roads));
    EXPECT_EQ(map->roadHightIndex, c.roads);
}

// One start road is 960 px wide and advances the track by 926: the game's 800 px screen needs
// one; wider screens more, and a track end exactly on the edge still needs another road.
INSTANTIATE_TEST_SUITE_P(
    ScreenWidths, StaircaseTest,
    ::testing::Values(StaircaseCase{"the game's 800 px", 800.0f, 1},
                      StaircaseCase{"1800 px", 1800.0f, 2}, StaircaseCase{"1851 px", 1851.0f, 2},
                      StaircaseCase{"1852 px, the end on the edge", 1852.0f, 3},
                      StaircaseCase{"2800 px", 2800.0f, 4}),
    testkit::CaseName());

// ---- the next segment -----------------------------------------------------------------------

struct SegmentCase {
    // The height draw is not part of a case, since every case uses the same one.
    const char* name;
    int level;
    bool lastWasGap;
    std::vector<float> draws;  // the entry draws; the height draw follows
    int kind;                  // 1 road, 2 gap
    int size;                  // middle tiles or gap pixels
};

class SegmentTest : public WorldTest, public ::testing::WithParamInterface<SegmentCase> {};

TEST_P(SegmentTest, DrawsTheLevelsEntryAndPlacesItAtTheTrackEnd) {
    const SegmentCase c = GetParam();
    ASSERT_NE(makeMap(), nullptr);
    clearTrack();
    map->roadEndX = 500.0f;
    map->roadHightIndex = 4;  // taken modulo 3: height index 1
    map->setMapLevel(c.level);
    map->lastRoadIsGap = c.lastWasGap ? 1 : 0;
    // One draw picks the entry. A second one is used only when a gap comes up straight after a gap
    // and has to be drawn again.
    for (float d : c.draws) {
        random->script({d});
    }
    random->script({0.9f});

    VXRoad* segment = map->createRoad();
    ASSERT_NE(segment, nullptr);
    // A draw left over would mean that the redraw did not happen, and the height step would then
    // have used the wrong number.
    EXPECT_EQ(random->pending(), 0u) << "every scripted draw was used";
    if (c.kind == 2) {
        EXPECT_EQ(segment->getType(), 2);
        EXPECT_EQ(map->lastRoadIsGap, 1);
        // A gap's length counts units of 50 px, so 200 px gives 4 and 300 px gives 6.
        EXPECT_EQ(segment->getRoadLength(), c.size / 50);
        EXPECT_EQ(segment->getHightLine(), 120);
        EXPECT_FLOAT_EQ(segment->getContentSize().width, static_cast<float>(c.size));
        EXPECT_FLOAT_EQ(segment->getContentSize().height, 32.0f);
        // The position is the gap's centre: a 200 px gap from 500 sits at 600. Its y is the height
        // line itself, whereas a road hangs with its top edge on the line.
        EXPECT_FLOAT_EQ(segment->getPositionX(), 500.0f + static_cast<float>(c.size / 2));
        EXPECT_FLOAT_EQ(segment->getPositionY(), 120.0f);
        // A gap moves the track end by its full width; only roads take off the 34 px overlap.
        EXPECT_FLOAT_EQ(map->roadEndX, 500.0f + static_cast<float>(c.size));
        EXPECT_TRUE(boxes().empty()) << "a gap marker is not on the track";
        EXPECT_EQ(segment->getParent(), nullptr);
    } else {
        // A road sets lastRoadIsGap back to 0, which lets the next draw be a gap again.
        EXPECT_EQ(segment->getType(), 1);
        EXPECT_EQ(map->lastRoadIsGap, 0);
        EXPECT_EQ(segment->getRoadLength(), c.size);
        EXPECT_EQ(segment->getHight(), 1);
        EXPECT_FLOAT_EQ(leftOf(segment), 500.0f);
        EXPECT_FLOAT_EQ(topOf(segment), 120.0f);
        EXPECT_FLOAT_EQ(map->roadEndX, 500.0f + roadWidth(c.size) - 34.0f);
        EXPECT_EQ(boxes(), std::vector<VXBox*>{segment});
        EXPECT_EQ(segment->getParent(), map->getBoxBatchNode());
    }
    // Roads and gaps step the height alike: 4 modulo 3 is 1, and the draw of 0.9 makes it 2.
    EXPECT_EQ(map->roadHightIndex, 2) << "1, then one up for a draw above 0.5";
}

// The redraw shows best at level 0: a draw of 0.155 gives a 200 px gap after a road, but after a
// gap it is thrown away and the next draw, 0.275, gives a road of 7 tiles.
INSTANTIATE_TEST_SUITE_P(
    Draws, SegmentTest,
    ::testing::Values(SegmentCase{"RoadEntry", 1, false, {0.075f}, 1, 16},
                      SegmentCase{"GapEntry", 0, false, {0.155f}, 2, 200},
                      SegmentCase{"WideGapAtLevel6", 6, false, {0.135f}, 2, 300},
                      SegmentCase{"DrawOfOneIsEntry0", 9, false, {1.0f}, 1, 3},
                      SegmentCase{
                          "GapAfterGapIsRedrawnAmongRoads", 0, true, {0.155f, 0.275f}, 1, 7},
                      SegmentCase{"GapAfterGapAtLevel9", 9, true, {0.195f, 0.995f}, 1, 1},
                      SegmentCase{"RoadAfterGapIsKept", 0, true, {0.055f}, 1, 8}),
    testkit::CaseName());

// A draw above 0.5 adds one to the height index and any other draw adds two. With three heights
// neither step leads back to the same one. The first part checks the step with set draws, the
// second checks the outcome over many random segments.
TEST_F(MapLayerTest, HeightStepsByOneOrTwoSoNeighboursNeverShareAHeight) {
    ASSERT_NE(makeMap(), nullptr);
    clearTrack();
    struct Case {
        int index;
        float draw;
        int next;
    };
    // The old index is reduced modulo 3 before the step, but the sum is not: 2 goes to 3, and 5
    // counts as 2 and goes to 4. The draw of exactly 0.5 belongs to the step of two.
    for (const Case& c :
         {Case{0, 0.51f, 1}, Case{0, 0.5f, 2}, Case{2, 0.9f, 3}, Case{5, 0.1f, 4}}) {
        map->roadHightIndex = c.index;
        map->lastRoadIsGap = 0;
        // The first number is the entry draw and the second the height draw.
        random->script({0.0f, c.draw});  // entry 0 is a road at every level
        ASSERT_NE(map->createRoad(), nullptr);
        EXPECT_EQ(map->roadHightIndex, c.next) << "from " << c.index << " with " << c.draw;
    }

    // Many segments at every level from the seeded source: no two gaps in a row, and every
    // segment's top line differs from the one before.
    map->roadEndX = 0.0f;
    // No height line is -1, so the first segment has nothing to clash with.
    int lastTop = -1;
    bool lastGap = false;
    int gaps = 0;
    for (int i = 0; i < 3000; ++i) {
        // 300 segments at each level from 0 to 9.
        map->setMapLevel(i / 300);
        VXRoad* segment = map->createRoad();
        ASSERT_NE(segment, nullptr);
        const bool gap = segment->getType() == 2;
        EXPECT_FALSE(gap && lastGap) << "segment " << i;
        EXPECT_NE(segment->getHightLine(), lastTop) << "segment " << i;
        lastTop = segment->getHightLine();
        lastGap = gap;
        gaps += gap ? 1 : 0;
    }
    // Without a single gap the check for two in a row would pass without testing anything.
    EXPECT_GT(gaps, 0);
}

// ---- the per-frame step ---------------------------------------------------------------------

TEST_F(MapLayerTest, MapLevelFollowsTheDistanceEvery16000Pixels) {
    ASSERT_NE(makeMap(), nullptr);
    struct Case {
        float distance;
        int level;
    };
    // The level is the whole number of 16000 px stretches, held between 0 and 9: 8.5 stretches
    // give 8, and 50 give 9. The huge and infinite distances must end at 9 and NaN at 0, so the
    // value has to be limited before it becomes an int.
    for (const Case& c :
         {Case{0.0f, 0}, Case{15999.0f, 0}, Case{16000.0f, 1}, Case{8.5f * 16000.0f, 8},
          Case{9.0f * 16000.0f, 9}, Case{50.0f * 16000.0f, 9}, Case{3.0e38f, 9}, Case{-5.0f, 0},
          Case{NAN, 0}, Case{INFINITY, 9}, Case{-INFINITY, 0}}) {
        map->runDistance = c.distance;
        map->updateMapLevel();
        EXPECT_EQ(map->getMapLevel(), c.level) << c.distance;
    }
}

TEST_F(MapLayerTest, StoppedMapMovesNothingCountsNothingAndKeepsItsSpeed) {
    ASSERT_NE(makeMap(), nullptr);
    map->setIsMapStop(true);
    map->runDistance = 1234.0f;
    VXBox* road = boxes().front();
    const Vec2 before = road->getPosition();
    const float roadEnd = map->roadEndX;
    const float stripX = map->bgLayers[0]->getPositionX();

    // Half a second through the stage, then one update called directly: the stop has to hold on
    // both ways.
    step(30);
    map->update(0.5f);

    EXPECT_EQ(road->getPosition(), before);
    EXPECT_FLOAT_EQ(map->runDistance, 1234.0f);
    // Thirty running frames would have raised the speed to about 450.3.
    EXPECT_FLOAT_EQ(map->getSpeed(), 450.0f);
    EXPECT_FLOAT_EQ(map->roadEndX, roadEnd);
    EXPECT_EQ(boxes().size(), 1u);
    // The strips scroll by their own update, so stopping the map does not stop them. At -4.5 px a
    // second the first one drifts about 2.25 px here.
    EXPECT_LT(map->bgLayers[0]->getPositionX(), stripX) << "the background keeps scrolling";
}

TEST_F(MapLayerTest, OneFrameMovesAtMostHalfASecondOfTravel) {
    struct Case {
        float dt;
        float distance;
    };
    // Travel is 450 px a second times the frame time, which is cut to half a second: 2 seconds
    // still give 225 px. A negative or non-finite time moves nothing.
    for (const Case& c :
         {Case{1.0f / 60.0f, 7.5f}, Case{0.5f, 225.0f}, Case{2.0f, 225.0f}, Case{-1.0f, 0.0f},
          Case{std::nanf(""), 0.0f}, Case{INFINITY, 0.0f}, Case{-INFINITY, 0.0f}}) {
        SCOPED_TRACE(c.dt);
        // Each case needs a new map, since an update changes the distance, the speed and the
        // track.
        ASSERT_NE(makeMap(), nullptr);
        VXBox* road = boxes().front();
        const float x = road->getPositionX();
        const float roadEnd = map->roadEndX;
        map->update(c.dt);
        EXPECT_FLOAT_EQ(map->runDistance, c.distance);
        EXPECT_FLOAT_EQ(x - road->getPositionX(), c.distance);
        // Only a track end still beyond the 800 px screen can be compared. After 225 px it would
        // be at 926 - 225 = 701, so the same update builds more road and moves it on.
        if (roadEnd - c.distance > 800.0f) {
            EXPECT_FLOAT_EQ(map->roadEndX, roadEnd - c.distance);
        }
        // The old map leaves the stage before the next round makes its own.
        map->removeFromParent();
    }
}

TEST_F(MapLayerTest, BoxesMoveByTheirOwnSpeedScale) {
    ASSERT_NE(makeMap(), nullptr);
    clearTrack();
    VXBox* coin = addBox(11, Vec2(600.0f, 200.0f));
    VXBox* plane = addBox(7, Vec2(600.0f, 250.0f));
    plane->setSpeedScale(1.5f);
    VXBox* deco = addBox(-6, Vec2(600.0f, 334.0f));
    deco->setSpeedScale(0.1f);
    // The travel is multiplied by each box's scale: 45 px for the coin, 67.5 at 1.5 and 4.5 at
    // 0.1.
    map->update(0.1f);  // 45 px of travel
    EXPECT_FLOAT_EQ(coin->getPositionX(), 555.0f);
    EXPECT_FLOAT_EQ(plane->getPositionX(), 532.5f);
    EXPECT_FLOAT_EQ(deco->getPositionX(), 595.5f);
}

TEST_F(MapLayerTest, SpeedCreepsUpByAHundredthAFrameToTheCeiling) {
    ASSERT_NE(makeMap(), nullptr);
    struct Case {
        float speed;
        float after;
    };
    // The ceiling is tested before the hundredth is added, so 799.995 may pass it and end at
    // 800.005. The next frame then brings it back to 800, as it does with any higher speed.
    for (const Case& c : {Case{450.0f, 450.01f}, Case{799.995f, 800.005f}, Case{800.0f, 800.0f},
                          Case{800.005f, 800.0f}, Case{10450.0f, 800.0f}}) {
        map->setSpeed(c.speed);
        map->update(1.0f / 60.0f);
        EXPECT_FLOAT_EQ(map->getSpeed(), c.after) << "from " << c.speed;
    }

    // Visible strips follow the ramp; the hidden gold pair keeps the speed it was made with.
    map->setSpeed(600.0f);
    map->update(1.0f / 60.0f);
    // The strips take the speed after the frame's rise, 600.01, times their factor. The minus sign
    // makes them run left.
    const float factors[] = {0.01f, 0.01f, 0.02f, 0.02f, 0.05f, 0.05f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(map->bgLayers[static_cast<std::size_t>(i)]->getSpeed(),
                        -600.01f * factors[i])
            << "strip " << i;
    }
    EXPECT_FLOAT_EQ(map->bgLayers[6]->getSpeed(), -45.0f);
    EXPECT_FLOAT_EQ(map->bgLayers[7]->getSpeed(), -45.0f);
}

TEST_F(MapLayerTest, BoostAddsItsSpeedForOneFrameUnderTheCeilingThenEndsAtBaseSpeed) {
    ASSERT_NE(makeMap(), nullptr);
    // The extra is added to the base speed of 450 at once, and the action with tag 9 is what times
    // the boost.
    map->extraSpeed(1.0f, 10000);
    EXPECT_FLOAT_EQ(map->getSpeed(), 10450.0f);
    EXPECT_FLOAT_EQ(map->getSpeedExtra(), 10000.0f);
    EXPECT_NE(map->getActionByTag(9), nullptr);

    const float x = boxes().front()->getPositionX();
    step();
    // The frame travels at the full 10450, about 174 px, and only then is the speed cut to 800.
    // Cutting it first would lose the leap.
    EXPECT_FLOAT_EQ(map->runDistance, 10450.0f / 60.0f);
    EXPECT_FLOAT_EQ(x - boxes().front()->getPositionX(), 10450.0f / 60.0f);
    EXPECT_FLOAT_EQ(map->getSpeed(), 800.0f);
    // 41 frames have run by now, about 0.68 of the boost's one second. The 25 after them make 66
    // and take it past its end.
    step(40);
    EXPECT_FLOAT_EQ(map->getSpeed(), 800.0f) << "still boosted";
    step(25);
    EXPECT_EQ(map->getActionByTag(9), nullptr);
    EXPECT_FLOAT_EQ(map->getSpeedExtra(), 0.0f);
    EXPECT_GE(map->getSpeed(), 450.0f);
    // The few frames after the end have each added their hundredth already, so the speed lies
    // slightly above 450.
    EXPECT_LT(map->getSpeed(), 450.1f) << "back to the base speed, not to the speed before";
}

TEST_F(MapLayerTest, SecondBoostEndsTheFirstAtOnceAndRunsItsOwnTime) {
    ASSERT_NE(makeMap(), nullptr);
    map->extraSpeed(1.0f, 100);
    step(30);
    // The first boost is still running at this point. Adding to its speed would give over 750, so
    // 650 shows that the new boost starts from the base speed.
    map->extraSpeed(1.0f, 200);
    EXPECT_FLOAT_EQ(map->getSpeed(), 650.0f) << "base speed plus the new extra";
    EXPECT_FLOAT_EQ(map->getSpeedExtra(), 200.0f);

    // 72 frames after the first boost began. If its timer were still alive, it would have taken
    // the extra speed away by now.
    step(42);  // past the end the first boost would have had
    EXPECT_GT(map->getSpeed(), 650.0f);
    EXPECT_FLOAT_EQ(map->getSpeedExtra(), 200.0f);

    step(30);  // past the second boost's end
    EXPECT_FLOAT_EQ(map->getSpeedExtra(), 0.0f);
    // Some frames of the normal rise follow the end of the boost, so the check leaves a little
    // room above 450.
    EXPECT_LT(map->getSpeed(), 451.0f);

    map->setSpeed(700.0f);
    map->reset();
    EXPECT_FLOAT_EQ(map->getSpeed(), 450.0f);
}

TEST_F(MapLayerTest, ABoostWithoutALengthOfTimeIsNotStartedAndTheRunningOneGoesOn) {
    ASSERT_NE(makeMap(), nullptr);
    // A refused boost must leave speed, extra and timer alone, and it logs one line, so four
    // durations give four lines.
    for (float duration : {NAN, INFINITY, -INFINITY, -1.0f}) {
        SCOPED_TRACE(duration);
        map->extraSpeed(duration, 10000);
        EXPECT_FLOAT_EQ(map->getSpeed(), 450.0f);
        EXPECT_FLOAT_EQ(map->getSpeedExtra(), 0.0f);
        EXPECT_EQ(map->getActionByTag(9), nullptr);
    }
    EXPECT_EQ(logs->count("is no boost"), 4u);

    map->extraSpeed(1.0f, 100);
    // The refusal has to come before the running boost is ended; otherwise the speed would fall
    // from 550 and the timer would be gone.
    map->extraSpeed(NAN, 200);
    EXPECT_FLOAT_EQ(map->getSpeed(), 550.0f);
    EXPECT_FLOAT_EQ(map->getSpeedExtra(), 100.0f);
    EXPECT_NE(map->getActionByTag(9), nullptr);
}

// ---- missing art ----------------------------------------------------------------------------

TEST_F(MapLayerTest, MissingRoadArtLogsAndStopsGeneratingForTheFrame) {
    ASSERT_NE(makeMap(), nullptr);
    clearTrack();
    // With the track end at 0 the whole screen is uncovered, so the update is bound to ask for a
    // road, and with no frames loaded it can't get one.
    map->roadEndX = 0.0f;
    engine::FrameLibrary::instance().clear();

    map->update(1.0f / 60.0f);
    EXPECT_TRUE(boxes().empty());
    // One failed try ends the building for this frame. Trying until the screen is covered would
    // never finish, as the track end does not move.
    EXPECT_EQ(logs->count("Invalid spriteFrameName: TileMap_0_0.png"), 1u);
    EXPECT_EQ(logs->count("no more track this frame"), 1u);
    map->update(1.0f / 60.0f);
    EXPECT_EQ(logs->count("no more track this frame"), 2u) << "one line a frame, no hang";

    // The art comes back: the very next frame builds track again.
    ASSERT_TRUE(engine::FrameLibrary::instance().loadSheet("box.plist"));
    map->update(1.0f / 60.0f);
    EXPECT_GT(map->roadEndX, 800.0f);
    EXPECT_FALSE(boxes().empty());

    // The other builders say so too and leave the track as it is.
    engine::FrameLibrary::instance().clear();
    map->resetLeftLine();
    map->createBaseMap();
    EXPECT_EQ(logs->count("no start road could be made"), 1u);
    map->showGuideRoad();
    EXPECT_EQ(logs->count("no guide road could be made"), 1u);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(MapLayerTest, WithoutTheBoxSheetNoMapIsMade) {
    engine::FrameLibrary::instance().clear();
    engine::TextureLibrary::instance().clear();
    // Frames, loaded textures and search paths all have to go, or box.png could still be found in
    // memory or read again from disk.
    engine::FileSystem::instance().clearSearchPaths();
    EXPECT_EQ(VXMapLayer::create(), nullptr);
    EXPECT_EQ(logs->count("no box.png"), 1u);
}

// ---- background theme -----------------------------------------------------------------------

struct ThemeCase {
    const char* name;
    float draw;
    const char* far;
    const char* near;
};

class ThemeTest : public WorldTest, public ::testing::WithParamInterface<ThemeCase> {};

// The expected names fit a draw multiplied by 12 and cut to a whole number: 0.45 gives 5.4, so
// theme 5, with far picture 5 / 3 = 1 and near picture 5 mod 3 = 2.
TEST_P(ThemeTest, ThemeDrawPicksTheStripPictures) {
    const ThemeCase c = GetParam();
    // The theme is drawn while the map is being made, so the draw must be waiting before
    // makeMap().
    random->script({c.draw});
    ASSERT_NE(makeMap(), nullptr);
    for (std::size_t i = 0; i < 8; ++i) {
        ASSERT_NE(map->bgLayers[i], nullptr);
        // Strips 0 to 3 show the far picture and 4 and 5 the near one. The last two have the same
        // picture in every theme.
        const std::string expected = i < 4 ? c.far : i < 6 ? c.near : "game/jk_yj.png";
        EXPECT_EQ(map->bgLayers[i]->getFileName(), expected) << "strip " << i;
    }
}

// Theme t shows far picture t / 3 and near picture t mod 3; a draw of exactly 1 keeps to the
// last theme, 11.
INSTANTIATE_TEST_SUITE_P(
    Draws, ThemeTest,
    ::testing::Values(ThemeCase{"theme 0", 0.0f, "game/gd_zyj_0.png", "game/gd_zj_0.png"},
                      ThemeCase{"theme 3", 0.3f, "game/gd_zyj_1.png", "game/gd_zj_0.png"},
                      ThemeCase{"theme 5", 0.45f, "game/gd_zyj_1.png", "game/gd_zj_2.png"},
                      ThemeCase{"theme 7", 0.6f, "game/gd_zyj_2.png", "game/gd_zj_1.png"},
                      ThemeCase{"theme 11", 0.99f, "game/gd_zyj_3.png", "game/gd_zj_2.png"},
                      ThemeCase{"a draw of 1 is theme 11", 1.0f, "game/gd_zyj_3.png",
                                "game/gd_zj_2.png"}),
    testkit::CaseName());

TEST_F(MapLayerTest, BackgroundLayout) {
    ASSERT_NE(makeMap(), nullptr);
    // One height for each strip. Strips 2 and 3 differ by half a pixel although they make a pair.
    const float pictureY[] = {377.0f, 377.0f, 252.0f, 251.5f, 168.0f, 168.0f, 240.0f, 240.0f};
    const float factors[] = {0.01f, 0.01f, 0.02f, 0.02f, 0.05f, 0.05f, 0.1f, 0.1f};
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE("strip " + std::to_string(i));
        VXAutoScrollLayer* strip = map->bgLayers[i];
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->getParent(), map);
        // The strips lie behind the boxes, whose batch node is at 0. The last pair is one step in
        // front of the others and starts hidden.
        EXPECT_EQ(strip->getLocalZOrder(), i < 6 ? -8 : -7);
        EXPECT_EQ(strip->isVisible(), i < 6);
        EXPECT_EQ(strip->getPicturePos(), Vec2(400.0f, pictureY[i]));
        EXPECT_EQ(strip->getPicture()->getPosition(), Vec2(400.0f, pictureY[i]));
        EXPECT_EQ(strip->getAimPos(), Vec2(-800.0f, 0.0f));
        EXPECT_EQ(strip->getBackPos(), Vec2(800.0f, 0.0f));
        EXPECT_FLOAT_EQ(strip->getSpeed(), -450.0f * factors[i]);
        // The strips work in pairs: the even one starts at 0 and the odd one a screen width to its
        // right. Each runs to -800 and goes back to 800, so one follows the other.
        EXPECT_FLOAT_EQ(strip->getPositionX(), i % 2 == 0 ? 0.0f : 800.0f);
    }
    for (engine::Sprite* sprite : {map->skySprite, map->flashSprite}) {
        ASSERT_NE(sprite, nullptr);
        EXPECT_FALSE(sprite->isVisible());
        EXPECT_FLOAT_EQ(sprite->getScaleX(), 4.0f);
        EXPECT_EQ(sprite->getPosition(), Vec2(400.0f, 240.0f));
    }
    // Both sprites are drawn over the boxes at 0, the flash above the sky.
    EXPECT_EQ(map->skySprite->getLocalZOrder(), 92);
    EXPECT_EQ(map->flashSprite->getLocalZOrder(), 192);
    EXPECT_EQ(map->getBoxBatchNode()->getParent(), map);
    EXPECT_EQ(map->getBoxBatchNode()->getLocalZOrder(), 0);
    ASSERT_NE(map->getEffectLayer(), nullptr);
    EXPECT_EQ(map->getEffectLayer()->getParent(), map);
    EXPECT_EQ(map->getEffectLayer()->getMapLayer(), map);
}

}  // namespace
}  // namespace worldtest

// The power bar: its layout, the fill kept within 0 to 100, the read-out in whole percent, and
// a full drain at the super-mode rate.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/FileSystem.h"
#include "hud/VXMiniMap.h"
#include "hud_fixture.h"
#include "testkit.h"

namespace hudtest {
namespace {

using testkit::PrintTo;

class MiniMapTest : public testkit::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::FileSystem::instance().addSearchPath("res");
        bar = VXMiniMap::create();
        ASSERT_NE(bar, nullptr);
        // Holds a reference of its own, so the bar outlives the call that created it until
        // TearDown() gives the reference back.
        bar->retain();
    }
    void TearDown() override {
        bar->release();
        EngineTest::TearDown();
    }
    // Checks the value, the drawn bar and the label together. The label drops the fraction, so
    // 57.5 must read "57/".
    void expectShows(float percent) const {
        EXPECT_FLOAT_EQ(bar->getPercentOfPowerBar(), percent);
        EXPECT_FLOAT_EQ(bar->powerBar->getPercentage(), percent);
        EXPECT_EQ(bar->powerLabel->getString(), std::to_string(static_cast<int>(percent)) + "/");
    }
    VXMiniMap* bar = nullptr;
};

TEST_F(MiniMapTest, StartsEmptyAtTheBottomOfTheScreen) {
    ASSERT_NE(bar->powerBar, nullptr);
    ASSERT_NE(bar->powerLabel, nullptr);
    expectShows(0.0f);
    EXPECT_EQ(bar->powerLabel->getString(), "0/");
    EXPECT_EQ(bar->powerBar->getPosition(), engine::Vec2(420.0f, 42.0f));
    EXPECT_EQ(bar->powerBar->getMidpoint(), engine::Vec2(0.0f, 0.0f));
    // With the midpoint at the left edge, a rate of 1 across and 0 upwards fills the bar from left
    // to right at full height.
    EXPECT_EQ(bar->powerBar->getBarChangeRate(), engine::Vec2(1.0f, 0.0f));
    EXPECT_EQ(bar->powerLabel->getPosition(), engine::Vec2(410.0f, 42.0f));
    EXPECT_EQ(bar->powerLabel->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
}

struct FillCase {
    const char* name;
    std::vector<float> deltas;
    float percent;
};

class MiniMapFillTest : public MiniMapTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(MiniMapFillTest, FillStaysWithinTheBar) {
    // The limit applies after every delta, not to their sum: 150 stops at 100, and -0.15 then
    // gives 99.85, where the sum would give 149.85 and a full bar. Infinity is ignored like NaN
    // instead of filling the bar, so 40 stays.
    for (float delta : GetParam().deltas) {
        bar->updatePowerBar(delta);
    }
    expectShows(GetParam().percent);
}

INSTANTIATE_TEST_SUITE_P(
    Deltas, MiniMapFillTest,
    ::testing::Values(FillCase{"OneFrameOf16000Points", {16000.0f / 80.0f}, 100.0f},
                      FillCase{"BelowEmpty", {10.0f, -25.0f}, 0.0f},
                      FillCase{"PartFilled", {37.5f, 20.0f}, 57.5f},
                      FillCase{"FullThenDrained", {150.0f, -0.15f}, 99.85f},
                      FillCase{"NotANumberIgnored",
                               {40.0f, std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity()},
                               40.0f}),
    testkit::CaseName());

TEST_F(MiniMapTest, SuperModeDrainEmptiesAFullBarIn667FramesInWholeSteps) {
    bar->updatePowerBar(100.0f);
    int frames = 0;
    // 100 / 0.15 is 666.7, so the 667th step reaches the lower limit of 0. The cap of 1000 ends
    // the loop if the bar never empties.
    while (bar->getPercentOfPowerBar() > 0.0f && frames < 1000) {
        bar->updatePowerBar(-0.15f);
        ++frames;
        // 99.85 already reads 99, because the fraction is cut off and not rounded.
        if (frames == 1) {
            EXPECT_EQ(bar->powerLabel->getString(), "99/");
        }
        if (frames == 7) {  // 98.95
            EXPECT_EQ(bar->powerLabel->getString(), "98/");
        }
    }
    EXPECT_EQ(frames, 667);
    EXPECT_EQ(bar->powerLabel->getString(), "0/");
}

}  // namespace
}  // namespace hudtest

// Progress bars: which part of the picture shows for a percentage, midpoint and change rate, how
// that part is cut from the texture, and the actions that move the percentage.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/Actions.h"
#include "engine/ProgressBar.h"
#include "engine/Render.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrames.h"
#include "engine/Stage.h"
#include "engine/Texture.h"
#include "testkit.h"

using engine::ProgressBar;
using engine::Rect;
using engine::Size;
using engine::Vec2;

namespace {

// Gives the bar tests two picture files in dataDir and helpers to make a bar and collect its draw
// commands. The files hold just a PNG header, which is enough for the sizes the tests rely on: 100
// x 20 for the bar, 200 x 200 for the sheet.
class ProgressTest : public testkit::EngineTest {
  protected:
    void SetUp() override {
        // The base fixture goes first, since the paths below are built from dataDir.
        EngineTest::SetUp();
        // A 100 x 20 bar picture, and a 200 x 200 sheet for frames.
        picture = dataDir + "/bar.png";
        testkit::writeFile(picture, testkit::pngHeader(100, 20));
        testkit::writeFile(dataDir + "/sheet.png", testkit::pngHeader(200, 200));
    }

    // EXPECT_NE records a failure but still returns the null, so a caller follows with ASSERT_NE
    // before it touches the bar.
    ProgressBar* makeBar() {
        ProgressBar* bar = ProgressBar::create(engine::Sprite::create(picture));
        EXPECT_NE(bar, nullptr);
        return bar;
    }

    // Identity transform and full opacity leave the commands in the bar's own coordinates, so
    // expected values need no parent offset. The commands are copied into a vector because the
    // list ends with this call.
    static std::vector<engine::DrawCommand> drawn(ProgressBar* bar) {
        engine::DrawList list;
        bar->draw(list, engine::Transform::identity(), 1.0f);
        const auto drawn = list.commands();
        return {drawn.begin(), drawn.end()};
    }

    std::string picture;
};

// The defaults pinned here are what the later tests lean on when they leave a property unset:
// midpoint (0, 0.5) and change rate (1, 0), so the width grows and the height stays whole.
TEST_F(ProgressTest, BarMeasuresItsSpriteAndStartsEmptyGrowingFromTheLeft) {
    ProgressBar* bar = makeBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getContentSize(), Size(100, 20));
    EXPECT_EQ(bar->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(bar->getPercentage(), 0.0f);
    EXPECT_EQ(bar->getMidpoint(), Vec2(0.0f, 0.5f));
    EXPECT_EQ(bar->getBarChangeRate(), Vec2(1.0f, 0.0f));
    EXPECT_TRUE(drawn(bar).empty()) << "an empty bar draws nothing";
    // A null sprite is refused with one log line instead of giving a bar without a size.
    EXPECT_EQ(ProgressBar::create(nullptr), nullptr);
    EXPECT_EQ(logs->count("no sprite"), 1u);
}

// The expected rectangles follow one rule per axis: the shown share is 1 - rate + rate *
// percentage / 100, and the origin is midpoint * (1 - share) * size. From the right at 30 that is
// a width of 0.3 * 100 = 30 at x = 1 * 0.7 * 100 = 70.
TEST_F(ProgressTest, VisiblePartFollowsPercentageMidpointAndChangeRate) {
    struct Case {
        const char* what;
        float percentage;
        Vec2 midpoint;
        Vec2 rate;
        // In the bar's own coordinates with y running up, so growing from the top at 25 gives y =
        // 15 and height 5.
        Rect visible;
    };
    // A change rate below 1 keeps part of the axis shown at zero percent: rate 0.5 leaves 50 of
    // 100. Out-of-range input is clamped per component, so midpoint (-3, 7) acts as (0, 1) and
    // rate (9, -1) as (1, 0).
    const std::vector<Case> cases = {
        {"from the left, 30", 30, {0, 0.5f}, {1, 0}, {0, 0, 30, 20}},
        {"from the left, full", 100, {0, 0.5f}, {1, 0}, {0, 0, 100, 20}},
        {"from the right, 30", 30, {1, 0.5f}, {1, 0}, {70, 0, 30, 20}},
        {"from the middle, 50", 50, {0.5f, 0.5f}, {1, 0}, {25, 0, 50, 20}},
        {"from the bottom, 25", 25, {0.5f, 0}, {0, 1}, {0, 0, 100, 5}},
        {"from the top, 25", 25, {0.5f, 1}, {0, 1}, {0, 15, 100, 5}},
        {"both axes from the middle", 50, {0.5f, 0.5f}, {1, 1}, {25, 5, 50, 10}},
        {"half a change rate", 0, {0, 0.5f}, {0.5f, 0}, {0, 0, 50, 20}},
        {"no change rate shows all", 0, {0, 0.5f}, {0, 0}, {0, 0, 100, 20}},
        {"percentage above 100 is full", 250, {0, 0.5f}, {1, 0}, {0, 0, 100, 20}},
        {"negative percentage is empty", -5, {1, 0.5f}, {1, 0}, {100, 0, 0, 20}},
        {"NaN percentage is empty", std::nanf(""), {0, 0.5f}, {1, 0}, {0, 0, 0, 20}},
        {"midpoint and rate clamped", 40, {-3, 7}, {9, -1}, {0, 0, 40, 20}},
    };
    ProgressBar* bar = makeBar();
    ASSERT_NE(bar, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One bar serves all the cases, so each case sets all three properties; a value left over
        // from the case before would otherwise change the result.
        bar->setMidpoint(c.midpoint);
        bar->setBarChangeRate(c.rate);
        bar->setPercentage(c.percentage);
        const Rect r = bar->visibleRect();
        // Shares such as 0.3 have no exact float, hence a tolerance instead of equality.
        EXPECT_NEAR(r.origin.x, c.visible.origin.x, 1e-4f);
        EXPECT_NEAR(r.origin.y, c.visible.origin.y, 1e-4f);
        EXPECT_NEAR(r.size.width, c.visible.size.width, 1e-4f);
        EXPECT_NEAR(r.size.height, c.visible.size.height, 1e-4f);
        // The stored percentage is clamped too, not just the rectangle. A NaN kept in the bar
        // would fail both comparisons.
        EXPECT_GE(bar->getPercentage(), 0.0f);
        EXPECT_LE(bar->getPercentage(), 100.0f);
    }
}

// Follows one quarter-full bar into its single quad: size, place, texture cut, tint and file all
// have to agree with the same visible part.
TEST_F(ProgressTest, DrawsTheVisiblePartCutFromTheTextureWithTheSpritesTint) {
    ProgressBar* bar = makeBar();
    ASSERT_NE(bar, nullptr);
    bar->getSprite()->setColor({10, 20, 30});
    bar->getSprite()->setOpacity(128);
    bar->setMidpoint({1, 0.5f});
    bar->setPercentage(25);
    engine::DrawList list;
    // The translation and the opacity of 0.5 stand for what a parent passes down. The visible part
    // starts at x = 75, so the quad lands at 500 + 75 = 575, and the alpha becomes 128 * 0.5 = 64.
    bar->draw(list, engine::Transform::translation(500, 300), 0.5f);
    ASSERT_EQ(list.size(), 1u);
    const engine::DrawCommand& cmd = list.commands()[0];
    EXPECT_EQ(cmd.kind, engine::DrawCommand::Kind::Quad);
    EXPECT_EQ(cmd.size, Size(25, 20));
    EXPECT_EQ(cmd.transform.apply({0, 0}), Vec2(575, 300));
    EXPECT_EQ(cmd.textureRect, Rect(75, 0, 25, 20)) << "the right quarter of the picture";
    EXPECT_EQ(cmd.color, (engine::Color4{10, 20, 30, 64}));
    EXPECT_NE(cmd.texture.find("bar.png"), std::string::npos);

    // Growing from the top, the visible rows are the picture's top rows (texture y runs down).
    bar->setMidpoint({0.5f, 1});
    bar->setBarChangeRate({0, 1});
    // Half of 20 rows is 10. On screen they start at y = 10, the upper half, while in the texture
    // they start at row 0.
    bar->setPercentage(50);
    const auto cmds = drawn(bar);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].textureRect, Rect(0, 0, 100, 10));
    EXPECT_EQ(cmds[0].transform.apply({0, 0}), Vec2(0, 10));
}

// The cut has to be taken relative to the frame's place in the sheet, and for a turned frame along
// the other axis.
TEST_F(ProgressTest, FramesInASheetAreCutInsideTheirRectangleTurnedOrNot) {
    engine::Texture* sheet = engine::TextureLibrary::instance().load(dataDir + "/sheet.png");
    ASSERT_NE(sheet, nullptr);
    struct Case {
        const char* what;
        bool rotated;
        Vec2 midpoint;
        Vec2 rate;
        float percentage;
        // The origin is in sheet pixels, but the size stays in upright terms even when turned:
        // {40, 105, 25, 20} covers 20 across and 25 down.
        Rect cut;
    };
    // The frame is 100 x 20 upright at (40, 30); turned, it covers 20 across and 100 down.
    const std::vector<Case> cases = {
        {"upright, left 25", false, {0, 0.5f}, {1, 0}, 25, {40, 30, 25, 20}},
        {"upright, right 25", false, {1, 0.5f}, {1, 0}, 25, {115, 30, 25, 20}},
        {"upright, bottom half", false, {0.5f, 0}, {0, 1}, 50, {40, 40, 100, 10}},
        {"turned, left 25", true, {0, 0.5f}, {1, 0}, 25, {40, 30, 25, 20}},
        {"turned, right 25", true, {1, 0.5f}, {1, 0}, 25, {40, 105, 25, 20}},
        {"turned, bottom half", true, {0.5f, 0}, {0, 1}, 50, {40, 30, 100, 10}},
        {"turned, top half", true, {0.5f, 1}, {0, 1}, 50, {50, 30, 100, 10}},
    };
    // In a turned frame the picture's left-to-right runs down the sheet and its bottom-to-top runs
    // to the right. The right quarter therefore starts at y = 30 + 75 = 105, and the top half at x
    // = 40 + 10 = 50.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::SpriteFrame* frame =
            engine::SpriteFrame::create(sheet, {40, 30, 100, 20}, c.rotated);
        ASSERT_NE(frame, nullptr);
        ProgressBar* bar = ProgressBar::create(engine::Sprite::createWithSpriteFrame(frame));
        ASSERT_NE(bar, nullptr);
        bar->setMidpoint(c.midpoint);
        bar->setBarChangeRate(c.rate);
        bar->setPercentage(c.percentage);
        const auto cmds = drawn(bar);
        ASSERT_EQ(cmds.size(), 1u);
        EXPECT_EQ(cmds[0].rotated, c.rotated);
        EXPECT_EQ(cmds[0].textureRect, c.cut);
    }
}

// The sections build on each other: each action starts from the percentage the one before it left
// behind.
TEST_F(ProgressTest, ActionsMoveThePercentageAndEndExactly) {
    engine::Scene* scene = engine::Scene::create();
    engine::Stage::instance().runWithScene(scene);
    step();
    ProgressBar* bar = makeBar();
    ASSERT_NE(bar, nullptr);
    scene->addChild(bar);
    bar->setPercentage(20);

    // From 20 to 80 in one second is 60 points a second, so halfway is 50. The tolerance of 2
    // points allows for about a thirtieth of a second of step rounding.
    bar->runAction(engine::ProgressTo::create(1.0f, 80));
    stepSeconds(0.5);
    EXPECT_NEAR(bar->getPercentage(), 50.0f, 2.0f) << "from where it was, halfway";
    // In total 1.1 seconds, past the end of the action, which must land on 80 itself and not on
    // the last interpolated value or beyond it.
    stepSeconds(0.6);
    EXPECT_EQ(bar->getPercentage(), 80.0f);

    // The bar stands at 80, so more than 90 after one step can only come from the action's own
    // start of 100.
    bar->runAction(engine::ProgressFromTo::create(0.5f, 100, 0));
    step();
    EXPECT_GT(bar->getPercentage(), 90.0f) << "jumps to its own start";
    stepSeconds(0.6);
    EXPECT_EQ(bar->getPercentage(), 0.0f);

    // The target is far out of range, but what the bar stores ends at 100.
    bar->runAction(engine::ProgressTo::create(0.2f, 1000));
    stepSeconds(0.3);
    EXPECT_EQ(bar->getPercentage(), 100.0f) << "clamped as the bar clamps";

    // On a node that is no bar the action only takes its time.
    engine::Node* other = engine::Node::create();
    scene->addChild(other);
    // The action still runs its 0.1 seconds and is then removed. The missing bar is logged once
    // for the whole action, not once per step.
    other->runAction(engine::ProgressTo::create(0.1f, 50));
    stepSeconds(0.2);
    EXPECT_EQ(other->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(logs->count("no progress bar"), 1u);
}

}  // namespace

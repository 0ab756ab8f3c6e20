// Sprite batches: every child drawn from the batch's one texture, in drawing order, with a
// capacity that grows; a child of another picture is named in the log but still shown.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/FileSystem.h"
#include "engine/Render.h"
#include "engine/Sprite.h"
#include "engine/SpriteBatch.h"
#include "engine/SpriteFrames.h"
#include "engine/Stage.h"
#include "engine/Texture.h"
#include "testkit.h"

using engine::Sprite;
using engine::SpriteBatch;

namespace {

// Builds batches from real sheet frames or from small PNG headers written to the data directory,
// then checks what they draw, how their capacity grows and what they log. Most checks need no
// running scene: the drawn helper visits the batch directly and returns its commands. The last
// test does put a batch in a running scene, since its children are removed by timers that only
// stepping the stage can fire.
class BatchTest : public testkit::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::FileSystem::instance().addSearchPath("res");
    }

    // Visits with the identity transform and full opacity, as though the node had no parent. The
    // commands are copied into a vector because the list they belong to is local and ends with
    // this call.
    static std::vector<engine::DrawCommand> drawn(engine::Node* node) {
        engine::DrawList list;
        node->visit(list, engine::Transform::identity(), 1.0f);
        const auto drawn = list.commands();
        return {drawn.begin(), drawn.end()};
    }
};

TEST_F(BatchTest, SheetFramesDrawFromTheBatchTextureInDrawingOrder) {
    ASSERT_TRUE(engine::FrameLibrary::instance().loadSheet("box.plist"));
    SpriteBatch* batch = SpriteBatch::create("box.png", 4);
    ASSERT_NE(batch, nullptr);
    const std::string sheet = batch->getTexture()->path();

    // Added out of z order; drawn by z, ties in the order they came.
    const std::vector<std::pair<std::string, int>> added = {{"coin01_0000.png", 2},
                                                            {"fireball_normal.png", 0},
                                                            {"game_dj_juli.png", 2},
                                                            {"eff_stufffly.png", -1}};
    // The order expected is -1, 0, 2, 2. The two sprites at 2 are the first and third added, so
    // coin01_0000.png has to come before game_dj_juli.png.
    for (std::size_t i = 0; i < added.size(); ++i) {
        Sprite* sprite = Sprite::createWithSpriteFrameName(added[i].first);
        ASSERT_NE(sprite, nullptr) << added[i].first;
        sprite->setPosition(static_cast<float>(100 * i), 50);
        batch->addChild(sprite, added[i].second);
    }
    Sprite* hidden = Sprite::createWithSpriteFrameName("coin01_0000.png");
    hidden->setVisible(false);
    batch->addChild(hidden);

    const auto cmds = drawn(batch);
    ASSERT_EQ(cmds.size(), 4u) << "the hidden sprite draws nothing";
    const std::vector<std::string> order = {"eff_stufffly.png", "fireball_normal.png",
                                            "coin01_0000.png", "game_dj_juli.png"};
    for (std::size_t i = 0; i < cmds.size(); ++i) {
        SCOPED_TRACE(order[i]);
        EXPECT_EQ(cmds[i].texture, sheet) << "one texture for the whole batch";
        const engine::SpriteFrame* frame = engine::FrameLibrary::instance().frame(order[i]);
        ASSERT_NE(frame, nullptr);
        // With one texture for every command, the rect is the only thing that tells the sprites
        // apart, so it is what proves the order.
        EXPECT_EQ(cmds[i].textureRect, frame->rect());
    }
    EXPECT_EQ(logs->count("batch"), 0u) << "sprites of the sheet raise no complaint";
}

TEST_F(BatchTest, CapacityGrowsAsChildrenArriveAndNeverShrinks) {
    testkit::writeFile(dataDir + "/one.png", testkit::pngHeader(8, 8));
    struct Case {
        std::size_t capacity;
        std::size_t children;
        std::size_t atLeast;
    };
    // Each row is the starting capacity, the number of children and the least capacity accepted
    // afterwards. A start of 0 must still give room for 1. The row {4, 5, 8} asks that one child
    // too many at least doubles the room, while {4, 17, 17} only asks that growth keeps up over
    // several steps.
    for (const Case& c : std::vector<Case>{
             {0, 0, 1}, {0, 1, 1}, {0, 2, 2}, {4, 4, 4}, {4, 5, 8}, {4, 17, 17}, {16, 3, 16}}) {
        SCOPED_TRACE(testing::Message() << c.capacity << " with " << c.children);
        SpriteBatch* batch = SpriteBatch::create(dataDir + "/one.png", c.capacity);
        ASSERT_NE(batch, nullptr);
        for (std::size_t i = 0; i < c.children; ++i) {
            batch->addChild(Sprite::create(dataDir + "/one.png"));
        }
        EXPECT_GE(batch->getCapacity(), c.atLeast);
        EXPECT_GE(batch->getCapacity(), batch->getChildrenCount());
        // Taken before the children go, so that emptying the batch can be shown to keep the room
        // it has gained.
        const std::size_t grown = batch->getCapacity();
        batch->removeAllChildren();
        EXPECT_EQ(batch->getCapacity(), grown);
    }
}

TEST_F(BatchTest, ForeignChildrenAreNamedInTheLogAndStillDrawn) {
    testkit::writeFile(dataDir + "/one.png", testkit::pngHeader(8, 8));
    testkit::writeFile(dataDir + "/other.png", testkit::pngHeader(4, 4));
    SpriteBatch* batch = SpriteBatch::create(dataDir + "/one.png");
    ASSERT_NE(batch, nullptr);
    batch->addChild(Sprite::create(dataDir + "/other.png"));
    EXPECT_EQ(logs->count("other.png"), 1u);
    batch->addChild(engine::Node::create());
    EXPECT_EQ(logs->count("no sprite"), 1u);
    batch->addChild(Sprite::create());  // a holder without a picture is welcome
    // This counts over all three children: one line for the foreign picture, one for the plain
    // node and none for the sprite without a picture.
    EXPECT_EQ(logs->count("batch"), 2u);
    const auto cmds = drawn(batch);
    // Only the foreign sprite has something to draw; the plain node and the empty sprite add no
    // command.
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_NE(cmds[0].texture.find("other.png"), std::string::npos);

    EXPECT_EQ(SpriteBatch::create(dataDir + "/none.png"), nullptr);
    EXPECT_EQ(SpriteBatch::createWithTexture(nullptr), nullptr);
    // Counted after both failed creations, so the two together must leave exactly one such line.
    EXPECT_EQ(logs->count("no texture"), 1u);
}

TEST_F(BatchTest, ChildrenMayLeaveFromTheirOwnSteps) {
    testkit::writeFile(dataDir + "/one.png", testkit::pngHeader(8, 8));
    engine::Scene* scene = engine::Scene::create();
    engine::Stage::instance().runWithScene(scene);
    step();
    SpriteBatch* batch = SpriteBatch::create(dataDir + "/one.png", 2);
    ASSERT_NE(batch, nullptr);
    scene->addChild(batch);
    // Each sprite drops itself and its next sibling when its timer fires, like boxes leaving
    // the screen while the map walks them.
    for (int i = 0; i < 6; ++i) {
        Sprite* sprite = Sprite::create(dataDir + "/one.png");
        batch->addChild(sprite);
        sprite->schedule(
            [sprite, batch](float) {
                const auto& children = batch->getChildren();
                // Looked up when the timer fires, not when it is set, because earlier removals
                // shift the positions.
                const long at = children.indexOf(sprite);
                // Two cases are left out: a sprite no longer among the children, whose index is
                // negative, and the last child, which has no next sibling. The sign is tested
                // before the cast, which would turn -1 into a huge number.
                if (at >= 0 && static_cast<std::size_t>(at) + 1 < children.size()) {
                    // The sibling goes first, while this sprite still holds its place and the
                    // index is valid. If the timers fire in the order added, sprite 0 takes 1 with
                    // it, 2 takes 3 and 4 takes 5.
                    batch->removeChild(children.at(static_cast<std::size_t>(at) + 1));
                }
                sprite->removeFromParent();
            },
            "leave", 0.0f, 0, 1.0f / 60.0f);
    }
    step(4);
    EXPECT_EQ(batch->getChildrenCount(), 0u);
    EXPECT_TRUE(drawn(batch).empty());
}

}  // namespace

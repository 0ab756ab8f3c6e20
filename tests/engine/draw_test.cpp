// Visiting a scene: draw commands come out in drawing order with the transforms, colours and
// texture parts a backend needs.

#include <gtest/gtest.h>

#include <vector>

#include "engine/FileSystem.h"
#include "engine/Node.h"
#include "engine/Render.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "testkit.h"

using engine::DrawCommand;
using engine::Stage;
using engine::Vec2;

namespace {

// Puts nodes in a running scene, steps one frame and reads back the draw commands the stage built
// for it. The fixture writes a 40 by 60 picture header, makes the data directory the file root and
// runs an empty scene, so each test adds only the nodes it is about. Order, transform, opacity and
// flipping are read from those commands. A backend that can decline frames and a draw list used by
// itself cover how the list is handed over and reused.
class DrawTest : public testkit::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        testkit::writeFile(dataDir + "/pics/hero.png", testkit::pngHeader(40, 60));
        engine::FileSystem::instance().setRoot(dataDir);
        scene = engine::Scene::create();
        Stage::instance().runWithScene(scene);
        step();
    }
    // The span looks into the stage's own list, so it holds only until the next frame is drawn. A
    // test that changes something has to call this again and drop the old span.
    std::span<const DrawCommand> draw() {
        step();
        return Stage::instance().lastDrawList().commands();
    }
    engine::Scene* scene = nullptr;
};

TEST_F(DrawTest, OrderFollowsZAndTreeWithNegativeZBehindTheParent) {
    engine::ColorLayer* back = engine::ColorLayer::create({10, 20, 30, 255});
    scene->addChild(back, -5);
    engine::Sprite* hero = engine::Sprite::create("pics/hero.png");
    ASSERT_NE(hero, nullptr);
    scene->addChild(hero, 2);
    engine::ColorLayer* shadow = engine::ColorLayer::create({0, 0, 0, 100}, 10, 10);
    hero->addChild(shadow, -1);
    engine::ColorLayer* badge = engine::ColorLayer::create({255, 0, 0, 255}, 5, 5);
    hero->addChild(badge, 1);

    // Each command is recognised by a value only its node has: blue 30 for the back layer, alpha
    // 100 for the shadow, red 255 for the badge. The hero is the remaining one, third.
    const auto& cmds = draw();
    ASSERT_EQ(cmds.size(), 4u);
    EXPECT_EQ(cmds[0].color.b, 30);
    EXPECT_EQ(cmds[1].color.a, 100) << "the shadow at z -1 is drawn before its parent";
    EXPECT_EQ(cmds[2].kind, DrawCommand::Kind::Quad);
    EXPECT_EQ(cmds[3].color.r, 255);
}

TEST_F(DrawTest, SpriteQuadCarriesTransformTintAndTexturePart) {
    engine::Node* holder = engine::Node::create();
    holder->setPosition(100, 50);
    holder->setOpacity(128);
    scene->addChild(holder);
    engine::Sprite* hero = engine::Sprite::create("pics/hero.png", engine::Rect(10, 0, 20, 30));
    ASSERT_NE(hero, nullptr);
    hero->setPosition(200, 100);
    hero->setScale(2.0f);
    hero->setColor({255, 128, 0});
    holder->addChild(hero);

    const auto& cmds = draw();
    ASSERT_EQ(cmds.size(), 1u);
    const DrawCommand& q = cmds[0];
    EXPECT_EQ(q.textureRect, engine::Rect(10, 0, 20, 30));
    // The size stays that of the texture part although the sprite is scaled by 2; the scale is in
    // the transform alone.
    EXPECT_EQ(q.size, engine::Size(20, 30));
    EXPECT_NE(q.texture.find("pics/hero.png"), std::string::npos);
    EXPECT_EQ(q.color.g, 128);
    // The holder's 128 and the sprite's own full opacity multiply to about 128. The tolerance of 1
    // allows for rounding on the way through fractions.
    EXPECT_NEAR(q.color.a, 128, 1);
    // Centre anchor: the quad's corners sit at holder + position -/+ scaled half size.
    const Vec2 bottomLeft = q.transform.apply({0, 0});
    const Vec2 topRight = q.transform.apply({20, 30});
    // At scale 2 the 20 by 30 part covers 40 by 60, so half of it is 20 by 30 again. The centre is
    // at (300, 150), which puts the corners at (280, 120) and (320, 180).
    EXPECT_FLOAT_EQ(bottomLeft.x, 100 + 200 - 20);
    EXPECT_FLOAT_EQ(bottomLeft.y, 50 + 100 - 30);
    EXPECT_FLOAT_EQ(topRight.x, 100 + 200 + 20);
    EXPECT_FLOAT_EQ(topRight.y, 50 + 100 + 30);
}

// An invisible body (opacity 0) that does not fade its children: they are drawn at the opacity
// of the body's own parent, and displayedOpacity says the same.
TEST_F(DrawTest, OpacityThatDoesNotCascadeLeavesChildrenVisible) {
    engine::Node* holder = engine::Node::create();
    holder->setOpacity(128);
    scene->addChild(holder);
    engine::Sprite* body = engine::Sprite::create("pics/hero.png");
    ASSERT_NE(body, nullptr);
    body->setOpacity(0);
    holder->addChild(body);
    engine::Sprite* look = engine::Sprite::create("pics/hero.png");
    ASSERT_NE(look, nullptr);
    body->addChild(look);

    {
        const auto& cmds = draw();
        // The body is fully transparent yet still gives a command, so the child is always the
        // second one. The block around this ends the first span before the next frame is drawn.
        ASSERT_EQ(cmds.size(), 2u);
        EXPECT_EQ(cmds[1].color.a, 0) << "by default the body's opacity fades its children";
    }
    body->setCascadeOpacityEnabled(false);
    const auto& cmds = draw();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].color.a, 0) << "the body itself stays invisible";
    // The body's 0 is left out of the product but the holder's 128 is not, so the child is faded
    // once, by its grandparent.
    EXPECT_NEAR(cmds[1].color.a, 128, 1);
    // displayedOpacity is a fraction from 0 to 1, here about 0.502, whereas the command holds the
    // same opacity as a byte.
    EXPECT_NEAR(look->displayedOpacity(), 128.0f / 255.0f, 1e-3);
}

TEST_F(DrawTest, FlippedSpriteMirrorsInPlace) {
    engine::Sprite* hero = engine::Sprite::create("pics/hero.png");
    ASSERT_NE(hero, nullptr);
    // With the anchor at the corner and no position set, the picture covers x from 0 to 40 in its
    // parent, so the expected edges can be read off directly.
    hero->setAnchorPoint({0, 0});
    hero->setFlippedX(true);
    scene->addChild(hero);
    const auto& cmds = draw();
    ASSERT_EQ(cmds.size(), 1u);
    // The left edge lands at 40 and the right edge at 0: the same stretch of screen, run through
    // backwards. A flip about the anchor would have given 0 and -40.
    EXPECT_FLOAT_EQ(cmds[0].transform.apply({0, 0}).x, 40);
    EXPECT_FLOAT_EQ(cmds[0].transform.apply({40, 0}).x, 0);
}

TEST_F(DrawTest, MissingPictureGivesNullAndOneLogLine) {
    EXPECT_EQ(engine::Sprite::create("pics/nothing.png"), nullptr);
    EXPECT_EQ(engine::Sprite::createWithSpriteFrameName("no_such_frame.png"), nullptr);
    EXPECT_EQ(logs->count("Invalid spriteFrameName: no_such_frame.png"), 1u);
    EXPECT_GE(logs->count("nothing.png"), 1u);
}

// A backend that will not show the coming frame spares the stage the walk: nothing is drawn and
// no list is handed over. Frames it wants are built and handed over as before.
TEST_F(DrawTest, NoDrawListForAFrameTheBackendDoesNotWant) {
    // Notes the size of each list it is handed, so an empty vector means that render was never
    // called.
    struct Backend : engine::RenderBackend {
        void render(const engine::DrawList& list) override { sizes.push_back(list.size()); }
        bool wantsFrame() const override { return wanted; }
        bool wanted = false;
        std::vector<std::size_t> sizes;
    };
    struct CountingNode : engine::Node {
        void draw(engine::DrawList& list, const engine::Transform& t, float opacity) override {
            ++draws;
            // Passes on to the base so that only the counting is added to what a plain node does.
            Node::draw(list, t, opacity);
        }
        int draws = 0;
    };
    auto* counted = engine::createAutoreleased<CountingNode>();
    scene->addChild(counted);
    scene->addChild(engine::ColorLayer::create({10, 20, 30, 255}));
    Backend backend;
    Stage::instance().setRenderBackend(&backend);

    // Several frames pass while the backend declines, so a walk made in any of them would show up
    // in the count.
    step(3);
    EXPECT_EQ(counted->draws, 0);
    EXPECT_TRUE(backend.sizes.empty());
    EXPECT_TRUE(Stage::instance().lastDrawList().commands().empty());

    backend.wanted = true;
    step();
    EXPECT_EQ(counted->draws, 1);
    // One list holding one command: the colour layer's. The counting node was visited but adds
    // nothing of its own.
    EXPECT_EQ(backend.sizes, std::vector<std::size_t>{1});
    // The backend is a local, so the stage must let go of its pointer before the test returns. The
    // checks above are EXPECT ones, so a failing check still reaches this line.
    Stage::instance().setRenderBackend(nullptr);
}

// The list reuses the commands of earlier frames: a command asked for in a later frame must
// carry nothing over from the one that used its slot before.
TEST(DrawListTest, AReusedSlotStartsAtTheDefaults) {
    engine::DrawList list;
    // Every field set below gets a value other than its default, so whichever one is not reset
    // shows up in the second half. A field added to DrawCommand needs a line in both halves.
    DrawCommand& used = list.next();
    used.kind = DrawCommand::Kind::Text;
    used.transform = engine::Transform::translation(5, 6);
    used.size = {7, 8};
    used.color = {1, 2, 3, 4};
    used.texture = "a texture path long enough to live on the heap.png";
    used.textureRect = {1, 2, 3, 4};
    used.rotated = true;
    used.text = "text";
    used.font = "arial";
    used.fontSize = 20.0f;
    used.horizontalAlign = 2;
    used.additive = true;
    // From here on the used reference must not be read, as its slot may be given out again.
    list.clear();
    EXPECT_EQ(list.size(), 0U);
    EXPECT_TRUE(list.commands().empty());

    const DrawCommand& fresh = list.next();
    const DrawCommand defaults;
    EXPECT_EQ(fresh.kind, defaults.kind);
    EXPECT_FLOAT_EQ(fresh.transform.tx, 0.0f);
    // The default transform is the identity, so its scale term is 1 and not 0; a slot merely
    // zeroed would fail here.
    EXPECT_FLOAT_EQ(fresh.transform.a, 1.0f);
    EXPECT_FLOAT_EQ(fresh.size.width, 0.0f);
    EXPECT_EQ(fresh.color.a, defaults.color.a);
    EXPECT_EQ(fresh.color.r, defaults.color.r);
    EXPECT_TRUE(fresh.texture.empty());
    EXPECT_FLOAT_EQ(fresh.textureRect.size.width, 0.0f);
    EXPECT_FALSE(fresh.rotated);
    EXPECT_TRUE(fresh.text.empty());
    EXPECT_TRUE(fresh.font.empty());
    EXPECT_FLOAT_EQ(fresh.fontSize, 0.0f);
    EXPECT_EQ(fresh.horizontalAlign, 0);
    EXPECT_FALSE(fresh.additive);
    EXPECT_EQ(list.size(), 1U);
}

}  // namespace

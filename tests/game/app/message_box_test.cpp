// The modal backdrop: nothing below it hears a tap, its own buttons do, and removing it gives
// the input back at once.

#include <gtest/gtest.h>

#include <functional>

#include "VXMessageBox.h"
#include "engine/Events.h"
#include "engine/Node.h"
#include "engine/Stage.h"
#include "testkit.h"

namespace {

// Serves as both the z-order and the tag of the box: the high order puts it above `below`, and the
// tag lets the box be found and removed.
constexpr int kBoxTag = 10000;

// Puts a listening layer under whatever a test opens. `belowTouches` counts the taps that get
// through to it, so an unchanged count means the tap was blocked.
class MessageBoxTest : public testkit::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Scene* scene = engine::Scene::create();
        below = engine::Layer::create();
        scene->addChild(below);
        listenTo(below, [this] { ++belowTouches; });
        engine::Stage::instance().runWithScene(scene);
        step();
    }

    // A listener that claims every touch inside `node`'s bounding box, as a button does.
    void listenTo(engine::Node* node, std::function<void()> onBegan) {
        engine::TouchListener* listener = engine::TouchListener::create();
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [node, onBegan](engine::Touch* touch) {
            // The bounding box is in the parent's coordinates, so the touch is converted to that
            // space first. A node without a parent is compared in world coordinates.
            const engine::Node* parent = node->getParent();
            const engine::Vec2 p = parent != nullptr
                                       ? parent->convertToNodeSpace(touch->getLocation())
                                       : touch->getLocation();
            // Returning false leaves the touch to the next listener. Returning true claims it, and
            // with swallowing on it stops here.
            if (!node->getBoundingBox().containsPoint(p)) {
                return false;
            }
            // The callback may remove `node` from the scene, so nothing after this call may use
            // `node`.
            onBegan();
            return true;
        };
        engine::Stage::instance().events().addTouchListener(listener, node);
    }

    VXMessageBox* openBox() {
        VXMessageBox* box = VXMessageBox::create(0);
        engine::Stage::instance().getRunningScene()->addChild(box, kBoxTag, kBoxTag);
        return box;
    }

    // A plain pointer to a layer held by the scene, valid only while that scene keeps it.
    engine::Layer* below = nullptr;
    int belowTouches = 0;
};

TEST_F(MessageBoxTest, BackdropIsFullScreenBlackAtAlpha160) {
    VXMessageBox* box = openBox();
    ASSERT_EQ(box->getChildrenCount(), 1u);
    auto* backdrop = dynamic_cast<engine::ColorLayer*>(box->getChildren().at(0));
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->getColor(), engine::colors::black);
    EXPECT_EQ(backdrop->getOpacity(), 160);
    EXPECT_EQ(backdrop->getContentSize(), engine::Size(800, 480));
    EXPECT_EQ(box->getContentSize(), engine::Size(800, 480));
}

TEST_F(MessageBoxTest, TapsOutsideItsButtonsDoNothingBelow) {
    // Proves that the layer hears this point with no box open; otherwise the unchanged count later
    // would show nothing.
    tapWorld({400, 240});
    ASSERT_EQ(belowTouches, 1);

    VXMessageBox* box = openBox();
    auto* button = engine::Node::create();
    button->setContentSize(engine::Size(100, 50));
    button->setPosition(350, 215);
    box->addChild(button);
    int buttonTouches = 0;
    listenTo(button, [&buttonTouches] { ++buttonTouches; });

    // The button spans x 350 to 450 and y 215 to 265. The first two points lie near opposite
    // screen corners, and (300, 240) is level with the button but 50 to its left.
    for (engine::Vec2 p : {engine::Vec2(10, 10), engine::Vec2(790, 470), engine::Vec2(300, 240)}) {
        tapWorld(p);
    }
    EXPECT_EQ(belowTouches, 1);
    EXPECT_EQ(buttonTouches, 0);

    // A button of the dialog is drawn above the backdrop and is asked first.
    tapWorld({400, 240});
    EXPECT_EQ(buttonTouches, 1);
    EXPECT_EQ(belowTouches, 1);
}

// No frame is stepped here between the removal and the second tap, so the box must stop blocking
// as soon as it is removed.
TEST_F(MessageBoxTest, RemovingTheBoxRestoresInputAtOnce) {
    openBox();
    tapWorld({400, 240});
    ASSERT_EQ(belowTouches, 0);
    engine::Stage::instance().getRunningScene()->removeChildByTag(kBoxTag);
    tapWorld({400, 240});
    EXPECT_EQ(belowTouches, 1);
}

// The handler removes the box, and its own button with it, while the touch is still being
// delivered. That same tap must not fall through to the layer; only the next one may.
TEST_F(MessageBoxTest, BoxClosedFromItsOwnButtonHandler) {
    VXMessageBox* box = openBox();
    auto* button = engine::Node::create();
    button->setContentSize(engine::Size(800, 480));
    box->addChild(button);
    listenTo(button,
             [] { engine::Stage::instance().getRunningScene()->removeChildByTag(kBoxTag); });
    tapWorld({400, 240});
    EXPECT_EQ(engine::Stage::instance().getRunningScene()->getChildByTag(kBoxTag), nullptr);
    EXPECT_EQ(belowTouches, 0);
    tapWorld({400, 240});
    EXPECT_EQ(belowTouches, 1);
}

}  // namespace

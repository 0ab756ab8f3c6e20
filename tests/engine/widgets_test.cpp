// Widgets: what a touch on a button or check box reports and when, which widgets take touches,
// the pressed look, pictures loaded at run time and what the bars and texts show.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/FileSystem.h"
#include "engine/Node.h"
#include "engine/Render.h"
#include "engine/SpriteFrames.h"
#include "engine/Stage.h"
#include "engine/Widgets.h"
#include "testkit.h"

using engine::Button;
using engine::CheckBox;
using engine::CheckBoxEventType;
using engine::DrawCommand;
using engine::DrawList;
using engine::ImageView;
using engine::LoadingBar;
using engine::LoadingBarDirection;
using engine::Rect;
using engine::Size;
using engine::Stage;
using engine::TextureSource;
using engine::TouchEventType;
using engine::Transform;
using engine::Vec2;
using engine::Widget;

namespace {

const char* eventName(TouchEventType type) {
    switch (type) {
        case TouchEventType::Began:
            return "began";
        case TouchEventType::Moved:
            return "moved";
        case TouchEventType::Ended:
            return "ended";
        case TouchEventType::Cancelled:
            return "cancelled";
    }
    return "?";
}

// Starts each test with three pictures on disk and a running scene whose own listener counts the
// touches that come through to it. A test can thus tell a touch that a widget swallowed, with
// touchesBelow unchanged, from one that went past. The helpers take node-tree positions, and
// `events` collects what buttons from addButton() report.
class WidgetsTest : public testkit::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The three sizes differ, so a content size alone tells which picture a widget loaded: 40
        // x 20 for a, 60 x 30 for b, 100 x 10 for the bar.
        testkit::writeFile(pic("a"), testkit::pngHeader(40, 20));
        testkit::writeFile(pic("b"), testkit::pngHeader(60, 30));
        testkit::writeFile(pic("bar"), testkit::pngHeader(100, 10));
        scene = engine::Scene::create();
        Stage::instance().runWithScene(scene);
        // Whatever no widget takes arrives here, below everything.
        engine::TouchListener* below = engine::TouchListener::create();
        below->onTouchBegan = [this](engine::Touch*) {
            ++touchesBelow;
            return true;
        };
        Stage::instance().events().addTouchListener(below, scene);
        step();
    }

    std::string pic(const char* name) const { return dataDir + "/pic/" + name + ".png"; }

    // A 40 x 20 button centred on `at` that records its events.
    Button* addButton(Vec2 at, engine::Node* parent = nullptr) {
        // The pressed picture measures 60 x 30, but the button takes its size from the normal one.
        // At (200, 100) it therefore covers x 180 to 220 and y 90 to 110, the range to check a
        // test's touch points against.
        Button* button = Button::create(pic("a"), pic("b"));
        button->setPosition(at);
        button->addTouchEventListener(
            [this](Widget*, TouchEventType type) { events.emplace_back(eventName(type)); });
        (parent != nullptr ? parent : scene)->addChild(button);
        step();  // the next frame's touches see the new drawing order
        return button;
    }

    // Node-tree (y up) positions.
    static Vec2 screen(Vec2 world) { return Vec2(world.x, 480 - world.y); }
    // Touches go in with y running down, so world (200, 100) becomes (200, 380). The flip holds
    // for a view 480 high; with another height the touches would land off their targets.
    void press(Vec2 world) { touchBegin(screen(world)); }
    void move(Vec2 world) { touchMove(screen(world)); }
    void release(Vec2 world) { touchEnd(screen(world)); }
    void click(Vec2 world) { tapWorld(world); }

    // The quads `node` draws by itself and with its subtree, at the identity transform.
    static std::vector<DrawCommand> drawn(engine::Node* node) {
        // The node is visited directly and not through the stage, so its parents add nothing:
        // positions come out in the space of the node's parent.
        DrawList list;
        node->visit(list, Transform::identity(), 1.0f);
        const auto drawn = list.commands();
        return {drawn.begin(), drawn.end()};
    }

    engine::Scene* scene = nullptr;
    std::vector<std::string> events;
    int touchesBelow = 0;
};

using Events = std::vector<std::string>;

// EXPECT_FLOAT_EQ allows a few units in the last place, because a cut such as 30 percent of 100
// need not come out as exactly 30 in float.
void expectNear(const Rect& got, const Rect& want) {
    EXPECT_FLOAT_EQ(got.origin.x, want.origin.x);
    EXPECT_FLOAT_EQ(got.origin.y, want.origin.y);
    EXPECT_FLOAT_EQ(got.size.width, want.size.width);
    EXPECT_FLOAT_EQ(got.size.height, want.size.height);
}

// ---- buttons ------------------------------------------------------------------------------

TEST_F(WidgetsTest, ButtonReportsBeganMovedAndEndedForAReleaseOnIt) {
    Button* button = addButton({200, 100});
    press({195, 98});
    EXPECT_TRUE(button->isHighlighted());
    move({205, 104});
    release({205, 104});
    EXPECT_EQ(events, (Events{"began", "moved", "ended"}));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(touchesBelow, 0);
}

// The button keeps the touch after the finger has left it: moves are still reported and the
// pressed look goes off and on with the finger. Where the finger lifts decides between ended and
// cancelled.
TEST_F(WidgetsTest, ReleaseOffTheButtonCancelsInsteadOfEnding) {
    Button* button = addButton({200, 100});
    press({200, 100});
    move({300, 300});
    EXPECT_FALSE(button->isHighlighted());
    move({201, 101});
    EXPECT_TRUE(button->isHighlighted());
    move({300, 300});
    release({300, 300});
    EXPECT_EQ(events, (Events{"began", "moved", "moved", "moved", "cancelled"}));
    EXPECT_FALSE(button->isHighlighted());

    // A system cancel ends it the same way.
    events.clear();
    press({200, 100});
    Stage::instance().events().cancelAllTouches();
    EXPECT_EQ(events, (Events{"began", "cancelled"}));
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(WidgetsTest, EdgesCountAndTheHitFollowsTheTransformsAbove) {
    engine::Node* holder = engine::Node::create();
    holder->setPosition(300, 200);
    holder->setScale(2.0f);
    holder->setRotation(90.0f);  // clockwise: the button's width now runs downwards
    scene->addChild(holder);
    Button* button = addButton({0, 0}, holder);
    // 40 x 20 scaled by 2 and turned: 40 wide, 80 high on screen around (300, 200).
    EXPECT_TRUE(button->hitTest({300, 200}));
    // 19 across and 39 up from the centre, just within the half sizes of 20 and 40. The point
    // (330, 200) below is 30 to the side: off the turned button, though an unturned one, reaching
    // 40 to each side, would be hit.
    EXPECT_TRUE(button->hitTest({319, 239}));
    EXPECT_FALSE(button->hitTest({330, 200}));
    EXPECT_FALSE(button->hitTest({300, 250}));
    click({310, 230});
    EXPECT_EQ(events, (Events{"began", "ended"}));
    // Exactly on the edge of an unturned button.
    Button* plain = Button::create(pic("a"));
    plain->setPosition(100, 100);
    scene->addChild(plain);
    EXPECT_TRUE(plain->hitTest({120, 110}));
    EXPECT_TRUE(plain->hitTest({80, 90}));
    EXPECT_FALSE(plain->hitTest({120.5f, 110}));
    // A button scaled to nothing covers nothing.
    plain->setScale(0.0f);
    // The point is the button's own position, the one spot a zero scale leaves. Such a transform
    // has no inverse, so the touch cannot be mapped into the button's own space and has to count
    // as a miss.
    EXPECT_FALSE(plain->hitTest({100, 100}));
}

TEST_F(WidgetsTest, ZoomOnPressGrowsTheLookAboutTheAnchorAndGoesBack) {
    Button* button = addButton({200, 100});
    button->setPressedActionEnabled(true);
    // Gives the bounds of the button's one quad from two opposite corners taken through its
    // transform. Two corners are enough because nothing here is turned; under a rotation they
    // would not span the quad.
    auto quad = [&] {
        const std::vector<DrawCommand> commands = drawn(button);
        EXPECT_EQ(commands.size(), 1u);
        const DrawCommand& c = commands.at(0);
        const Vec2 bottomLeft = c.transform.apply({0, 0});
        const Vec2 topRight = c.transform.apply({c.size.width, c.size.height});
        return Rect(bottomLeft, Size(topRight.x - bottomLeft.x, topRight.y - bottomLeft.y));
    };
    const Rect rest = quad();
    EXPECT_FLOAT_EQ(rest.size.width, 40.0f);
    EXPECT_FLOAT_EQ(rest.midX(), 200.0f);

    press({200, 100});
    const Rect zoomed = quad();
    const float z = Button::kDefaultZoomScale;
    EXPECT_FLOAT_EQ(zoomed.size.width, 40.0f * z);  // the pressed picture, stretched and grown
    EXPECT_FLOAT_EQ(zoomed.size.height, 20.0f * z);
    EXPECT_FLOAT_EQ(zoomed.midX(), 200.0f);
    EXPECT_FLOAT_EQ(zoomed.midY(), 100.0f);
    // The finger does not slip off the grown edge: the hit area stays the button's own.
    EXPECT_FALSE(button->hitTest({221.5f, 100}));

    // Leaving the button drops the zoom together with the pressed look, although the touch is
    // still under way. The width is back at 40 before the finger returns.
    move({400, 400});
    EXPECT_FLOAT_EQ(quad().size.width, 40.0f);
    move({200, 100});
    release({200, 100});
    EXPECT_FLOAT_EQ(quad().size.width, 40.0f);

    // Without zoom, pressing only swaps the picture.
    button->setPressedActionEnabled(false);
    press({200, 100});
    EXPECT_FLOAT_EQ(quad().size.width, 40.0f);
    // Compared by address: shownPicture() refers to one of the button's own pictures, so equality
    // means the very same picture and not an equal copy.
    EXPECT_EQ(&button->shownPicture(), &button->pressedPicture());
    release({200, 100});
}

TEST_F(WidgetsTest, ZoomScaleRefusesSenselessValues) {
    Button* button = Button::create();
    // A refused value leaves the last accepted scale of 1.3 in force. Infinity would pass a test
    // for more than 0, and NaN would slip through a test for 0 or less because its comparisons are
    // false, so both need a check of their own.
    button->setZoomScale(1.3f);
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()}) {
        logs->lines.clear();
        button->setZoomScale(bad);
        EXPECT_EQ(button->getZoomScale(), 1.3f);
        EXPECT_EQ(logs->lines.size(), 1u);
    }
}

TEST_F(WidgetsTest, PicturesCanBeReplacedAtRunTime) {
    Button* button = Button::create(pic("a"), pic("a"));
    EXPECT_EQ(button->getContentSize(), Size(40, 20));
    // True although the last name is empty: an empty name is skipped and is no failure. The
    // disabled look was never given, so it stays empty.
    EXPECT_TRUE(button->loadTextures(pic("b"), pic("b"), ""));
    EXPECT_EQ(button->normalPicture().name(), pic("b"));
    EXPECT_EQ(button->pressedPicture().name(), pic("b"));
    EXPECT_TRUE(button->disabledPicture().empty());
    EXPECT_EQ(button->getContentSize(), Size(60, 30));
    // An empty name leaves that look alone.
    EXPECT_TRUE(button->loadTextures("", pic("a"), ""));
    EXPECT_EQ(button->normalPicture().name(), pic("b"));
    EXPECT_EQ(button->pressedPicture().name(), pic("a"));

    logs->lines.clear();
    // A file that cannot be loaded does not leave the old picture in place: the look becomes empty
    // and nothing is drawn, while the size stays at the last 60 x 30. The two empty names are
    // skipped and add no log line.
    EXPECT_FALSE(button->loadTextures(pic("missing"), "", ""));
    EXPECT_EQ(logs->lines.size(), 1u);
    EXPECT_TRUE(button->normalPicture().empty());
    EXPECT_EQ(button->getContentSize(), Size(60, 30));
    EXPECT_TRUE(drawn(button).empty());

    // Sprite frames too, as the pre-run scene shows its prop pictures.
    engine::FileSystem::instance().addSearchPath("res");
    ASSERT_TRUE(engine::FrameLibrary::instance().loadSheet("box.plist"));
    ImageView* image = ImageView::create(pic("a"));
    EXPECT_TRUE(image->loadTexture("phb_tx1.png", TextureSource::Frame));
    EXPECT_EQ(image->picture().source(), TextureSource::Frame);
    EXPECT_EQ(image->getContentSize(),
              engine::FrameLibrary::instance().frame("phb_tx1.png")->originalSize());
    logs->lines.clear();
    EXPECT_FALSE(image->loadTexture("nope.png", TextureSource::Frame));
    EXPECT_EQ(logs->count("Invalid spriteFrameName: nope.png"), 1u);
    EXPECT_EQ(logs->lines.size(), 1u);
}

TEST_F(WidgetsTest, APictureIsStretchedOverTheWidget) {
    ImageView* image = ImageView::create(pic("a"));
    // Set after create(), this replaces the picture's 40 x 20. The quad takes the new size while
    // textureRect still spans the whole picture, which makes it a stretch and not a crop.
    image->setContentSize(Size(80, 10));
    image->setAnchorPoint(Vec2(0, 0));
    image->setColor(engine::Color3{1, 2, 3});
    image->setOpacity(51);
    const std::vector<DrawCommand> commands = drawn(image);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].kind, DrawCommand::Kind::Quad);
    EXPECT_EQ(commands[0].size, Size(80, 10));
    EXPECT_EQ(commands[0].textureRect, Rect(0, 0, 40, 20));
    EXPECT_EQ(commands[0].color, (engine::Color4{1, 2, 3, 51}));
}

// ---- check boxes --------------------------------------------------------------------------

TEST_F(WidgetsTest, CheckBoxTogglesOnReleaseAndReportsTheNewState) {
    CheckBox* box = CheckBox::create(pic("a"), pic("b"));
    box->setPosition(200, 100);
    // Both listeners write to this list, so it also fixes their order: ended comes before the
    // change of selection is reported.
    std::vector<std::string> heard;
    box->addTouchEventListener(
        [&](Widget*, TouchEventType type) { heard.emplace_back(eventName(type)); });
    box->addEventListener([&](CheckBox* sender, CheckBoxEventType type) {
        // The state has changed by the time the handler runs.
        EXPECT_EQ(sender->isSelected(), type == CheckBoxEventType::Selected);
        heard.emplace_back(type == CheckBoxEventType::Selected ? "selected" : "unselected");
    });
    scene->addChild(box);
    step();

    EXPECT_FALSE(box->isSelected());
    EXPECT_EQ(drawn(box).size(), 1u);  // the box only
    click({200, 100});
    EXPECT_TRUE(box->isSelected());
    EXPECT_EQ(drawn(box).size(), 2u);  // and the mark over it
    click({200, 100});
    EXPECT_FALSE(box->isSelected());
    EXPECT_EQ(heard, (Events{"began", "ended", "selected", "began", "ended", "unselected"}));

    // Released off the box: nothing changes.
    heard.clear();
    press({200, 100});
    release({400, 400});
    EXPECT_FALSE(box->isSelected());
    EXPECT_EQ(heard, (Events{"began", "cancelled"}));

    // Set from code: no event.
    heard.clear();
    box->setSelected(true);
    EXPECT_TRUE(box->isSelected());
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(touchesBelow, 0);
}

// ---- who takes a touch ----------------------------------------------------------------------

TEST_F(WidgetsTest, WidgetsSwallowTheTouchesTheyTakeAndLeaveTheRest) {
    Button* button = addButton({200, 100});
    click({200, 100});
    EXPECT_EQ(touchesBelow, 0);
    click({500, 300});
    EXPECT_EQ(touchesBelow, 1);
    EXPECT_EQ(events, (Events{"began", "ended"}));

    button->setSwallowTouches(false);
    events.clear();
    click({200, 100});
    EXPECT_EQ(events, (Events{"began", "ended"}));
    EXPECT_EQ(touchesBelow, 2);

    // Overlapping widgets: the one drawn on top takes the touch.
    button->setSwallowTouches(true);
    std::vector<std::string> top;
    Button* over = Button::create(pic("a"));
    // This one covers x 190 to 230 and the first button 180 to 220, so (205, 100) below lies on
    // both. Added later, it is drawn above.
    over->setPosition(210, 100);
    over->addTouchEventListener(
        [&](Widget*, TouchEventType type) { top.emplace_back(eventName(type)); });
    scene->addChild(over);
    step();
    events.clear();
    click({205, 100});
    EXPECT_EQ(top, (Events{"began", "ended"}));
    EXPECT_TRUE(events.empty());
}

TEST_F(WidgetsTest, HiddenDisabledOrUntouchableWidgetsTakeNothing) {
    struct Case {
        const char* what;
        std::function<void(Button*, engine::Node*)> spoil;
    };
    const std::vector<Case> cases = {
        {"hidden", [](Button* b, engine::Node*) { b->setVisible(false); }},
        {"parent hidden", [](Button*, engine::Node* parent) { parent->setVisible(false); }},
        {"disabled", [](Button* b, engine::Node*) { b->setEnabled(false); }},
        {"touch disabled", [](Button* b, engine::Node*) { b->setTouchEnabled(false); }},
        {"off the screen", [](Button*, engine::Node* parent) { parent->removeFromParent(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene->removeAllChildren();
        engine::Node* parent = engine::Node::create();
        scene->addChild(parent);
        Button* button = addButton({200, 100}, parent);
        events.clear();
        touchesBelow = 0;
        c.spoil(button, parent);
        // After "off the screen" the tree no longer holds parent or button and nothing else here
        // does, so neither may be used from this frame on.
        step();
        click({200, 100});
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(touchesBelow, 1);
    }
}

TEST_F(WidgetsTest, ATouchUnderWayEndsCancelledWhenTheWidgetIsDisabledOrHidden) {
    Button* button = addButton({200, 100});
    press({200, 100});
    // Disabling sends the cancel by itself; the list is compared before any more touch input
    // comes.
    button->setEnabled(false);
    EXPECT_EQ(events, (Events{"began", "cancelled"}));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(&button->shownPicture(), &button->normalPicture());  // no disabled look given
    release({200, 100});
    EXPECT_EQ(events, (Events{"began", "cancelled"}));

    button->setEnabled(true);
    events.clear();
    press({200, 100});
    button->setVisible(false);
    // Here the list is compared after the release, so the cancel may come with the hiding or with
    // the release. What it may not be is an ended event, although the finger lifts over the
    // button.
    release({200, 100});
    EXPECT_EQ(events, (Events{"began", "cancelled"}));

    button->setVisible(true);
    events.clear();
    press({200, 100});
    button->setTouchEnabled(false);
    release({200, 100});
    EXPECT_EQ(events, (Events{"began", "cancelled"}));

    // And it takes touches again once it may.
    button->setTouchEnabled(true);
    events.clear();
    click({200, 100});
    EXPECT_EQ(events, (Events{"began", "ended"}));
}

TEST_F(WidgetsTest, PlainWidgetsTakeTouchesOnlyWhenAsked) {
    ImageView* image = ImageView::create(pic("a"));
    image->setPosition(200, 100);
    std::vector<std::string> heard;
    image->addTouchEventListener(
        [&](Widget*, TouchEventType type) { heard.emplace_back(eventName(type)); });
    scene->addChild(image);
    step();
    // Adding a listener does not switch touches on: an image starts with them off, unlike a
    // button, so the first click goes past it to the scene.
    EXPECT_FALSE(image->isTouchEnabled());
    click({200, 100});
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(touchesBelow, 1);

    image->setTouchEnabled(true);
    step();
    click({200, 100});
    EXPECT_EQ(heard, (Events{"began", "ended"}));
    EXPECT_EQ(touchesBelow, 1);
}

// ---- callbacks that change the tree ---------------------------------------------------------

TEST_F(WidgetsTest, AWidgetMayRemoveItselfOrItsScreenFromItsCallback) {
    struct Case {
        const char* what;
        TouchEventType when;
        bool wholeScreen;
        bool cleanup;
    };
    // Removed without clean-up on began, the widget is gone before the touch ends.
    const std::vector<Case> cases = {
        {"itself on began", TouchEventType::Began, false, true},
        {"itself on ended", TouchEventType::Ended, false, true},
        {"its screen on began", TouchEventType::Began, true, true},
        {"its screen on ended", TouchEventType::Ended, true, true},
        {"itself without clean-up on began", TouchEventType::Began, false, false},
        {"its screen without clean-up on began", TouchEventType::Began, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Layer* screen = engine::Layer::create();
        scene->addChild(screen);
        Button* button = Button::create(pic("a"));
        button->setPosition(200, 100);
        screen->addChild(button);
        int calls = 0;
        // The removal happens inside the widget's own callback, while the touch is still being
        // delivered to it. The callback and its captures must therefore stay usable until it
        // returns, even once the widget has left the tree.
        button->addTouchEventListener([&, screen](Widget* sender, TouchEventType type) {
            ++calls;
            if (type == c.when) {
                if (c.wholeScreen) {
                    screen->removeFromParentAndCleanup(c.cleanup);
                } else {
                    sender->removeFromParentAndCleanup(c.cleanup);
                }
                // Still alive here: the callback may go on using its widget.
                EXPECT_EQ(sender->getName(), "");
            }
        });
        step();
        click({200, 100});
        step();  // the autorelease pool lets go of what was removed
        // Removing the button alone leaves its empty layer in the scene, which is one child;
        // removing the layer leaves none.
        EXPECT_EQ(scene->getChildrenCount(), c.wholeScreen ? 0u : 1u);
        // Removed on began, the widget hears neither ended nor cancelled, so there is one call in
        // all. Removed on ended, it has had both began and ended, so there are two.
        EXPECT_EQ(calls, c.when == TouchEventType::Began ? 1 : 2);
        scene->removeAllChildren();
    }
    // A screen replaced from a button's callback.
    Button* button = addButton({200, 100});
    button->addTouchEventListener([](Widget*, TouchEventType type) {
        if (type == TouchEventType::Ended) {
            Stage::instance().replaceScene(engine::Scene::create());
        }
    });
    click({200, 100});
    step();
    // The new scene is made while the old one is still running, so their addresses differ. The old
    // pointer is compared but not followed, as that scene may be gone by now.
    EXPECT_NE(Stage::instance().getRunningScene(), scene);
}

TEST_F(WidgetsTest, AWidgetTakesTouchesAgainAfterItWasCleanedUpAndAddedBack) {
    Button* button = addButton({200, 100});
    // Holds the button while it is out of the tree; without it the step below could let go of its
    // last reference and leave the pointer dangling.
    engine::RefPtr<Button> keep(button);
    button->removeFromParentAndCleanup(true);
    step();
    click({200, 100});
    EXPECT_TRUE(events.empty());
    scene->addChild(button);
    step();
    click({200, 100});
    EXPECT_EQ(events, (Events{"began", "ended"}));
}

// ---- bars and texts -------------------------------------------------------------------------

TEST_F(WidgetsTest, LoadingBarPercentIsClamped) {
    LoadingBar* bar = LoadingBar::create(pic("bar"));
    struct Case {
        float given;
        float kept;
    };
    // Infinities end at the nearer bound like other values out of range. NaN is neither below 0
    // nor above 100, so a plain clamp would let it through; it has to become 0.
    for (const Case& c : {Case{42.5f, 42.5f}, Case{-5.0f, 0.0f}, Case{150.0f, 100.0f},
                          Case{std::numeric_limits<float>::quiet_NaN(), 0.0f},
                          Case{std::numeric_limits<float>::infinity(), 100.0f},
                          Case{-std::numeric_limits<float>::infinity(), 0.0f}}) {
        bar->setPercent(c.given);
        EXPECT_EQ(bar->getPercent(), c.kept) << c.given;
    }
    EXPECT_EQ(LoadingBar::create(pic("bar"), TextureSource::File, 250.0f)->getPercent(), 100.0f);
}

TEST_F(WidgetsTest, LoadingBarShowsItsPercentFromTheChosenSide) {
    LoadingBar* bar = LoadingBar::create(pic("bar"), TextureSource::File, 30.0f);
    bar->setAnchorPoint(Vec2(0, 0));
    EXPECT_EQ(bar->getContentSize(), Size(100, 10));
    EXPECT_EQ(bar->visibleRect(), Rect(0, 0, 30, 10));
    std::vector<DrawCommand> commands = drawn(bar);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_FLOAT_EQ(commands[0].transform.apply({0, 0}).x, 0.0f);
    EXPECT_FLOAT_EQ(commands[0].size.width, 30.0f);
    expectNear(commands[0].textureRect, Rect(0, 0, 30, 10));

    // The visible part keeps to the right end and starts at 100 - 30 = 70. The texture cut moves
    // along with it, so the picture is uncovered in place and not slid.
    bar->setDirection(LoadingBarDirection::RightToLeft);
    EXPECT_EQ(bar->visibleRect(), Rect(70, 0, 30, 10));
    commands = drawn(bar);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_FLOAT_EQ(commands[0].transform.apply({0, 0}).x, 70.0f);
    expectNear(commands[0].textureRect, Rect(70, 0, 30, 10));

    // Stretched to a layout's size, the cut stretches with it.
    bar->setDirection(LoadingBarDirection::LeftToRight);
    bar->setContentSize(Size(200, 10));
    EXPECT_EQ(bar->visibleRect(), Rect(0, 0, 60, 10));
    commands = drawn(bar);
    ASSERT_EQ(commands.size(), 1u);
    const Vec2 right = commands[0].transform.apply({commands[0].size.width, 0});
    EXPECT_FLOAT_EQ(right.x, 60.0f);

    // At 0 there is no quad at all, not one of zero width.
    bar->setPercent(0.0f);
    EXPECT_TRUE(drawn(bar).empty());
}

TEST_F(WidgetsTest, TextsMeasureWhatTheyShow) {
    engine::Text* text = engine::Text::create("abcd", "arial", 20.0f);
    EXPECT_EQ(text->getContentSize(), text->label()->getContentSize());
    const float four = text->getContentSize().width;
    text->setString("abcdefgh");
    // Double the width needs "efgh" to measure as much as "abcd". That holds for a measure with
    // even advances, not for proportional fonts in general.
    EXPECT_FLOAT_EQ(text->getContentSize().width, 2.0f * four);
    text->setFontSize(-3.0f);  // logged; the label's default size is used
    EXPECT_GT(text->getFontSize(), 0.0f);
    EXPECT_EQ(text->getContentSize(), text->label()->getContentSize());

    engine::FileSystem::instance().addSearchPath("res");
    engine::BitmapText* number = engine::BitmapText::create("1", "font/ziti_3.fnt");
    // label() is null when the font could not be loaded, so the test stops here before the lines
    // below follow it.
    ASSERT_NE(number->label(), nullptr);
    const float one = number->getContentSize().width;
    number->setString("111");
    EXPECT_FLOAT_EQ(number->getContentSize().width, 3.0f * one);
    EXPECT_EQ(number->label()->getString(), "111");
    EXPECT_FALSE(drawn(number).empty());

    // A font that cannot be read keeps the old one; a text without a font draws nothing.
    logs->lines.clear();
    EXPECT_FALSE(number->setFntFile("font/none.fnt"));
    EXPECT_GE(logs->lines.size(), 1u);
    EXPECT_NE(number->getFntFile().find("ziti_3.fnt"), std::string::npos);
    engine::BitmapText* bare = engine::BitmapText::create("42", "font/none.fnt");
    EXPECT_EQ(bare->label(), nullptr);
    EXPECT_EQ(bare->getString(), "42");
    // The name of a font that failed to load is not kept, while the string is, even with no label
    // to hold it.
    EXPECT_EQ(bare->getFntFile(), "");
    EXPECT_TRUE(drawn(bare).empty());
    bare->setString("43");
    EXPECT_EQ(bare->getString(), "43");
}

}  // namespace

// Scroll views and table views: offsets and their range, animated offsets, dragging with its
// threshold and bounce, delegate notices; table cells built on demand, laid out from the top,
// recycled and reused, and taps on cells.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/Events.h"
#include "engine/Menu.h"
#include "engine/ScrollView.h"
#include "engine/Stage.h"
#include "engine/TableView.h"
#include "testkit.h"

using engine::ScrollView;
using engine::Size;
using engine::TableCell;
using engine::TableView;
using engine::Vec2;

namespace {

// Drives scroll views and table views by code, by frames and by simulated touches, and checks
// offsets, cells and delegate notices. The fixture's delegate records each notice, ListSource
// supplies cells and counts how it got them, and a listener on the scene counts the touches that
// the views let through. An offset is the container's position within the view, so showing content
// further right or further up makes it more negative. Table tests set the source and the layout
// first and then call reloadData(), which builds the cells.
void expectNear(Vec2 actual, Vec2 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

struct CountingDelegate : engine::TableDelegate {
    // Keeps every offset in order, so the length of the list is also the number of notices.
    void scrolled(ScrollView& view) override { offsets.push_back(view.getContentOffset()); }
    void zoomed(ScrollView&) override { ++zooms; }
    void cellTouched(TableView&, TableCell& cell) override { touched.push_back(cell.getIndex()); }
    void cellRecycled(TableView&, TableCell&) override { ++recycled; }

    std::vector<Vec2> offsets;
    int zooms = 0;
    std::vector<std::size_t> touched;
    int recycled = 0;
};

// A list of `sizes.size()` cells that reuses cells when it can and counts what it made.
struct ListSource : engine::TableDataSource {
    std::size_t cellCount(TableView&) override { return sizes.size(); }
    Size cellSize(TableView&, std::size_t index) override { return sizes[index]; }
    TableCell* cellAt(TableView& table, std::size_t index) override {
        // Counts every request, whether it is met from the pool or with a new cell.
        ++asked;
        // Called before a cell is taken, so that a test can call back into the table while it is
        // building.
        if (onCell) {
            onCell(table, index);
        }
        // Null means that the pool is empty; only then is a new cell made. In a normal run made
        // and reused therefore add up to asked.
        TableCell* cell = table.dequeueCell();
        if (cell == nullptr) {
            cell = TableCell::create();
            ++made;
        } else {
            ++reused;
        }
        // Set on both paths, because a reused cell still carries the name of the row it showed
        // before.
        cell->setName("row " + std::to_string(index));
        return cell;
    }

    // The length is the cell count. A test that changes it has to reload the table for the change
    // to show.
    std::vector<Size> sizes;
    int asked = 0;
    int made = 0;
    int reused = 0;
    std::function<void(TableView&, std::size_t)> onCell;
};

class ScrollTest : public testkit::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = engine::Scene::create();
        engine::Stage::instance().runWithScene(scene);
        // Whatever the views leave lands here, below everything.
        engine::TouchListener* below = engine::TouchListener::create();
        // Returning true claims the touch. The count rises only for touches that nothing above has
        // swallowed.
        below->onTouchBegan = [this](engine::Touch*) {
            ++touchesBelow;
            return true;
        };
        engine::Stage::instance().events().addTouchListener(below, scene);
        step();
    }

    // A 200 x 100 view at (100, 100) onto a 600 x 300 container.
    ScrollView* addView() {
        engine::Node* content = engine::Node::create();
        content->setContentSize({600, 300});
        ScrollView* view = ScrollView::create({200, 100}, content);
        // A fatal assertion cannot be used in a function that returns a value, so the callers
        // assert on the result again.
        EXPECT_NE(view, nullptr);
        view->setPosition(100, 100);
        view->setDelegate(&delegate);
        scene->addChild(view);
        step();
        return view;
    }

    // Does not load anything: the caller chooses fill order and direction first and then reloads.
    TableView* addTable(ListSource& source, Size viewSize = {100, 100}) {
        TableView* table = TableView::create(&source, viewSize);
        EXPECT_NE(table, nullptr);
        table->setDelegate(&delegate);
        scene->addChild(table);
        return table;
    }

    static std::vector<std::size_t> indices(const TableView* table) {
        std::vector<std::size_t> out;
        for (const TableCell* cell : table->cellsInView()) {
            out.push_back(cell->getIndex());
        }
        return out;
    }

    // Node-tree (y up) positions.
    static Vec2 screen(Vec2 world) { return Vec2(world.x, 480 - world.y); }
    // Touch input counts y down from the top of a screen 480 high, so a press at (200, 150) in the
    // node tree is sent as (200, 330).
    void press(Vec2 world) { touchBegin(screen(world)); }
    void drag(Vec2 world) { touchMove(screen(world)); }
    void release(Vec2 world) { touchEnd(screen(world)); }

    engine::Scene* scene = nullptr;
    CountingDelegate delegate;
    int touchesBelow = 0;
};

// ---- scroll view --------------------------------------------------------------------------

TEST_F(ScrollTest, RangeFollowsContainerSizeAndZoom) {
    struct Case {
        const char* what;
        Size content;
        float zoom;
        Vec2 min;
        Vec2 max;
    };
    // The lower limit is the view size minus the zoomed container size: 200 - 600 = -400 and 100 -
    // 300 = -200. Content smaller than the view has a single resting place: at 40 high it sits at
    // 100 - 40 = 60, against the top edge. At zoom 0.5 the 600 x 300 container counts as 300 x
    // 150, which gives -100 and -50.
    const std::vector<Case> cases = {
        {"larger both ways", {600, 300}, 1, {-400, -200}, {0, 0}},
        {"narrower and lower: left and top edges", {50, 40}, 1, {0, 60}, {0, 60}},
        {"as large as the view", {200, 100}, 1, {0, 0}, {0, 0}},
        {"zoomed in", {200, 100}, 2, {-200, -100}, {0, 0}},
        {"zoomed out", {600, 300}, 0.5f, {-100, -50}, {0, 0}},
    };
    ScrollView* view = addView();
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The size is given before zoom; the zoom then scales it for the range.
        view->setContainerSize(c.content);
        view->setZoomScale(c.zoom);
        expectNear(view->getMinOffset(), c.min);
        expectNear(view->getMaxOffset(), c.max);
        // Each axis is clamped by itself: far out to the left and far up gives the smallest x with
        // the largest y.
        expectNear(view->clampOffset({-1e6f, 1e6f}), {c.min.x, c.max.y});
        expectNear(view->clampOffset({1e6f, -1e6f}), {c.max.x, c.min.y});
    }
    // The zoom runs 1, 1, 1, 2, 0.5, so only the last two cases change it.
    EXPECT_EQ(delegate.zooms, 2) << "each change of zoom, not the repeats";
}

TEST_F(ScrollTest, CreationDefaultsAndRefusals) {
    ScrollView* view = addView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getViewSize(), Size(200, 100));
    EXPECT_EQ(view->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));
    EXPECT_EQ(view->getDirection(), ScrollView::Direction::Both);
    EXPECT_TRUE(view->isBounceable());
    EXPECT_TRUE(view->isTouchEnabled());
    EXPECT_EQ(view->getViewRect(), engine::Rect(100, 100, 200, 100));
    EXPECT_EQ(view->getZoomScale(), 1.0f);

    EXPECT_EQ(ScrollView::create({-1, 10}), nullptr);
    EXPECT_EQ(ScrollView::create({NAN, 10}), nullptr);
    EXPECT_EQ(ScrollView::create({10, 10}, view->getContainer()), nullptr) << "already placed";
    // One line for each refusal: a negative size, a size that is not a number, and a container
    // that already has a parent.
    EXPECT_EQ(logs->count("scroll view not made"), 3u);
    // Without arguments the view takes the visible size of the stage, and its container is made
    // just as large.
    ScrollView* whole = ScrollView::create();
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->getViewSize(), engine::Stage::instance().getVisibleSize());
    EXPECT_EQ(whole->getContainerSize(), whole->getViewSize());

    // A new container keeps the offset and zoom; the old one goes.
    view->setContentOffset({-30, -20});
    view->setZoomScale(1.5f);
    engine::Node* replacement = engine::Node::create();
    view->setContainer(replacement);
    EXPECT_EQ(view->getContainer(), replacement);
    EXPECT_EQ(view->getContentOffset(), Vec2(-30, -20));
    EXPECT_EQ(view->getZoomScale(), 1.5f);
    // The replacement is the only child, so the old container has been taken out and not merely
    // covered.
    EXPECT_EQ(view->getChildrenCount(), 1u);
    // Null is ignored, which means that a view is never left without a container.
    view->setContainer(nullptr);
    EXPECT_EQ(view->getContainer(), replacement);
}

TEST_F(ScrollTest, OffsetsByCodeAreTakenAsGivenAndNoticedOnce) {
    ScrollView* view = addView();
    ASSERT_NE(view, nullptr);
    view->setContentOffset({-800, 50});  // a page beyond the range is allowed by code
    EXPECT_EQ(view->getContentOffset(), Vec2(-800, 50));
    // The offset is nothing but the container's position; no clamping comes between the two.
    EXPECT_EQ(view->getContainer()->getPosition(), Vec2(-800, 50));
    view->setContentOffset({-800, 50});
    EXPECT_EQ(delegate.offsets.size(), 1u) << "no notice without a change";
    // One bad coordinate rejects the whole offset. The valid 0 beside it is not taken either, so
    // the view stays at (-800, 50).
    view->setContentOffset({NAN, 0});
    view->setContentOffset({0, INFINITY});
    EXPECT_EQ(view->getContentOffset(), Vec2(-800, 50));
    EXPECT_EQ(logs->count("ignored"), 2u);
    // With no delegate the view still moves but has nobody to tell, so the recorded count stays at
    // 1.
    view->setDelegate(nullptr);
    view->setContentOffset({0, 0});
    EXPECT_EQ(delegate.offsets.size(), 1u);
}

TEST_F(ScrollTest, AnimatedOffsetsMoveOneStepPerFrameAndLandExactly) {
    ScrollView* view = addView();
    ASSERT_NE(view, nullptr);
    view->setContentOffset({-300, 0}, true);
    EXPECT_TRUE(view->isAnimating());
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0)) << "nothing moves before a frame";
    std::vector<float> xs;
    // The limit of 12 frames ends the loop even if the animation never does; the check after it
    // then fails instead of hanging.
    for (int i = 0; i < 12 && view->isAnimating(); ++i) {
        step();
        xs.push_back(view->getContentOffset().x);
    }
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->getContentOffset(), Vec2(-300, 0)) << "lands exactly";
    // 0.15 s of frames of 1/60 s, every step a little further and a notice for each.
    ASSERT_GE(xs.size(), 8u);
    // 0.15 s at 60 frames a second is 9 frames. One frame either way is allowed for rounding in
    // the summed time.
    EXPECT_LE(xs.size(), 10u);
    for (std::size_t i = 1; i < xs.size(); ++i) {
        // Strictly falling values rule out a frame that stands still as well as a step back after
        // overshooting.
        EXPECT_LT(xs[i], xs[i - 1]);
    }
    EXPECT_EQ(delegate.offsets.size(), xs.size());

    // A page turn over a second, interrupted halfway by a jump.
    view->animateContentOffset({-100, -100}, 1.0f);
    step(30);
    // Halfway from (-300, 0) to (-100, -100) is (-200, -50). The x offset covers 200 in 60 frames,
    // about 3.3 a frame on average, so the tolerance is less than one such step.
    expectNear(view->getContentOffset(), {-200, -50}, 2.5f);
    view->setContentOffset({-10, -10});
    // Longer than the 30 frames the animation had left, so one that was still running would have
    // pulled the view away by now.
    step(40);
    EXPECT_EQ(view->getContentOffset(), Vec2(-10, -10)) << "the jump stopped the animation";

    struct Case {
        float seconds;
        bool logged;
    };
    for (const Case& c : std::vector<Case>{{0, false}, {-1, true}, {NAN, true}}) {
        const std::size_t before = logs->lines.size();
        // All three durations jump to the target at once. Zero is a legal request and stays
        // silent; the negative one and the NaN are logged.
        view->animateContentOffset({-5, -5}, c.seconds);
        EXPECT_EQ(view->getContentOffset(), Vec2(-5, -5)) << c.seconds;
        EXPECT_FALSE(view->isAnimating());
        EXPECT_EQ(logs->lines.size(), before + (c.logged ? 1u : 0u));
        // Moves the view away again, so that the next case has to make a real change to reach (-5,
        // -5).
        view->setContentOffset({0, 0});
    }
}

TEST_F(ScrollTest, AnimationWaitsWhileTheViewIsOffScreen) {
    ScrollView* view = ScrollView::create({200, 100});
    ASSERT_NE(view, nullptr);
    // The view has no parent during the first frames, and the creation's own reference does not
    // last that long. This one keeps it alive until the scene holds it and is given back at the
    // end.
    view->retain();
    view->setContainerSize({600, 100});
    view->setContentOffset({-200, 0}, true);
    // More than twice the 9 frames the animation needs, so an offset still at zero means that it
    // waited. The same number of frames after joining the scene is enough to finish it.
    step(20);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));
    scene->addChild(view);
    step(20);
    EXPECT_EQ(view->getContentOffset(), Vec2(-200, 0));
    view->release();
}

TEST_F(ScrollTest, DragsFollowTheFingerPastTheThresholdAlongTheirDirection) {
    struct Case {
        const char* what;
        ScrollView::Direction direction;
        Vec2 moveBy;
        Vec2 offset;
    };
    // The content starts at (-100, -100), inside the range on every side.
    const std::vector<Case> cases = {
        {"both ways", ScrollView::Direction::Both, {-40, 30}, {-140, -70}},
        {"horizontal ignores y", ScrollView::Direction::Horizontal, {-40, 30}, {-140, -100}},
        {"vertical ignores x", ScrollView::Direction::Vertical, {-40, 30}, {-100, -70}},
        {"within the threshold", ScrollView::Direction::Both, {5, 5}, {-100, -100}},
        {"across the axis only", ScrollView::Direction::Horizontal, {2, 40}, {-100, -100}},
    };
    ScrollView* view = addView();
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->setDirection(c.direction);
        view->setContentOffset({-100, -100});
        const Vec2 from(200, 150);
        press(from);
        // The drag comes in two moves, yet the end offset matches the whole distance: the part
        // used to pass the threshold is made up for, not lost.
        drag(from + c.moveBy * 0.5f);
        drag(from + c.moveBy);
        expectNear(view->getContentOffset(), c.offset);
        release(from + c.moveBy);
        // Frames pass after the finger lifts to show that the content does not glide on.
        step(15);
        expectNear(view->getContentOffset(), c.offset);  // no fling
    }
    EXPECT_EQ(touchesBelow, 0) << "touches on the view are swallowed";
    press({50, 50});  // outside the view
    release({50, 50});
    EXPECT_EQ(touchesBelow, 1);
}

TEST_F(ScrollTest, AnOverPullShowsHalfAndBouncesBack) {
    struct Case {
        const char* what;
        Vec2 start;   // offset before the drag
        Vec2 moveBy;  // of the finger
        Vec2 pulled;  // offset while held
        Vec2 back;    // offset after the bounce
    };
    // The range is x -400..0, y -200..0; each drag goes 60 past an edge (after 20 inside).
    const std::vector<Case> cases = {
        {"past the left edge", {-20, -100}, {80, 0}, {30, -100}, {0, -100}},
        {"past the right edge", {-380, -100}, {-80, 0}, {-430, -100}, {-400, -100}},
        {"past the bottom edge", {-100, -20}, {0, 80}, {-100, 30}, {-100, 0}},
        {"past the top edge", {-100, -180}, {0, -80}, {-100, -230}, {-100, -200}},
    };
    ScrollView* view = addView();
    ASSERT_NE(view, nullptr);
    const Vec2 from(200, 150);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->setContentOffset(c.start);
        press(from);
        drag(from + c.moveBy);
        expectNear(view->getContentOffset(), c.pulled);
        EXPECT_TRUE(view->isDragging());
        release(from + c.moveBy);
        EXPECT_FALSE(view->isDragging());
        EXPECT_TRUE(view->isAnimating());
        // Ten frames cover a return of 0.15 s, after which the offset must be exactly on the edge.
        step(10);
        EXPECT_EQ(view->getContentOffset(), c.back);
        EXPECT_FALSE(view->isAnimating());
    }

    view->setBounceable(false);
    view->setContentOffset({0, 0});
    press(from);
    drag({260, 150});
    expectNear(view->getContentOffset(), {0, 0});
    // The offset follows the distance from the press, not from the last clamped place: 100 - 200 =
    // -100. Measured from the earlier finger position at 260 it would be -160.
    drag({100, 150});
    expectNear(view->getContentOffset(), {-100, 0});
    release({100, 150});
    // Without bounce the offset never leaves the range, so there is nothing to bring back on
    // release.
    EXPECT_FALSE(view->isAnimating());
}

TEST_F(ScrollTest, DisabledTouchOrAButtonInTheContentLeavesTheViewStill) {
    ScrollView* view = addView();
    ASSERT_NE(view, nullptr);
    view->setTouchEnabled(false);
    press({200, 150});
    drag({150, 150});
    release({150, 150});
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));
    // A view with touch disabled does not swallow the press either; it goes on to the listener
    // below.
    EXPECT_EQ(touchesBelow, 1);
    view->setTouchEnabled(true);

    // A menu item in the content, at (50, 50) of the container: (150, 150) on screen.
    int taps = 0;
    engine::MenuItem* button = engine::MenuItem::create([&](engine::MenuItem*) { ++taps; });
    button->setContentSize({40, 40});
    button->setPosition(50, 50);
    engine::Menu* menu = engine::Menu::create(button);
    // As large as the container, so the menu's coordinates match the container's and the button's
    // place can be worked out from them.
    menu->setContentSize({600, 300});
    view->getContainer()->addChild(menu);
    step();
    press({150, 150});
    release({150, 150});
    EXPECT_EQ(taps, 1);
    press({150, 150});
    // At 50 this move is well past the threshold, so only the button's hold on the touch keeps the
    // view from scrolling.
    drag({100, 150});
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0)) << "the button holds the touch";
    release({100, 150});
    press({250, 150});  // beside the button: the view scrolls
    drag({200, 150});
    release({200, 150});
    EXPECT_EQ(view->getContentOffset(), Vec2(-50, 0));
}

// ---- table view ---------------------------------------------------------------------------

TEST_F(ScrollTest, TableFillsFromTheTopAndShowsOnlyTheCellsInView) {
    ListSource source;
    source.sizes.assign(10, Size(100, 30));
    TableView* table = addTable(source);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getDirection(), ScrollView::Direction::Vertical);
    EXPECT_EQ(table->getFillOrder(), TableView::FillOrder::TopDown);
    table->reloadData();
    EXPECT_EQ(table->getCellCount(), 10u);
    EXPECT_EQ(table->getContainerSize(), Size(100, 300));
    // Ten cells of 30 make a container 300 high; showing its top in a view of 100 needs 100 - 300
    // = -200.
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -200)) << "the top of the list shows";
    // The view shows 200 to 300 of the container. Cell 3 covers 180 to 210 and is only partly
    // visible, but it still counts.
    EXPECT_EQ(indices(table), (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_EQ(table->cellRect(0), engine::Rect(0, 270, 100, 30));
    EXPECT_EQ(table->cellRect(9), engine::Rect(0, 0, 100, 30));
    EXPECT_EQ(table->cellRect(10), engine::Rect());
    ASSERT_NE(table->cellAtIndex(0), nullptr);
    EXPECT_EQ(table->cellAtIndex(0)->getPosition(), Vec2(0, 270));
    EXPECT_EQ(table->cellAtIndex(0)->getParent(), table->getContainer());
    // The index is valid, but a cell exists only while its row is in view. Null here does not mean
    // that the index is out of range.
    EXPECT_EQ(table->cellAtIndex(5), nullptr);

    // Scrolling down by 100 shows cells 3..6; 0..2 go to the pool and come back as 4..6.
    const int made = source.made;
    table->setContentOffset({0, -100});
    // Now 100 to 200 of the container shows. Cell 3 stays in view and is kept, so exactly three
    // cells change hands.
    EXPECT_EQ(indices(table), (std::vector<std::size_t>{3, 4, 5, 6}));
    EXPECT_EQ(delegate.recycled, 3);
    EXPECT_EQ(source.made, made) << "the recycled cells were reused";
    EXPECT_EQ(table->reusePoolSize(), 0u);
    // The cell in this row had shown another one before, so the name proves that the source filled
    // it again.
    EXPECT_EQ(table->cellAtIndex(6)->getName(), "row 6");

    table->setContentOffset({0, 0});  // the bottom
    EXPECT_EQ(indices(table), (std::vector<std::size_t>{6, 7, 8, 9}));
    EXPECT_LE(source.made, 5) << "never many more cells than fit";
}

TEST_F(ScrollTest, TableLayoutByFillOrderAndDirection) {
    struct Case {
        const char* what;
        TableView::FillOrder order;
        ScrollView::Direction direction;
        Vec2 offset;         // after reloadData
        engine::Rect first;  // cell 0
        std::vector<std::size_t> shown;
        Size container;
    };
    // Three cells of 40, 60 and 80 along the direction in a 100 x 100 view.
    const std::vector<Case> cases = {
        {"top down",
         TableView::FillOrder::TopDown,
         ScrollView::Direction::Vertical,
         {0, -80},
         {0, 140, 100, 40},
         {0, 1},
         {100, 180}},
        {"bottom up",
         TableView::FillOrder::BottomUp,
         ScrollView::Direction::Vertical,
         {0, 0},
         {0, 0, 100, 40},
         {0, 1},
         {100, 180}},
        {"horizontal",
         TableView::FillOrder::TopDown,
         ScrollView::Direction::Horizontal,
         {0, 0},
         {0, 0, 40, 100},
         {0, 1},
         {180, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListSource source;
        source.sizes = {{100, 40}, {100, 60}, {100, 80}};
        if (c.direction == ScrollView::Direction::Horizontal) {
            source.sizes = {{40, 100}, {60, 100}, {80, 100}};
        }
        TableView* table = addTable(source);
        ASSERT_NE(table, nullptr);
        // Order and direction are set before the reload, which lays the cells out by them.
        table->setFillOrder(c.order);
        table->setDirection(c.direction);
        table->reloadData();
        EXPECT_EQ(table->getContentOffset(), c.offset);
        EXPECT_EQ(table->cellRect(0), c.first);
        EXPECT_EQ(indices(table), c.shown);
        EXPECT_EQ(table->getContainerSize(), c.container);
        // The source lives only for this round of the loop, so the table must let go of it first.
        table->setDataSource(nullptr);
        table->removeFromParent();
    }
}

TEST_F(ScrollTest, AShortListSitsAtTheTopAndSizesThatAreNoSizesCountAsZero) {
    ListSource source;
    source.sizes = {{100, 30}, {100, -5}, {100, NAN}, {100, 30}};
    TableView* table = addTable(source);
    ASSERT_NE(table, nullptr);
    table->reloadData();
    // The negative height and the NaN add nothing: 30 + 0 + 0 + 30 = 60. A NaN let into the sum
    // would spoil the position of every cell.
    EXPECT_EQ(table->getContainerSize(), Size(100, 60));
    // The list is shorter than the view, so the offset is positive: 100 - 60 = 40 lifts it to the
    // top edge.
    EXPECT_EQ(table->getContentOffset(), Vec2(0, 40)) << "the list hangs from the top";
    EXPECT_EQ(table->cellRect(0), engine::Rect(0, 30, 100, 30));
    EXPECT_EQ(table->cellRect(1).size, Size(100, 0));
    EXPECT_EQ(table->cellRect(3), engine::Rect(0, 0, 100, 30));
    EXPECT_NE(table->cellAtIndex(0), nullptr);
    EXPECT_NE(table->cellAtIndex(3), nullptr);

    source.sizes.clear();
    table->reloadData();
    EXPECT_TRUE(table->cellsInView().empty());
    // Four and not two: the cells without height were built as well and are recycled like the
    // others.
    EXPECT_EQ(table->reusePoolSize(), 4u) << "every cell waits in the pool";
}

TEST_F(ScrollTest, TapsOnCellsReachTheDelegateAndDragsDoNot) {
    ListSource source;
    source.sizes.assign(10, Size(100, 30));
    TableView* table = addTable(source);
    ASSERT_NE(table, nullptr);
    table->setPosition(300, 100);
    table->reloadData();
    step();
    // The view spans y 100..200; the top cell (0) covers 170..200.
    press({350, 185});
    // The press is at 85 within the view; with the offset at -200 that is 285 in the container,
    // inside cell 0 (270 to 300).
    release({350, 185});
    press({350, 105});  // near the bottom edge, on cell 3 (180..210 of the container)
    release({350, 105});
    EXPECT_EQ(delegate.touched, (std::vector<std::size_t>{0, 3}));

    press({350, 120});
    drag({350, 160});
    release({350, 160});
    EXPECT_EQ(delegate.touched.size(), 2u) << "a drag is no tap";
    // The finger moved up by 40, so the offset goes from -200 to -160 and the touch ends without a
    // tap.
    expectNear(table->getContentOffset(), {0, -160});
}

TEST_F(ScrollTest, DataSourceMisbehaviourIsLoggedAndSurvived) {
    ListSource source;
    source.sizes.assign(5, Size(100, 30));
    TableView* table = addTable(source);
    ASSERT_NE(table, nullptr);

    // Reloading from inside a cell callback runs once the building is done.
    int reloads = 0;
    source.onCell = [&](TableView& t, std::size_t index) {
        // The counter rises only when cell 0 is asked for, and only its first rise asks for a
        // reload. Without that condition every build would start another one.
        if (index == 0 && reloads++ == 0) {
            t.reloadData();
        }
    };
    table->reloadData();
    // Cell 0 was asked for twice: once in the build that was interrupted and once in the reload
    // that followed it.
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(indices(table), (std::vector<std::size_t>{0, 1, 2, 3}));
    source.onCell = nullptr;

    // A cell that is already placed is refused, and the place stays empty.
    struct Stubborn : engine::TableDataSource {
        std::size_t cellCount(TableView&) override { return 3; }
        Size cellSize(TableView&, std::size_t) override { return {100, 30}; }
        TableCell* cellAt(TableView&, std::size_t index) override {
            // Both kinds of bad answer in one table: nothing for index 1, and the same cell,
            // already a child of the scene, for 0 and 2. That makes one line of the first kind in
            // the log and two of the second.
            return index == 1 ? nullptr : placed;
        }
        TableCell* placed = nullptr;
    } stubborn;
    stubborn.placed = TableCell::create();
    scene->addChild(stubborn.placed);
    table->setDataSource(&stubborn);
    table->reloadData();
    EXPECT_TRUE(table->cellsInView().empty());
    EXPECT_EQ(logs->count("no cell for index 1"), 1u);
    EXPECT_EQ(logs->count("already placed"), 2u);

    // A count beyond reason is cut down.
    struct Endless : engine::TableDataSource {
        std::size_t cellCount(TableView&) override { return static_cast<std::size_t>(-1); }
        Size cellSize(TableView&, std::size_t) override { return {100, 1}; }
        TableCell* cellAt(TableView&, std::size_t) override { return TableCell::create(); }
    } endless;
    table->setDataSource(&endless);
    table->reloadData();
    // The largest possible count is cut to 2 to the power of 20, which is 1048576 cells.
    EXPECT_EQ(table->getCellCount(), std::size_t{1} << 20);
    // Cells of height 1 in a view of 100 give exactly 100. The positions are whole numbers up to
    // about a million, which a float holds exactly, so no extra row slips in at an edge.
    EXPECT_EQ(indices(table).size(), 100u);
    EXPECT_EQ(logs->count("cells asked for"), 1u);
    // The table stays in the scene after this function returns while its sources are locals, so it
    // must not keep a pointer to one.
    table->setDataSource(nullptr);
}

TEST_F(ScrollTest, UpdatingACellBuildsItAgainInPlace) {
    ListSource source;
    source.sizes.assign(6, Size(100, 30));
    TableView* table = addTable(source);
    ASSERT_NE(table, nullptr);
    table->reloadData();
    const int asked = source.asked;
    table->updateCellAtIndex(1);
    // One request only: the other visible cells are left as they are.
    EXPECT_EQ(source.asked, asked + 1);
    ASSERT_NE(table->cellAtIndex(1), nullptr);
    // Six cells of 30 make 180, and cell 1 ends two rows below the top: 180 - 60 = 120.
    EXPECT_EQ(table->cellAtIndex(1)->getPosition(), Vec2(0, 120));
    EXPECT_EQ(indices(table), (std::vector<std::size_t>{0, 1, 2, 3}));
    table->updateCellAtIndex(5);  // out of view: nothing to build
    // An index past the end is ignored, just like a row that is out of view.
    table->updateCellAtIndex(99);
    EXPECT_EQ(source.asked, asked + 1);
}

}  // namespace

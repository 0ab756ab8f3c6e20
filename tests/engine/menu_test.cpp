// Menus: the item under the finger takes the touch, acts on release over it, and toggles switch
// their state before they call back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Events.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "testkit.h"

using engine::ImageMenuItem;
using engine::Menu;
using engine::MenuItem;
using engine::Size;
using engine::SpriteMenuItem;
using engine::Stage;
using engine::ToggleMenuItem;
using engine::Vec2;

namespace {

// Each test builds items with item(), hangs them in the running scene with addMenu() and drives
// them with press, move and release in world coordinates. What happened is read from two records:
// fired lists the items that acted, in order, and touchesBelow counts the touches that no item
// took. SetUp puts the listener behind those counts in place first, so a touch ends up in one
// record or the other.
class MenuTest : public testkit::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The files must exist before item() loads them. Their 40 x 20 headers give the items the
        // size that all the hit positions below are worked out from.
        for (const char* name : {"a", "b", "c", "d"}) {
            testkit::writeFile(dataDir + "/pics/" + name + ".png", testkit::pngHeader(40, 20));
        }
        scene = engine::Scene::create();
        Stage::instance().runWithScene(scene);
        // Whatever no menu item takes arrives here, below everything.
        engine::TouchListener* below = engine::TouchListener::create();
        // Returning true claims the touch. Only the beginning of a touch is counted, so a press,
        // move and release that miss add one, not three.
        below->onTouchBegan = [this](engine::Touch*) {
            ++touchesBelow;
            return true;
        };
        // Tied to the scene, the listener shares the scene's place in the drawing order, behind
        // the menus that are added as its children. They are asked first.
        Stage::instance().events().addTouchListener(below, scene);
        step();
    }

    std::string pic(const char* name) const { return dataDir + "/pics/" + name + ".png"; }

    // A 40 x 20 item centred on `at` that records its activations.
    SpriteMenuItem* item(const char* name, Vec2 at) {
        // Every item gets sprites of its own, because a sprite that already has a parent is
        // refused. The callback keeps the bare name pointer, so callers must pass text that
        // outlives the item, such as a literal.
        SpriteMenuItem* i = SpriteMenuItem::create(
            engine::Sprite::create(pic(name)), engine::Sprite::create(pic("d")),
            [this, name](MenuItem*) { fired.push_back(name); });
        i->setPosition(at);
        return i;
    }

    Menu* addMenu(const std::vector<MenuItem*>& items) {
        // The menu has to be in the scene before the step: objects that nobody holds are destroyed
        // when the frame ends.
        Menu* menu = Menu::create(items);
        scene->addChild(menu);
        step();  // the next frame's touches see the new drawing order
        return menu;
    }

    // Node-tree (y up) positions.
    static Vec2 screen(Vec2 world) { return Vec2(world.x, 480 - world.y); }
    // The touch helpers take y down on a screen 480 high, so world (100, 100) is sent as (100,
    // 380). A click needs no flip here because tapWorld takes world positions.
    void press(Vec2 world) { touchBegin(screen(world)); }
    void move(Vec2 world) { touchMove(screen(world)); }
    void release(Vec2 world) { touchEnd(screen(world)); }
    void click(Vec2 world) { tapWorld(world); }

    engine::Scene* scene = nullptr;
    std::vector<std::string> fired;
    // Never reset by the fixture during a test; a test that loops over cases clears it together
    // with fired.
    int touchesBelow = 0;
};

TEST_F(MenuTest, ReleaseOnTheItemActivatesItAndMissesFallThrough) {
    SpriteMenuItem* a = item("a", {100, 100});
    SpriteMenuItem* b = item("b", {300, 100});
    addMenu({a, b});

    // Item a covers x 80 to 120 and y 90 to 110, so this hits it away from its centre.
    click({110, 95});
    click({300, 100});
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(touchesBelow, 0) << "a menu swallows the touches it takes";

    // The gap runs from x 120, the right edge of a, to x 280, the left edge of b.
    click({200, 100});  // between the items
    click({100, 111});  // just above a (its top edge is at 110)
    EXPECT_EQ(fired.size(), 2u);
    EXPECT_EQ(touchesBelow, 2);
}

TEST_F(MenuTest, PressedLookFollowsTheFingerAndOnlyTheFirstItemCanBeChosen) {
    SpriteMenuItem* a = item("a", {100, 100});
    SpriteMenuItem* b = item("b", {300, 100});
    addMenu({a, b});

    press({100, 100});
    EXPECT_TRUE(a->isSelected());
    EXPECT_EQ(a->shownImage(), a->getSelectedImage());
    // The normal image is hidden while the pressed one shows, so the two are not drawn over each
    // other.
    EXPECT_FALSE(a->getNormalImage()->isVisible());
    move({200, 100});
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(a->shownImage(), a->getNormalImage());
    move({300, 100});  // over b: b is not the item the touch began on
    EXPECT_FALSE(b->isSelected());
    // Nothing acts: the finger has left a, and b was never the item being tracked.
    release({300, 100});
    EXPECT_TRUE(fired.empty());

    // Leaving an item does not give it up. The finger goes out to 250, past the edge at 120, and
    // comes back to 105, where the release counts again.
    press({100, 100});
    move({250, 100});
    move({105, 100});
    EXPECT_TRUE(a->isSelected());
    release({105, 100});
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(fired, (std::vector<std::string>{"a"}));
}

TEST_F(MenuTest, TheItemOnTopTakesOverlappingTouches) {
    SpriteMenuItem* under = item("a", {100, 100});
    SpriteMenuItem* over = item("b", {110, 100});
    SpriteMenuItem* raised = item("c", {400, 100});
    Menu* menu = addMenu({under, over, raised});
    // This item is added last, so insertion order alone would put it on top of c. Only its z of -1
    // places it behind.
    menu->addChild(item("d", {410, 100}), -1);
    // addMenu() stepped before the extra child was there, so another frame is needed for touches
    // to see the new order.
    step();

    // Item a ends at x 120 and b starts at x 90, so both cover 105. In the second pair c ends at
    // 420 and d starts at 390, so both cover 405.
    click({105, 100});  // both a and b lie here; b was added later
    click({405, 100});  // c and d lie here; d has the lower z
    EXPECT_EQ(fired, (std::vector<std::string>{"b", "c"}));
}

TEST_F(MenuTest, DisabledOrHiddenItemsAndMenusTakeNoTouch) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; the menu and
        // item come in as arguments.
        void (*apply)(Menu*, SpriteMenuItem*);
    };
    const Case cases[] = {
        {"disabled item", [](Menu*, SpriteMenuItem* i) { i->setEnabled(false); }},
        {"disabled menu", [](Menu* m, SpriteMenuItem*) { m->setEnabled(false); }},
        {"hidden item", [](Menu*, SpriteMenuItem* i) { i->setVisible(false); }},
        {"hidden menu", [](Menu* m, SpriteMenuItem*) { m->setVisible(false); }},
    };
    for (const Case& c : cases) {
        // All cases share one fixture, so both records are cleared to let each case expect exactly
        // one touch below.
        fired.clear();
        touchesBelow = 0;
        SpriteMenuItem* a = item("a", {100, 100});
        Menu* menu = addMenu({a});
        c.apply(menu, a);
        step();
        click({100, 100});
        EXPECT_TRUE(fired.empty()) << c.what;
        EXPECT_EQ(touchesBelow, 1) << c.what << ": the touch goes on to what lies below";
        // The next case starts from a scene without menus, and its count concerns its own menu
        // only.
        menu->removeFromParent();
    }
}

TEST_F(MenuTest, DisablingShowsTheDisabledLookAndActivateDoesNothing) {
    // The item is never put in a scene and no frame is stepped, so it lives on its automatic
    // reference while activate() is called directly, without any touch.
    SpriteMenuItem* a = SpriteMenuItem::create(
        engine::Sprite::create(pic("a")), engine::Sprite::create(pic("b")),
        engine::Sprite::create(pic("c")), [this](MenuItem*) { fired.push_back("a"); });
    ASSERT_NE(a, nullptr);
    a->setEnabled(false);
    EXPECT_EQ(a->shownImage(), a->getDisabledImage());
    a->activate();
    EXPECT_TRUE(fired.empty());
    // The disabled call above was dropped, not kept for later: after enabling, one activation
    // gives one callback.
    a->setEnabled(true);
    EXPECT_EQ(a->shownImage(), a->getNormalImage());
    a->activate();
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_EQ(a->getContentSize(), Size(40, 20));
}

TEST_F(MenuTest, ItemsAreHitWhereTheirParentsMovedThem) {
    // The pause toggle sits at (670, 451) in a menu moved to (100, 0): on screen at 770.
    SpriteMenuItem* a = item("a", {670, 451});
    Menu* menu = addMenu({a});
    menu->setPosition(100, 0);
    step();
    // This is where the item would be if the menu's offset were ignored. It really covers x 750 to
    // 790.
    click({670, 451});
    EXPECT_TRUE(fired.empty());
    click({770, 451});
    EXPECT_EQ(fired.size(), 1u);

    // Scaling moves the item as well as enlarging it: its centre goes to (100 + 2 * 670, 2 * 451),
    // that is (1440, 902).
    menu->setScale(2.0f);  // about the menu's origin (its anchor is the bottom left)
    step();
    // The x is right, but the item now covers y 882 to 922, so 451 misses it.
    click({100 + 2 * 670, 451});  // off screen now
    // World (700, 200) is (300, 100) inside the menu, where no item lies. Both clicks miss and the
    // count stays at 1.
    click({100 + 2 * 300, 2 * 100});
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(MenuTest, ToggleSwitchesStateBeforeItCallsBack) {
    std::vector<std::size_t> seen;
    std::vector<MenuItem*> senders;
    int subItemCalls = 0;
    // The sub-items carry callbacks of their own, to show that a click on the toggle reaches only
    // the toggle's callback.
    auto sub = [&](const char* name) {
        return SpriteMenuItem::create(engine::Sprite::create(pic(name)), nullptr,
                                      [&](MenuItem*) { ++subItemCalls; });
    };
    SpriteMenuItem* pause = sub("a");
    SpriteMenuItem* resume = sub("b");
    ToggleMenuItem* toggle = ToggleMenuItem::create(
        [&](MenuItem* sender) {
            senders.push_back(sender);
            // The index is read inside the callback, so it records the state at that moment. A
            // toggle that called back first would give 0 on the first click.
            seen.push_back(static_cast<ToggleMenuItem*>(sender)->getSelectedIndex());
        },
        pause, resume);
    ASSERT_NE(toggle, nullptr);
    toggle->setPosition(400, 240);
    addMenu({toggle});
    EXPECT_EQ(toggle->getSelectedItem(), pause);
    // Only the current sub-item is a child of the toggle. Switching takes the old one out and puts
    // the new one in.
    EXPECT_EQ(pause->getParent(), toggle);

    click({400, 240});
    EXPECT_EQ(seen, (std::vector<std::size_t>{1}));
    EXPECT_EQ(toggle->getSelectedItem(), resume);
    EXPECT_EQ(resume->getParent(), toggle) << "the new state is on show during the callback";
    EXPECT_EQ(pause->getParent(), nullptr);
    click({400, 240});
    click({400, 240});
    // With two states the index wraps: 0 becomes 1, then 0, then 1 again.
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 0, 1}));
    EXPECT_EQ(senders[0], toggle);
    EXPECT_EQ(subItemCalls, 0);

    toggle->setEnabled(false);
    // Disabling passes down to the sub-item on show, which lets it take on its disabled look.
    EXPECT_FALSE(resume->isEnabled());
    click({400, 240});
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(toggle->getSelectedIndex(), 1u) << "a disabled toggle keeps its state";

    // Setting the index works even while the toggle is disabled; only touches are shut out.
    toggle->setSelectedIndex(0);
    // There are two sub-items, so index 7 is refused with a log line and the state stays at 0.
    toggle->setSelectedIndex(7);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(logs->count("does not exist"), 1u);
    EXPECT_EQ(seen.size(), 3u) << "setting the state by code calls nobody";
}

TEST_F(MenuTest, PressingAToggleShowsThePressedLookOfItsCurrentItem) {
    SpriteMenuItem* first = item("a", {0, 0});
    SpriteMenuItem* second = item("b", {0, 0});
    // The null entry comes first, so leaving it out makes first the item at index 0 and the one
    // shown at the start. The callback is empty, and the release below must cope with that.
    ToggleMenuItem* toggle = ToggleMenuItem::create({}, {nullptr, first, second});
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->getSubItems().size(), 2u) << "null entries are left out";
    toggle->setPosition(200, 200);
    addMenu({toggle});
    press({200, 200});
    EXPECT_TRUE(first->isSelected());
    // The release also switches to second, so first has to lose its pressed look before it leaves
    // and second must not take it over.
    release({200, 200});
    EXPECT_FALSE(first->isSelected());
    EXPECT_FALSE(second->isSelected());
    // A toggle with no sub-items has nothing to show and is not created.
    EXPECT_EQ(ToggleMenuItem::create({}, std::vector<MenuItem*>{}), nullptr);
}

TEST_F(MenuTest, CallbacksMayRemoveTheirMenuOrReplaceTheScene) {
    // Declared ahead of the items because the callback captures it by reference; it gets its value
    // from addMenu() before the first click.
    Menu* menu = nullptr;
    SpriteMenuItem* close = SpriteMenuItem::create(engine::Sprite::create(pic("a")), nullptr,
                                                   [&](MenuItem*) { menu->removeFromParent(); });
    SpriteMenuItem* leave = SpriteMenuItem::create(
        engine::Sprite::create(pic("b")), nullptr,
        [&](MenuItem*) { Stage::instance().replaceScene(engine::Scene::create()); });
    close->setPosition(100, 100);
    leave->setPosition(300, 100);
    menu = addMenu({close, leave});
    click({100, 100});
    // The removal takes effect within the click, while the menu is still handling the release.
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    step();
    click({100, 100});  // nothing there any more
    EXPECT_EQ(touchesBelow, 1);

    // The first menu took the leave item away with it, so the scene change needs a new menu and
    // item.
    menu =
        addMenu({SpriteMenuItem::create(engine::Sprite::create(pic("b")), nullptr, [&](MenuItem*) {
            Stage::instance().replaceScene(engine::Scene::create());
        })});
    menu->getChildren().at(0)->setPosition(300, 100);
    step();
    click({300, 100});
    // The scene change is checked after a further frame, and only the pointers are compared.
    step();
    EXPECT_NE(Stage::instance().getRunningScene(), scene);
}

TEST_F(MenuTest, LeavingTheScreenDropsATouchUnderWay) {
    SpriteMenuItem* a = item("a", {100, 100});
    Menu* menu = addMenu({a});
    // Removal drops the scene's reference; this one keeps the menu alive for the checks that
    // follow and is given back at the end.
    menu->retain();
    press({100, 100});
    ASSERT_EQ(menu->trackedItem(), a);
    // Passing false leaves out the clean-up, so it is leaving the scene by itself that ends the
    // tracking and clears the pressed look.
    menu->removeFromParentAndCleanup(false);
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(menu->trackedItem(), nullptr);
    release({100, 100});
    EXPECT_TRUE(fired.empty());
    menu->release();
}

TEST_F(MenuTest, LabelItemsMeasureTheirLabelAndGreyOutWhenDisabled) {
    engine::SystemFontLabel* text = engine::SystemFontLabel::create("Start", "arial", 20);
    // An unusual colour, so that enabling the item later can be seen to bring back this one and
    // not a default.
    text->setColor({255, 255, 0});
    engine::LabelMenuItem* start =
        engine::LabelMenuItem::create(text, [this](MenuItem*) { fired.push_back("start"); });
    ASSERT_NE(start, nullptr);
    // The widths fit 11 for each character: 5 * 11 = 55 for Start and 2 * 11 = 22 for Go. A new
    // text must therefore resize the item, or its touch area would keep the old width.
    EXPECT_EQ(start->getContentSize(), Size(55, 24));
    start->setString("Go");
    EXPECT_EQ(start->getContentSize(), Size(22, 24));
    start->setPosition(400, 100);
    addMenu({start});
    press({400, 100});
    // The pressed look is a larger or smaller label, read from the label's own scale, which
    // returns to 1 on release.
    EXPECT_FLOAT_EQ(text->getScale(), engine::LabelMenuItem::kSelectedScale);
    release({400, 100});
    EXPECT_FLOAT_EQ(text->getScale(), 1.0f);
    EXPECT_EQ(fired.size(), 1u);

    start->setEnabled(false);
    EXPECT_EQ(text->getColor(), engine::LabelMenuItem::kDisabledColor);
    start->setEnabled(true);
    EXPECT_EQ(text->getColor(), (engine::Color3{255, 255, 0}));
}

TEST_F(MenuTest, ItemsThatCannotBeBuiltAreRefused) {
    engine::Sprite* placed = engine::Sprite::create(pic("a"));
    scene->addChild(placed);
    engine::Sprite* once = engine::Sprite::create(pic("b"));
    EXPECT_EQ(SpriteMenuItem::create(nullptr, nullptr), nullptr);
    // The sprite already hangs in the scene and a node has one parent at most, so the item cannot
    // adopt it.
    EXPECT_EQ(SpriteMenuItem::create(placed, nullptr), nullptr);
    // One sprite cannot serve as both images, since the item would have to adopt it twice.
    EXPECT_EQ(SpriteMenuItem::create(once, once), nullptr);
    EXPECT_EQ(ImageMenuItem::create(dataDir + "/pics/none.png", ""), nullptr);
    // A picture that is named but cannot be loaded refuses the whole item, even though the normal
    // image is fine.
    EXPECT_EQ(ImageMenuItem::create(pic("a"), dataDir + "/pics/none.png"), nullptr);
    ImageMenuItem* fine = ImageMenuItem::create(pic("a"), pic("b"));
    ASSERT_NE(fine, nullptr);
    EXPECT_EQ(fine->getDisabledImage(), nullptr);
    EXPECT_EQ(fine->getContentSize(), Size(40, 20));
}

}  // namespace

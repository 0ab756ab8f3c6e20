// Touch and key delivery: who is asked, in which order, who hears the rest of a touch, and
// what happens when handlers change the tree under the dispatcher.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/Events.h"
#include "engine/Node.h"
#include "engine/Stage.h"
#include "testkit.h"

using engine::KeyListener;
using engine::Node;
using engine::RefPtr;
using engine::Scene;
using engine::Stage;
using engine::Touch;
using engine::TouchListener;
using engine::TouchPhase;
using engine::Vec2;

namespace {

using testkit::PrintTo;

using Journal = std::vector<std::string>;

// A node that notes when it is destroyed, so a test can tell "after the handler" from "during".
class Marked : public Node {
  public:
    // The journal pointer is borrowed and must outlive the node, because the destructor writes to
    // it. The new node belongs to the autorelease pool, so it has to get a parent or a RefPtr
    // before the next step drains that pool.
    static Marked* create(const std::string& name, Journal* journal) {
        Marked* m = engine::createAutoreleased<Marked>();
        m->setName(name);
        m->journal_ = journal;
        return m;
    }
    // Runs when the last reference goes, which places the entry exactly between whatever the
    // handlers wrote before and after it. It relies on create() having set journal_.
    ~Marked() override { journal_->push_back(getName() + ":destroyed"); }

  private:
    Journal* journal_ = nullptr;
};

// Gives each test a running scene and one journal that the handlers share. Tests compare the whole
// journal, so a missing call, an extra call and a wrong order fail alike.
class EventsTest : public testkit::EngineTest {
  protected:
    // The base is set up first, then the scene is handed to the stage and one step is run, so a
    // test body starts with the scene in place.
    void SetUp() override {
        EngineTest::SetUp();
        scene = Scene::create();
        Stage::instance().runWithScene(scene);
        step();
    }

    engine::EventDispatcher& events() { return Stage::instance().events(); }

    // Returns a borrowed pointer. The parent keeps the node from addChild on, so the pointer is
    // good for as long as the node stays attached or something else holds it.
    Node* addNode(Node* parent, int z = 0) {
        Node* n = Node::create();
        parent->addChild(n, z);
        return n;
    }

    // A listener that notes every event as "<name>:<phase>" and claims as told.
    TouchListener* listen(Node* node, const std::string& name, bool claims = true,
                          bool swallows = true) {
        // The listener is autoreleased as well. Registering it below gives the dispatcher a
        // reference, which is why callers may go on using the returned raw pointer until the
        // listener is removed.
        TouchListener* l = TouchListener::create();
        l->setSwallowTouches(swallows);
        // The name and the claim flag are captured by value, since the handler runs long after
        // this call has returned. The returned flag decides whether the touch is claimed.
        l->onTouchBegan = [this, name, claims](Touch*) {
            journal.push_back(name + ":began");
            return claims;
        };
        l->onTouchMoved = [this, name](Touch*) { journal.push_back(name + ":moved"); };
        l->onTouchEnded = [this, name](Touch*) { journal.push_back(name + ":ended"); };
        l->onTouchCancelled = [this, name](Touch*) { journal.push_back(name + ":cancelled"); };
        events().addTouchListener(l, node);
        return l;
    }

    // Queues one phase and runs a step to have it delivered. Tests use it for cancels and for odd
    // points. The default id pairs with a touchBegin that is given no id, so a cancel queued here
    // meets the touch begun there.
    void queue(TouchPhase phase, Vec2 p, int id = 0) {
        Stage::instance().queueTouch(phase, id, p);
        step();
    }

    Scene* scene = nullptr;
    Journal journal;
    // A point in view space, where y runs down. The view is 480 high, so handlers see it in world
    // space as (100, 400).
    const Vec2 here{100, 80};
};

// ---- who is asked, in which order, who hears the rest -------------------------------------

struct NodeSpec {
    // Has to be smaller than the node's own index, because nodes are built in list order and the
    // parent is looked up among those already made.
    int parent;  // index of an earlier node, -1 for the scene
    int z;
};
// One call of listen(): the node is an index into the case's nodes, and the two flags go to the
// parameters of the same names.
struct ListenerSpec {
    const char* name;
    int node;
    bool claims;
    bool swallows;
};
struct OrderCase {
    const char* label;
    std::vector<NodeSpec> nodes;
    std::vector<ListenerSpec> listeners;  // added in this order
    Journal expected;                     // after a began, a move and an end
};

class TouchOrder : public EventsTest, public ::testing::WithParamInterface<OrderCase> {};

// Builds the tree and the listeners from the case, then sends one whole touch. The nodes are given
// no size or position and are asked all the same, so the order comes from the tree and the order
// of adding, not from where the touch lands.
TEST_P(TouchOrder, AsksTopmostFirstAndOnlyClaimersHearTheRest) {
    const OrderCase& c = GetParam();
    std::vector<Node*> nodes;
    for (const NodeSpec& n : c.nodes) {
        nodes.push_back(addNode(n.parent < 0 ? scene : nodes[static_cast<size_t>(n.parent)], n.z));
    }
    for (const ListenerSpec& l : c.listeners) {
        listen(nodes[static_cast<size_t>(l.node)], l.name, l.claims, l.swallows);
    }
    touchBegin(here);
    touchMove(here + Vec2(5, 5));
    touchEnd(here + Vec2(5, 5));
    // For a claimer that swallows, this is three entries from one listener. A listener that
    // refused leaves just its began.
    EXPECT_EQ(journal, c.expected);
    // Holds for refused touches too: a touch without a claimer leaves nothing behind to clear.
    EXPECT_EQ(events().claimedTouchCount(), 0u);
}

// The trees where each listener refuses show the full asking order, as nothing stops the touch on
// its way. In the uncle case both top nodes have z 0 and the uncle was added to the scene last, so
// it comes before the whole subtree of the parent. Its listeners are added in the order they are
// asked, the reverse of the rule for listeners on one node, so the tree must outrank the order of
// adding.
INSTANTIATE_TEST_SUITE_P(
    Events, TouchOrder,
    ::testing::Values(
        OrderCase{"higher_z_swallows",
                  {{-1, 0}, {-1, 1}},
                  {{"low", 0, true, true}, {"high", 1, true, true}},
                  {"high:began", "high:moved", "high:ended"}},
        OrderCase{"equal_z_later_child_is_on_top",
                  {{-1, 0}, {-1, 0}},
                  {{"first", 0, true, true}, {"second", 1, true, true}},
                  {"second:began", "second:moved", "second:ended"}},
        OrderCase{
            "non_swallowing_claimer_lets_it_through",
            {{-1, 0}, {-1, 1}},
            {{"low", 0, true, true}, {"high", 1, true, false}},
            {"high:began", "low:began", "high:moved", "low:moved", "high:ended", "low:ended"}},
        OrderCase{"refusal_passes_on_and_hears_nothing",
                  {{-1, 0}, {-1, 1}},
                  {{"low", 0, true, true}, {"high", 1, false, true}},
                  {"high:began", "low:began", "low:moved", "low:ended"}},
        OrderCase{"nobody_claims",
                  {{-1, 0}, {-1, 1}},
                  {{"low", 0, false, true}, {"high", 1, false, true}},
                  {"high:began", "low:began"}},
        OrderCase{"children_below_zero_are_under_their_parent",
                  {{-1, 0}, {0, -1}, {0, 1}},
                  {{"under", 1, false, true}, {"parent", 0, false, true}, {"over", 2, false, true}},
                  {"over:began", "parent:began", "under:began"}},
        OrderCase{
            "a_child_is_over_its_parent_and_under_a_later_sibling",
            {{-1, 0}, {0, 0}, {-1, 0}},
            {{"uncle", 2, false, true}, {"child", 1, false, true}, {"parent", 0, false, true}},
            {"uncle:began", "child:began", "parent:began"}},
        OrderCase{"one_node_later_added_listener_first",
                  {{-1, 0}},
                  {{"earlier", 0, true, true}, {"later", 0, true, true}},
                  {"later:began", "later:moved", "later:ended"}}),
    testkit::CaseName());

// ---- touch positions -----------------------------------------------------------------------

TEST_F(EventsTest, TouchReportsWorldSpaceWithStartAndPreviousPoints) {
    // Holds copies, not pointers, so that each entry keeps the points as they were in its own
    // phase.
    std::vector<Touch> seen;
    TouchListener* l = TouchListener::create();
    l->onTouchBegan = [&seen](Touch* t) {
        seen.push_back(*t);
        return true;
    };
    l->onTouchMoved = [&seen](Touch* t) {
        seen.push_back(*t);
        // In view space the finger goes from (100, 80) to (120, 90), a step of (20, 10). World y
        // runs up, so the sign of the second part flips.
        EXPECT_EQ(t->getDelta(), Vec2(20, -10));
    };
    l->onTouchEnded = [&seen](Touch* t) { seen.push_back(*t); };
    events().addTouchListener(l, addNode(scene));

    touchBegin({100, 80}, 3);
    touchMove({120, 90}, 3);
    touchEnd({130, 95}, 3);

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].id, 3);
    // World y is the view height less the view y: 480 - 80 = 400. The view point stays readable
    // through getLocationInView.
    EXPECT_EQ(seen[0].getLocation(), Vec2(100, 400));
    EXPECT_EQ(seen[0].getLocationInView(), Vec2(100, 80));
    EXPECT_EQ(seen[1].getLocation(), Vec2(120, 390));
    EXPECT_EQ(seen[1].getPreviousLocation(), Vec2(100, 400));
    EXPECT_EQ(seen[2].getLocation(), Vec2(130, 385));
    // The previous point moves along with each phase: at the end it is the point of the move, no
    // longer that of the began.
    EXPECT_EQ(seen[2].getPreviousLocation(), Vec2(120, 390));
    // The start point stays where the touch began, whatever moves come between.
    EXPECT_EQ(seen[2].getStartLocation(), Vec2(100, 400));
}

TEST_F(EventsTest, TouchesAreOfferedOneAtATime) {
    std::vector<int> began;
    std::vector<int> ended;
    TouchListener* l = TouchListener::create();
    // Claims only touch 1: touch 2 must reach it on its own and stay unclaimed.
    l->onTouchBegan = [&began](Touch* t) {
        // Noted before the decision, so the list shows touch 2 was offered although it is refused.
        began.push_back(t->id);
        return t->id == 1;
    };
    l->onTouchEnded = [&ended](Touch* t) { ended.push_back(t->id); };
    events().addTouchListener(l, addNode(scene));

    touchBegin(here, 1);
    touchBegin(here, 2);
    // Two fingers are down but one was refused, and the count covers claimed touches alone.
    EXPECT_EQ(events().claimedTouchCount(), 1u);
    // Ending the unclaimed touch first shows that claims are matched by id: touch 1 keeps its
    // claim, and the listener hears nothing of touch 2.
    touchEnd(here, 2);
    touchEnd(here, 1);
    EXPECT_EQ(began, (std::vector<int>{1, 2}));
    EXPECT_EQ(ended, (std::vector<int>{1}));
}

// ---- cancelling ----------------------------------------------------------------------------

TEST_F(EventsTest, CancelledTouchEndsWithCancelNotEnd) {
    listen(addNode(scene), "a");
    touchBegin(here);
    queue(TouchPhase::Cancelled, here);
    // The cancel has already closed the claim, so this late end finds nobody to tell.
    touchEnd(here);
    EXPECT_EQ(journal, (Journal{"a:began", "a:cancelled"}));
}

TEST_F(EventsTest, CancelAllTouchesCancelsEveryClaimOnce) {
    listen(addNode(scene), "a");
    touchBegin(here, 1);
    touchBegin(here, 2);
    // Called directly, with no step before the count is read: the claims are gone by the time it
    // returns. One listener holds two touches here and is told once for each.
    events().cancelAllTouches();
    EXPECT_EQ(events().claimedTouchCount(), 0u);
    touchEnd(here, 1);
    touchEnd(here, 2);
    EXPECT_EQ(journal, (Journal{"a:began", "a:began", "a:cancelled", "a:cancelled"}));
}

TEST_F(EventsTest, BeganTwiceCancelsTheFirstTouchAndSaysSo) {
    listen(addNode(scene), "a");
    touchBegin(here);
    // The same id begins again with no end between. The old claim is cancelled before the new
    // touch is offered, so the listener never holds two touches under one id.
    touchBegin(here);
    touchEnd(here);
    EXPECT_EQ(journal, (Journal{"a:began", "a:cancelled", "a:began", "a:ended"}));
    EXPECT_EQ(logs->count("began again"), 1u);
}

// ---- which listeners are skipped ----------------------------------------------------------

TEST_F(EventsTest, NodeOutOfTheSceneIsSkippedAndAskedAgainWhenBack) {
    Node* holder = addNode(scene);
    Node* n = addNode(holder);
    listen(n, "a");
    // Removal takes away the parent's reference, so this one keeps the node alive until it is
    // added again.
    RefPtr<Node> keep(n);

    // Passing false leaves the listener bound to the node. It is merely passed over while the node
    // is outside the running scene.
    n->removeFromParentAndCleanup(false);
    tap(here);
    EXPECT_TRUE(journal.empty());

    // Nothing is registered again here: coming back into the scene is enough for the listener to
    // be asked.
    holder->addChild(n);
    tap(here);
    EXPECT_EQ(journal, (Journal{"a:began", "a:ended"}));
}

TEST_F(EventsTest, ListenerOfANodeNotYetInTheSceneWaitsForIt) {
    RefPtr<Node> n(Node::create());
    // Binding needs a node but not a parent. Whether the node is in the scene is settled when a
    // touch arrives, not at registration.
    listen(n.get(), "a");
    tap(here);
    EXPECT_TRUE(journal.empty());

    scene->addChild(n.get());
    tap(here);
    EXPECT_EQ(journal, (Journal{"a:began", "a:ended"}));
}

TEST_F(EventsTest, CleanupRemovesListenersForGood) {
    Node* n = addNode(scene);
    TouchListener* l = listen(n, "a");
    RefPtr<TouchListener> watch(l);
    // Keeps the node alive through the removal, so that the listener is seen to go because of the
    // cleanup and not because the node was destroyed.
    RefPtr<Node> keep(n);
    step();  // the pool lets go of both
    EXPECT_EQ(events().touchListenerCount(), 1u);
    touchBegin(here);

    // Mid-touch: the claim must not keep the listener (and what its handlers hold) alive.
    n->removeFromParent();
    EXPECT_EQ(events().touchListenerCount(), 0u);
    EXPECT_EQ(events().claimedTouchCount(), 0u);
    EXPECT_EQ(l->referenceCount(), 1u);  // only our watch holds it now
    touchEnd(here);
    // Unlike a removal with cleanup switched off, coming back does not revive the listener: the
    // journal stays at the one began from before.
    scene->addChild(n);
    tap(here);
    EXPECT_EQ(journal, (Journal{"a:began"}));
}

TEST_F(EventsTest, DestroyedNodeTakesItsListenersAlong) {
    RefPtr<TouchListener> watch;
    {
        // This node never gets a parent, so no removal can unbind its listener. Leaving the block
        // drops the last reference, and the node's destruction has to do it.
        RefPtr<Node> n(Node::create());
        watch = listen(n.get(), "a");
        step();  // drains the pool: only `n` holds the node
    }
    EXPECT_EQ(events().touchListenerCount(), 0u);
    // The dispatcher has let go as well, which leaves the reference held by watch.
    EXPECT_EQ(watch->referenceCount(), 1u);
}

struct HiddenCase {
    const char* label;
    bool hideNode;
    bool hideParent;
};

class HiddenNodes : public EventsTest, public ::testing::WithParamInterface<HiddenCase> {};

// The hidden node sits under a parent with z 1, so it would be asked first and would swallow the
// touch if it were visible. Hiding either the node or its parent must let the touch through.
TEST_P(HiddenNodes, HiddenListenerIsPassedOverForTheOneBelow) {
    listen(addNode(scene, 0), "below");
    Node* parent = addNode(scene, 1);
    Node* n = addNode(parent);
    listen(n, "hidden");
    // The flags say what to hide, hence the negation. In the second case the node itself stays
    // visible and its parent alone hides it.
    n->setVisible(!GetParam().hideNode);
    parent->setVisible(!GetParam().hideParent);
    tap(here);
    EXPECT_EQ(journal, (Journal{"below:began", "below:ended"}));
}

INSTANTIATE_TEST_SUITE_P(Events, HiddenNodes,
                         ::testing::Values(HiddenCase{"itself", true, false},
                                           HiddenCase{"its_parent", false, true}),
                         testkit::CaseName());

TEST_F(EventsTest, HidingAfterTheClaimStillDeliversTheEnd) {
    Node* n = addNode(scene);
    listen(n, "a");
    touchBegin(here);
    // Visibility matters when a touch is offered, not afterwards. A claimer hidden halfway still
    // gets its end, so it can undo whatever it did on began.
    n->setVisible(false);
    touchEnd(here);
    EXPECT_EQ(journal, (Journal{"a:began", "a:ended"}));
}

TEST_F(EventsTest, DisabledListenerIsSkippedUntilEnabled) {
    listen(addNode(scene, 0), "below");
    TouchListener* top = listen(addNode(scene, 1), "top");
    // The listener stays registered and is passed over, so the first tap falls to the node below.
    // Once enabled again it is on top and swallows the second.
    top->setEnabled(false);
    tap(here);
    top->setEnabled(true);
    tap(here);
    EXPECT_EQ(journal, (Journal{"below:began", "below:ended", "top:began", "top:ended"}));
}

TEST_F(EventsTest, PausedClaimerMissesTheEndAndTheTouchStillCloses) {
    Node* n = addNode(scene);
    listen(n, "a");
    touchBegin(here);
    // Pausing differs from hiding: it also holds back the rest of a touch that is already claimed.
    n->pause();
    touchEnd(here);
    // Resumed before the check, so an end that was merely saved up for the resume would show in
    // the journal.
    n->resume();
    EXPECT_EQ(journal, (Journal{"a:began"}));
    EXPECT_EQ(events().claimedTouchCount(), 0u);
}

// ---- handlers that change the tree ---------------------------------------------------------

TEST_F(EventsTest, DialogRemovingItselfOnBeganStillSwallows) {
    listen(addNode(scene, 0), "below");
    Marked* dialog = Marked::create("dialog", &journal);
    scene->addChild(dialog, 1);
    TouchListener* l = TouchListener::create();
    l->setSwallowTouches(true);
    // The handler keeps a plain pointer to the dialog. A RefPtr here would have the node's own
    // listener hold the node, and the dialog could not go away when it is removed.
    l->onTouchBegan = [this, dialog](Touch*) {
        dialog->removeFromParent();  // the last reference goes; the node must outlive this call
        journal.push_back(dialog->getName() + ":closed");
        return true;
    };
    l->onTouchEnded = [this](Touch*) { journal.push_back("dialog:ended"); };
    events().addTouchListener(l, dialog);
    step();  // the scene holds the only reference

    touchBegin(here);
    // The closed line comes first because the dispatcher holds the node during the call. Removing
    // the dialog also removed its listener, so returning true leaves no claim, yet it still
    // swallows: the node below is not asked.
    EXPECT_EQ(journal, (Journal{"dialog:closed", "dialog:destroyed"}));
    EXPECT_EQ(events().claimedTouchCount(), 0u);
    touchEnd(here);
    // Still two entries: the end reaches neither the dialog's listener nor the one below.
    EXPECT_EQ(journal.size(), 2u);
    // The one left belongs to the node below.
    EXPECT_EQ(events().touchListenerCount(), 1u);
}

TEST_F(EventsTest, ButtonRemovingItsDialogOnEndedIsSafe) {
    Marked* dialog = Marked::create("dialog", &journal);
    scene->addChild(dialog);
    Marked* button = Marked::create("button", &journal);
    dialog->addChild(button);
    TouchListener* l = TouchListener::create();
    l->onTouchBegan = [](Touch*) { return true; };
    // Must not touch the dialog after removing it. The dispatcher holds the node whose listener is
    // running, which is the button and not its parent.
    l->onTouchEnded = [this, button, dialog](Touch* t) {
        dialog->removeFromParent();
        // The dialog is gone; the button that was pressed lasts until its handler returns.
        journal.push_back(button->getName() + ":handled at " +
                          std::to_string(static_cast<int>(t->getLocation().y)));
    };
    events().addTouchListener(l, button);
    // Drains the pool, so the scene holds the dialog and the dialog holds the button. Otherwise
    // the pool's references would put off the destruction this test watches for.
    step();

    tap(here);
    EXPECT_EQ(journal, (Journal{"dialog:destroyed", "button:handled at 400", "button:destroyed"}));
}

TEST_F(EventsTest, ListenerRemovedByAnEarlierHandlerHearsNothingMore) {
    Node* low = addNode(scene, 0);
    Node* high = addNode(scene, 1);
    TouchListener* lowListener = listen(low, "low");
    TouchListener* highListener = TouchListener::create();
    // Lets both listeners claim the same touch, so that low is still due to hear the end when high
    // removes it.
    highListener->setSwallowTouches(false);
    highListener->onTouchBegan = [this](Touch*) {
        journal.push_back("high:began");
        return true;
    };
    highListener->onTouchEnded = [this, lowListener](Touch*) {
        journal.push_back("high:ended");
        events().removeTouchListener(lowListener);
    };
    events().addTouchListener(highListener, high);

    touchBegin(here);
    touchEnd(here);
    EXPECT_EQ(journal, (Journal{"high:began", "low:began", "high:ended"}));

    // And before it was asked: removed during began, it is never offered the touch.
    journal.clear();
    TouchListener* again = listen(low, "low");
    // Refusing the touch matters here: the old ended handler is still set and names lowListener,
    // which is already removed, and without a claim it is not called.
    highListener->onTouchBegan = [this, again](Touch*) {
        journal.push_back("high:began");
        events().removeTouchListener(again);
        return false;
    };
    tap(here);
    EXPECT_EQ(journal, (Journal{"high:began"}));
}

TEST_F(EventsTest, ListenerAddedDuringATouchWaitsForTheNextOne) {
    Node* n = addNode(scene);
    TouchListener* l = TouchListener::create();
    l->setSwallowTouches(false);
    l->onTouchBegan = [this, n](Touch*) {
        // True during the first touch alone, since the journal gets its first entry right below.
        // Without this check each tap would add another newcomer.
        if (journal.empty()) {
            listen(addNode(n, 1), "newcomer", false);
        }
        journal.push_back("first:began");
        return false;
    };
    events().addTouchListener(l, n);
    tap(here);
    tap(here);
    // The newcomer is above the node already being asked, yet the first tap passes it by. On the
    // second tap it comes first and refuses, which lets the older listener be asked as well.
    EXPECT_EQ(journal, (Journal{"first:began", "newcomer:began", "first:began"}));
}

TEST_F(EventsTest, HandlerRemovingItsOwnListenerKeepsRunning) {
    Node* n = addNode(scene);
    TouchListener* l = TouchListener::create();
    std::string text = "still here";
    l->onTouchBegan = [this, l, text](Touch*) {
        // Drops the last lasting reference to the listener whose handler is running. The
        // dispatcher has to keep the listener alive for the length of the call, or the captured
        // text would vanish before the next line reads it.
        events().removeTouchListener(l);
        journal.push_back(text);  // the closure's own copy: alive until it returns
        return true;
    };
    events().addTouchListener(l, n);
    step();  // the dispatcher holds the only reference
    tap(here);
    tap(here);
    EXPECT_EQ(journal, (Journal{"still here"}));
    // Returning true from a listener that has just been removed must not leave a claim behind.
    EXPECT_EQ(events().claimedTouchCount(), 0u);
}

// ---- keys ----------------------------------------------------------------------------------

TEST_F(EventsTest, BackKeyReachesEveryActiveKeyListener) {
    auto keyListener = [this](Node* node, const std::string& name) {
        KeyListener* k = KeyListener::create();
        // Key handlers return nothing, so none of them can keep a key from the others.
        k->onKeyPressed = [this, name](int code) {
            journal.push_back(name + ":pressed " + std::to_string(code));
        };
        k->onKeyReleased = [this, name](int code) {
            journal.push_back(name + ":released " + std::to_string(code));
        };
        events().addKeyListener(k, node);
        return k;
    };
    keyListener(addNode(scene), "menu");
    keyListener(addNode(scene), "dialog");
    keyListener(addNode(scene), "off")->setEnabled(false);
    RefPtr<Node> away(Node::create());
    // Bound to a node that is never added to the scene, so it is counted but not called.
    keyListener(away.get(), "away");

    key(engine::kKeyBack);
    // The press goes to both active listeners before either hears the release, in the order in
    // which they were added.
    EXPECT_EQ(journal, (Journal{"menu:pressed 6", "dialog:pressed 6", "menu:released 6",
                                "dialog:released 6"}));
    // Counts registrations, including the disabled listener and the one outside the scene.
    EXPECT_EQ(events().keyListenerCount(), 4u);
}

TEST_F(EventsTest, KeyHandlerMayRemoveTheSceneHoldingTheNextListener) {
    Marked* first = Marked::create("first", &journal);
    Marked* second = Marked::create("second", &journal);
    scene->addChild(first);
    scene->addChild(second);
    KeyListener* a = KeyListener::create();
    a->onKeyPressed = [this, first, second](int) {
        journal.push_back("first:pressed");
        // Takes away the listener that is next in line for this same key press. The dispatcher
        // must notice that before calling it, as its node may already be destroyed.
        second->removeFromParent();
        first->removeFromParent();
    };
    KeyListener* b = KeyListener::create();
    b->onKeyPressed = [this](int) { journal.push_back("second:pressed"); };
    events().addKeyListener(a, first);
    events().addKeyListener(b, second);
    // Leaves the scene as the one owner of both nodes, so removing them in the handler really lets
    // them go.
    step();

    key(engine::kKeyBack);
    EXPECT_EQ(journal, (Journal{"first:pressed", "second:destroyed", "first:destroyed"}));
    EXPECT_EQ(events().keyListenerCount(), 0u);
}

// ---- bad input -----------------------------------------------------------------------------

TEST_F(EventsTest, BadRegistrationsAreRefusedWithALogLine) {
    Node* n = addNode(scene);
    TouchListener* l = listen(n, "a");
    events().addTouchListener(l, n);
    events().addTouchListener(l, addNode(scene));
    events().addTouchListener(nullptr, n);
    events().addTouchListener(TouchListener::create(), nullptr);
    events().addKeyListener(nullptr, n);
    events().removeTouchListener(nullptr);
    events().removeKeyListener(KeyListener::create());
    EXPECT_EQ(events().touchListenerCount(), 1u);
    // One for binding again to the same node and one for binding to another node. The first
    // binding stands, as the tap below shows with a single began.
    EXPECT_EQ(logs->count("already bound"), 2u);
    // One each for the null touch listener, the null node and the null key listener. Removing null
    // or a listener that was never bound adds to neither count.
    EXPECT_EQ(logs->count("is null"), 3u);

    tap(here);
    EXPECT_EQ(journal, (Journal{"a:began", "a:ended"}));
}

TEST_F(EventsTest, NonFinitePointsDoNotReachHandlers) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Vec2> seen;
    TouchListener* l = TouchListener::create();
    l->onTouchBegan = [&seen](Touch* t) {
        seen.push_back(t->getLocationInView());
        return true;
    };
    l->onTouchMoved = [&seen](Touch* t) { seen.push_back(t->getLocationInView()); };
    l->onTouchEnded = [&seen](Touch* t) { seen.push_back(t->getLocationInView()); };
    events().addTouchListener(l, addNode(scene));

    // A began without a usable point is dropped altogether, since there is no earlier point to
    // fall back on.
    queue(TouchPhase::Began, {nan, 10}, 1);
    EXPECT_TRUE(seen.empty());
    touchBegin({10, 20});
    // One bad coordinate spoils the whole point. The move is still delivered, but at the last good
    // point, (10, 20).
    queue(TouchPhase::Moved, {30, std::numeric_limits<float>::infinity()});
    // The end cannot be dropped like a bad began, or the touch would stay claimed for good. It too
    // reports the last good point.
    touchEnd({nan, nan});
    EXPECT_EQ(seen, (std::vector<Vec2>{{10, 20}, {10, 20}, {10, 20}}));
    EXPECT_EQ(events().claimedTouchCount(), 0u);
    EXPECT_EQ(logs->count("non-finite"), 3u);
}

TEST_F(EventsTest, ListenerWithoutBeganHandlerNeverClaims) {
    listen(addNode(scene, 0), "below");
    TouchListener* blank = TouchListener::create();
    // Swallowing takes effect through a claim. With no began handler there is none, so even the
    // topmost listener lets the touch pass.
    blank->setSwallowTouches(true);
    events().addTouchListener(blank, addNode(scene, 1));
    tap(here);
    EXPECT_EQ(journal, (Journal{"below:began", "below:ended"}));
}

}  // namespace

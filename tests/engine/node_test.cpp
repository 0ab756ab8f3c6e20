// The node tree: ownership, drawing order, geometry and lifecycle.

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Particles.h"
#include "engine/ProgressBar.h"
#include "engine/Render.h"
#include "engine/Sprite.h"
#include "engine/SpriteBatch.h"
#include "engine/Stage.h"
#include "engine/Widgets.h"
#include "testkit.h"

using engine::Node;
using engine::Rect;
using engine::Scene;
using engine::Stage;
using engine::Vec2;

namespace {

using testkit::PrintTo;

// Where the probes write. It is global because a probe's destructor has no way to reach the
// fixture; while it is null, notes are dropped.
std::vector<std::string>* gJournal = nullptr;

// Writes its lifecycle calls into the journal.
class Probe : public Node {
  public:
    static Probe* create(const std::string& name) {
        // The caller gets an object held only by the pool. It must be given a parent or retained
        // before the frame ends, or its destruction appears in the journal.
        Probe* p = engine::createAutoreleased<Probe>();
        p->setName(name);
        return p;
    }
    // Noted where the base hands over to the children: before entering them, after they left.
    void onEnter() override {
        note("enter");
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        note("finish");
        Node::onEnterTransitionDidFinish();
    }
    void onExit() override {
        // The base call makes the children leave, so noting afterwards lists a child's exit before
        // its parent's. Noting first would turn the order round.
        Node::onExit();
        note("exit");
    }
    void cleanup() override {
        note("cleanup");
        Node::cleanup();
    }
    // The name can still be read here, because the Node part is destroyed only after this body has
    // run.
    ~Probe() override { note("destroyed"); }

  private:
    void note(const char* what) {
        if (gJournal != nullptr) {
            gJournal->push_back(getName() + ":" + what);
        }
    }
};

// Connects the global journal to a vector of its own for the length of one test, so every test
// starts with an empty record of probe calls.
class NodeTest : public testkit::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        gJournal = &journal;
    }
    void TearDown() override {
        // The base goes first so that probes destroyed during its teardown still find the journal.
        // The pointer is cleared before the vector it points to disappears with the fixture.
        EngineTest::TearDown();
        gJournal = nullptr;
    }
    Scene* runScene() {
        Scene* scene = Scene::create();
        Stage::instance().runWithScene(scene);
        // The step lets the scene start running, so nodes added afterwards enter at once.
        step();
        return scene;
    }
    std::vector<std::string> journal;
};

TEST_F(NodeTest, CreatedObjectLivesUntilTheEndOfTheFrameUnlessRetained) {
    Probe* loose = Probe::create("loose");
    Probe* kept = Probe::create("kept");
    engine::RefVector<Node> holder;
    // Both probes start with the pool's single reference and the holder adds one to kept, which
    // makes 1 and 2. The step takes one from each: loose reaches 0 and goes, kept stays at 1 until
    // the holder is cleared.
    holder.pushBack(kept);
    EXPECT_EQ(loose->referenceCount(), 1u);
    EXPECT_EQ(kept->referenceCount(), 2u);
    EXPECT_TRUE(journal.empty());

    step();
    EXPECT_EQ(journal, (std::vector<std::string>{"loose:destroyed"}));
    EXPECT_EQ(kept->referenceCount(), 1u);
    holder.clear();
    EXPECT_EQ(journal.back(), "kept:destroyed");
}

TEST_F(NodeTest, ParentKeepsChildrenAliveAndReleasesThemOnRemoval) {
    Node* parent = Node::create();
    // Without this the step below would destroy the parent, and the child with it.
    parent->retain();
    Probe* child = Probe::create("child");
    parent->addChild(child);
    step();
    ASSERT_TRUE(journal.empty());
    EXPECT_EQ(child->getParent(), parent);

    // The step has used up the pool's reference, so the parent's is the last one. Removal cleans
    // up first and then lets go, so clean-up runs on a live object.
    parent->removeChild(child);
    EXPECT_EQ(journal, (std::vector<std::string>{"child:cleanup", "child:destroyed"}));
    parent->release();
}

TEST_F(NodeTest, ChildrenAreOrderedByZThenByInsertion) {
    Node* parent = Node::create();
    struct Add {
        const char* name;
        int z;
    };
    // The z values group as b and e at -1, a, c and f at 0, and d at 5. Within a group the order
    // of adding holds, which gives beacfd.
    for (Add a : {Add{"a", 0}, Add{"b", -1}, Add{"c", 0}, Add{"d", 5}, Add{"e", -1}, Add{"f", 0}}) {
        Node* n = Node::create();
        n->setName(a.name);
        parent->addChild(n, a.z);
    }
    std::string order;
    for (Node* n : parent->getChildren()) {
        order += n->getName();
    }
    EXPECT_EQ(order, "beacfd");

    // The z does not change, yet the call still counts as a new arrival: a moves behind c and f,
    // so acf becomes cfa.
    parent->reorderChild(parent->getChildByName("a"), 0);  // goes behind its equals
    order.clear();
    for (Node* n : parent->getChildren()) {
        order += n->getName();
    }
    EXPECT_EQ(order, "becfad");
}

TEST_F(NodeTest, LookupByTagNameAndDepth) {
    Node* root = Node::create();
    Node* panel = Node::create();
    Node* button = Node::create();
    // The third argument is a tag when it is an integer and a name when it is a string, as in the
    // next line.
    root->addChild(panel, 0, 7);
    panel->addChild(button, 0, std::string("Button_start"));
    EXPECT_EQ(root->getChildByTag(7), panel);
    EXPECT_EQ(root->getChildByTag(8), nullptr);
    EXPECT_EQ(root->getChildByName("Button_start"), nullptr);  // not a direct child
    EXPECT_EQ(root->findDescendantByName("Button_start"), button);
    root->removeChildByTag(7);
    EXPECT_EQ(root->getChildrenCount(), 0u);
}

TEST_F(NodeTest, AddingAChildThatHasAParentIsRefusedWithALogLine) {
    Node* a = Node::create();
    Node* b = Node::create();
    Node* child = Node::create();
    a->addChild(child);
    // The second add changes nothing but the log. A child must be removed from its old parent
    // before it can get a new one.
    b->addChild(child);
    EXPECT_EQ(child->getParent(), a);
    EXPECT_EQ(b->getChildrenCount(), 0u);
    EXPECT_EQ(logs->count("already has a parent"), 1u);
}

struct BoxCase {
    const char* what;
    Vec2 position, anchor;
    engine::Size size;
    // Rotation is in degrees and turns clockwise for positive values, while y points up.
    float scaleX, scaleY, rotation;
    // Given as left, bottom, width and height in the parent's space.
    Rect expected;
};

class BoundingBoxTest : public testkit::EngineTest,
                        public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoundingBoxTest, InParentSpace) {
    const BoxCase& c = GetParam();
    Node* n = Node::create();
    n->setPosition(c.position);
    n->setAnchorPoint(c.anchor);
    n->setContentSize(c.size);
    n->setScaleX(c.scaleX);
    n->setScaleY(c.scaleY);
    n->setRotation(c.rotation);
    const Rect r = n->getBoundingBox();
    // The comparison allows a small error because a turned box goes through sines and cosines,
    // which do not give exact zeros.
    EXPECT_NEAR(r.minX(), c.expected.minX(), 1e-3) << c.what;
    EXPECT_NEAR(r.minY(), c.expected.minY(), 1e-3) << c.what;
    EXPECT_NEAR(r.size.width, c.expected.size.width, 1e-3) << c.what;
    EXPECT_NEAR(r.size.height, c.expected.size.height, 1e-3) << c.what;
}

// The anchor is the point that stays at the position. When scaled, the width is 80 and the left
// edge 100 - 0.5 * 80 = 60. A quarter turn sends (x, y) to (y, -x), so 40 x 20 becomes 20 x 40
// below the axis. A negative scale mirrors to the left, 50 - 40 = 10, and the width stays
// positive.
INSTANTIATE_TEST_SUITE_P(
    Geometry, BoundingBoxTest,
    ::testing::Values(
        BoxCase{"origin anchor", {10, 20}, {0, 0}, {100, 50}, 1, 1, 0, {10, 20, 100, 50}},
        BoxCase{"centre anchor", {100, 100}, {0.5f, 0.5f}, {40, 20}, 1, 1, 0, {80, 90, 40, 20}},
        BoxCase{
            "scaled about anchor", {100, 100}, {0.5f, 0}, {40, 20}, 2, 0.5f, 0, {60, 100, 80, 10}},
        BoxCase{"quarter turn", {0, 0}, {0, 0}, {40, 20}, 1, 1, 90, {0, -40, 20, 40}},
        BoxCase{"mirrored", {50, 0}, {0, 0}, {40, 20}, -1, 1, 0, {10, 0, 40, 20}}),
    testkit::CaseName());

// The node-to-parent transform is kept between changes: a box read before a change must follow
// it, whichever setter made it.
struct ChangeCase {
    const char* what;
    // Makes one change through one setter, so a setter that forgets to drop the kept transform
    // fails under its own case.
    void (*change)(Node*);
    Rect expected;
};

class ChangeAfterReadTest : public testkit::EngineTest,
                            public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeAfterReadTest, TheBoxFollows) {
    const ChangeCase& c = GetParam();
    Node* parent = Node::create();
    Node* n = Node::create();
    parent->addChild(n);
    n->setPosition(10, 20);
    n->setContentSize({100, 50});
    // This read is essential: it makes the node work out and keep its transform. Without it, the
    // change below would never meet an old value.
    const Rect before = n->getBoundingBox();
    ASSERT_FLOAT_EQ(before.minX(), 10);
    engine::DrawList list;
    parent->visit(list, engine::Transform::identity(), 1.0f);  // a frame's walk reads it too
    c.change(n);
    const Rect r = n->getBoundingBox();
    EXPECT_NEAR(r.minX(), c.expected.minX(), 1e-3) << c.what;
    EXPECT_NEAR(r.minY(), c.expected.minY(), 1e-3) << c.what;
    EXPECT_NEAR(r.size.width, c.expected.size.width, 1e-3) << c.what;
    EXPECT_NEAR(r.size.height, c.expected.size.height, 1e-3) << c.what;
    // The parent has no offset or scale, so the node's origin in world space is the translation of
    // its own transform. The two must agree after the change as well.
    const Vec2 world = n->convertToWorldSpace(Vec2(0, 0));
    EXPECT_NEAR(world.x, n->nodeToParentTransform().tx, 1e-3) << c.what;
}

// All cases start from a box at (10, 20) of 100 x 50 with its anchor at the bottom left. Moving
// the anchor to the centre shifts it by half its size, to 10 - 50 = -40 and 20 - 25 = -5. The
// quarter turn hangs it below the position, from 20 - 100 = -80, with its sides swapped.
INSTANTIATE_TEST_SUITE_P(
    Geometry, ChangeAfterReadTest,
    ::testing::Values(
        ChangeCase{"position", [](Node* n) { n->setPosition(30, 40); }, {30, 40, 100, 50}},
        ChangeCase{"x alone", [](Node* n) { n->setPositionX(0); }, {0, 20, 100, 50}},
        ChangeCase{"y alone", [](Node* n) { n->setPositionY(0); }, {10, 0, 100, 50}},
        ChangeCase{"anchor",
                   [](Node* n) {
                       n->setAnchorPoint({0.5f, 0.5f});
                   },
                   {-40, -5, 100, 50}},
        ChangeCase{"content size",
                   [](Node* n) {
                       n->setContentSize({10, 10});
                   },
                   {10, 20, 10, 10}},
        ChangeCase{"scale", [](Node* n) { n->setScale(2.0f); }, {10, 20, 200, 100}},
        ChangeCase{"scale x", [](Node* n) { n->setScaleX(2.0f); }, {10, 20, 200, 50}},
        ChangeCase{"scale y", [](Node* n) { n->setScaleY(0.5f); }, {10, 20, 100, 25}},
        ChangeCase{"rotation", [](Node* n) { n->setRotation(90.0f); }, {10, -80, 50, 100}}),
    testkit::CaseName());

TEST_F(NodeTest, SpaceConversionsRoundTripAndTouchSpaceHasYDown) {
    Node* parent = Node::create();
    parent->setPosition(100, 50);
    parent->setScale(2.0f);
    Node* child = Node::create();
    child->setPosition(10, 10);
    parent->addChild(child);

    // The child's offset is added first and the parent's scale and position follow: 2 * (10 + 5) +
    // 100 = 130 for x, and 80 for y.
    const Vec2 world = child->convertToWorldSpace(Vec2(5, 5));
    EXPECT_FLOAT_EQ(world.x, 100 + 2 * (10 + 5));
    EXPECT_FLOAT_EQ(world.y, 50 + 2 * (10 + 5));
    const Vec2 back = child->convertToNodeSpace(world);
    EXPECT_NEAR(back.x, 5, 1e-4);
    EXPECT_NEAR(back.y, 5, 1e-4);

    // The top-left corner of the screen is touch (0, 0) and world (0, 480).
    Node* plain = Node::create();
    const Vec2 fromTouch = plain->convertTouchToNodeSpace(Vec2(30, 0));
    EXPECT_FLOAT_EQ(fromTouch.x, 30);
    EXPECT_FLOAT_EQ(fromTouch.y, 480);
}

TEST_F(NodeTest, OpacityMultipliesDownTheTreeAndInvisibleSubtreesAreNotDrawn) {
    Scene* scene = runScene();
    engine::ColorLayer* back = engine::ColorLayer::create(engine::Color4{0, 0, 0, 160});
    scene->addChild(back);
    Node* group = Node::create();
    // Half opacity on a node that draws nothing itself; it shows only through the child.
    group->setOpacity(128);
    engine::ColorLayer* front = engine::ColorLayer::create(engine::Color4{255, 0, 0, 255}, 10, 10);
    front->setPosition(5, 6);
    group->addChild(front);
    scene->addChild(group, 1);
    step();

    // Read before the next step draws a new list; the later check asks the stage again.
    const auto& cmds = Stage::instance().lastDrawList().commands();
    // Two layers give two commands, and the group adds none. The back layer comes first because
    // its z of 0 is below the group's 1.
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].color.a, 160);
    EXPECT_EQ(cmds[1].color.r, 255);
    // 255 * 128 / 255 is 128, with one unit allowed for rounding.
    EXPECT_NEAR(cmds[1].color.a, 128, 1);
    EXPECT_FLOAT_EQ(cmds[1].transform.tx, 5);
    EXPECT_NEAR(front->displayedOpacity(), 128.0f / 255.0f, 1e-4);

    group->setVisible(false);
    step();
    // Hiding the group removes its child too, although the child's own visible flag was not
    // touched.
    EXPECT_EQ(Stage::instance().lastDrawList().size(), 1u);
}

TEST_F(NodeTest, EnterGoesParentFirstThenTransitionFinishedExitChildrenFirst) {
    Scene* scene = runScene();
    Probe* root = Probe::create("root");
    Probe* child = Probe::create("child");
    Probe* grandchild = Probe::create("grandchild");
    // The subtree is put together outside the scene, so nothing is journalled yet. Adding its root
    // then enters all three nodes at once.
    child->addChild(grandchild);
    root->addChild(child);

    scene->addChild(root);
    // These are two separate passes: the whole subtree has entered before the first node hears
    // that the transition is finished.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"root:enter", "child:enter", "grandchild:enter",
                                        "root:finish", "child:finish", "grandchild:finish"}));
    EXPECT_TRUE(grandchild->isRunning());

    journal.clear();
    root->retain();
    // With false there is no clean-up, and the journal shows exits only.
    scene->removeChild(root, false);
    EXPECT_EQ(journal, (std::vector<std::string>{"grandchild:exit", "child:exit", "root:exit"}));
    EXPECT_FALSE(grandchild->isRunning());
    root->release();
}

// Per-frame step and timer counters of one node.
class Counter : public Node {
  public:
    static Counter* create() { return engine::createAutoreleased<Counter>(); }
    void update(float) override { ++updates; }
    void startTimer() {
        // An interval of 0 fires on every step, which makes ticks comparable with updates. The key
        // is what isScheduled() is asked for later.
        schedule([this](float) { ++ticks; }, "tick", 0.0f);
    }
    int updates = 0;
    int ticks = 0;
};

TEST_F(NodeTest, ExitPausesStepsAndTimersEnterResumesCleanupRemoves) {
    Scene* scene = runScene();
    Counter* c = Counter::create();
    // The node spends whole frames without a parent, so it needs a reference that outlasts the
    // pool's.
    c->retain();
    // Both are requested before the node is in the scene. They are remembered but held back, and
    // start by themselves when it enters.
    c->scheduleUpdate();
    c->startTimer();
    step(3);
    EXPECT_EQ(c->updates, 0) << "a node outside the running scene stays paused";

    scene->addChild(c);
    step(3);
    EXPECT_EQ(c->updates, 3);
    EXPECT_EQ(c->ticks, 3);

    scene->removeChild(c, false);  // exit without clean-up: paused
    step(3);
    EXPECT_EQ(c->updates, 3);
    EXPECT_EQ(c->ticks, 3);

    scene->addChild(c);  // back in: resumed where it was
    step(2);
    EXPECT_EQ(c->updates, 5);
    EXPECT_EQ(c->ticks, 5);

    // Clean-up drops the step and the timer themselves. Adding the node again therefore resumes
    // nothing, and the counts stay at 5.
    scene->removeChild(c, true);  // clean-up: gone for good
    scene->addChild(c);
    step(2);
    EXPECT_EQ(c->updates, 5);
    EXPECT_EQ(c->ticks, 5);
    EXPECT_FALSE(c->isScheduled("tick"));
    c->release();
}

TEST_F(NodeTest, PauseAndResumeOfOneNodeLeaveItsChildrenRunning) {
    Scene* scene = runScene();
    Counter* parent = Counter::create();
    Counter* child = Counter::create();
    parent->addChild(child);
    scene->addChild(parent);
    parent->scheduleUpdate();
    child->scheduleUpdate();
    step();
    // The first step counted 1 for both. During the two paused steps only the child goes on, to 3.
    parent->pause();
    step(2);
    EXPECT_EQ(parent->updates, 1);
    EXPECT_EQ(child->updates, 3);
    parent->resume();
    step();
    EXPECT_EQ(parent->updates, 2);
}

TEST_F(NodeTest, NodeRemovingItselfFromItsOwnStepIsSafe) {
    Scene* scene = runScene();
    struct SelfRemover : Node {
        // The node leaves the scene while its own update is still running, so the loop over
        // scheduled nodes has to cope with an entry that vanishes under it.
        void update(float) override { removeFromParent(); }
    };
    Node* n = engine::createAutoreleased<SelfRemover>();
    scene->addChild(n);
    n->scheduleUpdate();
    // The removal happens in the first step. The other two run the scheduler again without the
    // node.
    step(3);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

// The kind bits answer what dynamic_cast answers, for every engine class that has one and for
// the classes derived from them.
TEST_F(NodeTest, NodeKindsAgreeWithTheClasses) {
    using namespace engine;
    // Most entries are built without being set up with images or text, because only their class
    // matters here.
    const std::vector<std::pair<const char*, Node*>> nodes = {
        {"Node", Node::create()},
        {"Layer", Layer::create()},
        {"Sprite", createAutoreleased<Sprite>()},
        {"ParticleSystem", createAutoreleased<ParticleSystem>()},
        {"SpriteBatch", createAutoreleased<SpriteBatch>()},
        {"Panel", createAutoreleased<Panel>()},
        {"ImageView", createAutoreleased<ImageView>()},
        {"Button", createAutoreleased<Button>()},
        {"CheckBox", createAutoreleased<CheckBox>()},
        {"Text", createAutoreleased<Text>()},
        {"BitmapText", createAutoreleased<BitmapText>()},
        {"LoadingBar", createAutoreleased<LoadingBar>()},
        {"SpriteMenuItem", createAutoreleased<SpriteMenuItem>()},
        {"ImageMenuItem", createAutoreleased<ImageMenuItem>()},
        {"LabelMenuItem", createAutoreleased<LabelMenuItem>()},
        {"ToggleMenuItem", createAutoreleased<ToggleMenuItem>()},
        {"Menu", Menu::create()},
        {"ProgressBar", createAutoreleased<ProgressBar>()},
        {"SystemFontLabel", createAutoreleased<SystemFontLabel>()},
    };
    // The second argument only carries the type to ask for. Its value is a null pointer and is
    // never used.
    const auto agree = [](Node* n, auto* typed) {
        using T = std::remove_pointer_t<decltype(typed)>;
        // Both forms are compared, since the const and the plain cast could disagree. Pointers are
        // compared, so a wrong yes and a wrong no both fail.
        return nodeCast<T>(n) == dynamic_cast<T*>(n) &&
               nodeCast<T>(static_cast<const Node*>(n)) == dynamic_cast<const T*>(n);
    };
    for (const auto& [name, node] : nodes) {
        // Adds the class name to any failure below, as the checks are the same for each node.
        SCOPED_TRACE(name);
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(agree(node, static_cast<Sprite*>(nullptr)));
        EXPECT_TRUE(agree(node, static_cast<ParticleSystem*>(nullptr)));
        EXPECT_TRUE(agree(node, static_cast<Widget*>(nullptr)));
        EXPECT_TRUE(agree(node, static_cast<Button*>(nullptr)));
        EXPECT_TRUE(agree(node, static_cast<Text*>(nullptr)));
        EXPECT_TRUE(agree(node, static_cast<BitmapText*>(nullptr)));
        EXPECT_TRUE(agree(node, static_cast<MenuItem*>(nullptr)));
        EXPECT_TRUE(agree(node, static_cast<SpriteMenuItem*>(nullptr)));
        EXPECT_TRUE(agree(node, static_cast<Menu*>(nullptr)));
        EXPECT_TRUE(agree(node, static_cast<ProgressBar*>(nullptr)));
    }
    // Null goes in and null comes out, as with dynamic_cast, so callers need not test first.
    EXPECT_EQ(nodeCast<Sprite>(static_cast<Node*>(nullptr)), nullptr);
}

}  // namespace

// Per-frame steps come in two forms, a node's own update and a callback, and removed entries are
// kept for reuse: a reused entry must run what it was given last, never what it held before.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Stage.h"
#include "testkit.h"

using engine::Node;
using engine::Scene;
using engine::Stage;

namespace {

class Counter : public Node {
  public:
    static Counter* create() { return engine::createAutoreleased<Counter>(); }
    void update(float) override { ++updates; }
    int updates = 0;
};

class SchedulerReuseTest : public testkit::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = Scene::create();
        Stage::instance().runWithScene(scene);
        step();
    }
    Counter* add() {
        Counter* c = Counter::create();
        scene->addChild(c);
        return c;
    }
    Scene* scene = nullptr;
};

TEST_F(SchedulerReuseTest, AReusedStepEntryRunsWhatItWasGivenLast) {
    engine::Scheduler& scheduler = Stage::instance().scheduler();
    Counter* first = add();
    Counter* second = add();

    // A node's update, removed; then a callback for another target takes the spare entry.
    first->scheduleUpdate();
    step();
    ASSERT_EQ(first->updates, 1);
    first->unscheduleUpdate();
    int called = 0;
    scheduler.scheduleUpdate(
        second, [&](float) { ++called; }, false);
    step(3);
    EXPECT_EQ(called, 3);
    EXPECT_EQ(first->updates, 1) << "the old step ran from its reused entry";
    EXPECT_EQ(second->updates, 0) << "the callback was passed over for the node's update";

    // And the other way: a callback removed, then a node's update in its entry.
    scheduler.unscheduleUpdate(second);
    second->scheduleUpdate();
    step(2);
    EXPECT_EQ(second->updates, 2);
    EXPECT_EQ(called, 3) << "the old callback ran from its reused entry";
}

// A node may drop the last reference to itself from inside its own update and still finish it.
class SelfRemover : public Node {
  public:
    static SelfRemover* create() { return engine::createAutoreleased<SelfRemover>(); }
    void update(float) override {
        unscheduleUpdate();
        removeFromParent();
        ++*updates;
    }
    int* updates = nullptr;
};

TEST_F(SchedulerReuseTest, ANodeMayRemoveItselfFromItsOwnStep) {
    int updates = 0;
    SelfRemover* node = SelfRemover::create();
    node->updates = &updates;
    scene->addChild(node);
    step();  // the creation's reference is given up: the scene holds the only one
    ASSERT_EQ(node->referenceCount(), 1u);
    node->scheduleUpdate();
    Counter* after = add();
    after->scheduleUpdate();
    step(3);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(after->updates, 3);
}

}  // namespace

// Per-frame steps and timers: order, pausing, repeat counts, and changes made while ticking.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Actions.h"
#include "engine/Node.h"
#include "engine/Stage.h"
#include "testkit.h"

using engine::Node;
using engine::Scene;
using engine::Stage;

namespace {

// Runs a scene frame by frame and checks which steps and timers ran, in what order and how often.
// Each Stepper appends its name to the vector gOrder points at; the fixture aims that pointer at
// its own vector, and frame() turns one frame's names into a string such as "hmc". Timer cases
// come in two tables, one checking the number of fires and one the exact frames. The later tests
// change the scheduler from inside its own callbacks, or reuse what a removed timer left behind.
std::vector<std::string>* gOrder = nullptr;

class Stepper : public Node {
  public:
    static Stepper* create(const std::string& name) {
        Stepper* s = engine::createAutoreleased<Stepper>();
        s->setName(name);
        return s;
    }
    // Writes through gOrder without a null check, so a Stepper may tick only between the fixture's
    // SetUp and the end of its TearDown.
    void update(float) override { gOrder->push_back(getName()); }
};

// A target outside any scene, as the hearts' timer is.
class Plain : public engine::Ref {
  public:
    Plain() = default;
    ~Plain() override = default;
};

class SchedulerTest : public testkit::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Set before the first frame, so no update can find a null pointer.
        gOrder = &order;
        scene = Scene::create();
        Stage::instance().runWithScene(scene);
        step();
    }
    void TearDown() override {
        // The base class tears down first, while gOrder still points at a live vector; clearing
        // the pointer earlier would leave nothing to write to if a step ran during teardown.
        EngineTest::TearDown();
        gOrder = nullptr;
    }
    Stepper* add(const std::string& name) {
        Stepper* s = Stepper::create(name);
        scene->addChild(s);
        return s;
    }
    std::string frame() {
        // Names from earlier frames are dropped, so the result holds this one frame only. A frame
        // in which no Stepper runs gives an empty string.
        order.clear();
        step();
        std::string out;
        for (const auto& s : order) {
            out += s;
        }
        return out;
    }
    Scene* scene = nullptr;
    std::vector<std::string> order;
};

TEST_F(SchedulerTest, StepsRunInRegistrationOrderAndKeepTheirPlaceWhenPaused) {
    Stepper* map = add("m");
    Stepper* hero = add("h");
    Stepper* control = add("c");
    // Registered in a different order than added to the tree: registration decides.
    hero->scheduleUpdate();
    map->scheduleUpdate();
    control->scheduleUpdate();
    EXPECT_EQ(frame(), "hmc");

    map->pause();
    EXPECT_EQ(frame(), "hc");
    map->resume();
    EXPECT_EQ(frame(), "hmc") << "a resumed step keeps its place";

    // Unlike a pause, unscheduling gives up the place: "hmc" shrinks to "mc", and the new
    // registration is added behind it, giving "mch".
    hero->unscheduleUpdate();
    hero->scheduleUpdate();
    EXPECT_EQ(frame(), "mch") << "a step registered again goes to the end";
}

// A resting step is passed by where it stands; the mark stays with the node, so a step it
// registers later rests from the start.
TEST_F(SchedulerTest, ARestingStepIsPassedByAndKeepsItsPlace) {
    Stepper* a = add("a");
    Stepper* b = add("b");
    Stepper* c = add("c");
    a->scheduleUpdate();
    b->scheduleUpdate();
    c->scheduleUpdate();
    b->setStepResting(true);
    EXPECT_EQ(frame(), "ac");
    b->setStepResting(false);
    EXPECT_EQ(frame(), "abc") << "woken in its old place";

    b->setStepResting(true);
    // The rest mark has to survive the removal. The frame shows "ac" because b is registered but
    // still resting, and waking it reveals its new place at the end, "acb".
    b->unscheduleUpdate();
    b->scheduleUpdate();
    EXPECT_EQ(frame(), "ac") << "registered again while resting";
    b->setStepResting(false);
    EXPECT_EQ(frame(), "acb");

    Stepper* d = add("d");
    d->setStepResting(true);
    d->scheduleUpdate();
    EXPECT_EQ(frame(), "acb") << "marked before it had a step";
    // Pausing and resting are separate conditions and a step runs only when neither holds. Here
    // the rest ends first and the pause still keeps d out, until resume() lets it run.
    d->pause();
    d->setStepResting(false);
    EXPECT_EQ(frame(), "acb") << "woken but paused";
    d->resume();
    EXPECT_EQ(frame(), "acbd");
}

TEST_F(SchedulerTest, StepsAddedOrRemovedDuringATickTakeEffectPredictably) {
    Stepper* a = add("a");
    Stepper* b = add("b");
    Stepper* late = add("l");
    struct Hook : Node {
        std::function<void()> fn;
        void update(float) override { fn(); }
    };
    Hook* hook = engine::createAutoreleased<Hook>();
    scene->addChild(hook);
    // The hook is registered between a and b, so it runs when a has had its turn and b has not. It
    // writes no name itself, which is why the expected strings show only Steppers.
    hook->fn = [&] {
        b->unscheduleUpdate();
        late->scheduleUpdate();
    };
    a->scheduleUpdate();
    hook->scheduleUpdate();
    b->scheduleUpdate();
    EXPECT_EQ(frame(), "a") << "b was removed before its turn; late waits for the next tick";
    // Emptied so that the second frame shows the result of the first change alone, without
    // registering late again.
    hook->fn = [] {};
    EXPECT_EQ(frame(), "al");
}

// A priority fixes a step's place whenever it registers: a step that leaves and comes back (the
// hero's at a death and a revival) returns ahead of the steps of a higher priority, even when it
// comes back from inside a tick, and the walk of that tick runs nobody twice.
TEST_F(SchedulerTest, APriorityPlacesAStepWhenItRegistersEvenDuringATick) {
    Stepper* world = add("w");
    Stepper* hero = add("h");
    Stepper* control = add("c");
    Stepper* effect = add("e");
    // Registered as control 2, world default, hero 1, effect default. World and effect share the
    // default priority and keep their registration order, then come 1 and 2, which gives "wehc".
    control->scheduleUpdate(2);
    world->scheduleUpdate();
    hero->scheduleUpdate(1);
    effect->scheduleUpdate();
    EXPECT_EQ(frame(), "wehc") << "lower priorities first, registration order within one";

    hero->unscheduleUpdate();
    EXPECT_EQ(frame(), "wec");
    hero->scheduleUpdate(1);
    EXPECT_EQ(frame(), "wehc") << "registered again between ticks";

    struct Hook : Node {
        std::function<void()> fn;
        void update(float) override { fn(); }
    };
    Hook* hook = engine::createAutoreleased<Hook>();
    hook->setName("k");
    scene->addChild(hook);
    // Priority 3 puts the hook last, so the hero's entry at priority 1 goes in before the point
    // the walk has reached. Shifting the entries must neither run the hero in this tick nor run a
    // neighbour a second time.
    hook->scheduleUpdate(3);
    hero->unscheduleUpdate();
    hook->fn = [&] { hero->scheduleUpdate(1); };
    EXPECT_EQ(frame(), "wec") << "a step registered during a tick waits for the next one";
    hook->fn = [] {};
    EXPECT_EQ(frame(), "wehc");
    // The hook never shows in the frame strings, so its place behind control is checked here
    // through the scheduler's own list.
    EXPECT_EQ(Stage::instance().scheduler().stepOrder(),
              (std::vector<const engine::Ref*>{world, effect, hero, control, hook}));
}

struct TimerCase {
    const char* what;
    // Zero means a fire in every frame. Without a delay the first fire comes after one full
    // interval: 35 frames of 0.1 s reach 3.5 s and give three fires.
    float interval;
    // Counts the fires after the first one, so 2 allows three fires and 0 makes a one shot.
    unsigned repeat;
    // The first fire comes when the delay is up, not an interval later: a delay of 2 s and an
    // interval of 1 s fire at 2, 3 and 4 s, three times in 8 frames of 0.5 s.
    float delay;
    float dt;
    int frames;
    int expectedFires;
};

class TimerTest : public testkit::EngineTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(TimerTest, FiresAsScheduled) {
    const TimerCase& c = GetParam();
    Scene* scene = Scene::create();
    Stage::instance().runWithScene(scene);
    step();
    Node* n = Node::create();
    scene->addChild(n);
    int fires = 0;
    n->schedule([&](float) { ++fires; }, "t", c.interval, c.repeat, c.delay);
    stepDt(c.dt, c.frames);
    EXPECT_EQ(fires, c.expectedFires) << c.what;
    // Only a timer that has used up its repeats must be gone. An endless timer has no last fire,
    // and the case that is not yet due has 0 fires instead of 1, so both skip this check.
    if (c.repeat != Node::repeatForever && fires == static_cast<int>(c.repeat) + 1) {
        EXPECT_FALSE(n->isScheduled("t")) << c.what << ": a finished timer is gone";
    }
}

using testkit::PrintTo;

// The long frames set the rule for lost time: a frame of 5 s holds fifty intervals of 0.1 s yet
// gives one fire. The repeat case runs for 10 s, far longer than its three fires need, to show
// that it stops.
INSTANTIATE_TEST_SUITE_P(
    Timers, TimerTest,
    ::testing::Values(
        TimerCase{"every frame", 0.0f, Node::repeatForever, 0.0f, 0.1f, 5, 5},
        TimerCase{"every second at 10 fps", 1.0f, Node::repeatForever, 0.0f, 0.1f, 35, 3},
        TimerCase{"repeat 2 means three fires", 0.5f, 2, 0.0f, 0.25f, 40, 3},
        TimerCase{"one shot after a delay", 0.0f, 0, 1.5f, 0.5f, 10, 1},
        TimerCase{"one shot not yet due", 0.0f, 0, 1.5f, 0.5f, 2, 0},
        TimerCase{"delay then interval", 1.0f, Node::repeatForever, 2.0f, 0.5f, 8, 3},
        TimerCase{"a long frame fires once, no catching up", 0.1f, Node::repeatForever, 0.0f, 5.0f,
                  1, 1},
        TimerCase{"long frames fire once each", 1.0f, Node::repeatForever, 0.0f, 10.0f, 3, 3}),
    testkit::CaseName());

// At 60 frames per second a timer fires in the frame in which a delay action of its length ends.
struct FrameCase {
    const char* what;
    float interval;
    unsigned repeat;
    float delay;
    // Frames are numbered from 1. The list must not be empty, because the test reads its first and
    // last entries.
    std::vector<int> fireFrames;
};

class TimerFrameTest : public SchedulerTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(TimerFrameTest, FiresInTheFrameItsTimeIsUp) {
    const FrameCase& c = GetParam();
    Node* n = Node::create();
    scene->addChild(n);
    // Both callbacks capture this by reference and so record the number of the frame they run in.
    int frame = 0;
    std::vector<int> fired;
    int delayEnded = 0;
    n->schedule([&](float) { fired.push_back(frame); }, "t", c.interval, c.repeat, c.delay);
    // Started in the same frame as the timer, so that the two count the same frame times and can
    // be compared.
    n->runAction(engine::Sequence::create(engine::Delay::create(c.delay),
                                          engine::CallBack::create([&] { delayEnded = frame; })));
    // Runs five frames past the last expected fire, so that a timer which fails to stop adds an
    // entry and breaks the comparison.
    for (frame = 1; frame <= c.fireFrames.back() + 5; ++frame) {
        step();
    }
    EXPECT_EQ(fired, c.fireFrames) << c.what;
    // Without a delay the first fire waits for the interval, while the delay action has nothing to
    // wait for, so the two are not comparable.
    if (c.delay > 0.0f) {
        EXPECT_EQ(delayEnded, c.fireFrames.front()) << c.what << ": the delay action ends with it";
    }
}

// At 60 frames a second 2.3 s is frame 138, and each 0.5 s adds 30 more: 168 and 198. Rounding in
// the summed frame times must not push a fire into a neighbouring frame.
INSTANTIATE_TEST_SUITE_P(
    SixtyFramesASecond, TimerFrameTest,
    ::testing::Values(FrameCase{"one shot of 1 s", 0.0f, 0, 1.0f, {60}},
                      FrameCase{"one shot of 1.5 s", 0.0f, 0, 1.5f, {90}},
                      FrameCase{"one shot of 2 s", 0.0f, 0, 2.0f, {120}},
                      FrameCase{"one shot of 2.3 s", 0.0f, 0, 2.3f, {138}},
                      FrameCase{"every second", 1.0f, 2, 0.0f, {60, 120, 180}},
                      FrameCase{"every 0.5 s after 2.3 s", 0.5f, 2, 2.3f, {138, 168, 198}}),
    testkit::CaseName());

// A frame time that is not a time moves nothing: no step, timer or action sees it, and the
// timers after it keep their frames.
TEST_F(SchedulerTest, AFrameTimeThatIsNoTimeStepsByNothing) {
    struct Probe : Node {
        std::vector<float> seen;
        void update(float dt) override { seen.push_back(dt); }
    };
    Probe* probe = engine::createAutoreleased<Probe>();
    scene->addChild(probe);
    probe->scheduleUpdate();
    int fires = 0;
    probe->schedule([&](float) { ++fires; }, "every second", 1.0f);
    Node* mover = Node::create();
    scene->addChild(mover);
    mover->runAction(engine::MoveBy::create(1.0f, engine::Vec2(60.0f, 0.0f)));

    const float bad[] = {NAN, INFINITY, -INFINITY, -1.0f};
    for (float dt : bad) {
        stepDt(dt);
    }
    for (float dt : probe->seen) {
        EXPECT_EQ(dt, 0.0f);
    }
    // The updates still run, once for each bad frame, but are handed 0 in place of the bad value.
    EXPECT_EQ(probe->seen.size(), 4u);
    EXPECT_EQ(fires, 0);
    EXPECT_EQ(mover->getPositionX(), 0.0f);
    EXPECT_EQ(logs->count("frame time"), 4u);

    // Sixty good frames make exactly the one second that timer and action need. A NaN that had
    // entered a running sum would stay there, and neither would ever finish.
    step(60);
    EXPECT_EQ(fires, 1);
    EXPECT_FLOAT_EQ(mover->getPositionX(), 60.0f);
}

TEST_F(SchedulerTest, GlobalTargetTimerRunsAcrossSceneChanges) {
    // Made with new, so the test owns this reference and gives it up itself at the end.
    Plain* target = new Plain();
    int fires = 0;
    Stage::instance().scheduler().schedule(
        target, "global", [&](float) { ++fires; }, 1.0f, engine::Scheduler::repeatForever, 0.0f,
        false);
    stepDt(0.5f, 4);
    EXPECT_EQ(fires, 2);
    Stage::instance().replaceScene(Scene::create());
    stepDt(0.5f, 4);
    EXPECT_EQ(fires, 4);

    // A stopped frame loop freezes it.
    Stage::instance().stopAnimation();
    // Passes a whole interval while stopped. That second must be lost, not saved up: the next call
    // after the restart brings the count to 5, not 6.
    Stage::instance().mainLoop(1.0f);
    EXPECT_EQ(fires, 4);
    Stage::instance().startAnimation();
    Stage::instance().mainLoop(1.0f);
    EXPECT_EQ(fires, 5);

    // The callback refers to a local counter, so the timer has to go before this function returns.
    Stage::instance().scheduler().unscheduleAllForTarget(target);
    target->release();
}

TEST_F(SchedulerTest, ATimerMayUnscheduleItselfAndScheduleAnother) {
    Node* n = Node::create();
    scene->addChild(n);
    int first = 0;
    int second = 0;
    n->schedule(
        [&](float) {
            ++first;
            // The new timer waits for the next tick: frame 1 runs the first callback, and frames 2
            // and 3 run the second, hence the counts 1 and 2.
            n->unschedule("first");
            n->schedule([&](float) { ++second; }, "second", 0.0f);
        },
        "first", 0.0f);
    step(3);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

// Timers run in place, not from a copy: one that gives itself a new callback, or clears the whole
// scheduler, from inside its own call must still finish that call on what it captured.
TEST_F(SchedulerTest, ATimerMayReplaceItsOwnCallbackOrClearTheSchedulerWhileItRuns) {
    Node* n = Node::create();
    scene->addChild(n);
    std::vector<std::string> calls;
    const std::string first = "first call, long enough to live on the heap";
    n->schedule(
        [&calls, &n, first](float) {
            // Replaces the callback that is running, under its own key. The captured string is
            // read only afterwards, so it must outlive the replacement; the new callback starts
            // with the next frame.
            n->schedule([&calls](float) { calls.emplace_back("second"); }, "t", 0.0f);
            calls.push_back(first);
        },
        "t", 0.0f);
    step(3);
    EXPECT_EQ(calls, (std::vector<std::string>{first, "second", "second"}));

    std::vector<std::string> cleared;
    Node* other = Node::create();
    scene->addChild(other);
    const std::string mine = "the clearing timer's own capture, kept to its end";
    other->schedule(
        [&cleared, mine](float) {
            Stage::instance().scheduler().clear();
            // Read after the clear has removed this timer's own entry, so the capture must last
            // until the call returns.
            cleared.push_back(mine);
        },
        "clear", 0.0f);
    step();
    ASSERT_EQ(cleared, std::vector<std::string>{mine});
    step(2);
    EXPECT_EQ(cleared.size(), 1u) << "nothing runs once the scheduler is clear";
    // The clear takes the first node's endless timer as well, not just the one that called it.
    EXPECT_EQ(Stage::instance().scheduler().entryCount(), 0u);
}

TEST_F(SchedulerTest, TheStepOrderListsTheRegisteredStepsAsTheyRun) {
    Stepper* a = add("a");
    Stepper* b = add("b");
    Stepper* c = add("c");
    c->scheduleUpdate();
    a->scheduleUpdate();
    b->scheduleUpdate();
    b->pause();
    const auto& scheduler = Stage::instance().scheduler();
    EXPECT_EQ(scheduler.stepOrder(), (std::vector<const engine::Ref*>{c, a, b}))
        << "a paused step keeps its place";
    a->unscheduleUpdate();
    EXPECT_EQ(scheduler.stepOrder(), (std::vector<const engine::Ref*>{c, b}));
}

// Removed timers are kept for reuse: the next timer must start from nothing, and what the old
// one captured must go when it is removed, not when its entry is next used.
TEST_F(SchedulerTest, ATimerAfterARemovedOneStartsAfreshAndTheOldCaptureIsReleased) {
    Node* n = Node::create();
    scene->addChild(n);
    // The use count shows who holds a copy: the test has one and the callback another, so 1 means
    // that the callback's copy is destroyed.
    auto held = std::make_shared<int>(0);
    int old = 0;
    n->schedule([&old, held](float) { ++old; }, "long and well-worn key of the old timer", 0.5f,
                Node::repeatForever, 1.0f);
    stepDt(0.5f, 6);
    // Six frames of 0.5 s reach 3 s; with a delay of 1 s the fires fall at 1, 1.5, 2, 2.5 and 3 s.
    ASSERT_EQ(old, 5);
    // Paused before the removal, so that the entry left behind comes from a paused timer and the
    // next one can be seen not to inherit that.
    n->pause();
    n->unschedule("long and well-worn key of the old timer");
    step();
    EXPECT_EQ(held.use_count(), 1) << "the removed timer still holds its capture";

    n->resume();
    int fresh = 0;
    n->scheduleOnce([&](float) { ++fresh; }, "once", 0.0f);
    EXPECT_TRUE(n->isScheduled("once"));
    EXPECT_FALSE(n->isScheduled("long and well-worn key of the old timer"));
    stepDt(0.5f, 4);
    EXPECT_EQ(fresh, 1) << "one shot, no delay, not paused, whatever the old timer had";
    EXPECT_EQ(old, 5);
    EXPECT_FALSE(n->isScheduled("once"));
}

}  // namespace

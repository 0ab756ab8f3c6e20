// Timed actions: end states and timing of every kind, easing, composites, tags, stopping, and
// what happens when call-backs change the running actions under the manager's feet.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/Action.h"
#include "engine/Actions.h"
#include "engine/Node.h"
#include "engine/Stage.h"
#include "testkit.h"

using namespace engine;

namespace {

// Runs engine actions on real nodes of a running scene and checks where they leave the node, in
// which frame they end and who still holds them afterwards. Most tests share one path: place a
// node at (10, 20), start an action on it, step the stage by fixed frames, then compare the node
// with worked-out values. Tables of cases hold functions that build the actions, and each case
// gets its own node. The two counters below are raised and lowered by the counting classes'
// constructors and destructors, so a test can see the moment an object dies. They are globals, so
// they have to be zeroed before a test relies on them.
int gAliveNodes = 0;
int gAliveDelays = 0;

// A node that counts how many of its kind are alive, to see who keeps it.
class CountedNode : public Node {
  public:
    static CountedNode* create() { return createAutoreleased<CountedNode>(); }
    CountedNode() { ++gAliveNodes; }
    ~CountedNode() override { --gAliveNodes; }
};

// Counts living actions as CountedNode counts nodes. It overrides nothing of Delay's timing, so it
// can stand in wherever a plain delay is wanted, also inside a sequence or a repeat.
class CountedDelay : public Delay {
  public:
    static CountedDelay* create(float duration) {
        return createAutoreleased<CountedDelay>(duration);
    }
    CountedDelay() { ++gAliveDelays; }
    ~CountedDelay() override { --gAliveDelays; }
};

// A node that shows frames, as a sprite does; notes each frame with the stage frame it came in.
class FrameProbe : public Node, public FrameDisplay {
  public:
    static FrameProbe* create() { return createAutoreleased<FrameProbe>(); }
    // Joins the name and the stage's running frame number as "b@17". The number goes on counting
    // from case to case, so a test has to subtract the frame it started at before comparing.
    void showFrame(const std::string& frameName) override {
        current = frameName;
        shown.push_back(frameName + "@" + std::to_string(Stage::instance().frameCount()));
    }
    std::string currentFrameName() const override { return current; }

    std::string current = "idle";
    std::vector<std::string> shown;
};

// Notes the position it sees in its per-frame step.
class StepProbe : public Node {
  public:
    static StepProbe* create() { return createAutoreleased<StepProbe>(); }
    // Records instead of moving anything, so the list tells whether the actions of the same frame
    // had already been applied when this step ran.
    void update(float) override { seen.push_back(getPositionX()); }
    std::vector<float> seen;
};

// Everything an action may change on a node.
struct Look {
    // Matches the spot where place() puts a node, so a default Look describes a freshly placed
    // node and a case has to set just the fields its action changes.
    Vec2 position{10, 20};
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotation = 0.0f;
    uint8_t opacity = 255;
    Color3 color = colors::white;
    bool visible = true;
};

// Compares with exact equality, floats included. An action that has ended must therefore have set
// its end value itself; a sum of frame steps that lands merely close to it fails here.
void expectLook(const Node* node, const Look& want) {
    EXPECT_EQ(node->getPosition().x, want.position.x);
    EXPECT_EQ(node->getPosition().y, want.position.y);
    EXPECT_EQ(node->getScaleX(), want.scaleX);
    EXPECT_EQ(node->getScaleY(), want.scaleY);
    EXPECT_EQ(node->getRotation(), want.rotation);
    EXPECT_EQ(node->getOpacity(), want.opacity);
    EXPECT_TRUE(node->getColor() == want.color);
    EXPECT_EQ(node->isVisible(), want.visible);
}

// The look of a node that was moved and otherwise left alone: the remaining fields keep their
// defaults, so an action that also touched the opacity or scale would be caught.
Look movedTo(float x, float y) {
    Look l;
    l.position = Vec2(x, y);
    return l;
}

class ActionsTest : public testkit::EngineTest {
  protected:
    // The base set-up comes first because the stage and the log capture used below belong to it.
    // The counters are zeroed here so that objects left by an earlier test in the same process do
    // not show up in this one.
    void SetUp() override {
        EngineTest::SetUp();
        gAliveNodes = 0;
        gAliveDelays = 0;
        scene = Scene::create();
        Stage::instance().runWithScene(scene);
        // The scene is handed to the stage above and must have become the running one after this
        // frame. The assertion stops the test otherwise, since nodes placed on a scene that is not
        // running would wait and each timing would be off.
        step();
        ASSERT_EQ(Stage::instance().getRunningScene(), scene);
    }

    // `node` at (10, 20) on the running scene.
    template <typename T = Node>
    T* place(T* node = nullptr) {
        // Without an argument a T is made here; a test that needs a counting or probing node
        // passes its own. Either way the scene holds the node from addChild on, so the raw pointer
        // stays good across frames until the node is removed.
        if (node == nullptr) {
            node = static_cast<T*>(T::create());
        }
        node->setPosition(10, 20);
        scene->addChild(node);
        return node;
    }

    // Frames of 1/60 s until `node` runs no action; -1 when it still does after `limit`.
    int framesUntilIdle(Node* node, int limit = 2000) {
        // Steps first and looks afterwards, so the result is the number of the frame in which the
        // last action ended, counted from 1. An instant action gives 1, and so does a node that
        // had nothing to run in the first place.
        for (int frame = 1; frame <= limit; ++frame) {
            step();
            if (node->getNumberOfRunningActions() == 0) {
                return frame;
            }
        }
        // No real frame count is negative, so a comparison with the expected frame fails clearly
        // when an action never ends, instead of the test hanging.
        return -1;
    }

    Scene* scene = nullptr;
};

// ---- end states and timing --------------------------------------------------------------

TEST_F(ActionsTest, EveryKindEndsInItsFrameWithItsDocumentedLook) {
    struct Case {
        const char* name;
        std::function<void(Node*)> setup;  // optional
        // A function rather than a finished action: the cases step the stage in between, and an
        // autoreleased action that nobody has started yet would not outlive those steps.
        std::function<Action*()> make;
        int frames;  // the frame of 1/60 s in which the action ends
        Look end;
    };
    // For actions that must leave no trace once they end, such as a delay, a call-back or an empty
    // sequence.
    const Look unchanged;
    Look scaled23;
    scaled23.scaleX = 2.0f;
    scaled23.scaleY = 3.0f;
    Look half;
    half.scaleX = half.scaleY = 0.5f;
    Look turned;
    turned.rotation = -135.0f;
    Look clear;
    clear.opacity = 0;
    Look dim;
    dim.opacity = 100;
    Look red;
    red.color = colors::red;
    Look hidden;
    hidden.visible = false;
    // The sum of the three spawned parts: 10 to the right from (10, 20), faded to 0 and scaled to
    // 2 on both axes.
    Look spawned = movedTo(20, 20);
    spawned.opacity = 0;
    spawned.scaleX = spawned.scaleY = 2.0f;

    // The frame count is the duration times 60, rounded up to a whole frame. Tinting for 0.07 s
    // takes 4.2 frames and ends in the 5th; the animation's 4 × 0.08 s = 0.32 s takes 19.2 and
    // ends in the 20th. An action without length still needs one frame to be carried out.
    const std::vector<Case> cases = {
        {"move to", {}, [] { return MoveTo::create(1.0f, Vec2(110, 70)); }, 60, movedTo(110, 70)},
        {"move by", {}, [] { return MoveBy::create(0.5f, Vec2(30, -20)); }, 30, movedTo(40, 0)},
        {"scale to x/y", {}, [] { return ScaleTo::create(0.25f, 2.0f, 3.0f); }, 15, scaled23},
        {"scale to", {}, [] { return ScaleTo::create(0.25f, 0.5f); }, 15, half},
        {"rotate by", {}, [] { return RotateBy::create(0.5f, -135.0f); }, 30, turned},
        {"fade out", {}, [] { return FadeOut::create(1.0f); }, 60, clear},
        {"fade to", {}, [] { return FadeTo::create(0.5f, 100); }, 30, dim},
        {"fade in from the opacity it finds", [](Node* n) { n->setOpacity(40); },
         [] { return FadeIn::create(0.2f); }, 12, unchanged},
        {"tint to", {}, [] { return TintTo::create(0.07f, 255, 0, 0); }, 5, red},
        {"blink gives back a shown node", {}, [] { return Blink::create(0.8f, 5); }, 48, unchanged},
        {"blink gives back a hidden node", [](Node* n) { n->setVisible(false); },
         [] { return Blink::create(0.5f, 3); }, 30, hidden},
        {"delay", {}, [] { return Delay::create(0.5f); }, 30, unchanged},
        {"bezier to",
         {},
         [] {
             // The last point is the end, in the parent's coordinates; the two before it shape the
             // path and are not visited as stops.
             return BezierTo::create(0.5f, {Vec2(0, 100), Vec2(100, 100), Vec2(200, 0)});
         },
         30,
         movedTo(200, 0)},
        {"bezier by",
         {},
         [] {
             // The same layout as offsets from where the node stands: the last one, (100, 0),
             // added to (10, 20) gives the expected (110, 20).
             return BezierBy::create(0.5f, {Vec2(0, 50), Vec2(50, 50), Vec2(100, 0)});
         },
         30,
         movedTo(110, 20)},
        {"zero duration", {}, [] { return MoveTo::create(0.0f, Vec2(5, 5)); }, 1, movedTo(5, 5)},
        {"call back", {}, [] { return CallBack::create([] {}); }, 1, unchanged},
        {"sequence of moves",
         {},
         [] {
             // Unequal lengths that add up to one second: 0.25 + 0.35 + 0.4. The offsets add up as
             // well, x to 10 + 10 + 5 = 25 and y to 20 + 10 + 5 = 35.
             return Sequence::create(MoveBy::create(0.25f, Vec2(10, 0)),
                                     MoveBy::create(0.35f, Vec2(0, 10)),
                                     MoveBy::create(0.4f, Vec2(5, 5)));
         },
         60,
         movedTo(25, 35)},
        {"empty sequence", {}, [] { return Sequence::create(); }, 1, unchanged},
        {"spawn lasts as long as its longest part",
         {},
         [] {
             // The longest part is neither first nor last, so taking the length from either end of
             // the list would give the wrong frame.
             return Spawn::create(MoveBy::create(0.5f, Vec2(10, 0)), FadeOut::create(1.0f),
                                  ScaleTo::create(0.25f, 2.0f));
         },
         60,
         spawned},
        {"repeat",
         {},
         [] { return Repeat::create(MoveBy::create(0.1f, Vec2(10, 0)), 3); },
         18,
         movedTo(40, 20)},
        {"repeat of a sequence",
         {},
         [] {
             // Four moves of 0.1 s make 24 frames. The x offsets cancel in each run and y gains 10
             // per run, so the node ends at (10, 40); the second run has to start from where the
             // first one ended.
             return Repeat::create(Sequence::create(MoveBy::create(0.1f, Vec2(5, 0)),
                                                    MoveBy::create(0.1f, Vec2(-5, 10))),
                                   2);
         },
         24,
         movedTo(10, 40)},
        {"repeat zero times",
         {},
         [] { return Repeat::create(MoveBy::create(0.5f, Vec2(10, 0)), 0); },
         1,
         unchanged},
        {"sine ease in",
         {},
         [] { return SineEaseIn::create(MoveTo::create(0.5f, Vec2(0, 0))); },
         30,
         movedTo(0, 0)},
        {"sine ease out",
         {},
         [] { return SineEaseOut::create(MoveTo::create(0.5f, Vec2(400, 240))); },
         30,
         movedTo(400, 240)},
        {"sine ease in-out",
         {},
         [] { return SineEaseInOut::create(MoveBy::create(0.5f, Vec2(-10, -20))); },
         30,
         movedTo(0, 0)},
        {"elastic ease out",
         {},
         [] { return ElasticEaseOut::create(MoveTo::create(0.8f, Vec2(300, 20))); },
         48,
         movedTo(300, 20)},
        {"frame animation on a node that shows no frames",
         {},
         [] {
             // A plain Node is no FrameDisplay, so there is nothing to show the frames on. The
             // action must still take its full time, or a sequence built around it would run
             // early.
             return AnimateFrames::create(Animation::create({"a", "b", "c", "d"}, 0.08f));
         },
         20,
         unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = place();
        // Before the action is started, because some actions read their starting point from the
        // node: the fade in begins at 40, and the blink must remember that the node was hidden.
        if (c.setup) {
            c.setup(node);
        }
        node->runAction(c.make());
        EXPECT_EQ(framesUntilIdle(node), c.frames);
        expectLook(node, c.end);
    }
}

// Looks at actions that are still under way. Each case stops short of its end, so the position
// comes from the curve and not from the final value that an ended action sets.
TEST_F(ActionsTest, ProgressAfterSomeFramesFollowsTheCurve) {
    struct Case {
        const char* name;
        std::function<Action*()> make;
        int frames;
        Vec2 at;  // the node starts at (10, 20)
    };
    const std::vector<Case> cases = {
        {"the first frame is not skipped", [] { return MoveBy::create(1.0f, Vec2(60, 0)); }, 1,
         Vec2(11, 20)},
        {"move by half-way", [] { return MoveBy::create(1.0f, Vec2(60, 0)); }, 30, Vec2(40, 20)},
        {"move by one frame short", [] { return MoveBy::create(1.0f, Vec2(60, 0)); }, 59,
         Vec2(69, 20)},
        {"move to", [] { return MoveTo::create(0.5f, Vec2(70, 80)); }, 15, Vec2(40, 50)},
        {"sequence in its second part",
         [] {
             // After 45 frames, 0.75 s have passed: the first part is complete with x at 10 + 30,
             // and the second is halfway with y at 20 + 15.
             return Sequence::create(MoveBy::create(0.5f, Vec2(30, 0)),
                                     MoveBy::create(0.5f, Vec2(0, 30)));
         },
         45, Vec2(40, 35)},
        {"spawn of two moves",
         [] {
             // After 0.25 s the first move is a quarter done, x = 10 + 15, and the shorter one is
             // half done, y = 20 + 30. The two offsets must add up on the node instead of one
             // overwriting the other.
             return Spawn::create(MoveBy::create(1.0f, Vec2(60, 0)),
                                  MoveBy::create(0.5f, Vec2(0, 60)));
         },
         15, Vec2(25, 50)},
        {"sine ease in", [] { return SineEaseIn::create(MoveBy::create(1.0f, Vec2(100, 0))); }, 30,
         Vec2(10 + 29.289322f, 20)},
        {"sine ease out", [] { return SineEaseOut::create(MoveBy::create(1.0f, Vec2(100, 0))); },
         30, Vec2(10 + 70.710678f, 20)},
        {"sine ease in-out",
         [] { return SineEaseInOut::create(MoveBy::create(1.0f, Vec2(100, 0))); }, 15,
         Vec2(10 + 14.644661f, 20)},
        {"elastic ease out overshoots",
         [] { return ElasticEaseOut::create(MoveBy::create(1.0f, Vec2(100, 0))); }, 9,
         Vec2(10 + 135.355339f, 20)},
        {"elastic ease out with a longer period",
         [] { return ElasticEaseOut::create(MoveBy::create(1.0f, Vec2(100, 0)), 0.6f); }, 18,
         Vec2(10 + 112.5f, 20)},
        {"bezier to at its middle",
         [] {
             // At the middle of a cubic curve the start, the two control points and the end weigh
             // 1, 3, 3 and 1 eighths: x = (10 + 30 + 330 + 110) / 8 = 60 and y = (20 + 360 + 360 +
             // 20) / 8 = 95.
             return BezierTo::create(1.0f, {Vec2(10, 120), Vec2(110, 120), Vec2(110, 20)});
         },
         30, Vec2(60, 95)},
        {"bezier by at its middle",
         [] {
             // The offsets describe the same curve as the case above once (10, 20) is added to
             // them, hence the same expected point.
             return BezierBy::create(1.0f, {Vec2(0, 100), Vec2(100, 100), Vec2(100, 0)});
         },
         30, Vec2(60, 95)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = place();
        node->runAction(c.make());
        step(c.frames);
        // A small tolerance, unlike expectLook: a position on the way is calculated from elapsed
        // time in floats and need not match to the last bit.
        EXPECT_NEAR(node->getPositionX(), c.at.x, 1e-3);
        EXPECT_NEAR(node->getPositionY(), c.at.y, 1e-3);
        // Confirms that the sample was taken before the end; a finished action would make the
        // position check above far weaker.
        EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
        node->stopAllActions();
    }
}

// Asks the curves directly, with no node and no frames. The elastic values follow 1 + 2^(-10t) ·
// sin((t - p/4) · 2π/p) with p = 0.3: at t = 0.15 the sine is 1 and the value 1 + 2^(-1.5) =
// 1.3535534; at t = 0.5 it is 1 + 0.03125 · 0.5 = 1.015625.
TEST_F(ActionsTest, EasingCurvesAtSomePoints) {
    struct Case {
        const char* name;
        EasedAction* ease;
        float t;
        float value;
    };
    // Each ease gets an inner action of its own. What it does is irrelevant here, as only the
    // mapping of t is asked for; no frame is stepped either, so the autoreleased eases in the
    // table are still there when the loop reads them.
    auto inner = [] { return Delay::create(1.0f); };
    const std::vector<Case> cases = {
        {"sine in, quarter", SineEaseIn::create(inner()), 0.25f, 0.0761205f},
        {"sine in, half", SineEaseIn::create(inner()), 0.5f, 0.2928932f},
        {"sine out, quarter", SineEaseOut::create(inner()), 0.25f, 0.3826834f},
        {"sine out, half", SineEaseOut::create(inner()), 0.5f, 0.7071068f},
        {"sine in-out, quarter", SineEaseInOut::create(inner()), 0.25f, 0.1464466f},
        {"sine in-out, half", SineEaseInOut::create(inner()), 0.5f, 0.5f},
        {"sine in-out, three quarters", SineEaseInOut::create(inner()), 0.75f, 0.8535534f},
        {"elastic out, start", ElasticEaseOut::create(inner()), 0.0f, 0.0f},
        {"elastic out, quarter period", ElasticEaseOut::create(inner()), 0.075f, 1.0f},
        {"elastic out, first peak", ElasticEaseOut::create(inner()), 0.15f, 1.3535534f},
        {"elastic out, settling", ElasticEaseOut::create(inner()), 0.5f, 1.015625f},
        {"elastic out, end", ElasticEaseOut::create(inner()), 1.0f, 1.0f},
        {"elastic out, bad period", ElasticEaseOut::create(inner(), 0.0f), 0.15f, 1.3535534f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops the test before the pointer is used below.
        ASSERT_NE(c.ease, nullptr);
        EXPECT_NEAR(c.ease->ease(c.t), c.value, 1e-5);
    }
    // Just the case with period 0 may complain. Its expected value equals that of the first peak,
    // so an unusable period must fall back to the default one.
    EXPECT_EQ(logs->count("elastic period"), 1u);
}

// ---- sequences ----------------------------------------------------------------------------

TEST_F(ActionsTest, SequenceCarriesAPartsOvershootIntoTheNextPart) {
    // The first part lasts 0.1 s, so a frame of 0.15 s leaves 0.05 s for the second: x is complete
    // at 70 and y halfway at 20 + 30 = 50. If the rest were dropped, y would still be 20 and each
    // sequence would lag behind by a little at every joint.
    Node* node = place();
    node->runAction(
        Sequence::create(MoveBy::create(0.1f, Vec2(60, 0)), MoveBy::create(0.1f, Vec2(0, 60))));
    stepDt(0.15f);
    EXPECT_NEAR(node->getPositionX(), 70.0f, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 50.0f, 1e-3);
    stepDt(0.05f);
    EXPECT_EQ(node->getPosition(), Vec2(70, 80));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, OneLongFrameRunsEveryPartInOrder) {
    // One second covers the 0.2 s of moves several times over. The call-backs note the node's
    // position, which shows that each ran after the move before it had been completed: x is 20 at
    // the first, y is 30 at the second.
    Node* node = place();
    std::vector<std::string> calls;
    node->runAction(Sequence::create(
        MoveBy::create(0.1f, Vec2(10, 0)),
        CallBack::create([&] { calls.push_back("a@" + std::to_string(node->getPositionX())); }),
        MoveBy::create(0.1f, Vec2(0, 10)), CallBackWithNode::create([&](Node* n) {
            calls.push_back(std::string(n == node ? "b on the node@" : "b elsewhere@") +
                            std::to_string(n->getPositionY()));
        })));
    stepDt(1.0f);
    // The expected text goes through std::to_string as well, so both sides are formatted alike. It
    // also demands the exact end positions, without tolerance.
    EXPECT_EQ(calls, (std::vector<std::string>{"a@" + std::to_string(20.0f),
                                               "b on the node@" + std::to_string(30.0f)}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, InstantPartsTakeNoTime) {
    Node* node = place();
    std::vector<uint64_t> callFrames;
    auto note = [&] { callFrames.push_back(Stage::instance().frameCount()); };
    // The number the stage will have during the next step, which is the first one the sequence
    // sees; the expected frames below are counted from it.
    const uint64_t first = Stage::instance().frameCount() + 1;
    node->runAction(Sequence::create(CallBack::create(note), MoveBy::create(0.5f, Vec2(30, 0)),
                                     CallBack::create(note), CallBack::create(note),
                                     MoveBy::create(0.5f, Vec2(30, 0)), CallBack::create(note)));
    EXPECT_EQ(framesUntilIdle(node), 60);
    // Each move takes 30 frames, the first call-back's frame included. The first move ends in
    // frame first + 29, where both call-backs after it must run at once, and the second in first +
    // 59. A call-back that used up a frame would shift the later numbers.
    EXPECT_EQ(callFrames, (std::vector<uint64_t>{first, first + 29, first + 29, first + 59}));
    EXPECT_EQ(node->getPosition(), Vec2(70, 20));
}

// ---- repeats ------------------------------------------------------------------------------

TEST_F(ActionsTest, RepeatRunsItsActionTheGivenNumberOfTimes) {
    // The wait of 0.1 s takes 6 frames, so three runs take 18: after 17 frames two call-backs have
    // come and the action still runs, in the 18th the third comes and it ends. The long frame of 1
    // s holds five runs of 0.1 s with time to spare, and none of them may be lost or added.
    struct Case {
        const char* name;
        unsigned times;
        bool instant;  // repeat a bare call-back instead of (0.1 s wait, call-back)
        float dt;
        int frames;
        int calls;
        bool running;
    };
    const std::vector<Case> cases = {
        {"two runs done", 3, false, kFrame, 17, 2, true},
        {"all runs in the last frame", 3, false, kFrame, 18, 3, false},
        {"no run after the last", 3, false, kFrame, 100, 3, false},
        {"zero times", 0, false, kFrame, 1, 0, false},
        {"five runs in one long frame", 5, false, 1.0f, 1, 5, false},
        {"instant action, all runs at once", 4, true, kFrame, 1, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = place();
        int calls = 0;
        FiniteTimeAction* once = CallBack::create([&] { ++calls; });
        // In the instant cases the bare call-back is the repeated action itself, which has no
        // length to divide the frame by; the repeat must count its runs and not rely on time.
        FiniteTimeAction* body = c.instant ? once : Sequence::create(Delay::create(0.1f), once);
        node->runAction(Repeat::create(body, c.times));
        stepDt(c.dt, c.frames);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(node->getNumberOfRunningActions(), c.running ? 1u : 0u);
        node->stopAllActions();
    }
}

// A run takes 6 frames, so 600 frames give 100 calls. A frame of 0.35 s holds three runs and
// leaves 0.05 s, which together with the next 0.05 s makes the fourth; starting afresh after the
// long frame would give 3. A body of zero length has to be limited to one run per frame, since no
// amount of repeating would use the frame up.
TEST_F(ActionsTest, RepeatForeverKeepsRunningAndKeepsItsPhase) {
    struct Case {
        const char* name;
        bool zeroLength;  // repeat a bare call-back in a sequence instead of (0.1 s, call-back)
        std::vector<float> frames;
        int calls;
    };
    const std::vector<Case> cases = {
        {"ten seconds of frames", false, std::vector<float>(600, kFrame), 100},
        {"a long frame and a short one", false, {0.35f, 0.05f}, 4},
        {"zero length runs once per frame", true, std::vector<float>(10, kFrame), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = place();
        int calls = 0;
        IntervalAction* body = c.zeroLength ? Sequence::create(CallBack::create([&] { ++calls; }))
                                            : Sequence::create(Delay::create(0.1f),
                                                               CallBack::create([&] { ++calls; }));
        // The tag goes on the repeat that runAction gives back, not on the body. Finding it again
        // after many runs shows that the same outer action is still the one running.
        node->runAction(RepeatForever::create(body))->setTag(11);
        for (float dt : c.frames) {
            stepDt(dt);
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
        EXPECT_NE(node->getActionByTag(11), nullptr);
        node->stopActionByTag(11);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(ActionsTest, BlinkTogglesVisibilityAndRestoresItWhenStoppedEarly) {
    Node* node = place();
    // Two blinks in 60 frames make 30 each, 15 hidden and 15 shown. The samples below add up:
    // frames 10 and 40 fall into the hidden halves, 20 and 50 into the shown ones, and the final
    // 10 reach the end at 60.
    node->runAction(Blink::create(1.0f, 2));
    struct Sample {
        int frames;
        bool visible;
    };
    // Each of the two blinks: hidden for its first half, shown for its second.
    const std::vector<Sample> samples = {{10, false}, {10, true}, {20, false}, {10, true}};
    for (const Sample& s : samples) {
        step(s.frames);
        EXPECT_EQ(node->isVisible(), s.visible) << "after " << s.frames << " more frames";
    }
    step(10);
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

    // Three blinks per second are 20 frames each, so after 5 the node is in a hidden half. That is
    // the state a stop must not leave behind, and the assertion makes sure the test really is in
    // it.
    node->runAction(Blink::create(1.0f, 3));
    step(5);
    ASSERT_FALSE(node->isVisible());
    node->stopAllActions();
    EXPECT_TRUE(node->isVisible());
}

// ---- frame animation ----------------------------------------------------------------------

TEST_F(ActionsTest, FrameAnimationShowsEachFrameOnTime) {
    // With 0.08 s = 4.8 frames per picture, b is due at 4.8 and shows in frame 5, c at 9.6 in
    // frame 10 and d at 14.4 in frame 15. The second loop begins at 19.2, thus in frame 20, and
    // ends at 38.4 in frame 39. The due times are counted from the start; rounding up each picture
    // by itself would drift to 5, 10, 15, 20, 25.
    struct Case {
        const char* name;
        unsigned loops;
        bool restore;
        int stopAfter;  // 0: let it end
        int endFrame;   // frames after the start in which it ended; 0 when stopped
        std::vector<std::string> shown;
        std::string last;
    };
    // Frame k is due at k × 0.08 s and shows in the first frame of 1/60 s that reaches it.
    const std::vector<Case> cases = {
        {"once", 1, false, 0, 20, {"a@1", "b@5", "c@10", "d@15"}, "d"},
        {"twice, then the original frame",
         2,
         true,
         0,
         39,
         {"a@1", "b@5", "c@10", "d@15", "a@20", "b@24", "c@29", "d@34", "idle@39"},
         "idle"},
        {"stopped early keeps its frame", 1, false, 7, 0, {"a@1", "b@5"}, "b"},
        {"stopped early with restore", 1, true, 7, 0, {"a@1", "b@5", "idle@7"}, "idle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameProbe* probe = place(FrameProbe::create());
        Animation* animation = Animation::create({"a", "b", "c", "d"}, 0.08f, c.loops);
        animation->setRestoreOriginalFrame(c.restore);
        // Read before the action starts, so the first step after it counts as frame 1 in the
        // expected lists.
        const uint64_t base = Stage::instance().frameCount();
        probe->runAction(AnimateFrames::create(animation));
        int ended = 0;
        if (c.stopAfter > 0) {
            step(c.stopAfter);
            // No frame passes between the last step and this stop, so a frame given back by
            // stopping is noted with number 7, the same as the last step.
            probe->stopAllActions();
        } else {
            ended = framesUntilIdle(probe);
        }
        EXPECT_EQ(ended, c.endFrame);
        std::vector<std::string> relative;
        // Splits "name@frame" and puts the distance from the case's start in place of the stage's
        // own count.
        for (const std::string& entry : probe->shown) {
            const auto at = entry.find('@');
            const uint64_t frame = std::stoull(entry.substr(at + 1));
            relative.push_back(entry.substr(0, at + 1) + std::to_string(frame - base));
        }
        EXPECT_EQ(relative, c.shown);
        EXPECT_EQ(probe->current, c.last);
    }
}

// ---- tags and stopping ----------------------------------------------------------------------

TEST_F(ActionsTest, TagsFindAndStopTheFirstRunningActionWithTheTag) {
    // Two moves share tag 9 on one node and a third carries it on another node. A stop by tag must
    // take the first started one on the asked node and leave the other two alone.
    Node* node = place();
    Node* other = place();
    Action* first = node->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    first->setTag(9);
    Action* second = node->runAction(MoveBy::create(1.0f, Vec2(0, 60)));
    second->setTag(9);
    Action* untagged = node->runAction(RotateBy::create(1.0f, 60.0f));
    Action* elsewhere = other->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    elsewhere->setTag(9);

    EXPECT_EQ(node->getActionByTag(9), first);
    EXPECT_EQ(node->getActionByTag(4), nullptr);
    step(6);
    node->stopActionByTag(9);
    EXPECT_EQ(node->getActionByTag(9), second);
    EXPECT_EQ(node->getNumberOfRunningActions(), 2u);
    // Nothing on this node has tag 4, so the request must pass without stopping anything.
    node->stopActionByTag(4);
    EXPECT_EQ(node->getNumberOfRunningActions(), 2u);
    step(6);
    // The stopped move stays where it was; the others went on.
    EXPECT_NEAR(node->getPositionX(), 16.0f, 1e-3);
    // The second move has run 12 frames, y = 20 + 12, and the rotation by 60 degrees per second
    // has turned 12. The first move stopped after 6 frames, which leaves x at 16, while the move
    // on the other node has reached 10 + 12 = 22.
    EXPECT_NEAR(node->getPositionY(), 32.0f, 1e-3);
    EXPECT_NEAR(node->getRotation(), 12.0f, 1e-3);
    EXPECT_EQ(other->getActionByTag(9), elsewhere);
    EXPECT_NEAR(other->getPositionX(), 22.0f, 1e-3);

    node->stopAction(untagged);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    // More than the 48 frames the remaining moves still need, so both have ended and their tags
    // must no longer be found.
    step(60);
    EXPECT_EQ(node->getActionByTag(9), nullptr) << "a finished action is not found";
    EXPECT_EQ(other->getActionByTag(9), nullptr);
}

TEST_F(ActionsTest, StopAllFreezesTheNodeAndLeavesOtherNodesRunning) {
    Node* node = place();
    Node* other = place();
    node->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    node->runAction(FadeOut::create(1.0f));
    node->runAction(Blink::create(1.0f, 2));
    other->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    step(10);
    // The first hidden half of this blink lasts 15 frames. Stopping at 10 therefore catches the
    // node hidden, and the visibility check after the stop means something.
    ASSERT_FALSE(node->isVisible());
    node->stopAllActions();
    // Taken after the stop, so the comparison 10 frames later shows that neither the move nor the
    // fade goes on.
    const Vec2 where = node->getPosition();
    const uint8_t opacity = node->getOpacity();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_TRUE(node->isVisible()) << "a stopped blink gives the visibility back";
    step(10);
    EXPECT_EQ(node->getPosition(), where);
    EXPECT_EQ(node->getOpacity(), opacity);
    EXPECT_NEAR(other->getPositionX(), 30.0f, 1e-3);
    EXPECT_EQ(other->getNumberOfRunningActions(), 1u);
}

// ---- call-backs that change the running actions -------------------------------------------

// A call-back inside each kind of composite stops the composite itself, in each way the game
// does it: nothing after the call-back runs, nothing crashes, nothing leaks.
TEST_F(ActionsTest, CallBackStoppingItsOwnCompositeEndsItThere) {
    // Each way is tried on each composite below. A way gets both the node and the outermost action
    // and uses what it needs; destroysNode tells the checks whether the node may still be touched
    // afterwards.
    struct Way {
        const char* name;
        std::function<void(Node*, Action*)> stop;
        bool destroysNode;
    };
    const std::vector<Way> ways = {
        {"stop all", [](Node* n, Action*) { n->stopAllActions(); }, false},
        {"stop by tag", [](Node* n, Action*) { n->stopActionByTag(7); }, false},
        {"stop the action", [](Node* n, Action* a) { n->stopAction(a); }, false},
        {"remove the node with clean-up",
         [](Node* n, Action*) { n->removeFromParentAndCleanup(true); }, true},
    };
    using Make = std::function<Action*(FiniteTimeAction * stopper, FiniteTimeAction * after)>;
    // Builds an action around two call-backs: the first stops the whole, the second must never
    // run. Where there is time around them, it lets the stop come in a later frame than the start.
    struct Composite {
        const char* name;
        Make make;
    };
    const std::vector<Composite> composites = {
        {"sequence", [](auto s, auto a) { return Sequence::create(s, a); }},
        {"sequence after some time",
         [](auto s, auto a) {
             // The call-back comes after a wait, so the stop hits a sequence already in progress.
             // The move behind it would shift the node by 5, which the position check would show.
             return Sequence::create(Delay::create(0.1f), s, MoveBy::create(0.1f, Vec2(5, 0)), a);
         }},
        {"nested sequence",
         [](auto s, auto a) {
             // The stop comes from two levels down: the inner sequence must not go on to its own
             // next part, nor the outer one to its next.
             return Sequence::create(Sequence::create(s, CallBack::create([] {})), a);
         }},
        {"repeat", [](auto s, auto a) { return Repeat::create(Sequence::create(s, a), 3); }},
        {"spawn", [](auto s, auto a) { return Spawn::create(s, a, Delay::create(0.5f)); }},
        {"repeat forever",
         [](auto s, auto a) {
             // Starts a new run every few frames if left alone, so a stop count of exactly 1 after
             // 40 frames shows that the repeat did not begin again.
             return RepeatForever::create(Sequence::create(Delay::create(0.05f), s, a));
         }},
        {"eased sequence",
         [](auto s, auto a) {
             return SineEaseOut::create(Sequence::create(Delay::create(0.1f), s, a));
         }},
    };
    for (const Way& way : ways) {
        for (const Composite& composite : composites) {
            SCOPED_TRACE(std::string(way.name) + " / " + composite.name);
            // Zeroed for each pairing, which is sound as long as the round before has left no
            // counted node alive; both branches at the end of the loop see to that.
            gAliveNodes = 0;
            CountedNode* node = place(CountedNode::create());
            step();  // the pool lets go of the new node; the scene holds it
            int stops = 0;
            int afters = 0;
            // Filled in after the call-back that uses it has been built. The call-back holds a
            // reference and runs during a step at the earliest, by which time the action is known.
            Action* action = nullptr;
            auto stopper = CallBack::create([&] {
                ++stops;
                way.stop(node, action);
            });
            auto after = CallBack::create([&] { ++afters; });
            action = node->runAction(composite.make(stopper, after));
            action->setTag(7);
            // Longer than the longest composite, the spawn with its wait of 0.5 s = 30 frames, so
            // that a part which wrongly survived has time to show itself.
            step(40);
            EXPECT_EQ(stops, 1);
            EXPECT_EQ(afters, 0);
            if (way.destroysNode) {
                // The node pointer is dead in this branch, so the checks ask just the counter and
                // the scene.
                EXPECT_EQ(gAliveNodes, 0) << "the removed node is gone after its step";
                EXPECT_EQ(scene->getChildrenCount(), 0u);
            } else {
                EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
                EXPECT_EQ(node->getPosition(), Vec2(10, 20));
                // Empties the scene for the next round: the check for zero children and the count
                // of living nodes both assume that no node is left over.
                scene->removeChild(node, true);
            }
        }
    }
}

// An action stops and starts itself from inside its own step. The restart must wait for the next
// frame: if it were stepped again in the same one, the call-back would restart it without end.
TEST_F(ActionsTest, CallBackThatRestartsItsOwnSequenceRunsItAgainNextFrame) {
    Node* node = place();
    int calls = 0;
    // Declared apart from its value because the call-back refers to it. The reference count held
    // here keeps the sequence alive between its stop and its restart; the lambda captures the
    // variable by reference, so the sequence does not come to own itself.
    RefPtr<Action> sequence;
    sequence = Sequence::create(CallBack::create([&] {
                                    ++calls;
                                    node->stopAction(sequence.get());
                                    node->runAction(sequence.get());
                                }),
                                MoveBy::create(1.0f, Vec2(60, 0)));
    node->runAction(sequence.get());
    step(5);
    EXPECT_EQ(calls, 5) << "once per frame, never twice in one";
    EXPECT_EQ(node->getPosition(), Vec2(10, 20)) << "the move after the call-back never ran";
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    // The call-back refers to local variables, so the sequence must not stay with the manager
    // after this test returns.
    node->stopAllActions();
}

TEST_F(ActionsTest, CallBackChangingOtherNodesActionsTakesEffectPredictably) {
    // What one node's call-back does to another depends on who was started first. A later action
    // that is stopped never moves, so x stays 10; an earlier one has already had its step and
    // stays at 11; an added one begins a frame later and is at 10, then 11.
    struct Case {
        const char* name;
        bool victimStartsFirst;
        bool addInsteadOfStop;
        Vec2 afterOneFrame;
        Vec2 afterTwoFrames;
    };
    const std::vector<Case> cases = {
        {"stopping a later action before it steps", false, false, Vec2(10, 20), Vec2(10, 20)},
        {"stopping an earlier action after it stepped", true, false, Vec2(11, 20), Vec2(11, 20)},
        {"an added action waits for the next frame", false, true, Vec2(10, 20), Vec2(11, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* actor = place();
        Node* victim = place();
        // Filled in once the victim's action exists, which in one order is after the call-back has
        // been started. That is early enough, as the call-back reads it in the first step; the
        // adding case does not use it.
        Action* move = nullptr;
        auto touch = [&] {
            if (c.addInsteadOfStop) {
                victim->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
            } else {
                victim->stopAction(move);
            }
        };
        if (c.victimStartsFirst) {
            move = victim->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
            actor->runAction(CallBack::create(touch));
        } else {
            actor->runAction(CallBack::create(touch));
            if (!c.addInsteadOfStop) {
                move = victim->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
            }
        }
        step();
        EXPECT_NEAR(victim->getPositionX(), c.afterOneFrame.x, 1e-3);
        step();
        EXPECT_NEAR(victim->getPositionX(), c.afterTwoFrames.x, 1e-3);
        victim->stopAllActions();
    }
}

TEST_F(ActionsTest, ActionsRunInStartOrderBeforeThePerFrameSteps) {
    std::vector<std::string> order;
    Node* b = place();
    Node* a = place();
    b->runAction(CallBack::create([&] { order.push_back("b"); }));
    a->runAction(CallBack::create([&] { order.push_back("a"); }));
    StepProbe* probe = place(StepProbe::create());
    // Scheduled before the move is started, and still the step must see the move's first frame, 10
    // + 1 = 11. So the order is by kind, actions before steps, and not by who came first.
    probe->scheduleUpdate();
    probe->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    step();
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
    ASSERT_EQ(probe->seen.size(), 1u);
    EXPECT_NEAR(probe->seen[0], 11.0f, 1e-3) << "the step sees this frame's move";
}

// ---- remove self ----------------------------------------------------------------------------

TEST_F(ActionsTest, RemoveSelfTakesTheNodeOutOfItsParent) {
    // The field running is looked at just when the node survives: with clean-up the node dies in
    // the frame of its removal and can no longer be asked.
    struct Case {
        const char* name;
        bool cleanup;
        bool alive;           // after the frame of the removal
        std::size_t running;  // actions of the node left after the removal
    };
    const std::vector<Case> cases = {
        {"with clean-up the node and its actions go", true, false, 0},
        {"without clean-up the other actions wait", false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gAliveNodes = 0;
        CountedNode* node = place(CountedNode::create());
        // An endless second action, to see what the removal does with the rest. Without clean-up
        // it stays with the manager, and that is what keeps the node alive once the scene has let
        // go of it.
        node->runAction(RepeatForever::create(RotateBy::create(1.0f, 360.0f)));
        node->runAction(
            Sequence::create(MoveBy::create(0.1f, Vec2(10, 0)), RemoveSelf::create(c.cleanup)));
        // The move takes 6 frames: after 5 the node must still be there, and in the 6th the move
        // ends and the removal follows in the same frame.
        step(5);
        EXPECT_EQ(scene->getChildrenCount(), 1u);
        step();
        EXPECT_EQ(scene->getChildrenCount(), 0u);
        EXPECT_EQ(gAliveNodes, c.alive ? 1 : 0);
        if (c.alive) {
            EXPECT_EQ(node->getNumberOfRunningActions(), c.running);
            const float rotation = node->getRotation();
            step(10);
            EXPECT_EQ(node->getRotation(), rotation) << "out of the scene, the node is paused";
            scene->addChild(node);
            step(10);
            EXPECT_GT(node->getRotation(), rotation) << "back in the scene it goes on";
            // Removing with clean-up ends the endless rotation too, so both holders let go and the
            // node dies at once, with no further step needed.
            scene->removeChild(node, true);
            EXPECT_EQ(gAliveNodes, 0);
        }
    }
}

TEST_F(ActionsTest, RemoveSelfOnANodeWithoutParentDoesNothing) {
    // Held by a counted pointer because no parent keeps it, and the action that would keep it ends
    // during the test while the node is still asked afterwards.
    const RefPtr<Node> node = Node::create();
    node->runAction(RemoveSelf::create());
    // A node that never entered a running scene is paused, so without this call its action would
    // wait and the frame count below would be -1.
    node->resume();
    EXPECT_EQ(framesUntilIdle(node.get()), 1);
    EXPECT_EQ(node->getParent(), nullptr);
}

// ---- pausing ------------------------------------------------------------------------------

TEST_F(ActionsTest, PausedTimeDoesNotCountAndResumingContinues) {
    // Three ways to halt a node, each paired with the call that undoes it. The move must take
    // exactly 60 frames of running time in each, wherever the pause falls.
    struct Way {
        const char* name;
        std::function<void(Node* node, Node* layer)> pause;
        std::function<void(Node* node, Node* layer)> resume;
    };
    const std::vector<Way> ways = {
        {"pause and resume the node", [](Node* n, Node*) { n->pause(); },
         [](Node* n, Node*) { n->resume(); }},
        {"take it out of the scene and put it back",
         [](Node* n, Node* layer) {
             // A reference of the test's own while the node is in no tree; the matching release
             // comes after the layer has taken the node back.
             n->retain();
             layer->removeChild(n, false);
         },
         [](Node* n, Node* layer) {
             layer->addChild(n);
             n->release();
         }},
        {"its layer leaves and re-enters", [](Node*, Node* layer) { layer->onExit(); },
         [](Node*, Node* layer) {
             // Both calls are made, as for a layer that enters with its scene: entering, then the
             // end of the transition.
             layer->onEnter();
             layer->onEnterTransitionDidFinish();
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Node* layer = place();
        Node* node = Node::create();
        node->setPosition(10, 20);
        layer->addChild(node);
        node->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
        step(15);
        EXPECT_NEAR(node->getPositionX(), 25.0f, 1e-3);
        way.pause(node, layer);
        step(30);
        EXPECT_NEAR(node->getPositionX(), 25.0f, 1e-3);
        EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
        way.resume(node, layer);
        // 15 frames before the pause and 44 after make 59, so x is 69 and the move still runs. If
        // the 30 paused frames counted, it would have ended long before; the next step must end it
        // exactly at 70.
        step(44);
        EXPECT_NEAR(node->getPositionX(), 69.0f, 1e-3);
        EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
        step();
        EXPECT_EQ(node->getPositionX(), 70.0f);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
        scene->removeChild(layer, true);
    }
}

TEST_F(ActionsTest, NodeOutsideTheRunningSceneWaitsUntilItEnters) {
    Node* node = Node::create();
    node->setPosition(10, 20);
    // The started action makes the manager hold the node, which is in no tree during the 30 steps
    // below. That is as long as the whole move, yet none of it may be used up before the node
    // enters.
    node->runAction(MoveTo::create(0.5f, Vec2(70, 20)));
    step(30);
    EXPECT_EQ(node->getPosition(), Vec2(10, 20));
    scene->addChild(node);
    EXPECT_EQ(framesUntilIdle(node), 30);
    EXPECT_EQ(node->getPosition(), Vec2(70, 20));
}

// ---- lifetime -----------------------------------------------------------------------------

TEST_F(ActionsTest, ManagerKeepsActionsAndTargetsOnlyWhileTheyRun) {
    CountedNode* loose = CountedNode::create();  // in no tree: only the manager keeps it
    loose->runAction(CountedDelay::create(0.1f));
    // Being outside the scene, the node would otherwise stay paused and its delay would never end.
    loose->resume();
    step(3);
    EXPECT_EQ(gAliveNodes, 1);
    EXPECT_EQ(gAliveDelays, 1);
    // Together with the 3 frames above these make the 6 that 0.1 s takes. The finished delay is
    // let go first, and with it goes the manager's hold on the node.
    step(3);
    EXPECT_EQ(gAliveDelays, 0) << "a finished action is released";
    EXPECT_EQ(gAliveNodes, 0) << "and so is the node it alone kept";

    // Never resumed and never placed, so this action waits. The manager has to hold a waiting
    // action and its node just as it does a running one.
    CountedNode* forever = CountedNode::create();
    forever->runAction(RepeatForever::create(CountedDelay::create(0.1f)));
    CountedNode* placed = place(CountedNode::create());
    placed->runAction(Sequence::create(CountedDelay::create(1.0f), MoveBy::create(1, Vec2())));
    step(2);
    EXPECT_EQ(gAliveNodes, 2);
    EXPECT_EQ(gAliveDelays, 2);
    // From here on the pointer to the unplaced node is dead, and the one to the placed node is
    // good because the scene holds it. The delays were parts of a repeat and of a sequence, so
    // their going shows that the composites went as well.
    Stage::instance().actions().clear();
    EXPECT_EQ(gAliveDelays, 0);
    EXPECT_EQ(gAliveNodes, 1) << "clear() lets go of every target; the scene still holds one";
    EXPECT_EQ(placed->getNumberOfRunningActions(), 0u);
}

// Actions that end or are stopped between others leave the rest stepping in start order.
TEST_F(ActionsTest, RemovalsFromTheMiddleKeepTheOthersInStartOrder) {
    // Six nodes each run a recorder that notes the node's number once per 1/60 s, next to a delay
    // that ends after 3 or 30 frames. The ends leave gaps between the recorders, and closing a gap
    // must neither swap two of them nor step one twice.
    std::vector<int> order;
    std::vector<Node*> nodes;
    for (int id = 0; id < 6; ++id) {
        Node* node = place();
        nodes.push_back(node);
        node->runAction(RepeatForever::create(Sequence::create(
            Delay::create(1.0f / 60.0f), CallBack::create([&order, id] { order.push_back(id); }))));
        // Short and long ones alternate, so the ends fall between the recorders.
        node->runAction(Delay::create(id % 2 == 0 ? 0.05f : 0.5f));
    }
    auto expectAscending = [&order](int frame) {
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "frame " << frame;
        // Sorted alone would accept a number twice in a row, which is how an action stepped twice
        // in one frame would look. A recorder that notes nothing in some frame is accepted.
        EXPECT_EQ(std::adjacent_find(order.begin(), order.end()), order.end()) << frame;
    };
    for (int frame = 0; frame < 40; ++frame) {
        order.clear();
        step();
        expectAscending(frame);
        // By now the short delay of node 2 is long over, so this takes its recorder out from
        // between the others, after the frame has been checked.
        if (frame == 10) {
            nodes[2]->stopAllActions();
        }
    }
    // Collected over several frames and asked just for presence, so that a recorder whose wait
    // rounds to just past a frame is not taken for a stopped one.
    std::vector<int> seen;
    for (int frame = 0; frame < 5; ++frame) {
        order.clear();
        step();
        expectAscending(frame);
        seen.insert(seen.end(), order.begin(), order.end());
    }
    for (int id = 0; id < 6; ++id) {
        // Node 2 must have gone silent with no action left. The others have kept one each, as 45
        // frames are more than the 30 of the longer delays.
        const bool stopped = id == 2;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), id) > 0, !stopped) << id;
        EXPECT_EQ(nodes[static_cast<std::size_t>(id)]->getNumberOfRunningActions(),
                  stopped ? 0u : 1u)
            << "only the recorder is left on " << id;
    }
}

// ---- bad input ----------------------------------------------------------------------------

TEST_F(ActionsTest, ActionsThatCannotBeMadeAreLoggedAndNull) {
    // The caller gets null instead of an action that would fail in a later frame, and the log
    // names the reason.
    struct Case {
        const char* name;
        std::function<Action*()> make;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"repeat of nothing", [] { return Repeat::create(nullptr, 3); }, "null action"},
        {"forever of nothing", [] { return RepeatForever::create(nullptr); }, "null action"},
        {"ease of nothing", [] { return SineEaseInOut::create(nullptr); }, "null action"},
        {"elastic of nothing", [] { return ElasticEaseOut::create(nullptr, 0.3f); }, "null action"},
        {"animation of nothing", [] { return AnimateFrames::create(nullptr); }, "null animation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases log the same text into one log, so each is measured against the count
        // before it: exactly one new message.
        const std::size_t before = logs->count(c.logged);
        EXPECT_EQ(c.make(), nullptr);
        EXPECT_EQ(logs->count(c.logged), before + 1);
    }
}

// Here, unlike above, the action is still made and can be run. A bad duration or time per frame
// acts as zero, so the end state is reached in the first frame; a null part is dropped while the
// rest keeps its 0.1 s = 6 frames.
TEST_F(ActionsTest, UnusableArgumentsAreLoggedAndMadeHarmless) {
    struct Case {
        const char* name;
        std::function<Action*()> make;
        const char* logged;
        int frames;
        Look end;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Case> cases = {
        {"negative duration", [] { return MoveBy::create(-1.0f, Vec2(1, 1)); }, "duration", 1,
         movedTo(11, 21)},
        {"duration not a number", [nan] { return MoveTo::create(nan, Vec2(0, 0)); }, "duration", 1,
         movedTo(0, 0)},
        {"endless duration", [inf] { return Delay::create(inf); }, "duration", 1, Look{}},
        {"negative blink count", [] { return Blink::create(0.1f, -2); }, "blink count", 6, Look{}},
        {"negative time per frame",
         [] { return AnimateFrames::create(Animation::create({"a"}, -1.0f)); }, "time per frame", 1,
         Look{}},
        {"null parts are left out",
         [] {
             MoveBy* missing = nullptr;
             return Sequence::create(missing, MoveBy::create(0.1f, Vec2(5, 0)), missing);
         },
         "is null; left out", 6, movedTo(15, 20)},
        {"null parts of a spawn are left out",
         [] {
             FadeTo* missing = nullptr;
             return Spawn::create(missing, MoveBy::create(0.1f, Vec2(5, 0)));
         },
         "is null; left out", 6, movedTo(15, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = logs->count(c.logged);
        Node* node = place();
        Action* action = c.make();
        ASSERT_NE(action, nullptr);
        // More than before, not exactly one more: the sequence has two null parts, so more than
        // one message is fine.
        EXPECT_GT(logs->count(c.logged), before);
        node->runAction(action);
        EXPECT_EQ(framesUntilIdle(node), c.frames);
        expectLook(node, c.end);
    }
}

TEST_F(ActionsTest, ManagerRefusesWhatItCannotRun) {
    Node* node = place();
    Node* other = place();
    ActionManager& manager = Stage::instance().actions();

    Action* move = node->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    // An action keeps the state of a single run and its target, so it cannot serve two nodes at
    // once. The second start must be refused without taking the action away from the first node.
    other->runAction(move);
    EXPECT_EQ(logs->count("already running"), 1u);
    EXPECT_EQ(other->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(move->getTarget(), node);

    manager.addAction(nullptr, node, false);
    manager.addAction(Delay::create(1.0f), nullptr, false);
    // Three, not two: the refused start on the other node above is reported with this text as
    // well.
    EXPECT_EQ(logs->count("action not started"), 3u);

    // The invalid tag is no name to search by. Asking for it must not find the untagged move, nor
    // may stopping by it end that move; both calls are logged.
    EXPECT_EQ(node->getActionByTag(Action::invalidTag), nullptr);
    node->stopActionByTag(Action::invalidTag);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(logs->count("invalid tag"), 2u);

    // Called past the stage, which lets the test hand over frame times that are not usable. A NaN
    // let through would spoil the elapsed time for good, and a negative one would run the move
    // backwards.
    manager.update(std::numeric_limits<float>::quiet_NaN());
    manager.update(-1.0f);
    EXPECT_EQ(logs->count("frame time"), 2u);
    EXPECT_EQ(node->getPosition(), Vec2(10, 20));
    // Exactly the move's own length. Ending at 70 after these 60 frames shows that the two refused
    // updates changed nothing in its elapsed time.
    step(60);
    EXPECT_EQ(node->getPosition(), Vec2(70, 20));
}

}  // namespace

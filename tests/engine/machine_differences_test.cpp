// What once came out differently on x86-64 and ARM: conversions of floats beyond an integer's
// range (x86-64 gives the lowest integer, ARM the nearest end of the range), counts held in a
// long (32 bits on 32-bit ARM), and random draws made as arguments of one call (whose order
// the compiler picks). Each case here has one right answer everywhere.

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>

#include "engine/Actions.h"
#include "engine/Node.h"
#include "engine/Particles.h"
#include "engine/Ref.h"
#include "engine/Render.h"
#include "engine/Stage.h"
#include "testkit.h"

using namespace engine;

namespace {

class FrameProbe : public Node, public FrameDisplay {
  public:
    static FrameProbe* create() { return createAutoreleased<FrameProbe>(); }
    void showFrame(const std::string& frameName) override { current = frameName; }
    std::string currentFrameName() const override { return current; }

    std::string current = "idle";
};

class MachineDifferencesTest : public testkit::EngineTest {};

}  // namespace

// An easing may overshoot without bound; the tint then holds each channel at its end.
TEST_F(MachineDifferencesTest, TintToHoldsChannelsInTheirRangeBeyondItsEnds) {
    struct Case {
        const char* name;
        float t;
        Color3 want;
    };
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"half way", 0.5f, Color3{128, 64, 0}},
        // 255 x 3e9 is beyond a 32-bit long, 255 x 1e30 beyond any.
        {"far past the end", 3.0e9f, Color3{255, 255, 0}},
        {"farther still", 1.0e30f, Color3{255, 255, 0}},
        {"far before the start", -1.0e30f, Color3{0, 0, 0}},
        {"no number", nan, Color3{0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Node> node(Node::create());
        node->setColor(colors::black);
        RefPtr<TintTo> tint(TintTo::create(1.0f, 255, 128, 0));
        tint->startWithTarget(node.get());
        tint->update(c.t);
        const Color3 got = node->getColor();
        EXPECT_EQ(got.r, c.want.r);
        EXPECT_EQ(got.g, c.want.g);
        EXPECT_EQ(got.b, c.want.b);
    }
}

// Three frames played UINT_MAX times: 12884901885 shows, far more than a 32-bit long holds.
TEST_F(MachineDifferencesTest, AnimationCountsShowsBeyondThirtyTwoBits) {
    struct Case {
        float t;
        const char* frame;
    };
    const Case cases[] = {
        {0.5f, "b"},   // show 6442450942
        {0.75f, "a"},  // show 9663676413
        {1.0f, "c"},   // the last show, 12884901884
        {0.25f, "c"},  // show 3221225471, past 2^31 already
    };
    RefPtr<FrameProbe> probe(FrameProbe::create());
    RefPtr<Animation> animation(Animation::create({"a", "b", "c"}, 0.1f, UINT_MAX));
    RefPtr<AnimateFrames> animate(AnimateFrames::create(animation.get()));
    animate->startWithTarget(probe.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        animate->update(c.t);
        EXPECT_EQ(probe->current, c.frame);
    }
}

TEST_F(MachineDifferencesTest, AnimationAtAShareOfTimeThatIsNoNumberShowsItsFirstFrame) {
    RefPtr<FrameProbe> probe(FrameProbe::create());
    RefPtr<AnimateFrames> animate(AnimateFrames::create(Animation::create({"a", "b", "c"}, 0.1f)));
    animate->startWithTarget(probe.get());
    animate->update(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(probe->current, "a");
}

// The two random offsets of a new particle are drawn in one order; as arguments of one call
// they were drawn x first on ARM and y first on x86-64.
TEST_F(MachineDifferencesTest, ParticleOffsetsDrawTheirRandomNumbersInOneOrder) {
    testkit::writeFile(dataDir + "/dot.png", testkit::pngHeader(8, 8));
    Scene* scene = Scene::create();
    Stage::instance().runWithScene(scene);
    step();
    ParticleSettings s;
    s.maxParticles = 1;
    s.emissionRate = 1000.0f;
    s.life = 10.0f;
    s.startSize = 4.0f;
    s.positionVariance = Vec2(10, 20);
    s.textureFile = dataDir + "/dot.png";
    // Life (no variance), then the offsets: +1 and -1 of their variances.
    random->script({0.5f, 1.0f, 0.0f});
    ParticleSystem* system = ParticleSystem::createWithSettings(s);
    ASSERT_NE(system, nullptr);
    scene->addChild(system);
    step();
    DrawList list;
    scene->visit(list, Transform::identity(), 1.0f);
    ASSERT_EQ(list.commands().size(), 1u);
    // The quad's corner: the particle's centre less half its size.
    EXPECT_EQ(list.commands()[0].transform.tx, -10.0f - 2.0f);
    EXPECT_EQ(list.commands()[0].transform.ty, 20.0f - 2.0f);
}

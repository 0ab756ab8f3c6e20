// Particles move only when they are drawn (or when many steps wait): a system drawn every frame
// and one drawn now and then must show the same particles in the same places, with the same
// sizes, spins and colours, whatever the mode, the deaths and births, and the frames between.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Particles.h"
#include "engine/Render.h"
#include "engine/Stage.h"
#include "testkit.h"

using engine::ParticleSettings;
using engine::ParticleSystem;
using engine::Vec2;

namespace {

class ParticleMotionTest : public testkit::EngineTest {
  protected:
    // The stage draws nothing of its own, as headless frames: the test alone draws.
    struct NoFrames : engine::RenderBackend {
        void render(const engine::DrawList&) override {}
        bool wantsFrame() const override { return false; }
    };

    void SetUp() override {
        EngineTest::SetUp();
        testkit::writeFile(dataDir + "/dot.png", testkit::pngHeader(8, 8));
        scene = engine::Scene::create();
        engine::Stage::instance().runWithScene(scene);
        engine::Stage::instance().setRenderBackend(&noFrames);
        step();
    }
    void TearDown() override {
        engine::Stage::instance().setRenderBackend(nullptr);
        EngineTest::TearDown();
    }

    // Every figure of every particle drawn, in drawing order.
    static std::vector<float> figures(ParticleSystem* system) {
        engine::DrawList list;
        system->visit(list, engine::Transform::identity(), 1.0f);
        std::vector<float> out;
        for (const engine::DrawCommand& cmd : list.commands()) {
            const engine::Transform& t = cmd.transform;
            out.insert(out.end(),
                       {t.a, t.b, t.c, t.d, t.tx, t.ty, cmd.size.width,
                        static_cast<float>(cmd.color.r), static_cast<float>(cmd.color.g),
                        static_cast<float>(cmd.color.b), static_cast<float>(cmd.color.a)});
        }
        return out;
    }

    // The system's drawings at each frame of `looks`, after `frames` frames in all; drawn at
    // every frame when `everyFrame`, else only at the looks.
    std::vector<std::vector<float>> play(const ParticleSettings& s, int frames,
                                         const std::vector<int>& looks, bool everyFrame) {
        random->seed(7);
        ParticleSystem* system = ParticleSystem::createWithSettings(s);
        EXPECT_NE(system, nullptr);
        if (system == nullptr) {
            return {};
        }
        scene->addChild(system);
        system->setPosition(300, 200);
        std::vector<std::vector<float>> seen;
        std::size_t next = 0;
        for (int frame = 1; frame <= frames; ++frame) {
            step();
            const bool look = next < looks.size() && looks[next] == frame;
            if (everyFrame || look) {
                std::vector<float> drawn = figures(system);
                if (look) {
                    seen.push_back(std::move(drawn));
                    ++next;
                }
            }
        }
        system->removeFromParent();
        return seen;
    }

    NoFrames noFrames;
    engine::Scene* scene = nullptr;
};

TEST_F(ParticleMotionTest, ParticlesDrawnNowAndThenAreWhereThoseDrawnEveryFrameAre) {
    struct Case {
        const char* what;
        ParticleSettings::Mode mode;
        float life;  // short lives: many deaths and births between two looks
        int frames;
        std::vector<int> looks;
    };
    const std::vector<Case> cases = {
        {"gravity, long lives, more frames between looks than a system keeps waiting",
         ParticleSettings::Mode::Gravity,
         5.0f,
         300,
         {3, 4, 150, 299, 300}},
        {"gravity, short lives", ParticleSettings::Mode::Gravity, 0.3f, 200, {50, 51, 133, 200}},
        {"radius, long lives", ParticleSettings::Mode::Radius, 4.0f, 240, {3, 70, 71, 240}},
        {"radius, short lives", ParticleSettings::Mode::Radius, 0.25f, 180, {90, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleSettings s;
        s.mode = c.mode;
        s.maxParticles = 40;
        s.emissionRate = 30.0f;
        s.duration = ParticleSettings::kForever;
        s.life = c.life;
        s.lifeVariance = c.life * 0.5f;
        s.textureFile = dataDir + "/dot.png";
        s.startSize = 6.0f;
        s.startSizeVariance = 3.0f;
        s.endSize = 1.0f;
        s.startSpinVariance = 90.0f;
        s.endSpin = 360.0f;
        s.startColor = {1.0f, 0.5f, 0.2f, 1.0f};
        s.startColorVariance = {0.2f, 0.2f, 0.2f, 0.0f};
        s.endColor = {0.0f, 0.0f, 1.0f, 0.0f};
        s.angleVariance = 180.0f;
        s.speed = 80.0f;
        s.speedVariance = 40.0f;
        s.gravity = Vec2(10.0f, -90.0f);
        s.radialAccel = -20.0f;
        s.radialAccelVariance = 10.0f;
        s.tangentialAccel = 15.0f;
        s.tangentialAccelVariance = 5.0f;
        s.startRadius = 10.0f;
        s.startRadiusVariance = 5.0f;
        s.endRadius = 60.0f;
        s.rotatePerSecond = 120.0f;
        s.rotatePerSecondVariance = 60.0f;
        const auto every = play(s, c.frames, c.looks, true);
        const auto sometimes = play(s, c.frames, c.looks, false);
        ASSERT_EQ(every.size(), c.looks.size());
        for (std::size_t i = 0; i < every.size(); ++i) {
            SCOPED_TRACE("look at frame " + std::to_string(c.looks[i]));
            EXPECT_FALSE(every[i].empty());
            EXPECT_EQ(sometimes[i], every[i]);
        }
    }
}

}  // namespace

// The effects layer: its twelve batches of pre-made particle systems and the bursts that
// restart them.

#include <string>
#include <vector>

#include "world/VXEffectLayer.h"
#include "world_fixture.h"

namespace worldtest {
namespace {

using testkit::PrintTo;

using engine::Vec2;

// These tests build a real map and check its effects layer through it: what each batch holds,
// which system a burst takes, and what happens when none is idle or the number is unknown. The
// set-up makes the map first and then takes the layer from it, so the effects pointer is good only
// while that map lives. Bursts are started on the layer directly or through the map, and their
// result is read back from the systems in the batches. The first test moves the map off the screen
// and back, and the later ones fill batches, wait for them or ask for odd numbers.
class EffectLayerTest : public WorldTest {
  protected:
    // The base set-up has to run before makeMap(). A failed ASSERT here is fatal, so the test body
    // is skipped and never works with a null layer.
    void SetUp() override {
        WorldTest::SetUp();
        ASSERT_NE(makeMap(), nullptr);
        effects = map->getEffectLayer();
        ASSERT_NE(effects, nullptr);
    }
    std::size_t systemsIn(int batch) const {
        return effects->getParticleBatch(batch)->getSystems().size();
    }

    VXEffectLayer* effects = nullptr;
};

TEST_F(EffectLayerTest, TwelveBatchesOfStoppedSystemsAreReadyOnceOnScreen) {
    struct Batch {
        const char* texture;
        const char* file;
        std::size_t systems;
    };
    const Batch batches[12] = {{"lz/woodpiece1.png", "lz/woodbreak.plist", 4},
                               {"lz/woodpiece2.png", "lz/woodbreak2.plist", 4},
                               {"lz/stone_1.png", "lz/stonebreak.plist", 4},
                               {"lz/stone_2.png", "lz/stonebreak2.plist", 4},
                               {"lz/star2.png", "lz/eatgolda1.plist", 4},
                               {"lz/stars2.png", "lz/eatgolda2.plist", 4},
                               {"lz/star3a.png", "lz/eatgolda3.plist", 4},
                               {"lz/gq.png", "lz/eatgolda4.plist", 4},
                               {"lz/glasspiece1.png", "lz/glassbreak.plist", 2},
                               {"lz/cloud.png", "lz/smoke1.plist", 20},
                               {"lz/gold.png", "lz/gold1.plist", 4},
                               {"lz/fire.png", "lz/gold2.plist", 4}};
    // 12 and -1 lie just outside the valid range 0 to 11 and must give null, not a read past the
    // ends.
    EXPECT_EQ(effects->getParticleBatch(12), nullptr);
    EXPECT_EQ(effects->getParticleBatch(-1), nullptr);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE("batch " + std::to_string(i));
        engine::ParticleBatch* batch = effects->getParticleBatch(i);
        ASSERT_NE(batch, nullptr);
        EXPECT_EQ(batch->getParent(), effects);
        EXPECT_EQ(batch->getCapacity(), 500u);
        // A substring match, so directories in front of the file name in the loaded path make no
        // difference.
        EXPECT_NE(batch->getTexture()->path().find(batches[i].texture), std::string::npos);
        const std::vector<engine::ParticleSystem*> systems = batch->getSystems();
        EXPECT_EQ(systems.size(), batches[i].systems);
        for (engine::ParticleSystem* system : systems) {
            EXPECT_EQ(system->getFile(), batches[i].file);
            EXPECT_FALSE(system->isActive());
        }
    }

    // Leaving the screen and coming back builds nothing a second time.
    map->retain();
    // The extra reference taken above keeps the map, and the layer that effects points to, alive
    // while it has no parent. It is given back only after control has the map as a child again.
    map->removeFromParentAndCleanup(false);
    control->addChild(map);
    map->release();
    EXPECT_EQ(effects->getChildrenCount(), 12u);
    EXPECT_EQ(systemsIn(9), 20u);
}

// One burst number with the batches it plays in, the systems each of those batches starts with,
// and whether a batch gets one more when all of them are busy.
struct BusyCase {
    const char* name;
    int number;
    std::vector<int> batches;
    std::size_t premade;
    bool grows;
};

class BusyEffectTest : public EffectLayerTest, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(BusyEffectTest, BurstTakesAnIdleSystemAndOnlyWoodAndGlassGrowWhenAllAreBusy) {
    const BusyCase c = GetParam();
    for (std::size_t i = 0; i < c.premade; ++i) {
        // The x positions run from 100 to at most 119, so none of these bursts can be mistaken for
        // the later one at x 700.
        effects->playAnimateForBomb(Vec2(100.0f + static_cast<float>(i), 200.0f), c.number);
    }
    for (int batch : c.batches) {
        ASSERT_EQ(activeSystems(batch).size(), c.premade) << "batch " << batch << " all busy";
    }

    // Every system is busy now, so this burst shows the difference: wood goes from 4 to 5 systems
    // in each batch, while smoke stays at 20 and the burst is dropped.
    effects->playAnimateForBomb(Vec2(700.0f, 300.0f), c.number);
    for (int batch : c.batches) {
        SCOPED_TRACE("batch " + std::to_string(batch));
        const std::vector<engine::ParticleSystem*> systems =
            effects->getParticleBatch(batch)->getSystems();
        ASSERT_EQ(systems.size(), c.premade + (c.grows ? 1u : 0u));
        std::size_t atNewPlace = 0;
        for (engine::ParticleSystem* system : systems) {
            atNewPlace += system->getPosition() == Vec2(700.0f, 300.0f) ? 1 : 0;
            if (c.grows) {
                // The rate is checked on all systems of a growing batch, the ready-made ones as
                // well as the added one.
                EXPECT_FLOAT_EQ(system->getEmissionRate(), 50.0f);
            }
        }
        // Zero for the batches that don't grow: a busy system is not pulled away from its old
        // place to serve the new burst.
        EXPECT_EQ(atNewPlace, c.grows ? 1u : 0u);
        if (c.grows) {
            // An added system goes to the end of the list, so back() is the new one.
            EXPECT_TRUE(systems.back()->isEmitting());
        }
    }
}

// Smoke has 20 systems, coins, stars and wood 4 in each of their batches, glass 2.
INSTANTIATE_TEST_SUITE_P(Effects, BusyEffectTest,
                         ::testing::Values(BusyCase{"smoke", 5, {9}, 20, false},
                                           BusyCase{"coins", 0, {10, 11}, 4, false},
                                           BusyCase{"stars", 6, {4, 5, 6, 7}, 4, false},
                                           BusyCase{"wood", 1, {0, 1}, 4, true},
                                           BusyCase{"glass", 4, {8}, 2, true}),
                         testkit::CaseName());

TEST_F(EffectLayerTest, FinishedBurstsAreRestartedInsteadOfNewOnes) {
    // Four wood bursts use up all four systems of batch 0, so the fifth burst below can only reuse
    // one or add one.
    for (int i = 0; i < 4; ++i) {
        effects->playAnimateForBomb(Vec2(100.0f, 100.0f), 1);
    }
    stepSeconds(2.0);  // every splinter has fallen
    EXPECT_TRUE(activeSystems(0).empty());
    effects->playAnimateForBomb(Vec2(300.0f, 100.0f), 1);
    EXPECT_EQ(systemsIn(0), 4u);
    ASSERT_EQ(activeSystems(0).size(), 1u);
    EXPECT_EQ(activeSystems(0)[0], effects->getParticleBatch(0)->getSystems()[0])
        << "the first idle one in child order";
    EXPECT_EQ(activeSystems(0)[0]->getPosition(), Vec2(300.0f, 100.0f));
}

TEST_F(EffectLayerTest, UnknownNumbersAndMissingBatchesPlayNothing) {
    // 2 and 3 fall between numbers that have effects, 7 lies just past the stars' 6, and -1 is
    // below them all. Each call logs one line, which makes four.
    for (int number : {2, 3, 7, -1}) {
        effects->playAnimateForBomb(Vec2(100.0f, 100.0f), number);
    }
    EXPECT_EQ(logs->count("no effect number"), 4u);
    for (int batch = 0; batch < 12; ++batch) {
        EXPECT_TRUE(activeSystems(batch).empty()) << batch;
    }
    EXPECT_EQ(effects->getParticleFromBatch(nullptr, "lz/woodbreak.plist"), nullptr);
}

TEST_F(EffectLayerTest, MapHandsBoxEffectsToTheLayer) {
    map->showEffect(Vec2(250.0f, 130.0f), 6);
    // Number 6 plays in the four star batches, one system in each, at exactly the point given to
    // the map.
    for (int batch : {4, 5, 6, 7}) {
        ASSERT_EQ(activeSystems(batch).size(), 1u);
        EXPECT_EQ(activeSystems(batch)[0]->getPosition(), Vec2(250.0f, 130.0f));
    }
}

}  // namespace
}  // namespace worldtest

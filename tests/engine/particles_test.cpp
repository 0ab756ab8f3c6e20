// Particle systems: reading particle files, the emit / stop / restart life of a burst, where
// live particles stay when things move, and batches that draw their systems with one texture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/FileSystem.h"
#include "engine/Particles.h"
#include "engine/PropertyList.h"
#include "engine/Render.h"
#include "engine/Stage.h"
#include "testkit.h"

using engine::ParticleBatch;
using engine::ParticleSettings;
using engine::ParticleSystem;
using engine::Vec2;

namespace {

// The header and the plist root are added here, so a test writes only the element that matters to
// it, a dict or, to be refused, an array.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body +
           "\n</plist>\n";
}

// Each test starts with a scene already run by the stage and a small picture on disk. Tests add
// systems through addSystem, let time pass with step, then read counts from the system or quads
// from drawnScene. A step is a sixtieth of a second, which is what the particle counts below are
// worked out from.
class ParticlesTest : public testkit::EngineTest {
  protected:
    // The base set-up runs first because the lines after it write into dataDir and call step. The
    // search path is there for the tests that name their files from the pack, such as
    // lz/gold1.plist.
    void SetUp() override {
        EngineTest::SetUp();
        engine::FileSystem::instance().addSearchPath("res");
        testkit::writeFile(dataDir + "/dot.png", testkit::pngHeader(8, 8));
        scene = engine::Scene::create();
        engine::Stage::instance().runWithScene(scene);
        step();
    }

    // A still emitter: no speed, no spread, particles of size 4 living `life` seconds.
    ParticleSettings still(int max, float rate, float duration, float life) const {
        // Whatever is not set here keeps its default, so a test that needs movement or spread sets
        // those fields itself. The pool size goes through unchecked, so a test can pass 0 and see
        // it refused at creation.
        ParticleSettings s;
        s.maxParticles = max;
        s.emissionRate = rate;
        s.duration = duration;
        s.life = life;
        s.startSize = 4.0f;
        s.textureFile = dataDir + "/dot.png";
        return s;
    }

    // Without a parent the system goes on the scene. The pointer returned is a plain one and keeps
    // nothing alive, so a test that takes the system off its parent and goes on using it must hold
    // a RefPtr.
    ParticleSystem* addSystem(const ParticleSettings& s, engine::Node* parent = nullptr) {
        ParticleSystem* system = ParticleSystem::createWithSettings(s);
        EXPECT_NE(system, nullptr);
        (parent != nullptr ? parent : scene)->addChild(system);
        return system;
    }

    // The visit starts from the identity transform at full opacity, so the transforms that come
    // out are in world coordinates. The commands are copied out because the list they belong to
    // ends with this function.
    std::vector<engine::DrawCommand> drawnScene() {
        engine::DrawList list;
        scene->visit(list, engine::Transform::identity(), 1.0f);
        const auto drawn = list.commands();
        return {drawn.begin(), drawn.end()};
    }

    // The default parent in addSystem and the root that drawnScene visits; set anew in SetUp for
    // each test.
    engine::Scene* scene = nullptr;
};

// ---- reading ------------------------------------------------------------------------------

TEST_F(ParticlesTest, SettingsAreReadWithDefaultsAndCorrections) {
    // Each case is the inside of one dict, with what reading it must return, log and store.
    struct Case {
        const char* what;
        std::string keys;
        bool loads;
        const char* logged;  // a part of the one log line expected, or "" for none
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        bool (*check)(const ParticleSettings&);
    };
    // Fills the check of cases that must not load; it is not called for them, since the loop
    // checks settings only after a successful read.
    const auto ok = [](const ParticleSettings&) { return true; };
    // Without a stated rate, the rate is the pool divided by the life: 20 particles living 0.5
    // seconds give 40 a second, which keeps the pool just full. With a life of 0 there is nothing
    // to divide by, so the rate becomes 0 and the log says so. Values that can be corrected still
    // load with one log line; only a missing, zero or non-numeric maxParticles refuses the whole
    // file.
    const std::vector<Case> cases = {
        {"rate from max and life",
         "<key>maxParticles</key><integer>20</integer><key>particleLifespan</key><real>0.5</real>",
         true, "", [](const ParticleSettings& s) { return s.emissionRate == 40.0f; }},
        {"stated rate wins",
         "<key>maxParticles</key><integer>20</integer><key>emissionRate</key><real>7</real>", true,
         "", [](const ParticleSettings& s) { return s.emissionRate == 7.0f; }},
        {"no rate and no life",
         "<key>maxParticles</key><integer>5</integer>"
         "<key>particleLifespan</key><real>0</real>",
         true, "emits nothing", [](const ParticleSettings& s) { return s.emissionRate == 0.0f; }},
        {"negative duration is forever",
         "<key>maxParticles</key><integer>1</integer><key>duration</key><real>-5</real>", true, "",
         [](const ParticleSettings& s) { return s.duration == ParticleSettings::kForever; }},
        {"additive glow",
         "<key>maxParticles</key><integer>1</integer><key>blendFuncSource</key><integer>770"
         "</integer><key>blendFuncDestination</key><integer>1</integer>",
         true, "", [](const ParticleSettings& s) { return s.isAdditive(); }},
        {"normal blend",
         "<key>maxParticles</key><integer>1</integer><key>blendFuncDestination</key>"
         "<integer>771</integer>",
         true, "", [](const ParticleSettings& s) { return !s.isAdditive(); }},
        {"finish colour defaults to the start colour",
         "<key>maxParticles</key><integer>1</integer><key>startColorRed</key><real>0.25</real>",
         true, "", [](const ParticleSettings& s) { return s.endColor.r == 0.25f; }},
        {"colour above 1 clamped",
         "<key>maxParticles</key><integer>1</integer><key>startColorGreen</key><real>3</real>",
         true, "startColorGreen", [](const ParticleSettings& s) { return s.startColor.g == 1.0f; }},
        {"text where a number belongs",
         "<key>maxParticles</key><integer>1</integer><key>speed</key><string>fast</string>", true,
         "speed", [](const ParticleSettings& s) { return s.speed == 0.0f; }},
        {"finish size below same-as-start",
         "<key>maxParticles</key><integer>1</integer><key>finishParticleSize</key><real>-7</real>",
         true, "finishParticleSize",
         [](const ParticleSettings& s) { return s.endSize == ParticleSettings::kSameAsStart; }},
        {"a huge pool is clamped", "<key>maxParticles</key><integer>1000000000</integer>", true,
         "maxParticles", [](const ParticleSettings& s) { return s.maxParticles == 10000; }},
        {"source position",
         "<key>maxParticles</key><integer>1</integer><key>sourcePositionx"
         "</key><real>3</real><key>sourcePositiony</key><real>-2</real>",
         true, "", [](const ParticleSettings& s) { return s.sourcePosition == Vec2(3, -2); }},
        {"gravity and texture",
         "<key>maxParticles</key><integer>1</integer><key>gravityy</key>"
         "<real>-300</real><key>textureFileName</key><string>a.png</string>",
         true, "",
         [](const ParticleSettings& s) {
             return s.gravity.y == -300.0f && s.textureFile == "a.png";
         }},
        {"no maxParticles", "<key>duration</key><real>1</real>", false, "maxParticles", ok},
        {"maxParticles 0", "<key>maxParticles</key><integer>0</integer>", false, "maxParticles",
         ok},
        {"maxParticles as text", "<key>maxParticles</key><string>ten</string>", false,
         "maxParticles", ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto root = engine::parsePropertyList(plist("<dict>" + c.keys + "</dict>"), "t");
        ASSERT_TRUE(root.has_value());
        // The log runs on through all cases, so each one is judged by the lines it adds.
        const std::size_t before = logs->lines.size();
        ParticleSettings s;
        EXPECT_EQ(engine::readParticleSettings(*root, "t.plist", s), c.loads);
        if (std::string(c.logged).empty()) {
            EXPECT_EQ(logs->lines.size(), before);
        } else {
            // This has to stop the test on failure: the lines below call back(), which must not be
            // used on an empty log.
            ASSERT_EQ(logs->lines.size(), before + 1);
            EXPECT_NE(logs->lines.back().message.find(c.logged), std::string::npos)
                << logs->lines.back().message;
            // The message must also name the source given to the reader, so that a bad value can
            // be traced to its file.
            EXPECT_NE(logs->lines.back().message.find("t.plist"), std::string::npos);
        }
        if (c.loads) {
            EXPECT_TRUE(c.check(s));
        }
    }
    // A well-formed property list whose root is not a dict is refused as well.
    const auto array = engine::parsePropertyList(plist("<array/>"), "t");
    ASSERT_TRUE(array.has_value());
    ParticleSettings s;
    EXPECT_FALSE(engine::readParticleSettings(*array, "t.plist", s));
}

TEST_F(ParticlesTest, FilesFindTheirTextureBesideThemOrDoNotLoad) {
    // The %s is an ordinary marker that the lambda below replaces as text; no printf formatting
    // takes place.
    const std::string keys =
        "<dict><key>maxParticles</key><integer>3</integer>"
        "<key>textureFileName</key><string>%s</string></dict>";
    // Works on a copy of the template, so the marker is still there for the next file.
    auto file = [&](const std::string& texture) {
        std::string k = keys;
        k.replace(k.find("%s"), 2, texture);
        return plist(k);
    };
    testkit::writeFile(dataDir + "/fx/spark.png", testkit::pngHeader(4, 4));
    // The texture is named without a folder, and spark.png exists only in fx, so it can be found
    // only by looking beside the particle file.
    testkit::writeFile(dataDir + "/fx/good.plist", file("spark.png"));
    testkit::writeFile(dataDir + "/fx/lost.plist", file("gone.png"));
    testkit::writeFile(dataDir + "/fx/bare.plist",
                       plist("<dict><key>maxParticles</key><integer>3</integer></dict>"));
    testkit::writeFile(dataDir + "/fx/junk.plist", "not a property list");

    ParticleSystem* good = ParticleSystem::create(dataDir + "/fx/good.plist");
    ASSERT_NE(good, nullptr);
    EXPECT_NE(good->getTexture()->path().find("fx/spark.png"), std::string::npos);
    EXPECT_EQ(good->getTotalParticles(), 3u);
    EXPECT_EQ(good->getFile(), dataDir + "/fx/good.plist");

    // Each way to fail: a texture that is not there, no texture named, a file that does not parse,
    // and absent.plist, which is not written at all.
    struct Case {
        const char* file;
        const char* logged;
    };
    for (const Case& c : std::vector<Case>{{"lost.plist", "gone.png"},
                                           {"bare.plist", "no texture"},
                                           {"junk.plist", "junk.plist"},
                                           {"absent.plist", "absent.plist"}}) {
        SCOPED_TRACE(c.file);
        const std::size_t before = logs->lines.size();
        EXPECT_EQ(ParticleSystem::create(dataDir + "/fx/" + c.file), nullptr);
        // Exactly one line for each failure, so the layers that take part in loading must not each
        // report the same problem.
        EXPECT_EQ(logs->lines.size(), before + 1) << "one line";
        EXPECT_EQ(logs->count(c.logged), 1u);
    }
}

// The game makes the same effects at every run start: the file is read once and its settings
// shared, each system with its own copy to change. A file rewritten on disk is read anew.
TEST_F(ParticlesTest, AFileIsReadOnceAndItsSettingsShared) {
    const std::string file = dataDir + "/fx/spark.plist";
    testkit::writeFile(dataDir + "/fx/spark.png", testkit::pngHeader(4, 4));
    // A colour out of range: corrected and said when the file is read, not at every system.
    const auto settings = [](int max) {
        // The red of 4 serves as a read counter: every real read of the file corrects it and logs
        // one line, so the number of startColorRed lines is the number of reads.
        return plist("<dict><key>maxParticles</key><integer>" + std::to_string(max) +
                     "</integer><key>emissionRate</key><real>10</real>"
                     "<key>startColorRed</key><real>4</real>"
                     "<key>textureFileName</key><string>spark.png</string></dict>");
    };
    testkit::writeFile(file, settings(5));

    ParticleSystem* one = ParticleSystem::create(file);
    ParticleSystem* two = ParticleSystem::create(file);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(logs->count("startColorRed"), 1u);
    // Two requests must give the same object, not merely equal settings.
    EXPECT_EQ(ParticleSystem::settingsOfFile(file), ParticleSystem::settingsOfFile(file));

    // Changes three values on one system, then looks for them in the three places they could leak
    // to: a system made earlier, the shared settings, and a system made afterwards.
    one->setEmissionRate(99.0f);
    one->setDuration(2.0f);
    one->setTotalParticles(50);
    EXPECT_EQ(two->getEmissionRate(), 10.0f);
    EXPECT_EQ(two->getTotalParticles(), 5u);
    const auto shared = ParticleSystem::settingsOfFile(file);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->emissionRate, 10.0f);
    // The file states no duration, so forever is the value it was read with, and the 2 seconds set
    // above must not show here.
    EXPECT_EQ(shared->duration, ParticleSettings::kForever);
    EXPECT_EQ(shared->maxParticles, 5);
    ParticleSystem* three = ParticleSystem::create(file);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->getEmissionRate(), 10.0f);
    EXPECT_EQ(three->getTotalParticles(), 5u);

    // The pool of 12 shows that the new text is in use, and the second startColorRed line that it
    // came from a second read.
    testkit::writeFile(file, settings(12));
    ParticleSystem* four = ParticleSystem::create(file);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->getTotalParticles(), 12u);
    EXPECT_EQ(logs->count("startColorRed"), 2u);
}

TEST_F(ParticlesTest, EveryBurstOfThePackPlaysOutAndCanBeRestarted) {
    // One burst file with the picture it must find and whether it must draw additively.
    struct Case {
        const char* file;
        const char* texture;
        bool additive;
    };
    const std::vector<Case> cases = {
        {"lz/woodbreak.plist", "lz/woodpiece1.png", false},
        {"lz/woodbreak2.plist", "lz/woodpiece2.png", false},
        {"lz/stonebreak.plist", "lz/stone_1.png", false},
        {"lz/stonebreak2.plist", "lz/stone_2.png", false},
        {"lz/eatgolda1.plist", "lz/star2.png", true},
        {"lz/eatgolda2.plist", "lz/stars2.png", true},
        {"lz/eatgolda3.plist", "lz/star3a.png", true},
        {"lz/eatgolda4.plist", "lz/gq.png", true},
        {"lz/glassbreak.plist", "lz/glasspiece1.png", false},
        {"lz/smoke1.plist", "lz/cloud.png", false},
        {"lz/gold1.plist", "lz/gold.png", true},
        {"lz/gold2.plist", "lz/fire.png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ParticleSystem* system = ParticleSystem::create(c.file);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->getTexture()->path(),
                  engine::FileSystem::instance().fullPathFor(c.texture));
        EXPECT_EQ(system->isBlendAdditive(), c.additive);
        EXPECT_GT(system->getDuration(), 0.0f) << "a burst, not an endless emitter";
        scene->addChild(system);
        std::size_t most = 0;
        int frames = 0;
        // At most 300 steps, five seconds, so a burst that does not end fails the check below
        // instead of hanging the test. The peak count is kept because the count is back at zero by
        // the time the loop ends.
        for (; frames < 300 && system->isActive(); ++frames) {
            step();
            most = std::max(most, system->getParticleCount());
        }
        EXPECT_GT(most, 0u);
        EXPECT_LE(most, system->getTotalParticles());
        EXPECT_FALSE(system->isActive()) << "idle within five seconds";
        // The restart happens in place, while the system is idle but still on the scene. It emits
        // at once, yet a particle appears only in a later step.
        system->resetSystem();
        EXPECT_TRUE(system->isEmitting());
        // Several steps are allowed because a slow emitter may need them to owe one whole
        // particle: at 10 a second that takes six.
        for (int i = 0; i < 10 && system->getParticleCount() == 0; ++i) {
            step();
        }
        EXPECT_GT(system->getParticleCount(), 0u) << "a restart bursts again";
        system->removeFromParent();
    }
    // Holds for the whole pack: not one of its files may need a correction or a warning.
    EXPECT_EQ(logs->lines.size(), 0u);
}

// ---- life of a system -----------------------------------------------------------------------

TEST_F(ParticlesTest, EmitsForItsDurationThenStaysActiveUntilTheLastParticleDies) {
    // Six steps are the whole 0.1 seconds of emission, and 100 a second over that time gives 10
    // particles, well below the pool of 50, so the rate and not the pool sets the count.
    ParticleSystem* system = addSystem(still(50, 100, 0.1f, 0.5f));
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->isActive());
    step(6);
    EXPECT_EQ(system->getParticleCount(), 10u) << "100 a second for a tenth of a second";
    EXPECT_FALSE(system->isEmitting());
    EXPECT_TRUE(system->isActive());
    // After twelve steps, 0.2 seconds, even the oldest particle has not reached its life of 0.5,
    // so a changed count could only come from new births.
    step(6);
    EXPECT_EQ(system->getParticleCount(), 10u) << "no more are born";
    // Now 42 steps, 0.7 seconds, have passed. The last particle was born by 0.1 and is dead by
    // about 0.6, which leaves the system idle.
    step(30);
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_FALSE(system->isActive());

    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    step(6);
    EXPECT_EQ(system->getParticleCount(), 10u) << "the duration counts anew";
}

TEST_F(ParticlesTest, StopEndsEmissionAndRestartClearsTheLiveParticles) {
    // At 60 a second one particle is born in each step, so counts and steps match.
    ParticleSystem* system = addSystem(still(50, 60, ParticleSettings::kForever, 0.5f));
    ASSERT_NE(system, nullptr);
    step(5);
    EXPECT_EQ(system->getParticleCount(), 5u);
    system->stopSystem();
    EXPECT_FALSE(system->isEmitting());
    EXPECT_TRUE(system->isActive()) << "the live ones play out";
    // Fifteen steps in all are 0.25 seconds, half of a life, so all five must still be there.
    step(10);
    EXPECT_EQ(system->getParticleCount(), 5u);
    // Unlike stopSystem, a reset drops the live particles at once, before any step. The three
    // counted below are therefore all new ones.
    system->resetSystem();
    EXPECT_EQ(system->getParticleCount(), 0u);
    step(3);
    EXPECT_EQ(system->getParticleCount(), 3u);
}

TEST_F(ParticlesTest, NeverMoreAliveThanThePoolHolds) {
    // A rate of 1000 owes more than 16 particles a step, so the pool of 5 is full after the first.
    // With lives of 10 seconds none dies during the test, and only the pool limits the count.
    ParticleSystem* system = addSystem(still(5, 1000, ParticleSettings::kForever, 10));
    ASSERT_NE(system, nullptr);
    step(20);
    EXPECT_EQ(system->getParticleCount(), 5u);
    system->setTotalParticles(3);
    EXPECT_EQ(system->getParticleCount(), 0u) << "a new pool drops the live ones";
    step(5);
    EXPECT_EQ(system->getParticleCount(), 3u);

    struct Case {
        std::size_t asked;
        std::size_t got;
    };
    // Sizes outside the range are moved to its nearest end, 1 or 10000, with one log line each.
    // The upper end is the same one the file reader applies.
    for (const Case& c : std::vector<Case>{{0, 1}, {1000000000, 10000}}) {
        const std::size_t before = logs->lines.size();
        system->setTotalParticles(c.asked);
        EXPECT_EQ(system->getTotalParticles(), c.got);
        EXPECT_EQ(logs->lines.size(), before + 1);
    }
}

TEST_F(ParticlesTest, RateAndDurationSettersRefuseNonsense) {
    ParticleSystem* system = addSystem(still(5, 10, 1, 1));
    ASSERT_NE(system, nullptr);
    struct Case {
        float rate;
        float stored;
    };
    // Only the first rate is accepted. Negative, not-a-number and infinite rates are all stored as
    // 0, which emits nothing, and each is logged, hence the three lines counted after the loop.
    for (const Case& c : std::vector<Case>{{25, 25}, {-1, 0}, {std::nanf(""), 0}, {INFINITY, 0}}) {
        system->setEmissionRate(c.rate);
        EXPECT_EQ(system->getEmissionRate(), c.stored) << c.rate;
    }
    EXPECT_EQ(logs->count("not a rate"), 3u);
    // Not-a-number and any negative duration both come to mean forever, as a negative duration in
    // a file does.
    system->setDuration(std::nanf(""));
    EXPECT_EQ(system->getDuration(), ParticleSettings::kForever);
    system->setDuration(-3);
    EXPECT_EQ(system->getDuration(), ParticleSettings::kForever);
    system->setDuration(0.5f);
    EXPECT_EQ(system->getDuration(), 0.5f);
    // Creation refuses an empty pool, whereas setTotalParticles(0) on an existing system raises it
    // to 1.
    ParticleSettings none = still(0, 1, 1, 1);
    EXPECT_EQ(ParticleSystem::createWithSettings(none), nullptr);
}

TEST_F(ParticlesTest, AutoRemoveTakesAFinishedSystemOffItsParent) {
    // Two equal systems that differ only in the flag. Each emits for 0.05 seconds, three steps,
    // and its last particle dies by about 0.15, so the 23 steps below leave both well finished.
    ParticleSystem* kept = addSystem(still(5, 100, 0.05f, 0.1f));
    ParticleSystem* removed = addSystem(still(5, 100, 0.05f, 0.1f));
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(removed, nullptr);
    removed->setAutoRemoveOnFinish(true);
    step(3);
    EXPECT_EQ(removed->getParent(), scene) << "still busy";
    step(20);
    EXPECT_EQ(kept->getParent(), scene);
    EXPECT_FALSE(kept->isActive());
    // Only the system without the flag is left. The other is checked through the number of
    // children and its own pointer is not used again, as the scene may have been all that kept it
    // alive.
    EXPECT_EQ(scene->getChildrenCount(), 1u);
    // A system idle for a while that is then told to go goes at its next step.
    step(5);
    kept->setAutoRemoveOnFinish(true);
    step();
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

// An idle system waits for its next burst without being stepped; whatever way it comes back
// (restarted in place, moved to another parent, restarted off the scene and then added), it
// plays the whole burst.
TEST_F(ParticlesTest, AnIdleSystemPlaysItsNextBurstHoweverItComesBack) {
    // The three orders differ in where the system is when it is reset: on its old parent, on a new
    // one, or on none.
    enum class Back { InPlace, MovedThenRestarted, RestartedThenAdded };
    for (const Back back : {Back::InPlace, Back::MovedThenRestarted, Back::RestartedThenAdded}) {
        SCOPED_TRACE(static_cast<int>(back));
        engine::Node* holder = engine::Node::create();
        scene->addChild(holder);
        ParticleSystem* system = addSystem(still(50, 100, 0.1f, 0.2f), holder);
        ASSERT_NE(system, nullptr);
        // The burst needs 0.1 seconds of emission and 0.2 of life, 18 steps in all, so after 30 it
        // is over. The ten further steps make sure the system has really been idle for a while.
        step(30);
        ASSERT_FALSE(system->isActive());
        step(10);
        // Two of the ways back take the system off its only parent; this reference keeps it alive
        // until it is added again.
        engine::RefPtr<ParticleSystem> keep(system);
        switch (back) {
            case Back::InPlace:
                system->resetSystem();
                break;
            case Back::MovedThenRestarted:
                system->removeFromParentAndCleanup(true);
                step();
                scene->addChild(system);
                system->resetSystem();
                break;
            case Back::RestartedThenAdded:
                system->removeFromParentAndCleanup(true);
                system->resetSystem();
                // A step passes while the restarted system is off the scene. That step must not
                // use up any of the burst, or fewer than 10 particles would be counted below.
                step();
                holder->addChild(system);
                break;
        }
        // The full 10 after exactly 0.1 seconds shows that no step was lost in waking up and that
        // idle time was not counted as emission.
        step(6);
        EXPECT_EQ(system->getParticleCount(), 10u);
        step(30);
        EXPECT_FALSE(system->isActive());
        system->removeFromParentAndCleanup(true);
        holder->removeFromParentAndCleanup(true);
    }
}

TEST_F(ParticlesTest, LiveParticlesStayWhereTheirPositionTypeKeepsThem) {
    struct Case {
        ParticleSystem::PositionType type;
        Vec2 centre;  // in the world after the system and its parent moved
    };
    // The particle is born at 100 + 10 = 110. Then the system moves to 50 and its parent to 200.
    // Free ignores both moves; Relative follows the parent alone, 200 + 10 = 210; Grouped follows
    // both, 200 + 50 = 250.
    const std::vector<Case> cases = {
        {ParticleSystem::PositionType::Free, {110, 100}},      // where it was born
        {ParticleSystem::PositionType::Relative, {210, 100}},  // with the parent only
        {ParticleSystem::PositionType::Grouped, {250, 100}},   // with the system
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        engine::Node* parent = engine::Node::create();
        parent->setPosition(100, 100);
        scene->addChild(parent);
        // A pool of 1 with a very high rate gives exactly one particle in the first step, so there
        // is a single quad to look at.
        ParticleSystem* system = addSystem(still(1, 1000, ParticleSettings::kForever, 10), parent);
        ASSERT_NE(system, nullptr);
        system->setPositionType(c.type);
        system->setPosition(10, 0);
        step();
        ASSERT_EQ(system->getParticleCount(), 1u);
        // Both moves come after the birth and no step follows, so the new place must come from
        // drawing alone.
        system->setPosition(50, 0);
        parent->setPosition(200, 100);
        const auto cmds = drawnScene();
        ASSERT_EQ(cmds.size(), 1u);
        // The quad is 4 by 4 with its origin at a corner, so its middle is at (2, 2) before the
        // transform.
        const Vec2 centre = cmds[0].transform.apply({2, 2});
        EXPECT_NEAR(centre.x, c.centre.x, 1e-3f);
        EXPECT_NEAR(centre.y, c.centre.y, 1e-3f);
        parent->removeFromParent();
    }
}

TEST_F(ParticlesTest, ParticlesMoveUnderGravityAndDrawTintedQuads) {
    // A single long-lived particle, so the first draw command is the same particle throughout.
    ParticleSettings s = still(1, 1000, ParticleSettings::kForever, 10);
    s.speed = 60.0f;
    s.angle = 90.0f;  // straight up
    s.gravity = Vec2(0, -120.0f);
    s.sourcePosition = Vec2(5, 0);  // born a little to the right of the system
    s.startColor = {1.0f, 0.5f, 0.0f, 1.0f};
    // With equal start and end colours the tint does not change with age, and the exact colour can
    // be checked at the end.
    s.endColor = s.startColor;
    s.blendDestination = 1;
    ParticleSystem* system = addSystem(s);
    ASSERT_NE(system, nullptr);
    system->setPosition(400, 100);
    system->setOpacity(128);
    step();  // born, drawn once where it was born
    std::vector<float> heights;
    for (int i = 0; i < 60; ++i) {
        const Vec2 centre = drawnScene()[0].transform.apply({2, 2});
        // The system at 400 plus the source offset of 5. Speed and gravity are both vertical, so x
        // must not drift.
        EXPECT_NEAR(centre.x, 405.0f, 1e-3f);
        heights.push_back(centre.y);
        step();
    }
    EXPECT_NEAR(heights.front(), 100.0f, 1e-3f);
    // Up at 60 points a second against 120 of gravity: the top is reached after half a second.
    const auto top = std::max_element(heights.begin(), heights.end());
    EXPECT_NEAR(static_cast<float>(top - heights.begin()), 30.0f, 1.5f);
    // The rise is speed squared over twice the gravity: 60 * 60 / 240 = 15 points above the start
    // at 100. The tolerance leaves room for movement in whole steps.
    EXPECT_NEAR(*top, 115.0f, 1.0f);
    // The last height is taken 59 steps after the first, just short of the full second the
    // particle needs to fall back, so it is still about a point above 100.
    EXPECT_NEAR(heights.back(), 100.0f, 2.5f);

    const engine::DrawCommand cmd = drawnScene()[0];
    EXPECT_EQ(cmd.size, engine::Size(4, 4));
    // Green 0.5 of 255 rounds up to 128. The particle itself is opaque, so the alpha of 128 is the
    // opacity of the system.
    EXPECT_EQ(cmd.color, (engine::Color4{255, 128, 0, 128}));
    EXPECT_TRUE(cmd.additive);
    // The whole 8 by 8 picture is used and scaled to the particle's size of 4.
    EXPECT_EQ(cmd.textureRect, engine::Rect(0, 0, 8, 8));
}

TEST_F(ParticlesTest, OneSeedReplaysTheSameShow) {
    ParticleSettings s = still(30, 200, 0.2f, 0.8f);
    s.speed = 100.0f;
    s.speedVariance = 50.0f;
    s.angleVariance = 180.0f;
    s.lifeVariance = 0.3f;
    s.startSizeVariance = 2.0f;
    s.positionVariance = Vec2(10, 5);
    // The seed is set before the system is made, so both runs draw the same random numbers from
    // the first birth on. The system is removed at the end, as otherwise its quads would turn up
    // in the trace of the next run.
    auto run = [&] {
        random->seed(99);
        ParticleSystem* system = addSystem(s);
        std::vector<float> trace;
        for (int i = 0; i < 20; ++i) {
            step();
            for (const auto& cmd : drawnScene()) {
                trace.push_back(cmd.transform.tx);
                trace.push_back(cmd.transform.ty);
                trace.push_back(cmd.size.width);
            }
        }
        system->removeFromParent();
        return trace;
    };
    const std::vector<float> first = run();
    // Two empty traces would be equal too, so the first must be shown to hold something.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(run(), first);
}

// ---- batches --------------------------------------------------------------------------------

TEST_F(ParticlesTest, BatchDrawsItsSystemsWithItsTextureAndGrowsItsCapacity) {
    // The capacity of 4 is deliberately too small for both systems, so adding them has to make it
    // grow.
    ParticleBatch* batch = ParticleBatch::create("lz/gold.png", 4);
    ASSERT_NE(batch, nullptr);
    scene->addChild(batch);
    ParticleSystem* gold = ParticleSystem::create("lz/gold1.plist");
    ParticleSystem* stone = ParticleSystem::create("lz/stonebreak.plist");
    ASSERT_NE(gold, nullptr);
    ASSERT_NE(stone, nullptr);
    batch->addChild(gold);
    EXPECT_EQ(logs->lines.size(), 0u) << "the batch's own picture";
    // This system was loaded with another picture. It is still accepted, but takes the batch's
    // texture, and the log names its file.
    batch->addChild(stone);
    EXPECT_EQ(logs->count("stonebreak.plist"), 1u) << "another picture is named once";
    EXPECT_EQ(stone->getTexture(), batch->getTexture());
    EXPECT_GE(batch->getCapacity(), gold->getTotalParticles() + stone->getTotalParticles());
    // A plain node is logged and does not appear among the systems, which are listed in the order
    // they were added.
    batch->addChild(engine::Node::create());
    EXPECT_EQ(logs->count("no particle system"), 1u);
    EXPECT_EQ(batch->getSystems(), (std::vector<ParticleSystem*>{gold, stone}));

    step(2);
    const auto cmds = drawnScene();
    // Stops here if nothing was drawn, since the loop below would otherwise pass without checking
    // a single command.
    ASSERT_FALSE(cmds.empty());
    for (const auto& cmd : cmds) {
        EXPECT_EQ(cmd.texture, batch->getTexture()->path());
    }
    // A picture that cannot be found and a null texture both give no batch at all, not an empty
    // one.
    EXPECT_EQ(ParticleBatch::create("lz/none.png"), nullptr);
    EXPECT_EQ(ParticleBatch::createWithTexture(nullptr), nullptr);
}

}  // namespace

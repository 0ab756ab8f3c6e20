/*
 * Brings up a running scene with the box and effect sheets loaded, and gives tests the means to
 * build, empty and inspect the map's track. SetUp has to run before makeMap, which attaches the
 * map to the control layer created there. The helpers for roads, boxes and effects then work on
 * the map that makeMap stored.
 */
#include "world_fixture.h"

#include "GameData.h"
#include "engine/FileSystem.h"
#include "engine/SpriteFrames.h"
#include "engine/Stage.h"
#include "world/VXEffectLayer.h"

namespace worldtest {

void WorldTest::SetUp() {
    EngineTest::SetUp();
    engine::FileSystem::instance().addSearchPath("res");
    ASSERT_TRUE(engine::FrameLibrary::instance().loadSheet("box.plist"));
    ASSERT_TRUE(engine::FrameLibrary::instance().loadSheet("effect/effects.plist"));
    // These are globals, so a value changed by one test would otherwise reach the next.
    g_nCurMode = 0;
    BASE_SPEED = 450;
    SUPER_SPEED = 10000;

    scene = engine::Scene::create();
    control = engine::Layer::create();
    scene->addChild(control);
    engine::Stage::instance().runWithScene(scene);
    step();
}

void WorldTest::TearDown() {
    scene = nullptr;
    control = nullptr;
    map = nullptr;
    EngineTest::TearDown();
}

VXMapLayer* WorldTest::makeMap() {
    map = VXMapLayer::create();
    EXPECT_NE(map, nullptr);
    // EXPECT_NE does not stop the function, so null is kept from addChild and returned for the
    // caller to check.
    if (map != nullptr) {
        control->addChild(map);
    }
    return map;
}

void WorldTest::clearTrack() {
    // The boxes leave their parent while the array still lists them; dropping the array first
    // would leave them in the scene.
    for (VXBox* box : *map->getBoxArray()) {
        box->removeFromParent();
    }
    map->setBoxArray(nullptr);
    map->roadEndX = 1.0e7f;
}

VXRoad* WorldTest::addRoad(int tiles, int hight, float left) {
    return testkit::placeRoad(map, left, tiles, hight);
}

VXBox* WorldTest::addBox(int type, engine::Vec2 at, int z) {
    VXBox* box = map->createBoxWithType(type);
    EXPECT_NE(box, nullptr) << "box type " << type;
    if (box == nullptr) {
        return nullptr;
    }
    box->setPosition(at);
    map->getBoxBatchNode()->addChild(box, z);
    return box;
}

std::vector<VXBox*> WorldTest::boxes(int type) const {
    std::vector<VXBox*> out;
    for (VXBox* box : *map->getBoxArray()) {
        if (type == kAnyType || box->getType() == type) {
            out.push_back(box);
        }
    }
    return out;
}

std::vector<engine::ParticleSystem*> WorldTest::activeSystems(int batch) const {
    std::vector<engine::ParticleSystem*> out;
    engine::ParticleBatch* particles = map->getEffectLayer()->getParticleBatch(batch);
    if (particles == nullptr) {
        // A missing batch fails the test but returns an empty list, so the caller can go on.
        ADD_FAILURE() << "no effect batch " << batch;
        return out;
    }
    for (engine::ParticleSystem* system : particles->getSystems()) {
        if (system->isActive()) {
            out.push_back(system);
        }
    }
    return out;
}

int WorldTest::soundCount(const std::string& file) const {
    return audio->timesPlayed(file.c_str());
}

}  // namespace worldtest

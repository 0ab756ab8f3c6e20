/*
 * Sets up the world that hero cases run in and places heroes, roads and boxes there. SetUp runs an
 * empty scene for one frame, then adds a map emptied of its start boxes and held still. makeHero
 * stores the latest hero in a shared pointer that standOn and standingY read, so a case makes its
 * hero before standing it on a road.
 */
#include "hero_track.h"

#include "GameData.h"
#include "VXGameSound.h"
#include "engine/Armature.h"
#include "engine/FileSystem.h"
#include "engine/SpriteFrames.h"
#include "engine/Stage.h"

namespace herotest {

void loadRunAssets() {
    ASSERT_TRUE(testkit::loadRunAssets());
}

void HeroTrack::SetUp() {
    EngineTest::SetUp();
    loadRunAssets();
    // A fatal assertion inside loadRunAssets returns only from that helper, so without this check
    // SetUp would go on without assets.
    if (HasFatalFailure()) {
        return;
    }

    scene = engine::Scene::create();
    engine::Stage::instance().runWithScene(scene);
    step();

    map = VXMapLayer::create();
    ASSERT_NE(map, nullptr);
    scene->addChild(map);
    // Clear the start staircase and keep the generator from adding roads: roadEndX far right.
    for (VXBox* box : *map->getBoxArray()) {
        box->removeFromParent();
    }
    map->setBoxArray(nullptr);
    map->roadEndX = 1.0e7f;
    map->setIsMapStop(true);
    map->setSpeed(0.0f);
}

void HeroTrack::TearDown() {
    scene = nullptr;
    map = nullptr;
    hero = nullptr;
    EngineTest::TearDown();
}

VXActor* HeroTrack::makeHero(int type, engine::Vec2 at) {
    VXActor* made = VXActor::createActor(type);
    // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded here
    // and null is returned by hand.
    EXPECT_NE(made, nullptr);
    if (made == nullptr) {
        return nullptr;
    }
    made->setMapLayer(map);
    made->setPosition(at);
    scene->addChild(made);
    hero = made;
    return made;
}

VXRoad* HeroTrack::addRoad(float left, int tiles, int hight) {
    return testkit::placeRoad(map, left, tiles, hight);
}

VXBox* HeroTrack::addBox(int type, engine::Vec2 at) {
    VXBox* box = map->createBoxWithType(type);
    EXPECT_NE(box, nullptr) << "box type " << type;
    if (box == nullptr) {
        return nullptr;
    }
    box->setPosition(at);
    map->getBoxBatchNode()->addChild(box, 15);
    return box;
}

VXBox* HeroTrack::addBoxOnRoad(int type, VXRoad* road, float x, float sink) {
    VXBox* box = addBox(type, {x, 0.0f});
    if (box == nullptr) {
        return nullptr;
    }
    const float top = static_cast<float>(road->getHightLine());
    // With top 90, sink 12 and a box 60 high the centre is at 108, so the bottom is at 78.
    box->setPositionY(top - sink + box->getContentSize().height / 2.0f);
    return box;
}

void HeroTrack::standOn(VXRoad* road, float x) {
    // On a road of top 90 a hero 88 high gets centre y 133, with its bottom at 89.
    hero->setPosition(x, standingY(static_cast<float>(road->getHightLine())));
    hero->setSpeed(0.0f);
    hero->setIsOnLand(true);
}

void HeroTrack::scroll(float speed) {
    map->setIsMapStop(false);
    map->setSpeed(speed);
}

int HeroTrack::soundCount(int id) const {
    return audio->timesPlayed(VXGameSound::effectFile(id));
}

std::string currentAnimation(VXActor* hero) {
    return hero->getArmature()->getAnimation()->getCurrentMovementID();
}

}  // namespace herotest

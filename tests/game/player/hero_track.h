#pragma once
// A hand-built track for the hero: a running scene holding a real map layer whose generated
// staircase has been cleared, so each test places exactly the roads and boxes it needs, with the
// asset pack's real sizes. By default the world stands still (the map's step is stopped and its
// speed is 0); tests that need scrolling start it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/VXActor.h"
#include "testkit.h"
#include "world/VXBox.h"
#include "world/VXMapLayer.h"
#include "world/VXRoad.h"

namespace herotest {

// Sizes of the asset pack that the cases below are built from (docs/assets.md).
inline constexpr float kHeroWidth = 57.6f;
inline constexpr float kHeroHeight = 88.0f;
inline constexpr float kRoadTop[3] = {90.0f, 120.0f, 150.0f};
// Ground obstacles sink this far into the road they stand on.
inline constexpr float kObstacleSink = 12.0f;

// The search path, sprite sheets and hero armatures a run needs, and the run settings of a
// normal run (mode 0, base speed 450).
void loadRunAssets();

class HeroTrack : public testkit::EngineTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A hero of `type`, on the map, in the scene, standing still at (x, y) (its centre).
    VXActor* makeHero(int type = 0, engine::Vec2 at = {250.0f, 300.0f});
    // A road of `tiles` middle tiles with its left end at `left` and its top on the line of
    // height index `hight`, on the track.
    VXRoad* addRoad(float left, int tiles, int hight = 0);
    // A box of `type` centred at `at`, on the track.
    VXBox* addBox(int type, engine::Vec2 at);
    // A box standing on `road` with its centre at x, sunk into the road as the map places them.
    VXBox* addBoxOnRoad(int type, VXRoad* road, float x, float sink = kObstacleSink);
    // The hero's centre y when it stands on a road of top `top` (one pixel inside it).
    float standingY(float top) const { return top + hero->getContentSize().height / 2.0f - 1.0f; }
    // Puts the hero on `road` at x, landed, as if it had been running there.
    void standOn(VXRoad* road, float x);

    // Starts the world scrolling at `speed` pixels per second.
    void scroll(float speed);

    // How often sound effect `id` played since the last clearSounds().
    int soundCount(int id) const;
    void clearSounds() { audio->events.clear(); }
    // The hero's bounding box bottom and left edges.
    float heroBottom() const { return hero->getBoundingBox().minY(); }

    engine::Scene* scene = nullptr;
    VXMapLayer* map = nullptr;
    VXActor* hero = nullptr;
};

// The same with one long road from x 0, which most hero cases run on.
class HeroOnRoad : public HeroTrack {
  protected:
    void SetUp() override {
        HeroTrack::SetUp();
        road = addRoad(0.0f, 12);
    }

    // A hero of `type` standing on the road at x 250, settled.
    void standing(int type = 0) {
        makeHero(type);
        standOn(road, 250.0f);
        step(2);
    }

    VXRoad* road = nullptr;
};

// The animation the hero's armature plays now.
std::string currentAnimation(VXActor* hero);

}  // namespace herotest

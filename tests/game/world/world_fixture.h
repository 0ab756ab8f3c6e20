#pragma once
// A running scene with a real map layer on the real asset pack, for the world's tests. The map's
// parent is a plain layer standing in for the run's control layer; the hero, where a test needs
// one, is a plain node.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Particles.h"
#include "engine/Types.h"
#include "testkit.h"
#include "world/VXBox.h"
#include "world/VXMapLayer.h"
#include "world/VXRoad.h"

namespace worldtest {

// Sizes of the asset pack (docs/assets.md) that the expected values below are built from.
inline constexpr float kCapWidth = 48.0f;
inline constexpr float kTileWidth = 72.0f;
inline constexpr float kTileHeight = 170.0f;
inline constexpr float kCoinSize = 30.0f;
// A road of n middle tiles.
constexpr float roadWidth(int tiles) {
    return 2.0f * kCapWidth + kTileWidth * static_cast<float>(tiles);
}

class WorldTest : public testkit::EngineTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A map layer on the stand-in control layer in the running scene: its step and actions run
    // with every frame that a test steps.
    VXMapLayer* makeMap();
    // Takes every box off the track (as the hero's track tests do) and keeps the generator from
    // adding roads until a test moves roadEndX back.
    void clearTrack();
    // A road built as the generator builds it, with its left end at `left` and its top on its
    // top line, on the track.
    VXRoad* addRoad(int tiles, int hight, float left = 900.0f);
    // A box from the map's createBoxWithType at `at`, in the batch.
    VXBox* addBox(int type, engine::Vec2 at, int z = 20);

    // The boxes on the track of `type` (every type when `type` is kAnyType), in track order.
    static constexpr int kAnyType = 1000;
    std::vector<VXBox*> boxes(int type = kAnyType) const;
    std::size_t countOf(int type) const { return boxes(type).size(); }
    // The particle systems of effect batch `batch` that are playing now.
    std::vector<engine::ParticleSystem*> activeSystems(int batch) const;
    // How often the sound file `file` ("res/sound/plane.mp3") has played as an effect.
    int soundCount(const std::string& file) const;

    engine::Scene* scene = nullptr;
    // Stands in for the run's control layer (the banner's parent).
    engine::Layer* control = nullptr;
    VXMapLayer* map = nullptr;
};

}  // namespace worldtest

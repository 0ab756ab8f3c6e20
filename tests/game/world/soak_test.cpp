// The map alone for half an hour of play at the hardest level, through several gold areas, with
// a stand-in for the hero that takes what reaches it: the track must stay bounded (everything
// that leaves is recycled, coins come back from the pool) and nothing may leak.

#include <algorithm>
#include <vector>

#include "world_fixture.h"

namespace worldtest {
namespace {

class SoakTest : public WorldTest {};

TEST_F(SoakTest, ThirtyMinutesAtLevelNineThroughGoldAreasKeepTheTrackBounded) {
    ASSERT_NE(makeMap(), nullptr);
    map->runDistance = 9.0f * 16000.0f;
    engine::Node* hero = engine::Node::create();
    hero->setPosition(250.0f, 200.0f);
    control->addChild(hero);

    constexpr float kDt = 1.0f / 30.0f;
    constexpr int kFramesPerMinute = 60 * 30;
    constexpr int kMinutes = 30;
    std::size_t mostOnTrack = 0;
    std::size_t mostInPool = 0;
    int goldAreas = 0;
    float lastDistance = map->runDistance;

    for (int frame = 0; frame < kMinutes * kFramesPerMinute; ++frame) {
        const int second = frame / 30;
        // A gold area every four minutes, for twelve seconds.
        if (frame % (4 * kFramesPerMinute) == 2 * kFramesPerMinute) {
            map->showGoldArea();
            ++goldAreas;
        } else if (frame % (4 * kFramesPerMinute) == 2 * kFramesPerMinute + 12 * 30) {
            map->fromGoldAreaBackToNormalRoad();
        }
        // A spring boost now and then.
        if (frame % (45 * 30) == 0) {
            map->extraSpeed(0.5f, 2000);
        }
        stepDt(kDt);

        // The hero takes what reaches it: coins and props, and it breaks what it runs into.
        for (VXBox* box : *map->getBoxArray()) {
            if (box->getIsRemove() || box->getType() <= 3) {
                continue;
            }
            const float x = box->getPositionX();
            if (box->getType() == 11 && x < 400.0f && x > 300.0f && second % 7 == 0) {
                box->flyToAim(hero);
            } else if (x < 250.0f && box->getIsPervious() && box->getType() >= 11) {
                box->setIsGiveCoin(true);
                box->remove();
            } else if (x < 250.0f && !box->getIsPervious()) {
                box->showBombEffect();
            }
        }

        ASSERT_EQ(map->getMapLevel(), 9);
        if (!map->getIsMapStop()) {  // a boost waits out the gold area's standstill
            ASSERT_LE(map->getSpeed(), 800.0f);
        }
        ASSERT_GE(map->runDistance, lastDistance);
        lastDistance = map->runDistance;
        mostOnTrack = std::max(mostOnTrack, map->getBoxArray()->size());
        mostInPool = std::max(mostInPool, map->getBoxFreeArray()->size());
        for (VXBox* pooled : *map->getBoxFreeArray()) {
            ASSERT_EQ(pooled->getType(), 11);
            ASSERT_EQ(pooled->getParent(), nullptr);
            ASSERT_FALSE(pooled->getIsRemove() || pooled->getIsFlyToDie());
        }
    }

    EXPECT_GE(goldAreas, 7);
    EXPECT_GT(map->runDistance, 9.0f * 16000.0f + 30.0f * 60.0f * 450.0f);
    // Two screens of the densest track hold a few hundred boxes; a leak of the recycling would
    // grow with every minute instead.
    EXPECT_LT(mostOnTrack, 400u);
    EXPECT_LT(mostInPool, 400u);
    // Nothing the map made outlives it.
    map->removeFromParent();
}

}  // namespace
}  // namespace worldtest

// A whole run on the real generated map: the hero steered by a simple scripted jumper, brought
// back flying whenever it dies, for many simulated minutes. Nothing may crash or leak, the track
// must keep recycling what it leaves behind, and distance and score must keep growing.

#include <algorithm>
#include <cmath>
#include <limits>

#include "StepOrder.h"
#include "engine/Stage.h"
#include "hero_track.h"

namespace herotest {
namespace {

// Simulated length of the run at 60 frames a second; ten minutes take about 15 s of real time
// under the sanitizers.
constexpr int kSoakMinutes = 10;
constexpr int kFramesPerMinute = 60 * 60;

bool isRoad(int type) {
    return type >= 1 && type <= 3;
}

// Looks at the track ahead the way a hurried player would: jump at road ends and obstacles, air
// jump when falling into a gap, slide under bars and planes.
class ScriptedJumper {
  public:
    void play(VXActor* hero, VXMapLayer* map) {
        const engine::Rect body = hero->getBoundingBox();
        const float midX = body.midX();
        // Look further ahead the faster the world goes.
        const float reach = 20.0f + map->getSpeed() * 0.06f;

        const engine::Rect* under = nullptr;
        engine::Rect underRect;
        float nextRoadTop = std::numeric_limits<float>::lowest();
        float nextRoadLeft = std::numeric_limits<float>::max();
        bool obstacle = false;
        bool overhead = false;
        for (VXBox* box : *map->getBoxArray()) {
            if (box == nullptr || box->getIsRemove()) {
                continue;
            }
            const int type = box->getType();
            const engine::Rect r = box->getBoxRect();
            const bool ahead = r.maxX() > body.minX() && r.minX() - body.maxX() < reach;
            if (isRoad(type)) {
                if (r.minX() <= midX && r.maxX() >= midX) {
                    // Roads overlap: the highest one under the hero carries it.
                    if (under == nullptr || r.maxY() > underRect.maxY()) {
                        underRect = r;
                        under = &underRect;
                    }
                } else if (r.minX() > midX && r.minX() < nextRoadLeft) {
                    nextRoadLeft = r.minX();
                    nextRoadTop = r.maxY();
                }
                // A higher road starting ahead is a wall to jump onto.
                obstacle = obstacle || (ahead && r.minX() > body.minX() && r.maxY() > body.minY());
            } else if ((type >= 4 && type <= 6) || type == 0 || type == 8 || type == 19 ||
                       type == 20) {
                obstacle = obstacle || (ahead && r.maxY() > body.minY());
            } else if (type == 9 || type == 10 || type == 7) {
                // Measured against the standing height, or a slide would end under the bar.
                overhead = overhead || (ahead && r.minY() < body.minY() + kHeroHeight &&
                                        r.maxY() > body.minY());
            }
        }

        const int state = hero->getActorState();
        if (hero->getIsOnLand()) {
            if (state == 6) {
                if (!overhead) {
                    hero->slideOver();
                }
            } else if (overhead) {
                hero->slide();
            } else if (obstacle || (under != nullptr && under->maxX() - body.maxX() < reach)) {
                hero->jump(0.0f);
                ++jumps;
            }
        } else if (hero->getSpeed() < 0.0f && under == nullptr &&
                   body.minY() < nextRoadTop + 30.0f &&
                   hero->getJumpCount() < hero->getMaxJumpTimes()) {
            hero->jump(0.0f);
            ++jumps;
        }
    }

    int jumps = 0;
};

class HeroSoakTest : public testkit::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        loadRunAssets();
    }
};

TEST_F(HeroSoakTest, TenMinutesOnTheGeneratedTrack) {
    ASSERT_FALSE(HasFatalFailure());
    engine::Scene* scene = engine::Scene::create();
    engine::Stage::instance().runWithScene(scene);
    VXMapLayer* map = VXMapLayer::create();
    ASSERT_NE(map, nullptr);
    scene->addChild(map);
    map->reset();
    VXActor* hero = VXActor::createActor(0);
    ASSERT_NE(hero, nullptr);
    hero->setMapLayer(map);
    hero->setPosition(150.0f, 90.0f);
    scene->addChild(hero);

    ScriptedJumper jumper;
    int deaths = 0;
    float lastDistance = 0.0f;
    int lastScore = 0;
    std::size_t mostBoxes = 0;
    for (int minute = 1; minute <= kSoakMinutes; ++minute) {
        for (int frame = 0; frame < kFramesPerMinute; ++frame) {
            if (hero->getActorState() == 8) {
                // Brought back as the revival does it.
                ++deaths;
                hero->setPosition(275.0f, 340.0f);
                hero->setActorState(4);
                hero->updateState(5, true);
                hero->fly(2.0f, false);
                hero->updateHp(1);
                hero->scheduleUpdate(step_order::kHero);
            } else if (!hero->getIsFlying()) {
                jumper.play(hero, map);
            }
            step();
            const engine::Vec2 p = hero->getPosition();
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << "minute " << minute;
            ASSERT_TRUE(std::isfinite(hero->getSpeed()));
            const int state = hero->getActorState();
            ASSERT_TRUE(state == 0 || state == 1 || state == 2 || state == 4 || state == 5 ||
                        state == 6 || state == 8)
                << state;
            ASSERT_GE(hero->getHp(), 0);
            ASSERT_LE(hero->getHp(), 1);
            mostBoxes = std::max(mostBoxes, map->getBoxArray()->size());
        }
        SCOPED_TRACE(minute);
        EXPECT_GT(map->runDistance, lastDistance);
        EXPECT_GT(hero->getScore(), lastScore);
        lastDistance = map->runDistance;
        lastScore = hero->getScore();
    }
    // At least the base speed the whole time.
    EXPECT_GT(map->runDistance, 450.0f * 60.0f * static_cast<float>(kSoakMinutes));
    EXPECT_GT(jumper.jumps, 0);
    // What scrolled out is recycled: the track holds only what is near the screen.
    EXPECT_LT(mostBoxes, 1000u);
    RecordProperty("deaths", deaths);
    RecordProperty("jumps", jumper.jumps);
    RecordProperty("most_boxes", static_cast<int>(mostBoxes));
    RecordProperty("score", hero->getScore());
}

}  // namespace
}  // namespace herotest

// A brick sinks under a hero that stands on it: every frame of contact starts another move of the
// game's brick, and the moves add up, so the brick goes down faster the longer the hero stays.
// The replica must follow the game's own brick frame by frame, or the fairness search's hero
// parts from the recorded one on such a brick and its verdict is about another run.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "BotPlanner.h"
#include "Display.h"
#include "engine/Stage.h"
#include "session_kit.h"
#include "world/VXBox.h"

namespace {

using desktop::PlanTrack;
using desktop::TrackRun;
namespace sim = desktop::sim;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kFrames = 60;

// Frames of the replica's hero on a brick of the game, the brick moved by the game's own sink
// each time the replica's frame starts one; false at the first frame the two bricks part.
bool followsTheGamesBrick(float brickY, int& sinkFrames) {
    VXBox* brick = VXBox::createBox(world::kBoxBrick);
    if (brick == nullptr) {
        std::printf("no brick\n");
        return false;
    }
    engine::RefPtr<VXBox> hold(brick);
    brick->setPosition(300.0f, brickY);
    const sim::Box start = sim::snapshotBox(*brick, 0);

    sim::Hero hero;
    hero.art = {180.0f, 220.0f};
    sim::changeContentSize(hero, 0);
    const float bottom = start.pos.y - start.size.height / 2.0f;
    // Just under the brick, its head in it, as a hero that jumped into a brick over a gap: it is
    // pushed down and bounces up into the brick again, frame after frame, as the brick sinks.
    hero.pos = {300.0f, bottom - hero.size.height / 2.0f + 4.0f};
    TrackRun run;
    run.hero = hero;
    run.motion.speed = 0.0f;
    run.motion.baseSpeed = 0.0f;
    PlanTrack track;
    // The map stands still: only the sinking moves the brick.
    const std::vector<float> still(kFrames, 0.0f);
    track.build(hero, {start}, {}, run.motion, still, still, 1.0e9f, kDt, kDesignSize.width);
    run.motion = track.motion;

    engine::ActionManager& actions = engine::Stage::instance().actions();
    std::vector<sim::Box> near;
    sinkFrames = 0;
    for (int k = 0; k < kFrames; ++k) {
        // The game steps its actions before the frame's updates.
        actions.update(kDt);
        const float game = brick->getPositionY();
        const float replica = desktop::sunkY(track, run, 0, k, start.pos.y);
        // The engine adds the moves one after the other, the replica sums them: they may part
        // in the float's last bits, not by a visible fraction of a pixel.
        if (std::fabs(game - replica) > 1.0e-3f) {
            std::printf("frame %d: the game's brick at y %.6f, the replica's at %.6f (%d sinks)\n",
                        k, static_cast<double>(game), static_cast<double>(replica), run.sinkCount);
            return false;
        }
        sim::StepEvents events;
        bool trouble = false;
        if (!desktop::advance(track, run, k, sim::Input::None, events, near, trouble)) {
            break;  // carried under the screen's bottom with the brick
        }
        if (events.sinkBox == 0) {
            // The hero touched the brick in this frame: the game's collision sinks it.
            brick->showLandEffect();
            actions.resumeTarget(brick);
            ++sinkFrames;
        }
    }
    actions.removeAllActionsFromTarget(brick);
    return true;
}

TEST(BrickSink, TheReplicaFollowsTheGamesBrickFrameAfterFrame) {
    // Two heights: the moves take the seconds of the brick's top, so they add up differently.
    for (const float y : {300.0f, 240.0f}) {
        SCOPED_TRACE("brick at y " + std::to_string(y));
        EXPECT_TRUE(balancetest::inChild([y] {
            balancetest::TestSession test(1);
            int sinkFrames = 0;
            const bool same = followsTheGamesBrick(y, sinkFrames);
            std::printf("%d frames of the hero on the brick\n", sinkFrames);
            // One frame on the brick would not show the moves adding up.
            return same && sinkFrames > 3;
        }));
    }
}

}  // namespace

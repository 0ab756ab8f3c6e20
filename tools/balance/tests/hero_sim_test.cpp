// The hero replica against the game itself: the same state, the same boxes and the same finger
// changes must give the same hero, to the last bit, frame after frame. A player presses the
// buttons at pseudo-random moments so that every kind of contact comes up (landings, bounces,
// springs, bars, blocks, spikes, planes, props); every frame the replica starts from the game's
// own state and is compared with the game after its frame.

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "ButtonMap.h"
#include "Display.h"
#include "GameData.h"
#include "HeroSim.h"
#include "engine/Events.h"
#include "player/VXActor.h"
#include "run/VXControlLayer.h"
#include "session_kit.h"
#include "world/VXBox.h"
#include "world/VXMapLayer.h"

namespace {

using desktop::sim::Input;

struct Fingers {
    bool jump = false;
    bool slide = false;
};

// A small generator of the test's own, so the game's random source is left alone.
struct Lcg {
    uint64_t state;
    double next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
};

void press(desktop::Session& session, const desktop::ButtonSpot& spot, bool down) {
    desktop::InputEvent e;
    e.kind = desktop::InputEvent::Kind::Touch;
    e.phase = down ? engine::TouchPhase::Began : engine::TouchPhase::Ended;
    e.id = spot.touchId;
    e.x = spot.x;
    e.y = spot.y;
    session.queue(e);
}

struct Counts {
    int compared = 0;
    int contacts = 0;  // frames in which a solid box other than a road was touched
    int mismatches = 0;
};

// Plays one run with pseudo-random presses and compares every frame; false on a mismatch.
bool compareRun(int heroType, uint64_t seed, int frames, Counts& counts) {
    balancetest::TestSession test(seed);
    if (!test.startRun(0, heroType)) {
        std::printf("no run started\n");
        return false;
    }
    desktop::Session& session = test.session();
    Lcg lcg{seed * 977 + static_cast<uint64_t>(heroType)};
    Fingers fingers;
    desktop::sim::Motion motion;
    motion.baseSpeed = static_cast<float>(BASE_SPEED);
    int knownBoost = 0;  // frames of a spring boost the replica started
    desktop::sim::PowerClock power;
    const float dt = static_cast<float>(1.0 / 60.0);
    for (int frame = 0; frame < frames; ++frame) {
        VXControlLayer* control = balancetest::control();
        VXActor* actor = balancetest::actor();
        VXMapLayer* map = balancetest::map();
        if (control == nullptr || actor == nullptr || map == nullptr || control->isDead) {
            break;
        }
        // A boost the replica did not start (a flight's) runs out of sight of the comparison.
        const bool comparable = !control->isPaused && !map->getIsMapStop() &&
                                !actor->getIsFlying() &&
                                (map->getActionByTag(kMapBoostTag) == nullptr || knownBoost > 0);

        desktop::sim::Hero hero = desktop::sim::snapshotHero(*actor, control);
        hero.hugeFrames = power.hugeFramesLeft(session.frame());
        hero.jumpHeld = fingers.jump;
        hero.slideHeld = fingers.slide;

        // The player's move for this frame: at most one finger change.
        Input input = Input::None;
        const double r = lcg.next();
        if (r < 0.05) {
            input = fingers.jump ? Input::JumpUp : Input::JumpDown;
        } else if (r < 0.08) {
            input = fingers.slide ? Input::SlideUp : Input::SlideDown;
        }
        if (input == Input::JumpDown || input == Input::JumpUp) {
            fingers.jump = input == Input::JumpDown;
            press(session, desktop::kJumpButton, fingers.jump);
        } else if (input == Input::SlideDown || input == Input::SlideUp) {
            fingers.slide = input == Input::SlideDown;
            press(session, desktop::kSlideButton, fingers.slide);
        }
        std::vector<desktop::sim::Box> boxes;
        // Held, so boxes the map lets go of in this frame can still be asked.
        std::vector<engine::RefPtr<VXBox>> real;
        // A sinking brick moves down within the frame, which the replica's frame leaves to its
        // caller (the look ahead has it sink): such frames are played but not compared.
        bool sinking = false;
        for (VXBox* box : *map->getBoxArray()) {
            if (box != nullptr && !box->getIsRemove() && !box->getIsFlyToDie()) {
                boxes.push_back(
                    desktop::sim::snapshotBox(*box, static_cast<uint32_t>(real.size())));
                real.emplace_back(box);
                sinking = sinking || (box->getType() == world::kBoxBrick &&
                                      box->getNumberOfRunningActions() > 0);
            }
        }
        motion.speed = map->getSpeed();
        motion.boostFrames = knownBoost;
        motion.springBoost =
            static_cast<float>(g_nCurMode == kModeBounty ? kSpringBoostBounty : kSpringBoost);
        desktop::sim::StepEvents events;
        std::vector<desktop::sim::Box> moved = boxes;
        desktop::sim::stepFrame(hero, moved, motion, input, dt, kDesignSize.width, events);
        knownBoost = motion.boostFrames;

        session.tick();
        power.observe(*actor, session.frame());
        if (!comparable || sinking || events.flightProp || actor->getIsFlying() ||
            balancetest::actor() != actor) {
            continue;
        }
        ++counts.compared;
        const auto& pos = actor->getPosition();
        const auto& size = actor->getContentSize();
        bool same =
            pos == hero.pos && size == hero.size && actor->getSpeed() == hero.speed &&
            actor->getActorGravity() == hero.gravity && actor->getActorState() == hero.state &&
            actor->getJumpCount() == hero.jumpCount && actor->getIsOnLand() == hero.onLand &&
            actor->getIsOnBlock() == hero.onBlock && actor->getHp() == hero.hp &&
            actor->getIsWithDefense() == hero.shield && actor->getIsHuge() == hero.huge &&
            control->pendingSlide == hero.pendingSlide && map->getSpeed() == motion.speed;
        int contact = 0;
        for (int i = 0; i < events.removedCount; ++i) {
            VXBox* box = real[events.removed[i]].get();
            same = same && box->getIsRemove();
            contact =
                contact != 0 || (!box->getIsPervious() && box->getType() > world::kBoxGoldRoad) ? 1
                                                                                                : 0;
        }
        for (std::size_t i = 0; i < real.size(); ++i) {
            VXBox* box = real[i].get();
            if (box->getIsRemove() && !box->getIsPervious() &&
                box->getType() > world::kBoxGoldRoad) {
                bool predicted = false;
                for (int k = 0; k < events.removedCount; ++k) {
                    predicted = predicted || events.removed[k] == i;
                }
                same = same && predicted;
                contact = 1;
            }
        }
        counts.contacts += contact != 0 || events.spring || events.hit ? 1 : 0;
        if (!same) {
            ++counts.mismatches;
            std::printf(
                "hero %d seed %llu frame %d: game (%.9g, %.9g) %gx%g v %.9g g %g state %d jumps %d "
                "land %d block %d hp %d, replica (%.9g, %.9g) %gx%g v %.9g g %g state %d jumps %d "
                "land %d block %d hp %d; map speed %.9g / %.9g; shield %d/%d huge %d/%d "
                "pending %d/%d removed %d\n",
                heroType, static_cast<unsigned long long>(seed), frame, static_cast<double>(pos.x),
                static_cast<double>(pos.y), static_cast<double>(size.width),
                static_cast<double>(size.height), static_cast<double>(actor->getSpeed()),
                static_cast<double>(actor->getActorGravity()), actor->getActorState(),
                actor->getJumpCount(), actor->getIsOnLand(), actor->getIsOnBlock(), actor->getHp(),
                static_cast<double>(hero.pos.x), static_cast<double>(hero.pos.y),
                static_cast<double>(hero.size.width), static_cast<double>(hero.size.height),
                static_cast<double>(hero.speed), static_cast<double>(hero.gravity), hero.state,
                hero.jumpCount, hero.onLand, hero.onBlock, hero.hp,
                static_cast<double>(map->getSpeed()), static_cast<double>(motion.speed),
                actor->getIsWithDefense(), hero.shield, actor->getIsHuge(), hero.huge,
                control->pendingSlide, hero.pendingSlide, events.removedCount);
            return false;
        }
    }
    return true;
}

struct Case {
    int hero;
    uint64_t seed;
};

TEST(HeroSim, MatchesTheGameFrameByFrameForEveryHero) {
    // Enough runs that landings, bounces, springs, bars, blocks and hits all come up.
    const Case cases[] = {{0, 3}, {0, 4}, {0, 5}, {0, 6}, {1, 3}, {1, 4},
                          {1, 5}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {2, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE("hero " + std::to_string(c.hero) + " seed " + std::to_string(c.seed));
        EXPECT_TRUE(balancetest::inChild([&] {
            Counts counts;
            const bool ok = compareRun(c.hero, c.seed, 6000, counts);
            std::printf("hero %d seed %llu: %d frames compared, %d with contacts\n", c.hero,
                        static_cast<unsigned long long>(c.seed), counts.compared, counts.contacts);
            // A run that ended at once would prove nothing.
            return ok && counts.compared > 60;
        }));
    }
}

}  // namespace

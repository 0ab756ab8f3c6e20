// Faults of the game that the economy simulation ran into, held as tests.
//
// A hero carried off the left edge loses its last hit point; if it is flying then, the request
// for the dead state is refused (a flight keeps its state). The hero's step once stopped at the
// refused request, so when the flight ended the hero hung off screen with no hit points, never
// dead, and the run went on for ever. The simulation met it in a normal run (a flight prop taken
// at x -28 while the hero was being carried off).

#include <gtest/gtest.h>

#include "player/VXActor.h"
#include "run/VXControlLayer.h"
#include "session_kit.h"

namespace {

TEST(EndlessRun, AHeroCarriedOffTheEdgeWhileFlyingDiesAfterAll) {
    EXPECT_TRUE(balancetest::inChild([] {
        balancetest::TestSession test(7);
        if (!test.startRun(0, 0)) {
            std::printf("no run started\n");
            return false;
        }
        desktop::Session& session = test.session();
        // Half a second in, the hero on the first road.
        for (int i = 0; i < 30; ++i) {
            session.tick();
        }
        VXActor* hero = balancetest::actor();
        if (balancetest::control()->isDead) {
            std::printf("the hero died before the flight\n");
            return false;
        }
        // Carried off the edge (the simulation saw it at x -28 as a giant form ended), and a
        // flight taken there, as the fly prop starts one.
        hero->setPositionX(-40.0f);
        hero->setActorState(kHeroRunning);
        hero->updateState(kHeroFlying, true);
        hero->fly(8.0f, false);
        // The flight's eight seconds and two more.
        for (int i = 0; i < 600; ++i) {
            session.tick();
            if (balancetest::control()->isDead) {
                return true;
            }
        }
        std::printf("after 10 s: state %d, hit points %d, x %.1f, not dead\n",
                    hero->getActorState(), hero->getHp(), hero->getPositionX());
        return false;
    }));
}

}  // namespace

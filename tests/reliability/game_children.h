#pragma once
// The game's own code in child processes that the kill tests kill, and the script of stored
// changes they play. The test executable becomes one of these when started with its flag (see
// main.cpp).

#include <cstdint>
#include <memory>
#include <string>

#include "engine/Services.h"

namespace reliability {

// A real first launch: the application launched on the asset pack in DATA_DIR, frames run as
// fast as they go; reports kChildReady at once, kFirstLaunchDone once the first-launch store is
// written, and never ends.
inline constexpr char kFirstLaunchChildFlag[] = "--first-launch-child";
inline constexpr uint32_t kFirstLaunchDone = 1;
int runFirstLaunchChild(int argc, char** argv, int reportFd);

// The play script of `SEED` on the store in DATA_DIR: reports kChildReady, then the index of
// every finished step, and never ends.
inline constexpr char kPlayChildFlag[] = "--play-child";
int runPlayChild(int argc, char** argv, int reportFd);

// A first launch on a store whose file this process may not read: as root it first becomes
// nobody. Ends with status 0 once the game has saved.
inline constexpr char kLockedOutChildFlag[] = "--locked-out-child";
int runLockedOutChild(int argc, char** argv);

// Every change of a player's stored values that the menus and the results make, through the
// game's own handlers, one a step, chosen from a seeded sequence: props bought, heroes and pets
// upgraded, modes unlocked, achievements claimed, a run's results and a revival paid, bounty
// rewards, the daily sign-in counted and its reward claimed. Where a change cannot happen again
// (a mode unlocked, an achievement claimed) a step puts it back with one write.
//
// The same seed from the same store gives the same stores step by step, in any process.
class PlayScript {
  public:
    // The services the script runs on: a clock of its own, seeded random sources, the asset
    // pack of the source tree, no sound. The settings store is left as it is.
    static void installServices(uint64_t seed);

    // Builds the screens it plays on (which writes what building them writes: the sign-in).
    explicit PlayScript(uint64_t seed);
    ~PlayScript();
    PlayScript(const PlayScript&) = delete;
    PlayScript& operator=(const PlayScript&) = delete;

    // One change; what it was, for messages.
    std::string step();

  private:
    struct Screens;
    std::unique_ptr<Screens> screens_;
    engine::SeededRandom choice_;
};

}  // namespace reliability

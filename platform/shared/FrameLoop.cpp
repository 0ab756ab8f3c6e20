/*
 * Drives a game one frame at a time around an optional display and optional steps, either of which
 * can end the loop.
 */
#include "FrameLoop.h"

namespace front {

void runFrames(FrameGame& game, FrameDisplay* display, FrameSteps* steps, uint64_t frameLimit) {
    while (!game.stopRequested() && (frameLimit == 0 || game.frame() < frameLimit)) {
        if (display != nullptr && !display->pollInput(game)) {
            return;
        }
        if (steps != nullptr && !steps->beforeTick(game)) {
            return;
        }
        game.tick();
        if (display != nullptr) {
            display->afterTick(game);
        }
        // Ending here skips present(), so the frame just ticked is not shown.
        if (steps != nullptr && !steps->afterTick(game)) {
            return;
        }
        if (display != nullptr) {
            display->present(game.inBackground());
        }
    }
}

}  // namespace front

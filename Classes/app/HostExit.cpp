/*
 * Asks the host activity to leave the game; when that call reports failure, it just logs and the
 * game goes on.
 */
#include "HostExit.h"

#include "engine/Services.h"

void exitGame() {
    if (!engine::Services::instance().host().callStaticVoidMethod(kHostClass, kHostExitMethod,
                                                                  kHostExitSignature)) {
        engine::log("exitGame: the host offers no %s.%s%s; staying in the game", kHostClass,
                    kHostExitMethod, kHostExitSignature);
    }
}

/*
 * Answers a host call only when class, method and signature all match the exit request, which
 * raises the session's flag.
 */
#include "DesktopHost.h"

#include "HostExit.h"

namespace desktop {

bool DesktopHost::callStaticVoidMethod(const std::string& className, const std::string& method,
                                       const std::string& signature) {
    if (className == kHostClass && method == kHostExitMethod && signature == kHostExitSignature) {
        *exit_ = true;
        return true;
    }
    return false;
}

}  // namespace desktop

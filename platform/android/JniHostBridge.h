#pragma once
// The engine's host bridge on Android: calls a static method of a class of the host app through
// JNI, from whatever thread the game runs on (a thread the VM does not know is attached on its
// first call and detached when it ends).
//
// A call that cannot be made (no VM, unknown class or method, a signature the bridge cannot
// pass, a Java exception) has no effect, leaves no Java exception pending and returns false. Each
// such failure is logged once per target and reason, so a back key pressed again and again on a
// host without the method does not flood the log.

#include <mutex>
#include <set>
#include <string>

#include "engine/Services.h"

namespace runa::android {

class JniHostBridge : public engine::HostBridge {
  public:
    // True when the method ran and returned normally.
    bool callStaticVoidMethod(const std::string& className, const std::string& method,
                              const std::string& signature) override;

  private:
    // Logs `problem` for the call unless the same target already failed for the same reason.
    void reportOnce(const std::string& target, const std::string& reason,
                    const std::string& problem);

    std::mutex mutex_;
    std::set<std::string> reported_;  // "target|reason" of every failure logged so far; empty
};

}  // namespace runa::android

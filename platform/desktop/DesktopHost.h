#pragma once
// The host bridge of the desktop: the game's request to leave ("exitGame" on the host class)
// ends the session; every other host method is absent.

#include <string>

#include "engine/Services.h"

namespace desktop {

class DesktopHost : public engine::HostBridge {
  public:
    // `exitFlag` is set when the game asks to leave; it must outlive the bridge.
    explicit DesktopHost(bool* exitFlag) : exit_(exitFlag) {}

    bool callStaticVoidMethod(const std::string& className, const std::string& method,
                              const std::string& signature) override;

  private:
    bool* exit_;
};

}  // namespace desktop

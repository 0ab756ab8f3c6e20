#pragma once
// The application object a game derives from: the screen it is made for, and what it does when
// it starts, when it goes to the background and when it comes back. Front ends call these.

#include <string>

#include "engine/Stage.h"
#include "engine/Types.h"

namespace engine {

// What a game asks of the screen, as plain data: front ends read it to open their window, the
// game's launch applies it to the stage.
struct DisplaySettings {
    // The window's title where there is one.
    std::string title;
    // The area every position is laid out in, in points; a window starts at this size.
    Size designSize;
    // How the design area is fitted to the screen.
    ResolutionPolicy fit = ResolutionPolicy::ExactFit;
    // Seconds from one frame to the next.
    double frameInterval = 1.0 / 60.0;
};

class Application {
  public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The one live application, or null.
    static Application* getInstance();

    virtual DisplaySettings displaySettings() const = 0;
    // Starts the game; returns whether it could.
    virtual bool launch() = 0;
    virtual void enterBackground() = 0;
    virtual void enterForeground() = 0;
};

}  // namespace engine

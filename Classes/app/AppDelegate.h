#pragma once
// The application object: configures the display at launch, restores the hearts, runs the
// first scene, and saves the hearts when the app goes to the background.

#include "Display.h"
#include "engine/Application.h"

class AppDelegate : public engine::Application {
  public:
    // Display settings the game is laid out for.
    static constexpr double kFrameInterval = 1.0 / 60.0;

    AppDelegate() = default;
    ~AppDelegate() override = default;

    // RGBA 8 bits each, depth 24, stencil 8.
    void initGLContextAttrs() override;
    // Always succeeds.
    bool applicationDidFinishLaunching() override;
    // Stops the frame loop, then writes the hearts and flushes the store.
    void applicationDidEnterBackground() override;
    // Restarts the frame loop; nothing else.
    void applicationWillEnterForeground() override;
};

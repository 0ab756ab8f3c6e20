#pragma once
// The application object: the display the game is made for, and the launch that sets it up,
// restores the hearts and runs the first scene; going to the background saves the hearts.

#include "Display.h"
#include "engine/Application.h"

class RunaApp : public engine::Application {
  public:
    RunaApp() = default;
    ~RunaApp() override = default;

    // "QWMD", 800 x 480 design points fitted exactly, 60 frames a second.
    engine::DisplaySettings displaySettings() const override;
    // Always succeeds.
    bool launch() override;
    // Stops the frame loop, then writes the hearts and flushes the store.
    void enterBackground() override;
    // Restarts the frame loop; nothing else.
    void enterForeground() override;
};

#pragma once
// The one frame loop of every front end: the phone, the desktop window and the headless runner.
// A frame: the window's input (none headless), what the front end does before the game's frame
// (the bot's look at the screen), the game's frame, what follows it (taps let go, screenshots,
// the progress watch), then the picture shown and the wait for the next frame's turn.

#include <cstdint>

#include "Input.h"

namespace front {

// The game as the loop drives it.
class FrameGame : public InputSink {
  public:
    // Input, then one frame of the engine.
    virtual void tick() = 0;
    // Frames ticked so far.
    virtual uint64_t frame() const = 0;
    // The game asked to stop (the desktop's "exitGame"; on the phone the host ends the activity
    // instead, and the window hears of it).
    virtual bool stopRequested() const = 0;
    virtual bool inBackground() const = 0;
};

// A window: input in, pictures out, at its own pace.
class FrameDisplay {
  public:
    virtual ~FrameDisplay() = default;
    // Hands the input that came since the last frame to `game`; false when the loop must end
    // (the window was closed, the system ends the app).
    virtual bool pollInput(FrameGame& game) = 0;
    // After the game's frame: the input that belongs to the next one (taps let go).
    virtual void afterTick(FrameGame& game) = 0;
    // Shows the frame (not while the app is in the background) and waits for the next one.
    virtual void present(bool inBackground) = 0;
};

// What a front end does around each frame; both may end the loop by returning false.
class FrameSteps {
  public:
    virtual ~FrameSteps() = default;
    virtual bool beforeTick(FrameGame& game) = 0;
    virtual bool afterTick(FrameGame& game) = 0;
};

// Runs frames until the game asks to stop, `frameLimit` frames have run (0: no limit), the
// display or a step ends it.
void runFrames(FrameGame& game, FrameDisplay* display, FrameSteps* steps, uint64_t frameLimit);

}  // namespace front

#pragma once
// Runs the application frame by frame, the same way on the phone, in the desktop window and in
// the headless runner: its launch hook, then frames of 1/60 s (the stage's interval), each
// delivering the input that came in since the last one. The app going to the background and
// coming back calls its hooks at once, in the order the events came, as a phone expects.

#include <cstdint>
#include <functional>
#include <vector>

#include "FrameLoop.h"
#include "Input.h"

namespace engine {
class Application;
}

namespace front {

class AppDriver : public FrameGame {
  public:
    // `app` must outlive the driver.
    explicit AppDriver(engine::Application& app) : app_(app) {}
    AppDriver(const AppDriver&) = delete;
    AppDriver& operator=(const AppDriver&) = delete;

    engine::Application& app() { return app_; }

    // Runs the launch hook once; its first scene enters in frame 0.
    void launch();
    bool launched() const { return launched_; }

    // Input for the coming frame; it is stamped with that frame's number.
    void queue(InputEvent event) override;
    // Events to deliver later, each in the frame it names (a replay, scripted taps).
    void schedule(std::vector<InputEvent> events);
    bool hasScheduled() const { return next_ < scheduled_.size(); }

    // One frame: the scheduled and queued input, then the engine's frame.
    void tick() override;
    // Frames ticked so far; the next tick is frame number frame().
    uint64_t frame() const override { return frame_; }
    // The app never asks the driver to stop: its host ends the process.
    bool stopRequested() const override { return false; }

    // The background and foreground hooks, now, when they change anything; stamped with the
    // coming frame.
    void changeLifecycle(InputEvent::Kind kind) override;
    bool inBackground() const override { return background_; }

    // Called with every event as it reaches the game (for a recording).
    std::function<void(const InputEvent&)> onDelivered;

  private:
    void deliver(InputEvent event);

    engine::Application& app_;
    bool launched_ = false;
    bool background_ = false;
    uint64_t frame_ = 0;
    std::vector<InputEvent> pending_;    // for the coming frame
    std::vector<InputEvent> scheduled_;  // sorted by frame
    std::size_t next_ = 0;               // first scheduled event not delivered yet
};

}  // namespace front

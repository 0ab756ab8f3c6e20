#pragma once
// One session of the game as the desktop runs it, with or without a window: the services
// installed, the application launched, then frames ticked one by one with their input. Every
// input goes through queue(), so a session can be recorded, and a recording played back gives
// the same frames, the same store and the same report.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Recording.h"
#include "RunWatch.h"
#include "RunaApp.h"
#include "engine/Audio.h"
#include "engine/Render.h"

namespace desktop {

class SimulatedClock;

struct SessionConfig {
    uint64_t seed = 1;
    // The simulated clock's start; none: the machine's clock (a person playing in the window).
    std::optional<int64_t> clockStartMicros;
    int fps = 60;
    std::string dataDir;                          // "" = the default per-user folder
    std::string resRoot;                          // the folder that holds res/
    std::unique_ptr<engine::AudioBackend> audio;  // null: no sound
    engine::RenderBackend* renderer = nullptr;    // not owned; may be null
    engine::Size frameSize = kDesignSize;         // the window's size in pixels
    bool recordInput = false;  // keep every input for recording(); it grows with play time
};

class Session {
  public:
    explicit Session(SessionConfig config);
    // Finishes the session if finish() was not called.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Installs the services and launches the application (its first scene enters in frame 0).
    void launch();

    // Replaces the first scene with a run of `mode` (0 normal, 1 fast, 2 bounty) with hero
    // `hero` (0..2) and pet `pet` (0..2, -1 none), the way the start menu and the pre-run scene
    // would set it up. For development and tests; call right after launch().
    void startRun(int mode, int hero, int pet);

    // Input for the coming frame; it is recorded with that frame's number.
    void queue(InputEvent event);
    // Events to deliver later, each in its own frame (a replay, taps from the command line).
    void schedule(std::vector<InputEvent> events);

    // One frame: this frame's input, then the engine's frame of 1/fps seconds.
    void tick();
    // Frames ticked so far; the next tick is frame number frame().
    uint64_t frame() const { return frame_; }
    bool exitRequested() const { return exit_; }
    bool inBackground() const { return background_; }
    // Whether scheduled events are still waiting.
    bool hasScheduled() const { return next_ < scheduled_.size(); }

    // Runs the application's background hook (hearts saved, store flushed), takes the report,
    // and ends the scene. Safe to call twice.
    void finish();
    bool finished() const { return finished_; }

    // Seed, clock start, frame rate, frames and, when the config asks for it, every input
    // delivered so far.
    const Recording& recording() const { return recording_; }
    // The report taken at finish (null before). `wallSeconds` is filled in by the caller.
    const nlohmann::json& report() const { return report_; }

    // Every run seen so far.
    const RunWatch& runWatch() const { return runs_; }

    // The name of the running scene: its node name, else its class name; "" without one.
    static std::string runningSceneName();

  private:
    void deliver(const InputEvent& event);

    SessionConfig config_;
    RunaApp app_;
    RunWatch runs_;
    SimulatedClock* clock_ = nullptr;  // owned by the services; null with the machine's clock
    bool launched_ = false;
    bool finished_ = false;
    bool exit_ = false;
    bool background_ = false;
    uint64_t frame_ = 0;
    std::vector<InputEvent> pending_;    // for the coming frame
    std::vector<InputEvent> scheduled_;  // sorted by frame
    std::size_t next_ = 0;               // first scheduled event not delivered yet
    Recording recording_;
    nlohmann::json report_;
};

// Every entry of a settings file's text as JSON: texts as strings (escapes undone, bytes that
// are not UTF-8 replaced by U+FFFD), whole numbers, decimals and booleans as such. Lines that do
// not parse are left out.
nlohmann::json storedValues(const std::string& settingsText);
// `bytes` with every byte that does not belong to a well-formed UTF-8 sequence replaced by
// U+FFFD.
std::string validUtf8(const std::string& bytes);

}  // namespace desktop

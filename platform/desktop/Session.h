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

#include "AppDriver.h"
#include "Recording.h"
#include "RunWatch.h"
#include "RunaApp.h"
#include "engine/Audio.h"
#include "engine/Render.h"

namespace engine {
class SettingsStore;
}

namespace desktop {

class SimulatedClock;
class CountedRandom;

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
    // Keep the save it started from, every input and a state check every simulated second for
    // recording(); the input grows with play time.
    bool recordInput = false;
    // The checks of the recording being replayed; the session compares its own with them.
    std::vector<StateCheck> expectedChecks;
};

class Session : public front::FrameGame {
  public:
    explicit Session(SessionConfig config);
    // Finishes the session if finish() was not called.
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Installs the services and launches the application (its first scene enters in frame 0).
    void launch();

    // Replaces the first scene with a run of `mode` (0 normal, 1 fast, 2 bounty) with hero
    // `hero` (0..2) and pet `pet` (0..2, -1 none), the way the start menu and the pre-run scene
    // would set it up; without a hero or pet, the save's own choice. A new save gets the first
    // launch's values first, so the choices are the ones that stay. For development and tests;
    // call right after launch().
    void startRun(int mode, std::optional<int> hero, std::optional<int> pet);

    // Input for the coming frame; it is recorded with that frame's number.
    void queue(InputEvent event) override { driver_.queue(event); }
    // Events to deliver later, each in its own frame (a replay, taps from the command line).
    void schedule(std::vector<InputEvent> events) { driver_.schedule(std::move(events)); }
    // The app going to the background or coming back, at once.
    void changeLifecycle(InputEvent::Kind kind) override { driver_.changeLifecycle(kind); }

    // One frame: this frame's input, then the engine's frame of 1/fps seconds.
    void tick() override;
    // Frames ticked so far; the next tick is frame number frame().
    uint64_t frame() const override { return driver_.frame(); }
    bool exitRequested() const { return exit_; }
    bool stopRequested() const override { return exit_; }
    bool inBackground() const override { return driver_.inBackground(); }
    // Whether scheduled events are still waiting.
    bool hasScheduled() const { return driver_.hasScheduled(); }

    // The first frame whose state differs from the expected check of that frame, if any.
    std::optional<uint64_t> firstDifference() const { return firstDifference_; }
    // The last frame before the first difference whose state matched an expected check (0:
    // none).
    uint64_t lastMatch() const { return lastMatch_; }

    // Runs the application's background hook (hearts saved, store flushed), takes the report,
    // and ends the scene. Safe to call twice.
    void finish();
    bool finished() const { return finished_; }

    // Seed, clock start, frame rate, frames and, when the config asks for it, the save it
    // started from, its start, its checks and every input delivered so far.
    const Recording& recording() const { return recording_; }
    // The report taken at finish (null before). `wallSeconds` is filled in by the caller.
    const nlohmann::json& report() const { return report_; }

    // Every run seen so far.
    const RunWatch& runWatch() const { return runs_; }

    // The name of the running scene: its node name, else its class name; "" without one.
    static std::string runningSceneName();

  private:
    void installServices();
    // A data folder that cannot be written: the store's entries kept in memory only.
    void keepInMemoryIfUnwritable();
    void check();

    SessionConfig config_;
    RunaApp app_;
    front::AppDriver driver_{app_};
    RunWatch runs_;
    SimulatedClock* clock_ = nullptr;  // owned by the services; null with the machine's clock
    CountedRandom* random_ = nullptr;  // owned by the services
    bool launched_ = false;
    bool finished_ = false;
    bool exit_ = false;
    std::size_t nextCheck_ = 0;  // in config_.expectedChecks
    std::optional<uint64_t> firstDifference_;
    uint64_t lastMatch_ = 0;
    Recording recording_;
    nlohmann::json report_;
};

// Every entry of the store as JSON: texts as strings (bytes that are not UTF-8 replaced by
// U+FFFD), whole numbers, decimals (as the settings file writes them) and booleans as such;
// decimals that are no number stay texts.
nlohmann::json storedValues(const engine::SettingsStore& store);
// `bytes` with every byte that does not belong to a well-formed UTF-8 sequence replaced by
// U+FFFD.
std::string validUtf8(const std::string& bytes);

}  // namespace desktop

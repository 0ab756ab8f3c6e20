#pragma once
// The stage runs scenes and frames.
//
// One frame (stepFrame):
//   1. deliver queued input (touches, keys),
//   2. deliver queued main-thread callbacks (completions of background loads),
//   3. run the scheduler (actions, per-frame steps, timers),
//   4. apply a pending scene replacement (old scene: exit, clean-up, released),
//   5. drain the autorelease pool,
//   6. draw: visit the running scene into a draw list and hand it to the render backend. With a
//      backend that does not want the frame, nothing is visited and the last list is left empty;
//      without a backend the list is still built, for tests that read it.
// While the frame loop is stopped (the app is in the background), mainLoop does nothing.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Action.h"
#include "engine/Events.h"
#include "engine/Ref.h"
#include "engine/Render.h"
#include "engine/Scheduler.h"
#include "engine/Types.h"

namespace engine {

class Scene;

enum class ResolutionPolicy { ExactFit, ShowAll, NoBorder };

// The window (or the headless stand-in) the game draws into.
class View {
  public:
    View(std::string name, Size frameSize) : name_(std::move(name)), frameSize_(frameSize) {}
    virtual ~View() = default;
    const std::string& name() const { return name_; }
    Size frameSize() const { return frameSize_; }
    void setFrameSize(Size s) { frameSize_ = s; }

  private:
    std::string name_;
    Size frameSize_;
};

class Stage {
  public:
    static Stage& instance();

    // ---- display ------------------------------------------------------------------------
    void setView(std::unique_ptr<View> view) { view_ = std::move(view); }
    View* view() const { return view_.get(); }
    void setDesignResolution(float width, float height, ResolutionPolicy policy);
    Size designResolution() const { return design_; }
    ResolutionPolicy resolutionPolicy() const { return policy_; }
    // With exact fit the whole design area is visible.
    Size getVisibleSize() const { return design_; }
    Vec2 getVisibleOrigin() const { return {0, 0}; }
    // Window pixels (y down) to touch space (design points, y down).
    Vec2 viewToTouchSpace(Vec2 pixel) const;
    void setDisplayStats(bool on) { stats_ = on; }
    bool displayStats() const { return stats_; }

    // ---- frame loop ---------------------------------------------------------------------
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    // One frame of `dt` seconds when the loop runs; nothing while it is stopped.
    void mainLoop(float dt);
    // One frame of `dt` seconds, whether or not the loop runs.
    void stepFrame(float dt);
    uint64_t frameCount() const { return frames_; }
    double totalTime() const { return totalTime_; }

    // ---- scenes -------------------------------------------------------------------------
    // The first scene; it enters at the end of the next frame.
    void runWithScene(Scene* scene);
    // Replaces the running scene between frames; the latest request wins.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return running_.get(); }
    Scene* pendingScene() const { return pending_.get(); }

    // ---- input (touch space, y down) ----------------------------------------------------
    void queueTouch(TouchPhase phase, int id, Vec2 location);
    void queueKey(int keyCode, bool pressed);

    // Thread-safe: runs `fn` on the main thread at the start of the next frame.
    void runOnMainThread(std::function<void()> fn);

    // ---- parts ----------------------------------------------------------------------------
    Scheduler& scheduler() { return scheduler_; }
    ActionManager& actions() { return actions_; }
    EventDispatcher& events() { return events_; }
    void setRenderBackend(RenderBackend* backend) { renderer_ = backend; }
    const DrawList& lastDrawList() const { return drawList_; }

    // Ends the running scene (exit, clean-up), drops every timer, action, listener and queued
    // input, drains the pool. The stage is as new afterwards, display settings included.
    void reset();

  private:
    Stage();
    void applyPendingScene();
    void deliverInput();
    void assignEventOrder();

    std::unique_ptr<View> view_;
    Size design_{800, 480};
    ResolutionPolicy policy_ = ResolutionPolicy::ExactFit;
    bool stats_ = false;
    double interval_ = 1.0 / 60.0;
    bool animating_ = true;
    uint64_t frames_ = 0;
    double totalTime_ = 0.0;

    struct QueuedInput {
        bool isKey = false;
        TouchPhase phase = TouchPhase::Began;
        int id = 0;
        Vec2 location;
        bool pressed = false;
    };
    std::vector<QueuedInput> input_;
    std::vector<QueuedInput> inputBatch_;  // the input being delivered this frame
    std::mutex mainThreadMutex_;
    std::vector<std::function<void()>> mainThread_;
    // Whether mainThread_ may hold callbacks: a frame with none takes no lock.
    std::atomic<bool> mainThreadWaiting_{false};

    Scheduler scheduler_;
    ActionManager actions_;
    EventDispatcher events_;
    RenderBackend* renderer_ = nullptr;
    DrawList drawList_;

    // Declared last so they go first at exit, while the scheduler, actions and listeners their
    // nodes unregister from still exist.
    RefPtr<Scene> running_;
    RefPtr<Scene> pending_;
};

}  // namespace engine

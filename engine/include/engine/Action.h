#pragma once
// Timed actions and the manager that runs them.
//
// Actions run at the start of every scheduler tick, before the per-frame steps (see
// Scheduler.h), in the order in which they were started. The manager retains an action and its
// target while the action runs; a finished action is removed and released. Actions of a paused
// node wait (the node is paused while it is not in the running scene), and the time they wait
// does not count.
//
// One tick steps each running action once with the tick's dt; the first step after the start
// gets the full dt, so a 1-second action at 60 frames per second ends in its 60th frame. An
// action that finishes is stopped and removed in the same tick. The concrete actions are in
// Actions.h.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Ref.h"

namespace engine {

class Node;

class Action : public Ref {
  public:
    static constexpr int invalidTag = -1;

    // Called when the action starts on `target` (and again each time a repeat restarts it).
    virtual void startWithTarget(Node* target);
    // Called when the action is removed, finished or not. Leaves the target as the action had
    // made it so far, apart from what an action documents to restore. Clears the target.
    virtual void stop();
    // Advances the action by `dt` seconds.
    virtual void step(float dt) = 0;
    // Applies progress `t`, normally in [0, 1] (an elastic ease may briefly pass 1). The base
    // does nothing.
    virtual void update(float t);
    virtual bool isDone() const = 0;

    // The node the action works on while it runs; nullptr before the start and after stop().
    Node* getTarget() const { return target_; }
    // The node the action was last started on; kept after stop(). nullptr before any start.
    Node* getOriginalTarget() const { return originalTarget_; }
    void setTarget(Node* target) { target_ = target; }
    // invalidTag by default.
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

  protected:
    ~Action() override = default;

    // Changes whenever the action is started or stopped. A composite action compares it before
    // and after handing control to a part: a different value means a call-back stopped (or
    // restarted) the composite itself, which must then leave at once.
    uint32_t runId() const { return runId_; }

    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;

  private:
    int tag_ = invalidTag;
    uint32_t runId_ = 0;
};

// An action with a duration (0 for instant ones).
class FiniteTimeAction : public Action {
  public:
    // Seconds; 0 by default.
    float getDuration() const { return duration_; }
    // Negative or non-finite durations become 0.
    void setDuration(float d);

  protected:
    float duration_ = 0.0f;
};

// Runs over `duration` seconds; `update(t)` gets elapsed / duration, clamped to [0, 1].
// A zero duration completes on the first step.
class IntervalAction : public FiniteTimeAction {
  public:
    // Always succeeds; a negative or non-finite duration is logged and taken as 0.
    bool initWithDuration(float duration);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    // True once a step has reached the duration.
    bool isDone() const override;
    // Seconds stepped since the start; 0 before the first step.
    float getElapsed() const { return static_cast<float>(elapsed_); }

  protected:
    // Kept in double so that many frames of 1/60 s add up to the duration without drift.
    double elapsed_ = 0.0;
    // True until the first step after a start.
    bool firstTick_ = true;
};

// Does its work in one step.
class InstantAction : public FiniteTimeAction {
  public:
    void startWithTarget(Node* target) override;
    // Runs update(1) once.
    void step(float dt) override;
    // False until the first step after a start.
    bool isDone() const override { return done_; }

  protected:
    bool done_ = false;
};

class ActionManager {
  public:
    ActionManager() = default;
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Starts `action` on `target` at once (startWithTarget) and steps it from the next tick
    // that is not already under way. `paused` holds it until resumeTarget(target). An action
    // runs on one target at a time: adding one that is already running is logged and ignored,
    // as are null arguments.
    void addAction(Action* action, Node* target, bool paused);
    // Stops and removes a running action; it never steps again. Unknown actions are ignored.
    void removeAction(Action* action);
    // The first running action of `target` with `tag`, in the order they were started.
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    // The first running action of `target` with `tag`; nullptr when there is none.
    Action* getActionByTag(int tag, const Node* target) const;
    // Running actions of `target`, paused ones included.
    std::size_t numberOfRunningActionsInTarget(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    // Steps every running, unpaused action once; safe against actions that add or remove
    // actions (their own included) from their callbacks. Actions added during the update first
    // step in the next one; removed ones never step again. A negative or non-finite dt is
    // logged and taken as 0.
    void update(float dt);
    // Stops and releases every action (and with them their targets).
    void clear();

  private:
    struct Running {
        RefPtr<Action> action;
        Node* target = nullptr;
        // The target as a Ref, so that the target stays alive while its action runs.
        RefPtr<Ref> targetHold;
        bool paused = false;
        bool removed = false;
        bool stopPending = false;  // marked by stopMarked, not stopped yet
    };
    using RunningPtr = std::shared_ptr<Running>;

    // Marks the entry removed, then stops it.
    void stopEntry(const RunningPtr& entry);
    // Marks every live entry that `pred` accepts removed first and stops them afterwards.
    template <typename Pred>
    void stopMarked(Pred pred);
    // Drops removed entries unless an update is walking the list.
    void compact();

    std::vector<RunningPtr> running_;
    int updating_ = 0;
};

}  // namespace engine

#pragma once
// Timed actions and the manager that runs them.
//
// Actions run at the start of every scheduler tick, before the per-frame steps (see
// Scheduler.h), in the order in which they were started. The manager retains an action and its
// target while the action runs; a finished action is removed and released. Actions of a paused
// node wait (the node is paused while it is not in the running scene).

#include <cstddef>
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
    // Called when the action is removed, finished or not.
    virtual void stop();
    // Advances the action by `dt` seconds.
    virtual void step(float dt) = 0;
    // Applies progress `t` in [0, 1].
    virtual void update(float t);
    virtual bool isDone() const = 0;

    Node* getTarget() const { return target_; }
    Node* getOriginalTarget() const { return originalTarget_; }
    void setTarget(Node* target) { target_ = target; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    ~Action() override = default;

    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;

private:
    int tag_ = invalidTag;
};

// An action with a duration (0 for instant ones).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void setDuration(float d) { duration_ = d; }

protected:
    float duration_ = 0.0f;
};

// Runs over `duration` seconds; `update(t)` gets elapsed / duration, clamped to [0, 1].
// A zero duration completes on the first step.
class IntervalAction : public FiniteTimeAction {
public:
    bool initWithDuration(float duration);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    float getElapsed() const { return elapsed_; }

protected:
    float elapsed_ = 0.0f;
    bool firstTick_ = true;
};

// Does its work in one step.
class InstantAction : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return done_; }

protected:
    bool done_ = false;
};

class ActionManager {
public:
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    std::size_t numberOfRunningActionsInTarget(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    // Steps every running, unpaused action once; safe against actions that add or remove
    // actions (their own included) from their callbacks.
    void update(float dt);
    void clear();

private:
    struct Running {
        RefPtr<Action> action;
        Node* target = nullptr;
        bool paused = false;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Running>> running_;
    int updating_ = 0;
};

}  // namespace engine

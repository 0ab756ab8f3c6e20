#include "engine/Action.h"

#include <algorithm>

#include "engine/Finite.h"
#include "engine/Node.h"
#include "engine/Scheduler.h"
#include "engine/Services.h"

namespace engine {

namespace {

constexpr const char* kTag = "actions";

}  // namespace

// ---- Action ---------------------------------------------------------------------------------

void Action::startWithTarget(Node* target) {
    target_ = target;
    originalTarget_ = target;
    ++runId_;
}

void Action::stop() {
    target_ = nullptr;
    ++runId_;
}

void Action::update(float) {}

// ---- FiniteTimeAction -----------------------------------------------------------------------

void FiniteTimeAction::setDuration(float d) {
    if (!isUsableSeconds(d)) {
        logWith(LogLevel::Warning, kTag, "action duration %f is not usable; taken as 0",
                static_cast<double>(d));
        d = 0.0f;
    }
    duration_ = d;
}

// ---- IntervalAction -------------------------------------------------------------------------

bool IntervalAction::initWithDuration(float duration) {
    setDuration(duration);
    elapsed_ = 0.0;
    firstTick_ = true;
    return true;
}

void IntervalAction::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0.0;
    firstTick_ = true;
}

void IntervalAction::step(float dt) {
    firstTick_ = false;
    elapsed_ += static_cast<double>(dt);
    double t = 1.0;
    if (duration_ > 0.0f) {
        t = elapsed_ / static_cast<double>(duration_);
        // The timers' end rule, so that a 1-second action at 60 frames per second ends in frame
        // 60 and not 61.
        if (reachedLength(elapsed_, static_cast<double>(duration_))) {
            t = 1.0;
            // Lets isDone() agree with the progress just applied.
            elapsed_ = std::max(elapsed_, static_cast<double>(duration_));
        }
        t = std::max(0.0, t);
    }
    update(static_cast<float>(t));
}

bool IntervalAction::isDone() const {
    return !firstTick_ && elapsed_ >= static_cast<double>(duration_);
}

// ---- InstantAction --------------------------------------------------------------------------

void InstantAction::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    done_ = false;
}

void InstantAction::step(float) {
    if (done_) {
        return;
    }
    // Set before the work so that a call-back that asks whether it is done hears yes.
    done_ = true;
    update(1.0f);
}

// ---- ActionManager --------------------------------------------------------------------------

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (action == nullptr || target == nullptr) {
        logWith(LogLevel::Warning, kTag, "action not started: %s is null",
                action == nullptr ? "the action" : "the target");
        return;
    }
    for (const RunningPtr& entry : running_) {
        if (!entry->removed && entry->action.get() == action) {
            logWith(LogLevel::Warning, kTag,
                    "action not started: it is already running on a node (tag %d)",
                    action->getTag());
            return;
        }
    }
    auto entry = std::make_shared<Running>();
    entry->action = action;
    entry->target = target;
    entry->targetHold = target;
    entry->paused = paused;
    running_.push_back(entry);
    // Started after it is listed, so that a start that looks the action up finds it.
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    if (action == nullptr) {
        return;
    }
    for (const RunningPtr& entry : running_) {
        if (!entry->removed && entry->action.get() == action) {
            stopEntry(entry);
            break;
        }
    }
    compact();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    if (tag == Action::invalidTag) {
        logWith(LogLevel::Warning, kTag, "cannot stop an action by the invalid tag %d", tag);
        return;
    }
    for (const RunningPtr& entry : running_) {
        if (!entry->removed && entry->target == target && entry->action->getTag() == tag) {
            stopEntry(entry);
            break;
        }
    }
    compact();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    stopMarked([target](const Running& entry) { return entry.target == target; });
    compact();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    if (tag == Action::invalidTag) {
        logWith(LogLevel::Warning, kTag, "cannot look an action up by the invalid tag %d", tag);
        return nullptr;
    }
    for (const RunningPtr& entry : running_) {
        if (!entry->removed && entry->target == target && entry->action->getTag() == tag) {
            return entry->action.get();
        }
    }
    return nullptr;
}

std::size_t ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
    return static_cast<std::size_t>(std::count_if(
        running_.begin(), running_.end(),
        [target](const RunningPtr& entry) { return !entry->removed && entry->target == target; }));
}

void ActionManager::pauseTarget(Node* target) {
    for (const RunningPtr& entry : running_) {
        if (entry->target == target) {
            entry->paused = true;
        }
    }
}

void ActionManager::resumeTarget(Node* target) {
    for (const RunningPtr& entry : running_) {
        if (entry->target == target) {
            entry->paused = false;
        }
    }
}

void ActionManager::update(float dt) {
    if (!isUsableSeconds(dt)) {
        logWith(LogLevel::Warning, kTag, "frame time %f is not usable; actions step by 0",
                static_cast<double>(dt));
        dt = 0.0f;
    }
    ++updating_;
    // Entries added during this walk sit past `count` and wait for the next tick. Nothing is
    // erased while updating_ is set, so indices stay valid even if the vector grows.
    const std::size_t count = running_.size();
    for (std::size_t i = 0; i < count && i < running_.size(); ++i) {
        const RunningPtr entry = running_[i];
        if (entry->removed || entry->paused) {
            continue;
        }
        // Held here too: a step may remove its own node (and so its own entry).
        const RefPtr<Action> action = entry->action;
        const RefPtr<Ref> targetHold = entry->targetHold;
        action->step(dt);
        if (!entry->removed && action->isDone()) {
            stopEntry(entry);
        }
    }
    --updating_;
    compact();
}

void ActionManager::clear() {
    stopMarked([](const Running&) { return true; });
    compact();
}

void ActionManager::stopEntry(const RunningPtr& entry) {
    entry->removed = true;
    const RefPtr<Action> action = entry->action;
    const RefPtr<Ref> targetHold = entry->targetHold;
    action->stop();
}

template <typename Pred>
void ActionManager::stopMarked(Pred pred) {
    // Every hit is marked removed before the first stop, since a stop may call back into the
    // manager. The walk holds off compaction, so indices stay valid while stops add entries.
    bool any = false;
    for (const RunningPtr& entry : running_) {
        if (!entry->removed && pred(*entry)) {
            entry->removed = true;
            entry->stopPending = true;
            any = true;
        }
    }
    if (!any) {
        return;
    }
    ++updating_;
    for (std::size_t i = 0; i < running_.size(); ++i) {
        const RunningPtr entry = running_[i];
        if (!entry->stopPending) {
            continue;
        }
        entry->stopPending = false;
        const RefPtr<Action> action = entry->action;
        const RefPtr<Ref> targetHold = entry->targetHold;
        action->stop();
    }
    --updating_;
}

void ActionManager::compact() {
    if (updating_ > 0) {
        return;
    }
    // Kept entries slide forward in order; the removed ones gather at the end.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < running_.size(); ++i) {
        if (!running_[i]->removed) {
            if (i != kept) {
                std::swap(running_[kept], running_[i]);
            }
            ++kept;
        }
    }
    // Released one at a time after leaving the list: the last release of a node may come back
    // here, and must find the list whole.
    while (!running_.empty() && running_.back()->removed) {
        RunningPtr dropped = std::move(running_.back());
        running_.pop_back();
        dropped.reset();
    }
}

}  // namespace engine

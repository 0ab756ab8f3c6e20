#include "engine/Scheduler.h"

#include <algorithm>
#include <cmath>

#include "engine/Finite.h"
#include "engine/Ref.h"
#include "engine/Services.h"

namespace engine {

namespace {

// Keeps the target alive while its callback runs, so a handler may release its own node.
class TargetGuard {
  public:
    explicit TargetGuard(Ref* target) : target_(target) {
        if (target_ != nullptr) {
            target_->retain();
        }
    }
    ~TargetGuard() {
        if (target_ != nullptr) {
            target_->release();
        }
    }
    TargetGuard(const TargetGuard&) = delete;
    TargetGuard& operator=(const TargetGuard&) = delete;

  private:
    Ref* target_;
};

}  // namespace

void Scheduler::scheduleUpdate(Ref* target, Callback step, bool paused, int priority) {
    addStep(target, std::move(step), nullptr, paused, priority);
}

void Scheduler::scheduleUpdate(Ref* target, Step step, bool paused, int priority) {
    addStep(target, nullptr, step, paused, priority);
}

void Scheduler::addStep(Ref* target, Callback callback, Step step, bool paused, int priority) {
    if (hasUpdate(target)) {
        return;
    }
    EntryPtr entry = freshEntry();
    entry->target = target;
    entry->callback = std::move(callback);
    entry->step = step;
    entry->paused = paused;
    entry->addedInTick = tickCount_;
    entry->priority = priority;
    entry->resting = target != nullptr && target->stepIsResting();
    Live& live = live_[target];
    ++live.entries;
    live.step = entry.get();
    if (updates_.empty() || updates_.back()->priority <= priority) {
        updates_.push_back(std::move(entry));
    } else if (ticking_ > 0) {
        updates_.push_back(std::move(entry));
        orderDue_ = true;
    } else {
        const auto place =
            std::upper_bound(updates_.begin(), updates_.end(), priority,
                             [](int p, const EntryPtr& e) { return p < e->priority; });
        updates_.insert(place, std::move(entry));
    }
}

void Scheduler::orderSteps() {
    // Stable: within one priority the order of registration holds.
    std::stable_sort(updates_.begin(), updates_.end(), [](const EntryPtr& a, const EntryPtr& b) {
        return a->priority < b->priority;
    });
}

bool Scheduler::hasEntries(const Ref* target) const {
    return live_.find(target) != live_.end();
}

void Scheduler::markRemoved(Entry& e) {
    if (e.removed) {
        return;
    }
    e.removed = true;
    sweepDue_ = true;
    const auto it = live_.find(e.target);
    if (it == live_.end()) {
        return;
    }
    if (it->second.step == &e) {
        it->second.step = nullptr;
    }
    if (--it->second.entries == 0) {
        live_.erase(it);
    }
}

void Scheduler::unscheduleUpdate(Ref* target) {
    if (!hasEntries(target)) {
        return;
    }
    for (auto& e : updates_) {
        if (e->target == target && !e->removed) {
            markRemoved(*e);
        }
    }
    compact(updates_);
}

bool Scheduler::hasUpdate(const Ref* target) const {
    const auto it = live_.find(target);
    return it != live_.end() && it->second.step != nullptr;
}

void Scheduler::setStepResting(const Ref* target, bool resting) {
    const auto it = live_.find(target);
    if (it != live_.end() && it->second.step != nullptr) {
        it->second.step->resting = resting;
    }
}

std::vector<const Ref*> Scheduler::stepOrder() const {
    std::vector<const Entry*> live;
    for (const auto& e : updates_) {
        if (!e->removed) {
            live.push_back(e.get());
        }
    }
    std::stable_sort(live.begin(), live.end(),
                     [](const Entry* a, const Entry* b) { return a->priority < b->priority; });
    std::vector<const Ref*> order;
    order.reserve(live.size());
    for (const Entry* e : live) {
        order.push_back(e->target);
    }
    return order;
}

void Scheduler::schedule(Ref* target, std::string_view key, Callback callback, float interval,
                         unsigned repeat, float delay, bool paused) {
    for (auto& e : timers_) {
        if (e->target == target && e->key == key && !e->removed) {
            if (e->running) {
                e->next = std::move(callback);
                e->hasNext = true;
            } else {
                e->callback = std::move(callback);
            }
            e->interval = std::max(0.0f, interval);
            e->repeat = repeat;
            e->delay = std::max(0.0f, delay);
            return;
        }
    }
    EntryPtr entry = freshEntry();
    entry->target = target;
    entry->key.assign(key);
    entry->callback = std::move(callback);
    entry->interval = std::max(0.0f, interval);
    entry->repeat = repeat;
    entry->delay = std::max(0.0f, delay);
    entry->delayDone = entry->delay <= 0.0f;
    entry->paused = paused;
    entry->addedInTick = tickCount_;
    ++live_[target].entries;
    timers_.push_back(std::move(entry));
}

void Scheduler::unschedule(Ref* target, std::string_view key) {
    if (!hasEntries(target)) {
        return;
    }
    for (auto& e : timers_) {
        if (e->target == target && e->key == key) {
            markRemoved(*e);
        }
    }
    compact(timers_);
}

bool Scheduler::isScheduled(const Ref* target, std::string_view key) const {
    return hasEntries(target) &&
           std::any_of(timers_.begin(), timers_.end(), [&](const EntryPtr& e) {
               return e->target == target && e->key == key && !e->removed;
           });
}

void Scheduler::unscheduleAllForTarget(Ref* target) {
    // Most nodes that come and go (the track's boxes) have nothing scheduled: no walk for them.
    if (!hasEntries(target)) {
        return;
    }
    for (auto* list : {&updates_, &timers_}) {
        for (auto& e : *list) {
            if (e->target == target) {
                markRemoved(*e);
            }
        }
        compact(*list);
    }
}

void Scheduler::pauseTarget(Ref* target) {
    if (!hasEntries(target)) {
        return;
    }
    for (auto* list : {&updates_, &timers_}) {
        for (auto& e : *list) {
            if (e->target == target) {
                e->paused = true;
            }
        }
    }
}

void Scheduler::resumeTarget(Ref* target) {
    if (!hasEntries(target)) {
        return;
    }
    for (auto* list : {&updates_, &timers_}) {
        for (auto& e : *list) {
            if (e->target == target) {
                e->paused = false;
            }
        }
    }
}

bool Scheduler::isTargetPaused(const Ref* target) const {
    if (!hasEntries(target)) {
        return false;
    }
    for (const auto* list : {&updates_, &timers_}) {
        for (const auto& e : *list) {
            if (e->target == target && !e->removed) {
                return e->paused;
            }
        }
    }
    return false;
}

void Scheduler::compact(std::vector<EntryPtr>& list) {
    // While a tick walks the lists, removed entries stay (flagged) and go at its end.
    if (ticking_ > 0) {
        return;
    }
    // Removed entries go back to the spare pool (bounded, so a burst of timers does not keep its
    // memory for good); the rest go with the list's tail.
    constexpr std::size_t kMostSpare = 256;
    const std::size_t firstSpare = spare_.size();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i]->removed) {
            if (kept != i) {
                std::swap(list[kept], list[i]);
            }
            ++kept;
        } else if (spare_.size() < kMostSpare) {
            spare_.push_back(std::move(list[i]));
        }
    }
    list.resize(kept);
    // What the pooled callbacks captured goes now, not when an entry is next used. Destroying
    // it may run a node's destructor, which may unschedule: by now the lists are whole again.
    for (std::size_t i = firstSpare; i < spare_.size(); ++i) {
        Callback gone = std::move(spare_[i]->callback);
        Callback goneNext = std::move(spare_[i]->next);
        spare_[i]->callback = nullptr;
        spare_[i]->next = nullptr;
        spare_[i]->target = nullptr;
        spare_[i]->step = nullptr;
    }
}

Scheduler::EntryPtr Scheduler::freshEntry() {
    if (spare_.empty()) {
        return std::make_unique<Entry>();
    }
    EntryPtr entry = std::move(spare_.back());
    spare_.pop_back();
    std::string key = std::move(entry->key);
    *entry = Entry{};
    key.clear();
    entry->key = std::move(key);
    return entry;
}

void Scheduler::runList(std::vector<EntryPtr>& list, float dt, bool timers) {
    // Entries appended during this walk were added in this tick and wait for the next one. The
    // list may grow meanwhile; its entries stay where they are, so each is read where it lives.
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count && i < list.size(); ++i) {
        Entry& e = *list[i];
        if (e.removed || e.paused || e.resting || e.addedInTick == tickCount_) {
            continue;
        }
        if (!timers) {
            // A step's callback is never replaced (registering again does nothing), so it runs
            // as it stands.
            TargetGuard guard(e.target);
            if (e.step != nullptr) {
                e.step(e.target, dt);
            } else {
                e.callback(dt);
            }
            continue;
        }
        e.elapsed += static_cast<double>(dt);
        if (!e.delayDone) {
            if (!reachedLength(e.elapsed, e.delay)) {
                continue;
            }
            e.delayDone = true;
        } else if (!reachedLength(e.elapsed, e.interval)) {
            continue;
        }
        // Fire once; a long frame keeps the timer's phase but does not fire it twice. A fire
        // within the slack of its time leaves the hair it was short as a tiny negative phase.
        const auto fired = static_cast<float>(e.elapsed);
        if (e.delay > 0.0f && e.timesFired == 0) {
            e.elapsed = 0.0;
        } else if (e.interval > 0.0f) {
            const double interval = e.interval;
            e.elapsed -= interval * std::floor(e.elapsed / interval + kTimeEndSlack);
        } else {
            e.elapsed = 0.0;
        }
        ++e.timesFired;
        if (e.repeat != repeatForever && e.timesFired > e.repeat) {
            markRemoved(e);
        }
        fireTimer(e, fired);
    }
}

void Scheduler::fireTimer(Entry& e, float dt) {
    TargetGuard guard(e.target);
    e.running = true;
    e.callback(dt);
    e.running = false;
    if (e.hasNext) {
        e.hasNext = false;
        e.callback = std::move(e.next);
        e.next = nullptr;
    }
}

void Scheduler::tick(float dt) {
    if (!isUsableSeconds(dt)) {
        logWith(LogLevel::Warning, "scheduler",
                "frame time %f is not usable; this frame steps by 0", static_cast<double>(dt));
        dt = 0.0f;
    }
    ++tickCount_;
    ++ticking_;
    if (preTick_) {
        preTick_(dt);
    }
    runList(updates_, dt, false);
    runList(timers_, dt, true);
    --ticking_;
    if (ticking_ == 0) {
        cleared_.clear();
        if (orderDue_) {
            orderDue_ = false;
            orderSteps();
        }
    }
    if (sweepDue_ && ticking_ == 0) {
        sweepDue_ = false;
        compact(updates_);
        compact(timers_);
    }
}

void Scheduler::clear() {
    for (auto* list : {&updates_, &timers_}) {
        for (auto& e : *list) {
            markRemoved(*e);
        }
    }
    live_.clear();
    std::vector<EntryPtr> oldUpdates;
    std::vector<EntryPtr> oldTimers;
    std::swap(oldUpdates, updates_);
    std::swap(oldTimers, timers_);
    // A callback that clears the scheduler is still running: its entry stays until the tick ends.
    if (ticking_ > 0) {
        cleared_.push_back(std::move(oldUpdates));
        cleared_.push_back(std::move(oldTimers));
    }
}

}  // namespace engine

#pragma once
// The scheduler: per-frame steps and timers, for nodes and for targets outside any scene.
//
// One tick runs, in this fixed order:
//   1. the running actions (see ActionManager), then
//   2. the per-frame steps, by their priority (lower first) and, within one priority, in the
//      order in which they were registered, then
//   3. the timers, in the order in which they were registered.
// Entries added during a tick first run in the next tick; entries removed during a tick never
// run again, not even later in the same tick. A paused entry keeps its place in the order.
// The target of a callback is retained while the callback runs, so a handler may remove its
// own node. A frame time that is NaN, infinite or negative is logged and taken as 0.
//
// Entries run in place: a tick neither copies an entry nor its callback. An entry lives until
// the end of the tick in which it was removed, so one removed (or the whole scheduler cleared)
// from inside its own callback finishes that call; a timer given a new callback from inside its
// own takes it when the running one returns.
//
// Timers and actions share one end rule (reachedLength): time is added up in double, and a time
// within a millionth of the length has reached it. Frame times such as 1/60 s are not exact in
// binary, so without the slack a 1-second timer at 60 frames per second would fire in frame 61.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class Ref;

// How close, as a fraction of a length of time, an elapsed time must come to it to have reached
// it.
inline constexpr double kTimeEndSlack = 1e-6;
// Whether `elapsed` seconds have reached a length of `length` seconds; a length of 0 or less is
// reached at once.
constexpr bool reachedLength(double elapsed, double length) {
    return length <= 0.0 || elapsed / length >= 1.0 - kTimeEndSlack;
}

class Scheduler {
  public:
    using Callback = std::function<void(float)>;
    // A per-frame step that is a plain function of its target: no callable to go through.
    using Step = void (*)(Ref* target, float dt);
    static constexpr unsigned repeatForever = 0xFFFFFFFEu;

    // A per-frame step for `target`; registering a target that already has one does nothing.
    // Steps of a lower `priority` run first; a step registered during a tick takes its place by
    // priority once the tick is over (it first runs in the next one anyway).
    void scheduleUpdate(Ref* target, Callback step, bool paused, int priority = 0);
    void scheduleUpdate(Ref* target, Step step, bool paused, int priority = 0);
    void unscheduleUpdate(Ref* target);
    bool hasUpdate(const Ref* target) const;
    // The target's per-frame step would do nothing for now: it keeps its place in the order and
    // is passed by, without a call, until it is woken (false). A step registered later takes the
    // target's own mark (Ref::stepIsResting), so set both through Node::setStepResting.
    void setStepResting(const Ref* target, bool resting);

    // A timer: fires after `delay`, then every `interval` seconds (0: every tick), `repeat` + 1
    // times in all. A timer fires at most once per tick; after a long frame it fires once and
    // keeps its phase (no catching up). Scheduling an existing key again replaces its interval,
    // repeat and delay and keeps its place.
    void schedule(Ref* target, std::string_view key, Callback callback, float interval,
                  unsigned repeat, float delay, bool paused);
    void unschedule(Ref* target, std::string_view key);
    bool isScheduled(const Ref* target, std::string_view key) const;

    // Per-frame steps and timers registered now, removed ones not yet swept included.
    std::size_t entryCount() const { return updates_.size() + timers_.size(); }
    // The targets of the registered per-frame steps, in the order in which the steps run.
    std::vector<const Ref*> stepOrder() const;

    void unscheduleAllForTarget(Ref* target);
    void pauseTarget(Ref* target);
    void resumeTarget(Ref* target);
    bool isTargetPaused(const Ref* target) const;

    void tick(float dt);
    // Drops every entry (used when the engine is reset).
    void clear();

    // Called first in every tick; the action manager hooks in here.
    void setPreTickHook(std::function<void(float)> hook) { preTick_ = std::move(hook); }

  private:
    struct Entry {
        // What every tick reads of every entry comes first, in one cache line.
        Ref* target = nullptr;
        // Per-frame steps given as a plain function run this instead of `callback`.
        Step step = nullptr;
        uint64_t addedInTick = 0;
        bool removed = false;
        bool paused = false;
        bool running = false;
        bool hasNext = false;
        bool delayDone = false;
        bool resting = false;  // per-frame steps only
        int priority = 0;      // per-frame steps only
        float interval = 0.0f;
        unsigned repeat = 0;
        float delay = 0.0f;
        unsigned timesFired = 0;
        double elapsed = 0.0;  // since the start or the last fire
        std::string key;       // empty for per-frame steps
        Callback callback;
        // A callback given while this one runs; it takes over when the running one returns.
        Callback next;
    };
    // Owned by the lists; a list may grow while a tick walks it, the entries stay where they are.
    using EntryPtr = std::unique_ptr<Entry>;

    void addStep(Ref* target, Callback callback, Step step, bool paused, int priority);
    // Whether `target` has an entry not removed.
    bool hasEntries(const Ref* target) const;
    void markRemoved(Entry& e);
    void runList(std::vector<EntryPtr>& list, float dt, bool timers);
    void fireTimer(Entry& e, float dt);
    void compact(std::vector<EntryPtr>& list);
    // Puts steps registered during a tick in their place by priority.
    void orderSteps();
    // Entries come from and go back to `spare_`, so timers that come and go (a coin's flight,
    // a banner's delay) do not allocate once the game has run a while.
    EntryPtr freshEntry();

    std::vector<EntryPtr> updates_;
    std::vector<EntryPtr> timers_;
    std::vector<EntryPtr> spare_;
    // Lists cleared during a tick; they go when the tick is over.
    std::vector<std::vector<EntryPtr>> cleared_;
    std::function<void(float)> preTick_;
    uint64_t tickCount_ = 0;
    int ticking_ = 0;
    // An entry was removed during the tick: the sweep at its end has work to do.
    bool sweepDue_ = false;
    // A step was registered during the tick ahead of the last one's priority: its place is found
    // when the tick is over, since the walk must not see the list shift under it.
    bool orderDue_ = false;
    // Entries not removed, by target, so that the many nodes without any (the track's boxes,
    // which come and go every frame) cost no walk of the lists when they enter, leave or are
    // cleaned up. Only looked up, never walked: its order does not matter.
    struct Live {
        unsigned entries = 0;
        Entry* step = nullptr;  // the per-frame step, if any
    };
    std::unordered_map<const Ref*, Live> live_;
};

}  // namespace engine

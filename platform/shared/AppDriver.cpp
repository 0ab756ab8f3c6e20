/*
 * Feeds scripted and live input to the engine and advances it one frame per tick. Events wait in
 * two lists, one for the coming frame and one sorted by frame number with next_ as its read
 * position; tick() empties what is due through deliver(), which hands touches and keys to the
 * stage and lifecycle changes to the application. changeLifecycle() skips both lists.
 */
#include "AppDriver.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/Armature.h"
#include "engine/Stage.h"

namespace front {

void AppDriver::launch() {
    if (launched_) {
        return;
    }
    // Set before the hook runs, so a call to launch() from inside it returns at once.
    launched_ = true;
    app_.launch();
}

void AppDriver::queue(InputEvent event) {
    event.frame = frame_;
    pending_.push_back(event);
}

void AppDriver::schedule(std::vector<InputEvent> events) {
    scheduled_.insert(scheduled_.end(), events.begin(), events.end());
    // Sorts just the undelivered tail, so next_ stays valid. The stable sort keeps events of one
    // frame in the order given: with 5 and 7 waiting, adding 5 and 6 gives 5, 5, 6, 7, the older 5
    // first.
    std::stable_sort(scheduled_.begin() + static_cast<std::ptrdiff_t>(next_), scheduled_.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
}

void AppDriver::changeLifecycle(InputEvent::Kind kind) {
    InputEvent event = lifecycleEvent(kind);
    event.frame = frame_;
    deliver(event);
}

void AppDriver::deliver(InputEvent event) {
    engine::Stage& stage = engine::Stage::instance();
    switch (event.kind) {
        case InputEvent::Kind::Touch:
            stage.queueTouch(event.phase, event.id, {event.x, event.y});
            break;
        case InputEvent::Kind::Key:
            stage.queueKey(event.code, event.pressed);
            break;
        case InputEvent::Kind::Background:
            if (background_) {
                // A repeated change ends here, before onDelivered, so a recording holds real
                // transitions alone.
                return;
            }
            background_ = true;
            app_.enterBackground();
            break;
        case InputEvent::Kind::Foreground:
            if (!background_) {
                return;
            }
            background_ = false;
            app_.enterForeground();
            break;
    }
    if (onDelivered) {
        onDelivered(event);
    }
}

void AppDriver::tick() {
    launch();
    while (next_ < scheduled_.size() && scheduled_[next_].frame <= frame_) {
        InputEvent e = scheduled_[next_++];
        // An event scheduled for a frame already past is delivered late, so it takes the number of
        // the frame it really reaches.
        e.frame = frame_;
        deliver(e);
    }
    std::vector<InputEvent> now;
    // Emptied first, so input queued during delivery waits for the next tick and cannot invalidate
    // the loop below.
    now.swap(pending_);
    for (const InputEvent& e : now) {
        deliver(e);
    }
    // Loads queued in the last frame complete at the start of this one on every machine, so a
    // recording replays the same way however busy the loader thread was.
    engine::ArmatureLibrary::instance().waitForLoader();
    engine::Stage& stage = engine::Stage::instance();
    stage.mainLoop(static_cast<float>(stage.getAnimationInterval()));
    ++frame_;
}

}  // namespace front

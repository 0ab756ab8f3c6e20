/*
 * Defers releases: autorelease() queues an object in one shared pool, and drain() later releases
 * it once for each time it was queued.
 */
#include "engine/Ref.h"

#include <algorithm>

#include "engine/Notifications.h"

namespace engine {

Ref::~Ref() {
    if (observing_) {
        NotificationCenter::instance().removeAllObservers(this);
    }
}

Ref* Ref::autorelease() {
    AutoreleasePool::instance().add(this);
    return this;
}

AutoreleasePool& AutoreleasePool::instance() {
    static AutoreleasePool pool;
    return pool;
}

void AutoreleasePool::drain() {
    // Destructors may autorelease more objects; keep draining until nothing is left.
    while (!objects_.empty()) {
        // Swapped out first, because a destructor that autoreleases appends to objects_ and could
        // invalidate the loop's iterators.
        std::vector<Ref*> batch;
        std::swap(batch, objects_);
        for (Ref* object : batch) {
            object->release();
        }
    }
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

}  // namespace engine

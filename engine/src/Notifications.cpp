#include "engine/Notifications.h"

#include <algorithm>
#include <utility>

#include "engine/Ref.h"
#include "engine/Services.h"

namespace engine {

namespace {
constexpr const char* kTag = "notifications";
}  // namespace

NotificationCenter& NotificationCenter::instance() {
    // Never destroyed: engine objects held by other singletons are released during static
    // destruction, and each of them that observed something unregisters here on the way out.
    union Storage {
        Storage() : center() {}
        ~Storage() {}
        NotificationCenter center;
    };
    static Storage storage;
    return storage.center;
}

void NotificationCenter::addObserver(Ref* observer, const std::string& name,
                                     std::function<void()> callback) {
    if (observer == nullptr) {
        logWith(LogLevel::Warning, kTag, "observer of \"%s\" not added: it is null", name.c_str());
        return;
    }
    if (!callback) {
        logWith(LogLevel::Warning, kTag, "observer of \"%s\" not added: no callback", name.c_str());
        return;
    }
    const bool known = std::any_of(observers_.begin(), observers_.end(), [&](const auto& o) {
        return o->observer == observer && o->name == name;
    });
    if (known) {
        return;
    }
    observer->markObserving();
    auto entry = std::make_shared<Observer>();
    entry->observer = observer;
    entry->name = name;
    entry->callback = std::move(callback);
    observers_.push_back(std::move(entry));
}

template <typename Pred>
void NotificationCenter::removeIf(Pred pred) {
    // The callbacks are destroyed only after the list is consistent again: what they captured
    // may, on release, come back here to remove itself.
    std::vector<ObserverPtr> gone;
    std::vector<ObserverPtr> kept;
    for (const ObserverPtr& o : observers_) {
        if (pred(*o)) {
            o->removed = true;
            gone.push_back(o);
        } else {
            kept.push_back(o);
        }
    }
    if (!gone.empty()) {
        observers_.swap(kept);
    }
}

void NotificationCenter::removeObserver(Ref* observer, const std::string& name) {
    removeIf([&](const Observer& o) { return o.observer == observer && o.name == name; });
}

void NotificationCenter::removeAllObservers(Ref* observer) {
    removeIf([observer](const Observer& o) { return o.observer == observer; });
}

void NotificationCenter::post(const std::string& name) {
    std::vector<ObserverPtr> due;
    for (const ObserverPtr& o : observers_) {
        if (o->name == name) {
            due.push_back(o);
        }
    }
    for (const ObserverPtr& o : due) {
        // An object on its way out (its own destructor posting) has no references left and
        // is not called: it is half destroyed.
        if (o->removed || o->observer->referenceCount() == 0) {
            continue;
        }
        const RefPtr<Ref> keep(o->observer);
        o->callback();
    }
}

std::size_t NotificationCenter::observerCount(const std::string& name) const {
    return static_cast<std::size_t>(
        std::count_if(observers_.begin(), observers_.end(),
                      [&](const ObserverPtr& o) { return o->name == name; }));
}

void NotificationCenter::clear() {
    std::vector<ObserverPtr> gone;
    gone.swap(observers_);
    for (const ObserverPtr& o : gone) {
        o->removed = true;
    }
}

}  // namespace engine

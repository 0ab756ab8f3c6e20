#pragma once
// Broadcast notifications by name, without payload, delivered synchronously on the main thread.
// An observer that is destroyed is removed automatically.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Ref;

class NotificationCenter {
  public:
    // Lives until the process ends, so objects released during shutdown can still leave it.
    static NotificationCenter& instance();

    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // One observer may watch a name once; adding the same (observer, name) again does nothing
    // (the first callback stays). A null observer or an empty callback is refused with a log
    // line. The observer is marked so that its destruction removes it.
    void addObserver(Ref* observer, const std::string& name, std::function<void()> callback);
    // Unknown pairs are ignored.
    void removeObserver(Ref* observer, const std::string& name);
    void removeAllObservers(Ref* observer);
    // Calls every observer of `name` in the order they were added. Observers added during the
    // post are not called this time; observers removed during it are not called any more.
    // The observer is retained while its callback runs, so a callback may release it.
    // Posting from inside a callback is allowed and delivers at once.
    void post(const std::string& name);
    std::size_t observerCount(const std::string& name) const;
    // Forgets every observer without calling anything.
    void clear();

  private:
    NotificationCenter() = default;
    ~NotificationCenter() = default;

    struct Observer {
        Ref* observer = nullptr;  // not retained; only used while `removed` is false
        std::string name;
        std::function<void()> callback;
        bool removed = false;  // set once, when the observer goes
    };
    using ObserverPtr = std::shared_ptr<Observer>;

    template <typename Pred>
    void removeIf(Pred pred);

    std::vector<ObserverPtr> observers_;  // in the order they were added
};

}  // namespace engine

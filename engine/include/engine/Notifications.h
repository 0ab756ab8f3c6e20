#pragma once
// Broadcast notifications by name, without payload, delivered synchronously on the main thread.
// An observer that is destroyed is removed automatically.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Ref;

class NotificationCenter {
public:
    static NotificationCenter& instance();

    // One observer may watch a name once; adding the same (observer, name) again does nothing.
    void addObserver(Ref* observer, const std::string& name, std::function<void()> callback);
    void removeObserver(Ref* observer, const std::string& name);
    void removeAllObservers(Ref* observer);
    // Calls every observer of `name` in the order they were added. Observers added during the
    // post are not called this time; observers removed during it are not called any more.
    void post(const std::string& name);
    std::size_t observerCount(const std::string& name) const;
    void clear();

private:
    struct Observer {
        Ref* observer = nullptr;
        std::string name;
        std::function<void()> callback;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Observer>> observers_;
};

}  // namespace engine

#pragma once
// Touch and keyboard events.
//
// Touch listeners are one-touch-at-a-time: each touch is offered on its own. A listener bound
// to a node is asked in scene-graph order, what is drawn on top first; a listener that claims
// a touch (its began handler returns true) receives that touch's moved, ended and cancelled
// events, and when it swallows, no listener below it is asked. Listeners of paused nodes (not
// in the running scene) are skipped; removing a node with clean-up removes its listeners.
// Touch positions are in touch space: design points with y pointing down.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

class Node;

struct Touch {
    int id = 0;
    Vec2 location;       // touch space, y down
    Vec2 startLocation;  // where the touch began, touch space
    Vec2 previousLocation;

    // The location in the node tree's world space (y up).
    Vec2 getLocation() const;
    Vec2 getStartLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getLocationInView() const { return location; }
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// The back key of a phone.
inline constexpr int kKeyBack = 6;

class TouchListener : public Ref {
public:
    static TouchListener* create();
    bool init() { return true; }

    std::function<bool(Touch*)> onTouchBegan;
    std::function<void(Touch*)> onTouchMoved;
    std::function<void(Touch*)> onTouchEnded;
    std::function<void(Touch*)> onTouchCancelled;

    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    TouchListener() = default;

private:
    bool swallow_ = false;
    bool enabled_ = true;
};

class KeyListener : public Ref {
public:
    static KeyListener* create();
    bool init() { return true; }

    std::function<void(int keyCode)> onKeyPressed;
    std::function<void(int keyCode)> onKeyReleased;

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    KeyListener() = default;

private:
    bool enabled_ = true;
};

class EventDispatcher {
public:
    // Binds a listener to `node` (scene-graph priority). The dispatcher retains the listener.
    void addTouchListener(TouchListener* listener, Node* node);
    void addKeyListener(KeyListener* listener, Node* node);
    void removeTouchListener(TouchListener* listener);
    void removeKeyListener(KeyListener* listener);
    void removeListenersForNode(Node* node);
    void pauseListenersForNode(Node* node);
    void resumeListenersForNode(Node* node);

    // Delivers a touch event; `location` is in touch space.
    void dispatchTouch(TouchPhase phase, int id, const Vec2& location);
    // Cancels every claimed touch (for example when the app goes to the background).
    void cancelAllTouches();
    void dispatchKey(int keyCode, bool pressed);

    std::size_t touchListenerCount() const;
    void clear();

private:
    struct Bound {
        RefPtr<Ref> listener;
        Node* node = nullptr;
        bool isTouch = true;
        bool paused = false;
        bool removed = false;
        uint64_t added = 0;
    };
    struct Claim {
        int touchId = 0;
        std::vector<std::shared_ptr<Bound>> claimedBy;
        std::shared_ptr<Touch> touch;
    };
    std::vector<std::shared_ptr<Bound>> sortedTouchListeners();

    std::vector<std::shared_ptr<Bound>> listeners_;
    std::vector<Claim> claims_;
    uint64_t counter_ = 0;
};

}  // namespace engine

#pragma once
// Touch and keyboard events.
//
// Touch listeners are one-touch-at-a-time: each touch is offered on its own. A listener bound
// to a node is asked in scene-graph order, what is drawn on top first (the node's eventOrder,
// highest first; among listeners of one node the one added last first). A listener that claims
// a touch (its began handler returns true) receives that touch's moved, ended and cancelled
// events; when it swallows, no listener below it is asked. A touch nobody claimed delivers
// nothing after its began.
//
// Skipped listeners: disabled ones, paused ones (their node is not in the running scene or was
// paused), and, for began only, those whose node or any ancestor of it is invisible. Removing a
// node with clean-up removes its listeners.
//
// Handlers may add and remove listeners and nodes, their own included: a removed listener gets
// no further event, even later in the same dispatch; a listener added during a dispatch is first
// asked for the next touch. The dispatcher retains its listeners (not their nodes) and retains
// the node of a listener while that listener's handler runs.
//
// Touch positions arrive in touch space: design points with y pointing down.

#include <cstddef>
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
    Vec2 location;          // touch space, y down; (0, 0) until the touch begins
    Vec2 startLocation;     // where the touch began, touch space; (0, 0) until then
    Vec2 previousLocation;  // the location before the last move, touch space; (0, 0) until then

    // The same points in the node tree's world space (y up).
    Vec2 getLocation() const;
    Vec2 getStartLocation() const;
    Vec2 getPreviousLocation() const;
    // World-space movement since the previous location (y up).
    Vec2 getDelta() const;

    Vec2 getLocationInView() const { return location; }
    Vec2 getStartLocationInView() const { return startLocation; }
    Vec2 getPreviousLocationInView() const { return previousLocation; }
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// The back key of a phone.
inline constexpr int kKeyBack = 6;

class TouchListener : public Ref {
  public:
    static TouchListener* create();
    bool init() { return true; }

    // Returns whether the listener claims the touch. Unset: never claims.
    std::function<bool(Touch*)> onTouchBegan;
    // Unset handlers are simply not called.
    std::function<void(Touch*)> onTouchMoved;
    std::function<void(Touch*)> onTouchEnded;
    std::function<void(Touch*)> onTouchCancelled;

    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    TouchListener() = default;

  private:
    bool swallow_ = false;  // false: claiming lets the touch go on to the listeners below
    bool enabled_ = true;   // a disabled listener is skipped for every event
};

class KeyListener : public Ref {
  public:
    static KeyListener* create();
    bool init() { return true; }

    // Unset handlers are simply not called.
    std::function<void(int keyCode)> onKeyPressed;
    std::function<void(int keyCode)> onKeyReleased;

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    KeyListener() = default;

  private:
    bool enabled_ = true;  // a disabled listener is skipped
};

class EventDispatcher {
  public:
    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Binds a listener to `node` (scene-graph priority) and retains the listener. A listener
    // added to a node that is not running starts paused. A null argument or a listener that is
    // already bound is refused with a log line.
    void addTouchListener(TouchListener* listener, Node* node);
    void addKeyListener(KeyListener* listener, Node* node);
    // Unknown listeners are ignored.
    void removeTouchListener(TouchListener* listener);
    void removeKeyListener(KeyListener* listener);
    void removeListenersForNode(Node* node);
    void pauseListenersForNode(Node* node);
    void resumeListenersForNode(Node* node);

    // Delivers a touch event; `location` is in touch space. A began for a touch id that is
    // still claimed cancels the old touch first (with a log line).
    void dispatchTouch(TouchPhase phase, int id, const Vec2& location);
    // Cancels every claimed touch (for example when the app goes to the background).
    void cancelAllTouches();
    // Key events go to every enabled, unpaused key listener, in the order they were added.
    void dispatchKey(int keyCode, bool pressed);

    // Listeners currently bound (paused ones included).
    std::size_t touchListenerCount() const;
    std::size_t keyListenerCount() const;
    // Touches that at least one listener has claimed and that have not ended yet.
    std::size_t claimedTouchCount() const { return claims_.size(); }
    // Removes every listener and forgets every claimed touch, without calling any handler.
    void clear();

  private:
    struct Bound {
        RefPtr<TouchListener> touch;  // exactly one of touch and key is set
        RefPtr<KeyListener> key;
        Node* node = nullptr;  // not retained; only read while `removed` is false
        bool paused = false;   // true while the node is paused or not running
        bool removed = false;  // set once, when the binding goes
        uint64_t added = 0;    // arrival number, for ordering listeners of one node
    };
    using BoundPtr = std::shared_ptr<Bound>;
    struct Claim {
        int touchId = 0;
        std::vector<BoundPtr> claimedBy;  // in the order they claimed
        std::shared_ptr<Touch> touch;
    };

    // Not removed, not paused, enabled, and its node not being destroyed.
    static bool askable(const Bound& b);
    void bind(BoundPtr bound, Ref* listener, Node* node, const char* kind);
    bool isBound(const Ref* listener) const;
    void unbind(const BoundPtr& bound);
    template <typename Pred>
    void unbindIf(Pred pred);

    void beginTouch(int id, const Vec2& location);
    // Moved, ended and cancelled: only the listeners that claimed the touch hear of it.
    void continueTouch(TouchPhase phase, int id, const Vec2& location);
    static void deliver(TouchPhase phase, const Claim& claim);
    // Touch listeners that may be offered a new touch, topmost first, into `out`.
    void touchCandidates(std::vector<BoundPtr>& out) const;

    std::vector<BoundPtr> listeners_;  // in arrival order
    std::vector<Claim> claims_;
    // Storage lent to each touch's delivery and given back after it, so touches and drags do
    // not allocate in steady play. A delivery that starts inside another finds it lent out and
    // uses storage of its own.
    std::vector<BoundPtr> candidateStorage_;
    Claim moveStorage_;
    uint64_t counter_ = 0;
};

}  // namespace engine

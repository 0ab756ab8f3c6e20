/*
 * Routes touches and key events to listeners bound to nodes. A touch enters at dispatchTouch; its
 * first phase goes to beginTouch, which asks the candidates in order and records in claims_ those
 * that accept. Later phases go through continueTouch and deliver to those claimers alone, while
 * dispatchKey offers a key to the bound key listeners with no claiming. Handlers may add, remove
 * or dispatch again while they run, so the loops that call them walk local lists, and the removed
 * flag on a shared binding tells those loops to skip it.
 */
#include "engine/Events.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/Node.h"
#include "engine/Services.h"
#include "engine/Stage.h"

namespace engine {

namespace {

constexpr const char* kTag = "events";

float designHeight() {
    return Stage::instance().designResolution().height;
}

Vec2 touchToWorld(const Vec2& p) {
    // Flips the y axis against the design height and leaves x alone. With a height of 640, a
    // stored y of 100 becomes 540.
    return {p.x, designHeight() - p.y};
}

bool isFinite(const Vec2& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace

// ---- Touch -----------------------------------------------------------------------------------

Vec2 Touch::getLocation() const {
    return touchToWorld(location);
}
Vec2 Touch::getStartLocation() const {
    return touchToWorld(startLocation);
}
Vec2 Touch::getPreviousLocation() const {
    return touchToWorld(previousLocation);
}
Vec2 Touch::getDelta() const {
    // Subtracts converted points, so the y sign is flipped too: a stored y going from 100 to 110
    // gives a delta of -10.
    return getLocation() - getPreviousLocation();
}

// ---- listeners -------------------------------------------------------------------------------

TouchListener* TouchListener::create() {
    return createAutoreleased<TouchListener>();
}
KeyListener* KeyListener::create() {
    return createAutoreleased<KeyListener>();
}

// ---- binding ---------------------------------------------------------------------------------

bool EventDispatcher::isBound(const Ref* listener) const {
    // A binding fills either touch or key and leaves the other null, so a null listener would
    // match here. That is why bind tests for null before asking.
    return std::any_of(listeners_.begin(), listeners_.end(), [listener](const BoundPtr& b) {
        return b->touch.get() == listener || b->key.get() == listener;
    });
}

// Shared last step for both listener kinds. A listener can be bound once at a time, so attaching
// it to another node means removing it first; a refused binding is logged and discarded.
void EventDispatcher::bind(BoundPtr bound, Ref* listener, Node* node, const char* kind) {
    if (listener == nullptr || node == nullptr) {
        logWith(LogLevel::Warning, kTag, "%s listener not added: %s is null", kind,
                listener == nullptr ? "the listener" : "its node");
        return;
    }
    if (isBound(listener)) {
        logWith(LogLevel::Warning, kTag, "%s listener not added: it is already bound", kind);
        return;
    }
    bound->node = node;
    // Copies the node's present state, since a listener added to an already paused node would
    // otherwise receive events until the next pause call.
    bound->paused = node->isPaused();
    // The growing number records binding order, which touchCandidates uses to settle ties.
    bound->added = ++counter_;
    listeners_.push_back(std::move(bound));
}

void EventDispatcher::addTouchListener(TouchListener* listener, Node* node) {
    auto bound = std::make_shared<Bound>();
    bound->touch = listener;
    bind(std::move(bound), listener, node, "touch");
}

void EventDispatcher::addKeyListener(KeyListener* listener, Node* node) {
    auto bound = std::make_shared<Bound>();
    bound->key = listener;
    bind(std::move(bound), listener, node, "key");
}

template <typename Pred>
void EventDispatcher::unbindIf(Pred pred) {
    // Releasing a listener can destroy what its handlers captured, nodes included, and their
    // destructors call back in here: the bookkeeping is finished before anything is released.
    // Most nodes have no listener at all; they cost no copy of the list.
    if (std::none_of(listeners_.begin(), listeners_.end(),
                     [&pred](const BoundPtr& b) { return pred(*b); })) {
        return;
    }
    std::vector<BoundPtr> gone;
    std::vector<BoundPtr> kept;
    for (const BoundPtr& b : listeners_) {
        if (pred(*b)) {
            // Set on the shared binding, so a dispatch loop further up the call stack that still
            // holds it in its own list sees the removal.
            b->removed = true;
            gone.push_back(b);
        } else {
            kept.push_back(b);
        }
    }
    if (gone.empty()) {
        return;
    }
    listeners_.swap(kept);

    // Emptied claims are moved here so that their touches outlive the loop over claims_. The
    // listeners are still held by gone, so nothing they own is destroyed until this function
    // returns. Claimers dropped this way get no cancelled call.
    std::vector<Claim> ended;
    for (auto it = claims_.begin(); it != claims_.end();) {
        auto& by = it->claimedBy;
        by.erase(std::remove_if(by.begin(), by.end(), [](const BoundPtr& b) { return b->removed; }),
                 by.end());
        if (by.empty()) {
            ended.push_back(std::move(*it));
            it = claims_.erase(it);
        } else {
            ++it;
        }
    }
}

void EventDispatcher::removeTouchListener(TouchListener* listener) {
    if (listener == nullptr) {
        return;
    }
    unbindIf([listener](const Bound& b) { return b.touch.get() == listener; });
}

void EventDispatcher::removeKeyListener(KeyListener* listener) {
    if (listener == nullptr) {
        return;
    }
    unbindIf([listener](const Bound& b) { return b.key.get() == listener; });
}

void EventDispatcher::removeListenersForNode(Node* node) {
    if (node == nullptr) {
        return;
    }
    unbindIf([node](const Bound& b) { return b.node == node; });
}

void EventDispatcher::pauseListenersForNode(Node* node) {
    // Only the flag changes: a paused listener keeps its place and its claims, but phases that
    // arrive meanwhile are skipped, not queued for later.
    for (const BoundPtr& b : listeners_) {
        if (b->node == node) {
            b->paused = true;
        }
    }
}

void EventDispatcher::resumeListenersForNode(Node* node) {
    for (const BoundPtr& b : listeners_) {
        if (b->node == node) {
            b->paused = false;
        }
    }
}

std::size_t EventDispatcher::touchListenerCount() const {
    return static_cast<std::size_t>(std::count_if(
        listeners_.begin(), listeners_.end(), [](const BoundPtr& b) { return bool(b->touch); }));
}

std::size_t EventDispatcher::keyListenerCount() const {
    // Relies on each binding holding exactly one kind of listener, which bind ensures by refusing
    // null.
    return listeners_.size() - touchListenerCount();
}

void EventDispatcher::clear() {
    // Swapped out first: releasing the listeners may re-enter through node destructors.
    std::vector<BoundPtr> gone;
    std::vector<Claim> claims;
    // Touches in progress are dropped without a cancelled call. Use cancelAllTouches first if the
    // handlers need to hear about it.
    gone.swap(listeners_);
    claims.swap(claims_);
    for (const BoundPtr& b : gone) {
        b->removed = true;
    }
}

bool EventDispatcher::askable(const Bound& b) {
    // A node subclass's destructor runs before the node unbinds its listeners; a node with no
    // references left is on its way out and is not asked anything.
    if (b.removed || b.paused || b.node->referenceCount() == 0) {
        return false;
    }
    return b.touch ? b.touch->isEnabled() : b.key->isEnabled();
}

// ---- touches ---------------------------------------------------------------------------------

void EventDispatcher::touchCandidates(std::vector<BoundPtr>& out) const {
    out.clear();
    // A hidden button must not take touches, however deep the hidden ancestor is.
    for (const BoundPtr& b : listeners_) {
        if (b->touch && askable(*b) && b->node->isShownAllTheWayUp()) {
            out.push_back(b);
        }
    }
    // Highest event order first, and among equals the latest added first. Bindings with (order,
    // added) of (7, 1), (3, 9) and (7, 4) are asked as (7, 4), (7, 1), (3, 9).
    std::sort(out.begin(), out.end(), [](const BoundPtr& a, const BoundPtr& b) {
        const uint64_t orderA = a->node->eventOrder();
        const uint64_t orderB = b->node->eventOrder();
        if (orderA != orderB) {
            return orderA > orderB;
        }
        return a->added > b->added;
    });
}

void EventDispatcher::deliver(TouchPhase phase, const Claim& claim) {
    // The claim must belong to the caller and not sit in claims_, which handlers can change during
    // this loop. Visibility is not tested again, so a node hidden in mid-touch still hears how the
    // touch ends.
    for (const BoundPtr& b : claim.claimedBy) {
        // An earlier handler may have removed, paused or disabled this one.
        if (!askable(*b)) {
            continue;
        }
        // Holds a reference during the call, so a handler that drops the node's last other
        // reference does not destroy it under its own feet.
        const RefPtr<Node> keepNode(b->node);
        TouchListener& l = *b->touch;
        const std::function<void(Touch*)>* handler = nullptr;
        switch (phase) {
            case TouchPhase::Moved:
                handler = &l.onTouchMoved;
                break;
            case TouchPhase::Ended:
                handler = &l.onTouchEnded;
                break;
            case TouchPhase::Cancelled:
                handler = &l.onTouchCancelled;
                break;
            case TouchPhase::Began:
                break;
        }
        if (handler != nullptr && *handler) {
            (*handler)(claim.touch.get());
        }
    }
}

void EventDispatcher::beginTouch(int id, const Vec2& location) {
    auto stale = std::find_if(claims_.begin(), claims_.end(),
                              [id](const Claim& c) { return c.touchId == id; });
    if (stale != claims_.end()) {
        logWith(LogLevel::Warning, kTag, "touch %d began again before it ended; cancelling it", id);
        // The old claimers get their cancelled call at the last known point before the id is
        // reused, so claims_ holds no two claims for one id.
        continueTouch(TouchPhase::Cancelled, id, stale->touch->location);
    }

    Claim claim;
    claim.touchId = id;
    claim.touch = std::make_shared<Touch>();
    claim.touch->id = id;
    claim.touch->location = location;
    claim.touch->startLocation = location;
    claim.touch->previousLocation = location;

    // Takes the member's buffer for reuse without a fresh allocation. A handler that begins
    // another touch finds the member empty and fills its own list, leaving this loop's list
    // intact.
    std::vector<BoundPtr> candidates = std::move(candidateStorage_);
    touchCandidates(candidates);
    for (const BoundPtr& b : candidates) {
        // Tested again because a handler asked earlier in this loop may have removed, paused,
        // disabled or hidden this candidate.
        if (!askable(*b) || !b->node->isShownAllTheWayUp()) {
            continue;
        }
        TouchListener& l = *b->touch;
        if (!l.onTouchBegan) {
            continue;
        }
        bool claimed = false;
        {
            const RefPtr<Node> keepNode(b->node);
            claimed = l.onTouchBegan(claim.touch.get());
        }
        if (!claimed) {
            continue;
        }
        // A handler that removed its own listener still gets its swallow: the dialog it
        // closed was on top, so what lay under it must not see the touch either.
        if (!b->removed) {
            claim.claimedBy.push_back(b);
        }
        // Without swallowing, the listeners further down are asked as well, so one touch can have
        // several claimers.
        if (l.isSwallowTouches()) {
            break;
        }
    }
    candidates.clear();
    candidateStorage_ = std::move(candidates);
    // A touch that nobody claimed leaves no record, and its later phases are then ignored.
    if (!claim.claimedBy.empty()) {
        claims_.push_back(std::move(claim));
    }
}

void EventDispatcher::continueTouch(TouchPhase phase, int id, const Vec2& location) {
    auto it = std::find_if(claims_.begin(), claims_.end(),
                           [id](const Claim& c) { return c.touchId == id; });
    if (it == claims_.end()) {
        return;  // nobody claimed it
    }
    Touch& t = *it->touch;
    // The old point is saved before it is overwritten; getDelta depends on this order.
    t.previousLocation = t.location;
    t.location = location;
    if (phase == TouchPhase::Moved) {
        // Handlers may change claims_ under us: they are told from a copy.
        Claim copy = std::move(moveStorage_);
        // The copy shares the Touch object but has its own list of claimers. The claim itself
        // stays in claims_ for the next move.
        copy.touchId = it->touchId;
        copy.claimedBy.assign(it->claimedBy.begin(), it->claimedBy.end());
        copy.touch = it->touch;
        deliver(phase, copy);
        // Cleared before being stored, so the spare keeps its capacity but holds no listener or
        // touch alive between moves.
        copy.claimedBy.clear();
        copy.touch.reset();
        moveStorage_ = std::move(copy);
        return;
    }
    const Claim finished = std::move(*it);
    // Erased before delivery: a handler that dispatches again finds this touch already finished
    // and may begin a new one with the same id.
    claims_.erase(it);
    deliver(phase, finished);
}

void EventDispatcher::dispatchTouch(TouchPhase phase, int id, const Vec2& location) {
    const bool finite = isFinite(location);
    switch (phase) {
        case TouchPhase::Began:
            if (!finite) {
                logWith(LogLevel::Warning, kTag, "touch %d began at a non-finite point; dropped",
                        id);
                return;
            }
            beginTouch(id, location);
            return;
        case TouchPhase::Moved:
        case TouchPhase::Ended:
        case TouchPhase::Cancelled: {
            Vec2 at = location;
            // A bad point must not swallow the phase, or an ended touch would stay claimed. With
            // the last point at (5, 8), an end at NaN is delivered at (5, 8) with a zero delta.
            if (!finite) {
                auto it = std::find_if(claims_.begin(), claims_.end(),
                                       [id](const Claim& c) { return c.touchId == id; });
                if (it == claims_.end()) {
                    return;
                }
                logWith(LogLevel::Warning, kTag,
                        "touch %d went to a non-finite point; its last point is kept", id);
                at = it->touch->location;
            }
            continueTouch(phase, id, at);
            return;
        }
    }
    logWith(LogLevel::Warning, kTag, "touch %d has an unknown phase %d; dropped", id,
            static_cast<int>(phase));
}

void EventDispatcher::cancelAllTouches() {
    std::vector<Claim> claims;
    // Swapped out first, so handlers see no active touches and may start new ones without being
    // cancelled by this loop. The touches keep their last points.
    claims.swap(claims_);
    for (const Claim& c : claims) {
        deliver(TouchPhase::Cancelled, c);
    }
}

// ---- keys ------------------------------------------------------------------------------------

void EventDispatcher::dispatchKey(int keyCode, bool pressed) {
    // A snapshot in binding order: a listener added by a handler does not get this key, and one
    // removed by a handler is skipped by askable. Neither node order nor visibility plays a part,
    // and no listener can stop the key from reaching the next.
    std::vector<BoundPtr> keys;
    for (const BoundPtr& b : listeners_) {
        if (b->key) {
            keys.push_back(b);
        }
    }
    for (const BoundPtr& b : keys) {
        if (!askable(*b)) {
            continue;
        }
        const RefPtr<Node> keepNode(b->node);
        KeyListener& l = *b->key;
        auto& handler = pressed ? l.onKeyPressed : l.onKeyReleased;
        if (handler) {
            handler(keyCode);
        }
    }
}

}  // namespace engine

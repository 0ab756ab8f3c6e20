/*
 * Shows a container node through a view and scrolls by moving the container, whose position is the
 * content offset itself. Drags, offset calls and animation steps meet in applyOffset, which moves
 * the container and then tells onScrolled and the delegate. A touch runs from touchBegan through
 * touchMoved to endFollowing: following_ marks a held finger, dragging_ one that has passed the
 * threshold, and a drag that ends outside the limits is animated back. init has to succeed first,
 * since offsets, limits and zoom are read from container_ without a null check.
 */
#include "engine/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/Services.h"
#include "engine/Stage.h"

namespace engine {

namespace {

constexpr const char* kTag = "scroll";
constexpr const char* kAnimationKey = "scrollview.offset";

bool finite(const Vec2& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

Vec2 lerp(const Vec2& a, const Vec2& b, float t) {
    return Vec2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}

// Half the pull beyond an edge shows, so the content resists being dragged away.
float pulled(float value, float lo, float hi, bool bounce) {
    // With limits -200 and 0, a wanted offset of -260 gives -230 when bouncing and -200 when not.
    if (value < lo) {
        return bounce ? lo + (value - lo) / 2.0f : lo;
    }
    if (value > hi) {
        return bounce ? hi + (value - hi) / 2.0f : hi;
    }
    return value;
}

}  // namespace

ScrollView* ScrollView::create() {
    return createAutoreleased<ScrollView>();
}

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
    return createAutoreleased<ScrollView>(viewSize, container);
}

bool ScrollView::init() {
    return init(Stage::instance().getVisibleSize(), nullptr);
}

bool ScrollView::init(const Size& viewSize, Node* container) {
    if (!std::isfinite(viewSize.width) || !std::isfinite(viewSize.height) ||
        viewSize.width < 0.0f || viewSize.height < 0.0f) {
        logWith(LogLevel::Error, kTag, "scroll view not made: a view of %g x %g is no size",
                static_cast<double>(viewSize.width), static_cast<double>(viewSize.height));
        return false;
    }
    if (container != nullptr && container->getParent() != nullptr) {
        logWith(LogLevel::Error, kTag, "scroll view not made: its container already has a parent");
        return false;
    }
    setAnchorPoint(Vec2(0.0f, 0.0f));
    setContentSize(viewSize);
    if (container == nullptr) {
        container = Node::create();
        if (container == nullptr) {
            return false;
        }
        // A default container is as large as the view, so both limits are 0 and nothing scrolls
        // until setContainerSize enlarges it.
        container->setContentSize(viewSize);
    }
    container->setAnchorPoint(Vec2(0.0f, 0.0f));
    container->setPosition(0.0f, 0.0f);
    addChild(container);
    container_ = container;

    TouchListener* listener = TouchListener::create();
    if (listener == nullptr) {
        return false;
    }
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch) { return touchBegan(touch); };
    listener->onTouchMoved = [this](Touch* touch) { touchMoved(touch); };
    listener->onTouchEnded = [this](Touch* touch) { touchEnded(touch); };
    listener->onTouchCancelled = [this](Touch*) { touchCancelled(); };
    listener_ = listener;
    Stage::instance().events().addTouchListener(listener, this);
    return true;
}

// ---- view and content -------------------------------------------------------------------------

Rect ScrollView::getViewRect() const {
    const Size& size = getViewSize();
    return nodeToWorldTransform().applyToRect(Rect(0.0f, 0.0f, size.width, size.height));
}

void ScrollView::setContainer(Node* container) {
    if (container == nullptr) {
        logWith(LogLevel::Warning, kTag, "scroll view: a null container was refused");
        return;
    }
    // Tested before the parent check, which would otherwise refuse the current container with a
    // warning, as it is already a child of this view.
    if (container == container_) {
        return;
    }
    if (container->getParent() != nullptr) {
        logWith(LogLevel::Warning, kTag, "scroll view: a container that has a parent was refused");
        return;
    }
    // Read before the old container goes, so the new one takes over its offset and zoom. The
    // position is set directly, so the delegate gets no scrolled call for the swap.
    const Vec2 offset = getContentOffset();
    const float zoom = getZoomScale();
    if (container_ != nullptr) {
        removeChild(container_, true);
    }
    container->setAnchorPoint(Vec2(0.0f, 0.0f));
    container->setPosition(offset);
    container->setScale(zoom);
    addChild(container);
    container_ = container;
}

void ScrollView::setContainerSize(const Size& size) {
    container_->setContentSize(size);
}

Size ScrollView::getContainerSize() const {
    return container_->getContentSize();
}

// ---- offsets ----------------------------------------------------------------------------------

Vec2 ScrollView::getContentOffset() const {
    return container_->getPosition();
}

// The offset that shows the far right and the top of the content. With a view 300 high and content
// 1000 high at zoom 0.5, y is 300 - 500 = -200.
Vec2 ScrollView::getMinOffset() const {
    const Size view = getViewSize();
    const Size content = getContainerSize() * getZoomScale();
    return Vec2(std::min(0.0f, view.width - content.width), view.height - content.height);
}

// Content shorter than the view is pinned to the top: for a view of 300 and content of 200, both y
// limits are 100. Taller content has 0 here, which shows its bottom edge.
Vec2 ScrollView::getMaxOffset() const {
    const Size view = getViewSize();
    const Size content = getContainerSize() * getZoomScale();
    return Vec2(0.0f, std::max(0.0f, view.height - content.height));
}

// std::clamp needs lo <= hi; the two limit functions ensure it, as x runs from at most 0 up to 0
// and the upper y is never below the lower.
Vec2 ScrollView::clampOffset(const Vec2& offset) const {
    const Vec2 lo = getMinOffset();
    const Vec2 hi = getMaxOffset();
    return Vec2(std::clamp(offset.x, lo.x, hi.x), std::clamp(offset.y, lo.y, hi.y));
}

void ScrollView::setContentOffset(const Vec2& offset, bool animated) {
    animateContentOffset(offset, animated ? kAnimatedSeconds : 0.0f);
}

// The target is taken as given, without clamping to the limits. An animation under way is stopped
// first, so it cannot pull the content away from the new target.
void ScrollView::animateContentOffset(const Vec2& offset, float seconds) {
    if (!finite(offset)) {
        logWith(LogLevel::Warning, kTag, "scroll view: offset (%g, %g) ignored",
                static_cast<double>(offset.x), static_cast<double>(offset.y));
        return;
    }
    if (!std::isfinite(seconds) || seconds < 0.0f) {
        logWith(LogLevel::Warning, kTag, "scroll view: %g s is no duration; moving at once",
                static_cast<double>(seconds));
        seconds = 0.0f;
    }
    stopAnimation();
    if (seconds == 0.0f) {
        applyOffset(offset);
        return;
    }
    startAnimation(offset, seconds);
}

void ScrollView::applyOffset(const Vec2& offset) {
    // No move means no notification, so the delegate hears only of real changes.
    if (offset == container_->getPosition()) {
        return;
    }
    // A delegate may drop the last other reference to this view.
    RefPtr<ScrollView> keep(this);
    container_->setPosition(offset);
    onScrolled();
    if (delegate_ != nullptr) {
        delegate_->scrolled(*this);
    }
}

void ScrollView::setZoomScale(float scale) {
    if (!std::isfinite(scale) || scale <= 0.0f) {
        logWith(LogLevel::Warning, kTag, "scroll view: zoom %g ignored",
                static_cast<double>(scale));
        return;
    }
    // Both axes are compared because a container may come with different scales, while
    // getZoomScale reports x alone.
    if (scale == container_->getScaleX() && scale == container_->getScaleY()) {
        return;
    }
    RefPtr<ScrollView> keep(this);
    // Only the scale changes here. The offset stays, but the limits shift, since they are worked
    // out from the scaled size.
    container_->setScale(scale);
    onScrolled();
    if (delegate_ != nullptr) {
        delegate_->zoomed(*this);
    }
}

float ScrollView::getZoomScale() const {
    return container_->getScaleX();
}

void ScrollView::startAnimation(const Vec2& target, float seconds) {
    animating_ = true;
    // The start is wherever the content is now, so a bounce begins at the point where the finger
    // let go.
    animFrom_ = getContentOffset();
    animTo_ = target;
    animSeconds_ = seconds;
    animElapsed_ = 0.0;
    schedule([this](float dt) { animationStep(dt); }, kAnimationKey);
}

void ScrollView::stopAnimation() {
    if (!animating_) {
        return;
    }
    animating_ = false;
    unschedule(kAnimationKey);
}

void ScrollView::animationStep(float dt) {
    if (!animating_) {
        return;
    }
    animElapsed_ += static_cast<double>(std::max(0.0f, dt));
    // Progress follows elapsed time, not the number of steps: going from 0 to -100 in 0.5 s, the
    // offset after 0.1 s is -20. The duration must be above 0, which is why animateContentOffset
    // handles 0 itself.
    const double t = std::min(1.0, animElapsed_ / static_cast<double>(animSeconds_));
    if (t >= 1.0) {
        // The last step lands exactly on the target, however the frames fell.
        stopAnimation();
        applyOffset(animTo_);
        return;
    }
    applyOffset(lerp(animFrom_, animTo_, static_cast<float>(t)));
}

// ---- touches ----------------------------------------------------------------------------------

void ScrollView::setTouchEnabled(bool enabled) {
    touchEnabled_ = enabled;
    // Disabling in mid-drag ends the touch as lifting the finger would, bounce included, but
    // without a tap.
    if (!enabled && following_) {
        endFollowing();
    }
}

Vec2 ScrollView::touchInView(const Touch* touch) const {
    // Measured in the view's own space, not the container's, because the container moves during
    // the drag and would distort the distance.
    return convertToNodeSpace(touch->getLocation());
}

bool ScrollView::touchBegan(Touch* touch) {
    // One finger at a time: while following_ is set, further touches are turned down.
    if (!touchEnabled_ || following_ || !isVisible()) {
        return false;
    }
    const Vec2 at = touchInView(touch);
    const Size& size = getViewSize();
    if (!Rect(0.0f, 0.0f, size.width, size.height).containsPoint(at)) {
        return false;
    }
    // A finger on moving content holds it where it is.
    stopAnimation();
    following_ = true;
    dragging_ = false;
    // Later moves are measured from this pair of start values rather than added up step by step,
    // so no rounding error builds up.
    touchStart_ = at;
    offsetStart_ = getContentOffset();
    return true;
}

Vec2 ScrollView::dragOffset(const Vec2& moved) const {
    Vec2 wanted = offsetStart_;
    // Each test excludes the opposite direction, so any setting other than Vertical or Horizontal
    // moves both axes.
    if (direction_ != Direction::Vertical) {
        wanted.x += moved.x;
    }
    if (direction_ != Direction::Horizontal) {
        wanted.y += moved.y;
    }
    const Vec2 lo = getMinOffset();
    const Vec2 hi = getMaxOffset();
    return Vec2(pulled(wanted.x, lo.x, hi.x, bounceable_),
                pulled(wanted.y, lo.y, hi.y, bounceable_));
}

void ScrollView::touchMoved(Touch* touch) {
    if (!following_ || !touchEnabled_) {
        return;
    }
    const Vec2 moved = touchInView(touch) - touchStart_;
    if (!dragging_) {
        // Only movement along a scrolling axis counts towards a drag.
        const float along = direction_ == Direction::Horizontal ? std::fabs(moved.x)
                            : direction_ == Direction::Vertical ? std::fabs(moved.y)
                                                                : moved.length();
        if (along <= kDragThreshold) {
            return;
        }
        // Stays set until the touch ends, so a finger that returns to its start still drags and
        // does not count as a tap.
        dragging_ = true;
    }
    applyOffset(dragOffset(moved));
}

void ScrollView::touchEnded(Touch* touch) {
    if (!following_) {
        return;
    }
    RefPtr<ScrollView> keep(this);
    // Must be read before endFollowing, which clears dragging_.
    const bool tap = !dragging_;
    const Vec2 at = touchInView(touch);
    endFollowing();
    const Size& size = getViewSize();
    if (tap && Rect(0.0f, 0.0f, size.width, size.height).containsPoint(at)) {
        // Comes last, when the touch state is already reset, so a handler may change the view;
        // keep holds it alive until the call returns.
        onTapped(at);
    }
}

void ScrollView::touchCancelled() {
    if (following_) {
        endFollowing();
    }
}

void ScrollView::endFollowing() {
    // Both flags are cleared before any bounce starts, so the view can take a new touch while the
    // content is still moving back.
    following_ = false;
    const bool dragged = dragging_;
    dragging_ = false;
    if (dragged) {
        const Vec2 inside = clampOffset(getContentOffset());
        if (!(inside == getContentOffset())) {
            startAnimation(inside, kBounceSeconds);
        }
    }
}

void ScrollView::onExit() {
    // A touch under way is lost with the screen; the content stays where it is.
    following_ = false;
    dragging_ = false;
    Node::onExit();
}

void ScrollView::cleanup() {
    // Removes the scheduled step, whose callback captures this view as a plain pointer.
    stopAnimation();
    Node::cleanup();
}

}  // namespace engine

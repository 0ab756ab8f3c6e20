#pragma once
// A scroll view: a window (the view, this node's content size) onto a larger container node
// that moves behind it.
//
// The content offset is the container's position in the view's space: (0, 0) puts the
// container's bottom-left corner at the view's bottom-left corner. The scrollable range comes
// from the container's content size (times the zoom scale), so a container whose children reach
// further than its content size must be given that size:
//  - along x the offset runs from viewWidth - contentWidth to 0; content narrower than the view
//    sits at the left edge;
//  - along y the offset runs from viewHeight - contentHeight to 0; content lower than the view
//    sits at the top edge.
// Offsets set by code are taken as given (a screen that pages by hand knows where its pages
// are); only drags keep to the range. A drag may pull the content past an edge when the view is
// bounceable (half the finger's movement beyond the edge); on release it moves back inside over
// kBounceSeconds. There is no fling: content stops where the finger lets go.
//
// Touches: the view claims a touch that begins inside its rectangle (while touch is enabled,
// it is visible and no other touch is being followed) and swallows it, so what lies under the
// view does not see it. Nodes inside the container are drawn above the view and are therefore
// asked first: a button in the content still takes its taps, and a drag that begins on a
// swallowing button does not scroll. The content follows the finger once it has moved more than
// kDragThreshold points from where it began, so a tap never scrolls.
//
// Drawing: the view draws nothing of its own and nothing is clipped; children outside the view
// rectangle are drawn where they are. A front end that wants clipping can clip to getViewRect().
//
// Offset animations run as a timer of this node, so they wait while the node is paused (outside
// the running scene) and move by one step per frame.

#include "engine/Events.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

class ScrollView;

// Both notices are optional; the view does not own its delegate, which must outlive it or be
// cleared with setDelegate(nullptr).
class ScrollViewDelegate {
  public:
    virtual ~ScrollViewDelegate() = default;
    // After every change of the content offset (by code, by a drag or by an animation step).
    virtual void scrolled(ScrollView&) {}
    // After every change of the zoom scale.
    virtual void zoomed(ScrollView&) {}
};

class ScrollView : public Node {
  public:
    enum class Direction { Horizontal, Vertical, Both };

    // setContentOffset(offset, true) takes this long.
    static constexpr float kAnimatedSeconds = 0.15f;
    // A released over-pull moves back inside over this time.
    static constexpr float kBounceSeconds = 0.15f;
    // A finger must move this far (points, in the view's space) before the content follows.
    static constexpr float kDragThreshold = 8.0f;

    // A view of the visible size with an empty container of that size.
    static ScrollView* create();
    // `container` nullptr: an empty container node of the view's size.
    static ScrollView* create(const Size& viewSize, Node* container = nullptr);

    bool init() override;
    bool init(const Size& viewSize, Node* container);

    // --- view and content ----------------------------------------------------------------
    // The view's size is this node's content size.
    void setViewSize(const Size& size) { setContentSize(size); }
    const Size& getViewSize() const { return getContentSize(); }
    // The view's rectangle in world space.
    Rect getViewRect() const;

    // Replaces the container (the old one is removed with clean-up). Its anchor becomes (0, 0)
    // and it keeps the current offset; a null container, or one that already has a parent, is
    // refused with a log line.
    void setContainer(Node* container);
    Node* getContainer() const { return container_; }
    // The container's content size, which bounds the scrolling.
    void setContainerSize(const Size& size);
    Size getContainerSize() const;

    // --- offsets -------------------------------------------------------------------------
    // Moves the content to `offset` at once, or over kAnimatedSeconds when `animated`. Either
    // stops a running animation; a non-finite offset is logged and ignored.
    void setContentOffset(const Vec2& offset, bool animated = false);
    // Moves the content to `offset` in a straight line over `seconds`; 0 moves it at once, a
    // negative or non-finite time is logged and moves it at once.
    void animateContentOffset(const Vec2& offset, float seconds);
    Vec2 getContentOffset() const;
    // The range a drag keeps to (see the top of this file).
    Vec2 getMinOffset() const;
    Vec2 getMaxOffset() const;
    // `offset` brought inside the range.
    Vec2 clampOffset(const Vec2& offset) const;
    // True while an offset animation (or a bounce back) runs.
    bool isAnimating() const { return animating_; }

    // Scales the container about its origin; the offset stays. Scales that are not positive
    // and finite are logged and ignored. 1 by default.
    void setZoomScale(float scale);
    float getZoomScale() const;

    // --- behaviour -----------------------------------------------------------------------
    // Both by default: the axes a drag moves.
    void setDirection(Direction direction) { direction_ = direction; }
    Direction getDirection() const { return direction_; }
    // True by default; turning it off ends a drag under way.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    // True by default.
    void setBounceable(bool bounceable) { bounceable_ = bounceable; }
    bool isBounceable() const { return bounceable_; }
    // True from the moment a followed touch passes kDragThreshold until it ends.
    bool isDragging() const { return dragging_; }

    void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }
    ScrollViewDelegate* getDelegate() const { return delegate_; }

    void onExit() override;
    void cleanup() override;

    ScrollView() = default;

  protected:
    ~ScrollView() override = default;

    // Called after every change of the offset, before the delegate hears of it.
    virtual void onScrolled() {}
    // A followed touch ended inside the view without having dragged; the point is in the
    // view's space.
    virtual void onTapped(const Vec2&) {}

    // The touch's location in the view's space.
    Vec2 touchInView(const Touch* touch) const;

  private:
    bool touchBegan(Touch* touch);
    void touchMoved(Touch* touch);
    void touchEnded(Touch* touch);
    void touchCancelled();

    // Sets the container's position and sends the notices when it changed.
    void applyOffset(const Vec2& offset);
    // Where a drag that moved the finger by `moved` puts the content.
    Vec2 dragOffset(const Vec2& moved) const;
    void startAnimation(const Vec2& target, float seconds);
    void stopAnimation();
    void animationStep(float dt);
    // Forgets the followed touch; an over-pull bounces back.
    void endFollowing();

    Node* container_ = nullptr;  // a child; set by init
    ScrollViewDelegate* delegate_ = nullptr;
    RefPtr<TouchListener> listener_;
    Direction direction_ = Direction::Both;
    bool touchEnabled_ = true;
    bool bounceable_ = true;

    bool following_ = false;
    bool dragging_ = false;
    Vec2 touchStart_;   // view space
    Vec2 offsetStart_;  // the offset when the touch began

    bool animating_ = false;
    Vec2 animFrom_;
    Vec2 animTo_;
    float animSeconds_ = 0.0f;
    double animElapsed_ = 0.0;
};

}  // namespace engine

#pragma once
// A bar that shows part of a sprite's picture, and the actions that fill or empty it.
//
// The bar measures what its sprite measures and is anchored at its centre. It draws the visible
// part of the sprite's picture as one quad, cut in the texture to match. Which part is visible:
// along each axis, with p = percentage / 100 and the change rate r of that axis, the visible share
// is s = p·r + (1 − r); the midpoint m of that axis is the side that stays put, so the visible
// span runs from m·(1 − s) to m·(1 − s) + s of the picture. So midpoint (0, 0.5) with rate (1, 0)
// grows from the left edge to the right, (1, 0.5) from the right, and (0.5, 0.5) from the middle;
// rate (0, 1) changes only the height.
//
// The quad takes the sprite's colour and texture, the bar's opacity times the sprite's, and
// ignores the sprite's own position, scale and flips. The sprite is not a child of the bar.

#include "engine/Action.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Sprite.h"
#include "engine/Types.h"

namespace engine {

class ProgressBar : public Node {
  public:
    // nullptr (logged) for a null sprite.
    static ProgressBar* create(Sprite* sprite);
    using Node::init;
    bool init(Sprite* sprite);

    // Replaces the picture; the content size follows it. A null sprite is ignored (logged).
    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return sprite_.get(); }

    // 0 to 100; values outside are clamped and NaN is taken as 0. 0 by default.
    void setPercentage(float percentage);
    float getPercentage() const { return percentage_; }
    // Each coordinate clamped to [0, 1]; (0, 0.5) by default (grows from the left).
    void setMidpoint(const Vec2& midpoint);
    const Vec2& getMidpoint() const { return midpoint_; }
    // Each coordinate clamped to [0, 1]; (1, 0) by default (only the width changes).
    void setBarChangeRate(const Vec2& rate);
    const Vec2& getBarChangeRate() const { return rate_; }

    // The part of the bar's content rectangle that is drawn now, in the bar's own space; its size
    // is 0 when nothing shows.
    Rect visibleRect() const;

    void draw(DrawList& list, const Transform& transform, float opacity) override;

    static constexpr NodeKind kKind = NodeKind::ProgressBar;
    ProgressBar() { addKind(kKind); }

  protected:
    ~ProgressBar() override = default;

  private:
    RefPtr<Sprite> sprite_;  // never null after init
    float percentage_ = 0.0f;
    Vec2 midpoint_{0.0f, 0.5f};
    Vec2 rate_{1.0f, 0.0f};
};

// Moves a bar's percentage from where it is at the start to `percentage` over the duration. End:
// exactly `percentage` (clamped as the bar clamps it). On a node that is no bar it only takes its
// time (logged when it starts).
class ProgressTo : public IntervalAction {
  public:
    static ProgressTo* create(float duration, float percentage) {
        return createAutoreleased<ProgressTo>(duration, percentage);
    }
    bool init(float duration, float percentage);
    void startWithTarget(Node* target) override;
    void update(float t) override;

    ProgressTo() = default;

  private:
    float from_ = 0.0f;           // the bar's percentage at the start
    float to_ = 0.0f;             // NaN is taken as 0
    ProgressBar* bar_ = nullptr;  // the target as a bar, while running
};

// Moves a bar's percentage from `from` to `to` over the duration. End: exactly `to`.
class ProgressFromTo : public IntervalAction {
  public:
    static ProgressFromTo* create(float duration, float from, float to) {
        return createAutoreleased<ProgressFromTo>(duration, from, to);
    }
    bool init(float duration, float from, float to);
    void startWithTarget(Node* target) override;
    void update(float t) override;

    ProgressFromTo() = default;

  private:
    float from_ = 0.0f;  // NaN is taken as 0
    float to_ = 0.0f;    // NaN is taken as 0
    ProgressBar* bar_ = nullptr;
};

}  // namespace engine

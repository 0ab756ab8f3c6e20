#pragma once
// The concrete timed actions.
//
// Every action is made by its static create(...), which returns it autoreleased (nullptr when
// its arguments cannot make an action; the reason is logged). Run one with node->runAction().
// Each class says what the node looks like when the action has ended. Durations are seconds;
// a negative or non-finite duration is logged and taken as 0, which ends the action in its first
// step.
//
// Composite actions (Sequence, Spawn, Repeat, RepeatForever and the eases) retain their parts
// and drive them through update(t), so that a part gets exactly the share of time it covers:
// what one part overshoots in a frame carries into the next part in the same frame.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Action.h"
#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

// ---- position ---------------------------------------------------------------------------

// Moves by `delta` over the duration. Stacks with other movement: whatever else moves the node
// meanwhile (a per-frame step, another action) is kept. End: the start position plus `delta`
// plus any movement made by others.
class MoveBy : public IntervalAction {
  public:
    static MoveBy* create(float duration, const Vec2& delta) {
        return createAutoreleased<MoveBy>(duration, delta);
    }
    bool init(float duration, const Vec2& delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;

    MoveBy() = default;

  private:
    Vec2 delta_;    // (0, 0) until init
    Vec2 start_;    // the start, shifted by others' movement
    Vec2 lastSet_;  // what this action last set, to tell others' movement apart
};

// Moves in a straight line from where the node is at the start to `position`. End: exactly at
// `position`.
class MoveTo : public IntervalAction {
  public:
    static MoveTo* create(float duration, const Vec2& position) {
        return createAutoreleased<MoveTo>(duration, position);
    }
    bool init(float duration, const Vec2& position);
    void startWithTarget(Node* target) override;
    void update(float t) override;

    MoveTo() = default;

  private:
    Vec2 from_;  // the position at the start
    Vec2 to_;    // (0, 0) until init
};

// The end point and two control points of a cubic Bezier curve.
struct BezierPath {
    Vec2 controlPoint1;
    Vec2 controlPoint2;
    Vec2 endPosition;
};

// Follows the curve from the start; the points are relative to the start position. Stacks with
// other movement as MoveBy does. End: the start position plus `endPosition` plus any movement
// made by others.
class BezierBy : public IntervalAction {
  public:
    static BezierBy* create(float duration, const BezierPath& path) {
        return createAutoreleased<BezierBy>(duration, path);
    }
    bool init(float duration, const BezierPath& path);
    void startWithTarget(Node* target) override;
    void update(float t) override;

    BezierBy() = default;

  private:
    BezierPath path_;  // all points (0, 0) until init
    Vec2 start_;
    Vec2 lastSet_;
};

// Follows the curve from the start position through control points given in the parent's
// space. End: exactly at `endPosition`.
class BezierTo : public IntervalAction {
  public:
    static BezierTo* create(float duration, const BezierPath& path) {
        return createAutoreleased<BezierTo>(duration, path);
    }
    bool init(float duration, const BezierPath& path);
    void startWithTarget(Node* target) override;
    void update(float t) override;

    BezierTo() = default;

  private:
    BezierPath path_;  // all points (0, 0) until init
    Vec2 from_;
};

// ---- scale, rotation --------------------------------------------------------------------

// From the scale at the start to (scaleX, scaleY). End: exactly that scale.
class ScaleTo : public IntervalAction {
  public:
    static ScaleTo* create(float duration, float scale) {
        return createAutoreleased<ScaleTo>(duration, scale, scale);
    }
    static ScaleTo* create(float duration, float scaleX, float scaleY) {
        return createAutoreleased<ScaleTo>(duration, scaleX, scaleY);
    }
    bool init(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;

    ScaleTo() = default;

  private:
    float fromX_ = 1.0f;
    float fromY_ = 1.0f;
    float toX_ = 1.0f;
    float toY_ = 1.0f;
};

// Turns by `degrees` (clockwise on screen). End: the start rotation plus `degrees`, not wrapped.
class RotateBy : public IntervalAction {
  public:
    static RotateBy* create(float duration, float degrees) {
        return createAutoreleased<RotateBy>(duration, degrees);
    }
    bool init(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;

    RotateBy() = default;

  private:
    float degrees_ = 0.0f;
    float from_ = 0.0f;
};

// ---- opacity, colour, visibility --------------------------------------------------------

// From the opacity at the start to `opacity`, rounded to whole steps. End: exactly `opacity`.
class FadeTo : public IntervalAction {
  public:
    static FadeTo* create(float duration, uint8_t opacity) {
        return createAutoreleased<FadeTo>(duration, opacity);
    }
    bool init(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;

    FadeTo() = default;

  private:
    uint8_t from_ = 255;
    uint8_t to_ = 255;
};

// From the opacity at the start to 255. End: opacity 255.
class FadeIn : public FadeTo {
  public:
    static FadeIn* create(float duration) { return createAutoreleased<FadeIn>(duration); }
    bool init(float duration) { return FadeTo::init(duration, 255); }

    FadeIn() = default;
};

// From the opacity at the start to 0. End: opacity 0 (still visible as far as isVisible goes).
class FadeOut : public FadeTo {
  public:
    static FadeOut* create(float duration) { return createAutoreleased<FadeOut>(duration); }
    bool init(float duration) { return FadeTo::init(duration, 0); }

    FadeOut() = default;
};

// From the colour at the start to `color`, each channel rounded. End: exactly `color`.
class TintTo : public IntervalAction {
  public:
    static TintTo* create(float duration, const Color3& color) {
        return createAutoreleased<TintTo>(duration, color);
    }
    static TintTo* create(float duration, uint8_t r, uint8_t g, uint8_t b) {
        return createAutoreleased<TintTo>(duration, Color3{r, g, b});
    }
    bool init(float duration, const Color3& color);
    void startWithTarget(Node* target) override;
    void update(float t) override;

    TintTo() = default;

  private:
    Color3 from_;  // white until started
    Color3 to_;    // white until init
};

// Blinks `times` times over the duration: each blink hides the node for its first half and
// shows it for its second half. End (and whenever it is stopped early): the visibility the node
// had at the start. Zero times leaves the visibility alone.
class Blink : public IntervalAction {
  public:
    static Blink* create(float duration, int times) {
        return createAutoreleased<Blink>(duration, times);
    }
    // A negative `times` is logged and taken as 0.
    bool init(float duration, int times);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

    Blink() = default;

  private:
    int times_ = 0;
    bool originalVisible_ = true;
};

// ---- time and call-backs ----------------------------------------------------------------

// Waits. End: the node as it was.
class Delay : public IntervalAction {
  public:
    static Delay* create(float duration) { return createAutoreleased<Delay>(duration); }
    bool init(float duration) { return initWithDuration(duration); }

    Delay() = default;
};

// Calls `callback` once, in the step in which it is reached. An empty function does nothing.
class CallBack : public InstantAction {
  public:
    static CallBack* create(std::function<void()> callback) {
        return createAutoreleased<CallBack>(std::move(callback));
    }
    bool init(std::function<void()> callback);
    void update(float t) override;

    CallBack() = default;

  private:
    std::function<void()> callback_;  // empty until init
};

// Calls `callback` with the node the action runs on, once, in the step in which it is reached.
class CallBackWithNode : public InstantAction {
  public:
    static CallBackWithNode* create(std::function<void(Node*)> callback) {
        return createAutoreleased<CallBackWithNode>(std::move(callback));
    }
    bool init(std::function<void(Node*)> callback);
    void update(float t) override;

    CallBackWithNode() = default;

  private:
    std::function<void(Node*)> callback_;  // empty until init
};

// Removes its node from the node's parent, with clean-up by default (which stops the node's
// actions, this one included). Safe as the last part of a sequence: the manager keeps the node
// alive until the step has returned. A node without a parent is left alone.
class RemoveSelf : public InstantAction {
  public:
    static RemoveSelf* create(bool cleanup = true) {
        return createAutoreleased<RemoveSelf>(cleanup);
    }
    bool init(bool cleanup);
    void update(float t) override;

    RemoveSelf() = default;

  private:
    bool cleanup_ = true;
};

// ---- composites -------------------------------------------------------------------------

// Runs its parts one after another; each part starts when the one before it ends, in the same
// frame, with what that one overshot. Instant parts take no time. Duration: the sum of the
// parts'. End: every part has run to its end. Null parts are logged and left out.
class Sequence : public IntervalAction {
  public:
    static Sequence* create(const std::vector<FiniteTimeAction*>& parts) {
        return createAutoreleased<Sequence>(parts);
    }
    template <typename... Parts>
    static Sequence* create(Parts*... parts) {
        return create(std::vector<FiniteTimeAction*>{parts...});
    }
    bool init(const std::vector<FiniteTimeAction*>& parts);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

    Sequence() = default;

  private:
    RefVector<FiniteTimeAction> parts_;
    std::vector<double> starts_;  // start time of each part within the sequence
    std::size_t current_ = 0;     // the first part that has not ended
    bool currentStarted_ = false;
};

// Runs its parts side by side, all starting together. Duration: the longest part's. End: every
// part has run to its end. Null parts are logged and left out.
class Spawn : public IntervalAction {
  public:
    static Spawn* create(const std::vector<FiniteTimeAction*>& parts) {
        return createAutoreleased<Spawn>(parts);
    }
    template <typename... Parts>
    static Spawn* create(Parts*... parts) {
        return create(std::vector<FiniteTimeAction*>{parts...});
    }
    bool init(const std::vector<FiniteTimeAction*>& parts);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

    Spawn() = default;

  private:
    RefVector<FiniteTimeAction> parts_;
    std::vector<bool> ended_;  // per part, since the start
};

// Runs `action` `times` times, each run restarting it where the node then is. Duration: times
// × the action's; an action of zero duration runs all its times in the first frame. End: the
// action's end after its last run. Zero times does nothing. A null action cannot be repeated
// (create returns nullptr).
class Repeat : public IntervalAction {
  public:
    static Repeat* create(FiniteTimeAction* action, unsigned times) {
        return createAutoreleased<Repeat>(action, times);
    }
    bool init(FiniteTimeAction* action, unsigned times);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

    Repeat() = default;

  private:
    void endRun();

    RefPtr<FiniteTimeAction> action_;
    unsigned times_ = 0;
    unsigned runsEnded_ = 0;
    bool innerRunning_ = false;
};

// Runs `action` again and again until it is stopped; never done. What a run overshoots carries
// into the next one; an action of zero duration runs once per frame. A null action cannot be
// repeated (create returns nullptr).
class RepeatForever : public Action {
  public:
    static RepeatForever* create(IntervalAction* action) {
        return createAutoreleased<RepeatForever>(action);
    }
    bool init(IntervalAction* action);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void stop() override;
    bool isDone() const override { return false; }

    RepeatForever() = default;

  private:
    RefPtr<IntervalAction> action_;
};

// ---- easing -----------------------------------------------------------------------------

// Runs `action` with its progress reshaped by ease(t). Duration and end: the action's. A
// composite under an ease that passes 1 (elastic) ends its parts the first time it gets there.
// A null action cannot be eased (create returns nullptr).
class EasedAction : public IntervalAction {
  public:
    bool init(IntervalAction* action);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

    // The shape of the ease; ease(0) = 0 and ease(1) = 1.
    virtual float ease(float t) const = 0;

  protected:
    EasedAction() = default;

  private:
    RefPtr<IntervalAction> action_;
};

// Starts slowly: 1 - cos(t·π/2).
class SineEaseIn : public EasedAction {
  public:
    static SineEaseIn* create(IntervalAction* action) {
        return createAutoreleased<SineEaseIn>(action);
    }
    float ease(float t) const override;

    SineEaseIn() = default;
};

// Ends slowly: sin(t·π/2).
class SineEaseOut : public EasedAction {
  public:
    static SineEaseOut* create(IntervalAction* action) {
        return createAutoreleased<SineEaseOut>(action);
    }
    float ease(float t) const override;

    SineEaseOut() = default;
};

// Starts and ends slowly: (1 - cos(t·π)) / 2.
class SineEaseInOut : public EasedAction {
  public:
    static SineEaseInOut* create(IntervalAction* action) {
        return createAutoreleased<SineEaseInOut>(action);
    }
    float ease(float t) const override;

    SineEaseInOut() = default;
};

// Shoots past the end and settles with a decaying wobble:
// 2^(-10t) · sin((t - period/4) · 2π / period) + 1, exactly 0 and 1 at the ends.
class ElasticEaseOut : public EasedAction {
  public:
    static constexpr float defaultPeriod = 0.3f;

    static ElasticEaseOut* create(IntervalAction* action, float period = defaultPeriod) {
        return createAutoreleased<ElasticEaseOut>(action, period);
    }
    // A period that is not positive and finite is logged and taken as defaultPeriod.
    bool init(IntervalAction* action, float period);
    float ease(float t) const override;
    float getPeriod() const { return period_; }

    ElasticEaseOut() = default;

  private:
    float period_ = defaultPeriod;
};

// ---- frame animation --------------------------------------------------------------------

// What a node that shows one picture out of a set (a sprite) offers to frame animations.
// A frame is a string: a sprite-frame name, or any id the node itself hands out.
class FrameDisplay {
  public:
    virtual ~FrameDisplay() = default;
    virtual void showFrame(const std::string& frameName) = 0;
    // The frame shown now, in a form showFrame takes back; empty when there is none.
    virtual std::string currentFrameName() const = 0;

  protected:
    FrameDisplay() = default;
    FrameDisplay(const FrameDisplay&) = default;
    FrameDisplay& operator=(const FrameDisplay&) = default;
};

// A list of frames shown one after another, `secondsPerFrame` each, `loops` times.
class Animation : public Ref {
  public:
    static Animation* create(const std::vector<std::string>& frames = {},
                             float secondsPerFrame = 0.0f, unsigned loops = 1) {
        return createAutoreleased<Animation>(frames, secondsPerFrame, loops);
    }
    // A negative or non-finite time per frame is logged and taken as 0.
    bool init(const std::vector<std::string>& frames, float secondsPerFrame, unsigned loops);

    void addFrame(const std::string& frame) { frames_.push_back(frame); }
    const std::vector<std::string>& frames() const { return frames_; }
    float secondsPerFrame() const { return secondsPerFrame_; }
    void setSecondsPerFrame(float seconds);
    unsigned loops() const { return loops_; }
    void setLoops(unsigned loops) { loops_ = loops; }
    // Whether the frame shown before the animation comes back when it ends; false by default.
    bool restoresOriginalFrame() const { return restoreOriginalFrame_; }
    void setRestoreOriginalFrame(bool restore) { restoreOriginalFrame_ = restore; }
    // frames × secondsPerFrame × loops.
    float duration() const;

    Animation() = default;

  private:
    std::vector<std::string> frames_;
    float secondsPerFrame_ = 0.0f;
    unsigned loops_ = 1;
    bool restoreOriginalFrame_ = false;
};

// Plays an animation on a node that is a FrameDisplay; on any other node it only takes its
// time. Frame k shows from k × secondsPerFrame on. The duration is fixed when the action is
// made. End: the last frame, or the frame shown at the start when the animation restores it.
// A null animation cannot be played (create returns nullptr).
class AnimateFrames : public IntervalAction {
  public:
    static AnimateFrames* create(Animation* animation) {
        return createAutoreleased<AnimateFrames>(animation);
    }
    bool init(Animation* animation);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    Animation* getAnimation() const { return animation_.get(); }

    AnimateFrames() = default;

  private:
    RefPtr<Animation> animation_;
    FrameDisplay* display_ = nullptr;  // the target as a FrameDisplay, while running
    std::string originalFrame_;
    // Index of the frame last shown in this run (counted over all loops), -1 for none. 64 bits
    // on every machine: frames × loops passes 2^31 easily, and long has 32 bits on 32-bit ARM.
    int64_t shown_ = -1;
};

}  // namespace engine

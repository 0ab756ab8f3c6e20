/*
 * Drives node properties over time: an action notes the node's starting state in
 * startWithTarget(), then update(t) sets the value for a share of time t, and stop() restores or
 * passes the stop on. The container actions (Sequence, Spawn, Repeat, RepeatForever and the eases)
 * own inner actions and turn their own time into the inner ones' shares. Since an inner update or
 * stop can run game code that stops or restarts the container, they compare runId() with a value
 * taken earlier and return at once when it has changed. Null inner actions are refused or left out
 * at init, so later code uses them unchecked.
 */
#include "engine/Actions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Node.h"
#include "engine/PortableMath.h"
#include "engine/Scheduler.h"
#include "engine/Services.h"

namespace engine {

namespace {

constexpr const char* kTag = "actions";

// The scheduler's end slack: a part whose share of time is this close to its end has ended, so
// that float frame times do not leave a part a hair short of done.
constexpr double kEndSlack = kTimeEndSlack;

// A long frame can hold many short runs of a forever-repeated action; beyond this many in one
// frame the rest are dropped rather than stalling the frame.
constexpr int kMaxRunsPerStep = 1000;

Vec2 lerp(const Vec2& a, const Vec2& b, float t) {
    return {portable::lerp(a.x, b.x, t), portable::lerp(a.y, b.y, t)};
}

uint8_t lerpByte(uint8_t a, uint8_t b, float t) {
    const float v = portable::lerp(static_cast<float>(a), static_cast<float>(b), t);
    // Held to the channel's range before rounding: lround of a value beyond long's range (an
    // easing that overshoots without bound) or of NaN has no defined result, and x86-64 and
    // ARM give different ones.
    if (!(v > 0.0f)) {
        // Zero, negative values and NaN all end here, since the negated comparison is true for NaN
        // as well.
        return 0;
    }
    // An ease may pass 1, so the upper limit is needed: from 100 to 200 at t = 1.35 gives 235, but
    // from 200 to 250 gives 267.5, which is held to 255.
    return static_cast<uint8_t>(std::lround(std::min(v, 255.0f)));
}

// The cubic Bezier curve through p0..p3 at t; exactly p0 at 0 and p3 at 1.
float bezierAt(float p0, float p1, float p2, float p3, float t) {
    const float u = 1.0f - t;
    return u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3;
}

// The path's points are used as they are given, so p0 decides their meaning: BezierBy passes the
// zero vector and treats them as offsets, while BezierTo passes the start position and treats them
// as positions.
Vec2 bezierAt(const Vec2& p0, const BezierPath& path, float t) {
    return {bezierAt(p0.x, path.controlPoint1.x, path.controlPoint2.x, path.endPosition.x, t),
            bezierAt(p0.y, path.controlPoint1.y, path.controlPoint2.y, path.endPosition.y, t)};
}

// Keeps only the non-null parts, logging the others.
void collectParts(const char* kind, const std::vector<FiniteTimeAction*>& parts,
                  RefVector<FiniteTimeAction>& out) {
    // The index in the warning is the place in the caller's list, which no longer matches the
    // place in `out` once a part has been left out.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] == nullptr) {
            logWith(LogLevel::Warning, kTag, "%s part %zu is null; left out", kind, i);
            continue;
        }
        out.pushBack(parts[i]);
    }
}

}  // namespace

// ---- MoveBy ---------------------------------------------------------------------------------

bool MoveBy::init(float duration, const Vec2& delta) {
    delta_ = delta;
    return initWithDuration(duration);
}

void MoveBy::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    // The position is read at the start and not at init, so a move later in a sequence begins
    // where the earlier parts left the node.
    start_ = target->getPosition();
    lastSet_ = start_;
}

void MoveBy::update(float t) {
    if (target_ == nullptr) {
        return;
    }
    // Whatever else moved the node since the last update is added to the start, so moves running
    // together add up. From x = 100 with a delta of 50, t = 0.5 sets 125; if something then moves
    // the node to 135, the start becomes 110 and t = 0.6 sets 140.
    start_ += target_->getPosition() - lastSet_;
    lastSet_ = start_ + delta_ * t;
    target_->setPosition(lastSet_);
}

// ---- MoveTo ---------------------------------------------------------------------------------

bool MoveTo::init(float duration, const Vec2& position) {
    to_ = position;
    return initWithDuration(duration);
}

void MoveTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    from_ = target->getPosition();
}

void MoveTo::update(float t) {
    if (target_ != nullptr) {
        // The position is absolute, so unlike MoveBy this overwrites what other actions did to the
        // position since the last update.
        target_->setPosition(lerp(from_, to_, t));
    }
}

// ---- BezierBy / BezierTo ----------------------------------------------------------------------

bool BezierBy::init(float duration, const BezierPath& path) {
    path_ = path;
    return initWithDuration(duration);
}

void BezierBy::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    start_ = target->getPosition();
    lastSet_ = start_;
}

void BezierBy::update(float t) {
    if (target_ == nullptr) {
        return;
    }
    // The same correction as in MoveBy::update(): movement from elsewhere shifts the start, and
    // the curve is laid from there as an offset.
    start_ += target_->getPosition() - lastSet_;
    lastSet_ = start_ + bezierAt(Vec2(), path_, t);
    target_->setPosition(lastSet_);
}

bool BezierTo::init(float duration, const BezierPath& path) {
    path_ = path;
    return initWithDuration(duration);
}

void BezierTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    from_ = target->getPosition();
}

void BezierTo::update(float t) {
    if (target_ != nullptr) {
        target_->setPosition(bezierAt(from_, path_, t));
    }
}

// ---- ScaleTo, RotateBy ----------------------------------------------------------------------

bool ScaleTo::init(float duration, float scaleX, float scaleY) {
    toX_ = scaleX;
    toY_ = scaleY;
    return initWithDuration(duration);
}

void ScaleTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    // Both axes are read separately because a node may start with unequal scales; each then runs
    // from its own value to its own goal.
    fromX_ = target->getScaleX();
    fromY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (target_ != nullptr) {
        target_->setScaleX(portable::lerp(fromX_, toX_, t));
        target_->setScaleY(portable::lerp(fromY_, toY_, t));
    }
}

bool RotateBy::init(float duration, float degrees) {
    degrees_ = degrees;
    return initWithDuration(duration);
}

void RotateBy::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    from_ = target->getRotation();
}

void RotateBy::update(float t) {
    if (target_ != nullptr) {
        // Built from the starting angle, not added to the current one, so rounding does not pile
        // up over many frames. The degrees are not wrapped: 720 gives two full turns.
        target_->setRotation(from_ + degrees_ * t);
    }
}

// ---- FadeTo, TintTo, Blink ------------------------------------------------------------------

bool FadeTo::init(float duration, uint8_t opacity) {
    to_ = opacity;
    return initWithDuration(duration);
}

void FadeTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    from_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (target_ != nullptr) {
        // An ease that goes beyond its ends is harmless to the byte here, because lerpByte()
        // limits the result to 0..255.
        target_->setOpacity(lerpByte(from_, to_, t));
    }
}

bool TintTo::init(float duration, const Color3& color) {
    to_ = color;
    return initWithDuration(duration);
}

void TintTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    from_ = target->getColor();
}

void TintTo::update(float t) {
    if (target_ != nullptr) {
        target_->setColor(Color3{lerpByte(from_.r, to_.r, t), lerpByte(from_.g, to_.g, t),
                                 lerpByte(from_.b, to_.b, t)});
    }
}

bool Blink::init(float duration, int times) {
    if (times < 0) {
        // A count of 0 makes update() and stop() leave visibility alone, while the action still
        // takes its full duration.
        logWith(LogLevel::Warning, kTag, "blink count %d is negative; taken as 0", times);
        times = 0;
    }
    times_ = times;
    return initWithDuration(duration);
}

void Blink::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    originalVisible_ = target->isVisible();
}

void Blink::update(float t) {
    if (target_ == nullptr || times_ == 0) {
        return;
    }
    // Each blink is hidden for its first half and visible for its second. With 3 blinks, t = 0.1
    // gives phase 0.3, hidden, and t = 0.25 gives 0.75, visible. At t = 1 the phase is whole, so
    // the node is hidden until stop() restores it.
    const double phase = static_cast<double>(t) * times_;
    const double withinBlink = phase - std::floor(phase);
    target_->setVisible(withinBlink > 0.5);
}

void Blink::stop() {
    if (target_ != nullptr && times_ > 0) {
        // Needed both at the normal end, where the last update leaves the node hidden, and when
        // the action is cut short in the middle of a blink. It must come before the base stop,
        // while target_ is still set.
        target_->setVisible(originalVisible_);
    }
    IntervalAction::stop();
}

// ---- CallBack, CallBackWithNode, RemoveSelf -------------------------------------------------

bool CallBack::init(std::function<void()> callback) {
    callback_ = std::move(callback);
    return true;
}

void CallBack::update(float) {
    if (callback_) {
        // The call-back may stop the action that holds this one; stay alive until it returns.
        const RefPtr<CallBack> keep(this);
        callback_();
    }
}

bool CallBackWithNode::init(std::function<void(Node*)> callback) {
    callback_ = std::move(callback);
    return true;
}

void CallBackWithNode::update(float) {
    if (callback_ && target_ != nullptr) {
        // As in CallBack::update(), the reference keeps this object, and with it the running
        // callback, alive should the callback cause the action to be released.
        const RefPtr<CallBackWithNode> keep(this);
        callback_(target_);
    }
}

bool RemoveSelf::init(bool cleanup) {
    cleanup_ = cleanup;
    return true;
}

void RemoveSelf::update(float) {
    // Clean-up stops this action and clears target_; work on a copy.
    Node* node = target_;
    // A node without a parent is left alone, so running this on a node that has already been
    // removed does nothing.
    if (node != nullptr && node->getParent() != nullptr) {
        node->removeFromParentAndCleanup(cleanup_);
    }
}

// ---- Sequence -------------------------------------------------------------------------------

bool Sequence::init(const std::vector<FiniteTimeAction*>& parts) {
    parts_.clear();
    collectParts("sequence", parts, parts_);
    double total = 0.0;
    starts_.clear();
    for (FiniteTimeAction* part : parts_) {
        // The running total before a part is added is that part's start: durations 1, 2 and 0.5
        // give starts 0, 1 and 3 and a total of 3.5. The sum is kept in double so that many short
        // parts do not gather float error.
        starts_.push_back(total);
        total += static_cast<double>(part->getDuration());
    }
    return initWithDuration(static_cast<float>(total));
}

void Sequence::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    // Rewinding here is what lets the same sequence be run again, for instance inside Repeat.
    current_ = 0;
    currentStarted_ = false;
    // The first part starts with the sequence, as it would when run on its own.
    if (target != nullptr && !parts_.empty()) {
        currentStarted_ = true;
        parts_[0]->startWithTarget(target);
    }
}

void Sequence::update(float t) {
    if (target_ == nullptr) {
        return;
    }
    // A part may stop or restart this sequence from inside its callback. After such a call
    // current_ belongs to another run, so the loop must not go on with it.
    const uint32_t id = runId();
    const bool atEnd = t >= 1.0f;
    const double time = static_cast<double>(std::max(t, 0.0f)) * static_cast<double>(duration_);
    // One long frame can finish several parts. They are taken in order and each gets its start, a
    // final update at 1 and its stop, so no callback is skipped. With parts of 1 and 3 seconds, t
    // = 0.5 is time 2: the first part ends and the second is updated at (2 - 1) / 3, about 0.33.
    while (current_ < parts_.size()) {
        FiniteTimeAction* part = parts_[current_];
        const double start = starts_[current_];
        const double length = static_cast<double>(part->getDuration());
        if (!currentStarted_) {
            // Later parts start only when their turn comes, so they read the node as the earlier
            // parts left it. The flag is set before the call so that a stop() from within it also
            // stops this part.
            currentStarted_ = true;
            part->startWithTarget(target_);
            if (runId() != id) {
                return;
            }
        }
        // A part of no length ends at once, which also keeps the division below from dividing by
        // zero. At the sequence's own end all remaining parts end, whatever rounding says about
        // their times.
        const bool ends = atEnd || length <= 0.0 || time >= start + length * (1.0 - kEndSlack);
        if (!ends) {
            part->update(static_cast<float>(std::max(0.0, (time - start) / length)));
            return;
        }
        part->update(1.0f);
        if (runId() != id) {
            return;
        }
        // Advanced before the stop, so that a stop calling back in sees the next part.
        ++current_;
        currentStarted_ = false;
        part->stop();
        if (runId() != id) {
            return;
        }
    }
}

void Sequence::stop() {
    // Parts before current_ were stopped by update() and those after it were never started, so at
    // most one part needs stopping.
    if (currentStarted_ && current_ < parts_.size()) {
        currentStarted_ = false;
        parts_[current_]->stop();
    }
    IntervalAction::stop();
}

// ---- Spawn ----------------------------------------------------------------------------------

bool Spawn::init(const std::vector<FiniteTimeAction*>& parts) {
    parts_.clear();
    collectParts("spawn", parts, parts_);
    float longest = 0.0f;
    for (FiniteTimeAction* part : parts_) {
        // The longest part sets the length; with no usable part it stays 0.
        longest = std::max(longest, part->getDuration());
    }
    return initWithDuration(longest);
}

void Spawn::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    // Set before the parts start, so that a stop() caused by one of them finds a flag for each
    // part.
    ended_.assign(parts_.size(), false);
    const uint32_t id = runId();
    for (FiniteTimeAction* part : parts_) {
        part->startWithTarget(target);
        if (runId() != id) {
            return;
        }
    }
}

void Spawn::update(float t) {
    if (target_ == nullptr) {
        return;
    }
    const uint32_t id = runId();
    const bool atEnd = t >= 1.0f;
    const double time = static_cast<double>(std::max(t, 0.0f)) * static_cast<double>(duration_);
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        if (ended_[i]) {
            continue;
        }
        FiniteTimeAction* part = parts_[i];
        const double length = static_cast<double>(part->getDuration());
        // Each part runs at its own pace: with parts of 1 and 4 seconds, t = 0.5 is time 2, so the
        // first has a share of 2 and ends while the second is updated at 0.5. A part of no length
        // counts as finished, without a division.
        const double local = length > 0.0 ? time / length : 1.0;
        if (!atEnd && local < 1.0 - kEndSlack) {
            part->update(static_cast<float>(local));
        } else {
            part->update(1.0f);
            if (runId() != id) {
                return;
            }
            // Marked before the stop, so that a stop() of the whole spawn from inside it does not
            // stop this part twice.
            ended_[i] = true;
            part->stop();
        }
        if (runId() != id) {
            return;
        }
    }
}

void Spawn::stop() {
    // The second bound covers a spawn stopped before its first start, when ended_ is still empty.
    for (std::size_t i = 0; i < parts_.size() && i < ended_.size(); ++i) {
        if (!ended_[i]) {
            ended_[i] = true;
            parts_[i]->stop();
        }
    }
    IntervalAction::stop();
}

// ---- Repeat ---------------------------------------------------------------------------------

bool Repeat::init(FiniteTimeAction* action, unsigned times) {
    if (action == nullptr) {
        logWith(LogLevel::Warning, kTag, "cannot repeat a null action");
        return false;
    }
    action_ = action;
    times_ = times;
    // Multiplied in double and narrowed once; a count of 0 gives an action of no length that never
    // starts the inner one.
    return initWithDuration(static_cast<float>(static_cast<double>(action->getDuration()) * times));
}

void Repeat::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    runsEnded_ = 0;
    innerRunning_ = false;
    if (times_ > 0) {
        innerRunning_ = true;
        action_->startWithTarget(target);
    }
}

// Finishes the current run and begins the next if one is left. runsEnded_ and innerRunning_ change
// before the inner stop, so that code called from it sees this run as over and Repeat::stop() does
// not stop it again.
void Repeat::endRun() {
    const uint32_t id = runId();
    action_->update(1.0f);
    if (runId() != id) {
        return;
    }
    ++runsEnded_;
    innerRunning_ = false;
    action_->stop();
    if (runId() != id || runsEnded_ >= times_) {
        return;
    }
    innerRunning_ = true;
    action_->startWithTarget(target_);
}

void Repeat::update(float t) {
    if (target_ == nullptr || times_ == 0) {
        return;
    }
    const uint32_t id = runId();
    const double length = static_cast<double>(action_->getDuration());
    const double time = static_cast<double>(std::max(t, 0.0f)) * static_cast<double>(duration_);
    // All runs are due at the end, and also when the inner action has no length, which would
    // otherwise be divided by.
    unsigned runsDue = times_;
    if (t < 1.0f && length > 0.0) {
        const double runs = std::floor(time / length + kEndSlack);
        // Compared as a double before the cast, so the cast cannot go out of range. For 4 runs of
        // 0.5 seconds, t = 0.6 is time 1.2, or 2.4 runs: two must have ended.
        runsDue = runs < static_cast<double>(times_) ? static_cast<unsigned>(runs) : times_;
    }
    while (runsEnded_ < runsDue) {
        endRun();
        if (runId() != id) {
            return;
        }
    }
    if (runsEnded_ < times_ && innerRunning_) {
        // The share within the current run; in the same example (1.2 - 1.0) / 0.5 = 0.4. The clamp
        // is needed because the slack above can end a run slightly early, leaving this a little
        // below 0.
        const double local = (time - static_cast<double>(runsEnded_) * length) / length;
        action_->update(static_cast<float>(std::clamp(local, 0.0, 1.0)));
    }
}

void Repeat::stop() {
    if (innerRunning_) {
        innerRunning_ = false;
        action_->stop();
    }
    IntervalAction::stop();
}

// ---- RepeatForever --------------------------------------------------------------------------

bool RepeatForever::init(IntervalAction* action) {
    if (action == nullptr) {
        logWith(LogLevel::Warning, kTag, "cannot repeat a null action forever");
        return false;
    }
    action_ = action;
    return true;
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    action_->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    if (target_ == nullptr) {
        return;
    }
    const uint32_t id = runId();
    action_->step(dt);
    for (int runs = 0; runId() == id && action_->isDone(); ++runs) {
        // Read before the stop and the restart, while the elapsed time still belongs to the
        // finished run. An action of 0.5 seconds with 1.2 elapsed leaves 0.7, which is stepped
        // into the next run so that the rhythm does not drift.
        const float overshoot = action_->getElapsed() - action_->getDuration();
        action_->stop();
        if (runId() != id) {
            return;
        }
        action_->startWithTarget(target_);
        // An inner action of no length is restarted once per step and then left for the next
        // frame; otherwise it would be done again at once and this loop would spin.
        if (runId() != id || action_->getDuration() <= 0.0f || overshoot <= 0.0f ||
            runs >= kMaxRunsPerStep) {
            return;
        }
        action_->step(overshoot);
    }
}

void RepeatForever::stop() {
    // target_ tells whether this action is running, so it must be tested before the base stop; the
    // inner action is not stopped when there is no target.
    if (target_ != nullptr) {
        action_->stop();
    }
    Action::stop();
}

// ---- eases ----------------------------------------------------------------------------------

bool EasedAction::init(IntervalAction* action) {
    if (action == nullptr) {
        logWith(LogLevel::Warning, kTag, "cannot ease a null action");
        return false;
    }
    action_ = action;
    // The ease takes the inner action's length once, here; it then passes shares of time straight
    // to update() and never steps the inner action.
    return initWithDuration(action->getDuration());
}

void EasedAction::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    action_->startWithTarget(target);
}

void EasedAction::update(float t) {
    if (target_ == nullptr) {
        return;
    }
    // The ends are pinned so that an eased action ends exactly where the plain one would,
    // whatever the rounding of the curve's maths.
    action_->update(t <= 0.0f ? 0.0f : (t >= 1.0f ? 1.0f : ease(t)));
}

void EasedAction::stop() {
    if (target_ != nullptr) {
        action_->stop();
    }
    IntervalAction::stop();
}

float SineEaseIn::ease(float t) const {
    // A quarter of a cosine wave, slow at first: t = 0.5 gives about 0.29.
    return 1.0f - portable::cos(t * std::numbers::pi_v<float> / 2.0f);
}

float SineEaseOut::ease(float t) const {
    // The mirror of the ease-in, fast at first: t = 0.5 gives about 0.71.
    return portable::sin(t * std::numbers::pi_v<float> / 2.0f);
}

float SineEaseInOut::ease(float t) const {
    // Half a cosine wave, slow at both ends: t = 0.25 gives about 0.15 and t = 0.5 gives 0.5.
    return (1.0f - portable::cos(t * std::numbers::pi_v<float>)) / 2.0f;
}

bool ElasticEaseOut::init(IntervalAction* action, float period) {
    // The period is a divisor in ease(), so zero must be refused along with negative and
    // non-finite values.
    if (!std::isfinite(period) || period <= 0.0f) {
        logWith(LogLevel::Warning, kTag, "elastic period %f is not usable; taken as %g",
                static_cast<double>(period), static_cast<double>(defaultPeriod));
        period = defaultPeriod;
    }
    period_ = period;
    return EasedAction::init(action);
}

float ElasticEaseOut::ease(float t) const {
    if (t <= 0.0f || t >= 1.0f) {
        return t <= 0.0f ? 0.0f : 1.0f;
    }
    // A shift of a quarter period puts the sine at -1 for t = 0, so the curve starts at -1 + 1 =
    // 0. With a period of 0.3, t = 0.15 puts the sine at 1 and gives 2^-1.5 + 1, about 1.35: the
    // result does go past 1 on its way.
    const float shift = period_ / 4.0f;
    return portable::exp2(-10.0f * t) *
               portable::sin((t - shift) * 2.0f * std::numbers::pi_v<float> / period_) +
           1.0f;
}

// ---- Animation, AnimateFrames ---------------------------------------------------------------

bool Animation::init(const std::vector<std::string>& frames, float secondsPerFrame,
                     unsigned loops) {
    frames_ = frames;
    loops_ = loops;
    setSecondsPerFrame(secondsPerFrame);
    return true;
}

void Animation::setSecondsPerFrame(float seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0f) {
        logWith(LogLevel::Warning, kTag, "animation time per frame %f is not usable; taken as 0",
                static_cast<double>(seconds));
        seconds = 0.0f;
    }
    secondsPerFrame_ = seconds;
}

float Animation::duration() const {
    // Three frames of 0.2 seconds played twice last 1.2 seconds. AnimateFrames::init() reads this
    // once, so a later setSecondsPerFrame() does not change the length given to an action already
    // made.
    return static_cast<float>(static_cast<double>(secondsPerFrame_) *
                              static_cast<double>(frames_.size()) * loops_);
}

bool AnimateFrames::init(Animation* animation) {
    if (animation == nullptr) {
        logWith(LogLevel::Warning, kTag, "cannot play a null animation");
        return false;
    }
    animation_ = animation;
    return initWithDuration(animation->duration());
}

void AnimateFrames::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    // Null for a node that cannot show frames; the action then runs out its time without showing
    // anything.
    display_ = dynamic_cast<FrameDisplay*>(target);
    // No frame has index -1, so the first update always shows its frame, even if it is frame 0.
    shown_ = -1;
    originalFrame_.clear();
    if (display_ != nullptr && animation_->restoresOriginalFrame()) {
        originalFrame_ = display_->currentFrameName();
    }
}

void AnimateFrames::update(float t) {
    const std::vector<std::string>& frames = animation_->frames();
    const double shows = static_cast<double>(frames.size()) * animation_->loops();
    if (target_ == nullptr || display_ == nullptr || shows <= 0.0) {
        return;
    }
    // With the same slack as an action's end, so that a frame due at exactly this frame's time
    // is not put off by rounding.
    // A share of time that is no number shows the first frame (a NaN would reach the cast).
    const double share = t > 0.0f ? std::min(static_cast<double>(t), 1.0) : 0.0;
    // Counts the showings that are due across all loops. With 3 frames and 2 loops, t = 0.7 gives
    // 4.2, so showing 4, which is frame 1 of the second loop.
    const double at = std::floor(share * shows + kEndSlack);
    // At t = 1 the count equals the number of showings; holding it one lower keeps the last frame
    // instead of wrapping round to the first.
    const auto index = static_cast<int64_t>(std::min(at, shows - 1.0));
    if (index == shown_) {
        return;
    }
    shown_ = index;
    display_->showFrame(
        frames[static_cast<std::size_t>(index % static_cast<int64_t>(frames.size()))]);
}

void AnimateFrames::stop() {
    // An empty name means that no frame was noted at the start, so there is nothing to put back.
    if (target_ != nullptr && display_ != nullptr && animation_->restoresOriginalFrame() &&
        !originalFrame_.empty()) {
        display_->showFrame(originalFrame_);
    }
    display_ = nullptr;
    IntervalAction::stop();
}

}  // namespace engine

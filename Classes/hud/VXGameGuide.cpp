/*
 * Plays one tutorial tip at a time, from its dialog to the touch that carries out the lesson.
 * runGuide() stores the tip's settings and locks the guide; showMsgBox() pauses the run and shows
 * the box; the tap on the button copy reaches messageOkCallBack(), which resumes the run and lets
 * showGuide() choose a tap or a long press by mode. Both build a touch with placeTouch() and hand
 * it to the control layer. TouchLock_ covers the time up to the touch and holding_ the time a long
 * press is down. The control layer must be set after init(), which clears it.
 */
#include "VXGameGuide.h"

#include <cstdio>
#include <string>

#include "VXGameSound.h"
#include "VXMessageBox.h"
#include "engine/Actions.h"
#include "engine/Services.h"
#include "engine/Stage.h"
#include "run/RunButtons.h"
#include "run/VXControlLayer.h"

namespace {

constexpr int kFirstGuideType = 22;
constexpr int kCopyButtonZOrder = 3;

// The button each tip teaches; its copy stands over the button itself.
struct CopyButton {
    int guideType;
    run::Button button;
};
constexpr CopyButton kCopyButtons[] = {
    {22, run::kJumpButton},
    {23, run::kSlideButton},
    {28, run::kMagnetButton},
    {29, run::kGiantButton},
};

// Doubles as the test for a known tip: runGuide() and showMsgBox() both refuse a type for which
// this gives nullptr.
const CopyButton* copyButtonOf(int guideType) {
    for (const CopyButton& button : kCopyButtons) {
        if (button.guideType == guideType) {
            return &button;
        }
    }
    return nullptr;
}

// The hand points at the button with its tip just above it.
constexpr float kHandRotation = -135.0f;
constexpr float kHandLift = 5.0f;
constexpr float kRingBlinkTime = 0.8f;
constexpr int kRingBlinks = 5;

// Timing of the made-up touches. The sequences once faded the guide layer in and out, which
// showed nothing there; here a node's opacity carries over to its children, so a fade would
// hide the next tip's box. Only the durations are kept.
constexpr float kTapLead = 0.1f;
constexpr float kTapHold = 1.1f;
constexpr float kTapTail = 0.15f;
constexpr float kLongTapLead = 0.2f;
constexpr float kLongTapTail = 0.15f;

}  // namespace

VXGameGuide* VXGameGuide::create() {
    return engine::createAutoreleased<VXGameGuide>();
}

bool VXGameGuide::init() {
    if (!engine::Layer::init()) {
        return false;
    }
    ControlLayer_ = nullptr;
    return true;
}

void VXGameGuide::onEnterTransitionDidFinish() {
    engine::Layer::onEnterTransitionDidFinish();
    // The scene can be entered more than once; touch_ marks the first time, so the hand layer is
    // not added twice.
    if (touch_ != nullptr) {
        return;  // built when it first entered
    }
    auto* handLayer = engine::Layer::create();
    addChild(handLayer, kGuideHandLayerTag, kGuideHandLayerTag);
    handSprite = engine::Sprite::create("guide/help_Index1.png");
    if (handSprite != nullptr) {
        // The hand hangs from its top middle, so setPosition() and setRotation() in showHand()
        // both work around that point.
        handSprite->setAnchorPoint(engine::Vec2(0.5f, 1.0f));
        handSprite->setVisible(false);
        handLayer->addChild(handSprite);
    }
    ringSprite = engine::Sprite::create("guide/help_Index2.png");
    if (ringSprite != nullptr) {
        ringSprite->setVisible(false);
        handLayer->addChild(ringSprite);
    }
    GuideMode_ = kGuideModeTap;
    touch_ = std::make_unique<engine::Touch>();
    TouchLock_ = false;
}

void VXGameGuide::runGuide(int type, engine::Vec2 start, engine::Vec2 end, float delay, int mode,
                           const std::vector<engine::Vec2>& /*points*/) {
    // A refused type returns before anything is stored, so the settings and the lock of an earlier
    // tip stay as they were.
    if (copyButtonOf(type) == nullptr) {
        engine::log("guide: no tip of type %d", type);
        return;
    }
    setGuideMode(mode);
    setGuideType(type);
    setTouchStart(start);
    setTouchEnd(end);
    setDelayTime(delay);
    // Locked before the box is made, because showMsgBox() takes the lock off again when it can't
    // make one.
    setTouchLock(true);
    showMsgBox(GuideType_);
}

void VXGameGuide::showMsgBox(int type) {
    const CopyButton* copy = copyButtonOf(type);
    if (copy == nullptr) {
        engine::log("guide: no tip of type %d", type);
        return;
    }
    const engine::Size size = engine::Stage::instance().getVisibleSize();
    if (ControlLayer_ != nullptr) {
        ControlLayer_->pauseGameAll(true);
    }
    auto* box = VXMessageBox::create(0);
    if (box == nullptr) {
        // No box to tap: let the run go on rather than hold it for good.
        engine::log("guide: the box of tip %d could not be made", type);
        if (ControlLayer_ != nullptr) {
            ControlLayer_->pauseGameAll(false);
        }
        setTouchLock(false);
        return;
    }
    box->setTag(kGuideMessageBoxTag);
    addChild(box, kGuideMessageBoxTag);

    char picture[48];
    // Pictures are numbered from 0 at the first tip: type 22 loads set_xs_wz0.png and type 29
    // loads set_xs_wz7.png.
    std::snprintf(picture, sizeof picture, "guide/set_xs_wz%d.png", type - kFirstGuideType);
    if (auto* instruction = engine::Sprite::create(picture)) {
        instruction->setPosition(400.0f, size.height - 206.0f);
        box->addChild(instruction);
    }

    const engine::Vec2 place = run::buttonPlace(copy->button);
    const char* copyPicture = run::buttonPicture(copy->button);
    auto* button = engine::Button::create(copyPicture, copyPicture);
    if (button != nullptr) {
        button->setPressedActionEnabled(true);
        button->addTouchEventListener([this](engine::Widget* sender, engine::TouchEventType event) {
            messageOkCallBack(sender, event);
        });
        button->setPosition(place);
        box->addChild(button, kCopyButtonZOrder);
    }
    showHand(place);
}

void VXGameGuide::showHand(engine::Vec2 p) {
    if (handSprite != nullptr) {
        handSprite->setVisible(true);
        handSprite->setRotation(kHandRotation);
        handSprite->setPosition(p + engine::Vec2(0.0f, kHandLift));
    }
    if (ringSprite != nullptr) {
        ringSprite->setVisible(true);
        ringSprite->setPosition(p);
        // Five blinks in 0.8 s, so 0.16 s each; hideHand() stops them early when the copy is
        // tapped sooner.
        ringSprite->runAction(engine::Blink::create(kRingBlinkTime, kRingBlinks));
    }
}

void VXGameGuide::hideHand() {
    for (engine::Sprite* sprite : {handSprite, ringSprite}) {
        if (sprite != nullptr) {
            // A blink switches visibility itself, so it has to end before the sprite is hidden for
            // good.
            sprite->stopAllActions();
            sprite->setVisible(false);
        }
    }
}

void VXGameGuide::messageOkCallBack(engine::Ref* /*sender*/, engine::TouchEventType type) {
    // The other touch events of the same press arrive here too; acting on them would start the tip
    // more than once.
    if (type != engine::TouchEventType::Ended) {
        return;
    }
    hideHand();
    VXGameSound::sharedEngine()->playEffectById(SoundEffect::kPress, false);
    removeChildByTag(kGuideMessageBoxTag, true);
    if (ControlLayer_ != nullptr) {
        ControlLayer_->pauseGameAll(false);
    }
    showGuide();
}

void VXGameGuide::showGuide() {
    if (GuideMode_ == kGuideModeTap) {
        showTapGuide();
    } else if (GuideMode_ == kGuideModeLongTap) {
        showLongTapGuide();
    }
}

void VXGameGuide::showTapGuide() {
    // The touch is made as soon as the sequence starts, and its callback also frees the lock. The
    // delays after it, 0.1 + 1.1 + 0.15 = 1.35 s, do nothing but keep the action alive.
    runAction(engine::Sequence::create(
        engine::CallBack::create([this] { showTapTouch(); }), engine::Delay::create(kTapLead),
        engine::Delay::create(kTapHold), engine::Delay::create(kTapTail)));
}

void VXGameGuide::placeTouch() {
    if (touch_ == nullptr) {
        touch_ = std::make_unique<engine::Touch>();
    }
    // Touch space has y pointing down; the control layer turns it back into TouchStart.
    const float h = engine::Stage::instance().getVisibleSize().height;
    // With a visible height of 480, a TouchStart of (100, 60) becomes (100, 420).
    const engine::Vec2 at(TouchStart_.x, h - TouchStart_.y);
    touch_->id = 0;
    // Start, previous and current place are equal, so the touch carries no movement that could
    // read as a swipe.
    touch_->location = at;
    touch_->startLocation = at;
    touch_->previousLocation = at;
}

void VXGameGuide::showTapTouch() {
    placeTouch();
    if (ControlLayer_ != nullptr) {
        ControlLayer_->onTouchBegan(touch_.get());
        ControlLayer_->onTouchEnded(touch_.get());
    }
    getGuideOverCallBack();
}

void VXGameGuide::showLongTapGuide() {
    // The touch goes down after 0.2 s and up again DelayTime_ seconds later. DelayTime_ is read
    // while the sequence is built, so a later setDelayTime() does not change a press already under
    // way.
    runAction(engine::Sequence::create(
        engine::Delay::create(kLongTapLead),
        engine::CallBack::create([this] { showLongTapTouch(); }), engine::Delay::create(DelayTime_),
        engine::CallBack::create([this] { showLongTapTouchCallBack(); }),
        engine::Delay::create(kLongTapTail)));
}

void VXGameGuide::showLongTapTouch() {
    placeTouch();
    if (ControlLayer_ != nullptr) {
        ControlLayer_->onTouchBegan(touch_.get());
    }
    // Set before the lock is dropped, so isBusy() stays true without a gap from the open box to
    // the release.
    holding_ = true;
    setTouchLock(false);
}

void VXGameGuide::showLongTapTouchCallBack() {
    holding_ = false;
    if (ControlLayer_ != nullptr && touch_ != nullptr) {
        ControlLayer_->onTouchEnded(touch_.get());
    }
}

void VXGameGuide::getGuideOverCallBack() {
    setTouchLock(false);
}

#pragma once
// The tutorial's tips: for each one a message box with the instruction, a copy of the button
// being taught and a pointing hand; tapping the copy closes the box, resumes the run and performs
// the action itself by feeding a made-up touch into the control layer's touch handlers.
//
// The guide is a child of the run scene, not of the control layer, so its actions keep their
// timing while the run is paused (a long press keeps holding).

#include <memory>
#include <vector>

#include "engine/Events.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Types.h"
#include "engine/Widgets.h"

class VXControlLayer;

// Tag and z-order of the layer holding the hand and the ring.
inline constexpr int kGuideHandLayerTag = 10200;
// Tag and z-order of a tip's message box.
inline constexpr int kGuideMessageBoxTag = 10000;
// How a tip performs its touch.
inline constexpr int kGuideModeTap = 0;
inline constexpr int kGuideModeLongTap = 3;

class VXGameGuide : public engine::Layer {
  public:
    static VXGameGuide* create();

    // ---- properties, in their fixed order -------------------------------------------------
    virtual VXControlLayer* getControlLayer() const { return ControlLayer_; }
    virtual void setControlLayer(VXControlLayer* layer) { ControlLayer_ = layer; }
    virtual engine::Vec2 getTouchStart() const { return TouchStart_; }
    virtual void setTouchStart(const engine::Vec2& p) { TouchStart_ = p; }
    virtual engine::Vec2 getTouchEnd() const { return TouchEnd_; }
    virtual void setTouchEnd(const engine::Vec2& p) { TouchEnd_ = p; }
    virtual float getDelayTime() const { return DelayTime_; }
    virtual void setDelayTime(float seconds) { DelayTime_ = seconds; }
    virtual int getGuideType() const { return GuideType_; }
    virtual void setGuideType(int type) { GuideType_ = type; }
    virtual int getGuideMode() const { return GuideMode_; }
    virtual void setGuideMode(int mode) { GuideMode_ = mode; }
    virtual bool getTouchLock() const { return TouchLock_; }
    virtual void setTouchLock(bool locked) { TouchLock_ = locked; }

    // The base layer's creation step; clears ControlLayer.
    bool init() override;
    // Builds the hand layer, the made-up touch and the starting state.
    void onEnterTransitionDidFinish() override;

    // Takes one tip. `points` is a list of further points no tip uses.
    void runGuide(int type, engine::Vec2 start, engine::Vec2 end, float delay, int mode,
                  const std::vector<engine::Vec2>& points = {});
    void showMsgBox(int type);
    void showHand(engine::Vec2 p);
    void hideHand();
    void messageOkCallBack(engine::Ref* sender, engine::TouchEventType type);
    void showGuide();
    void showTapGuide();
    void showTapTouch();
    void showLongTapGuide();
    void showLongTapTouch();
    void showLongTapTouchCallBack();
    void getGuideOverCallBack();

    engine::Sprite* handSprite = nullptr;
    engine::Sprite* ringSprite = nullptr;
    // The made-up touch, always id 0; exists once the guide has entered its scene.
    engine::Touch* fakeTouch() const { return touch_.get(); }
    // A long press is down and not yet released. The next tip must wait for it: a tip's box
    // pauses the run and its tap releases every touch, either of which would end the slide
    // under the floating bars.
    bool isHoldingTouch() const { return holding_; }
    // A tip is open or its long press is still held; another tip would cut it short.
    bool isBusy() const { return TouchLock_ || holding_; }

    VXGameGuide() = default;

  protected:
    ~VXGameGuide() override = default;

  private:
    // Puts the made-up touch at TouchStart, in touch space.
    void placeTouch();

    VXControlLayer* ControlLayer_ = nullptr;
    engine::Vec2 TouchStart_;
    engine::Vec2 TouchEnd_;
    float DelayTime_ = 0.0f;
    int GuideType_ = 0;
    int GuideMode_ = 0;
    bool TouchLock_ = false;
    bool holding_ = false;
    std::unique_ptr<engine::Touch> touch_;
};

#include "VXGameGuide.h"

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
}

void VXGameGuide::runGuide(int, engine::Vec2, engine::Vec2, float, int,
                           const std::vector<engine::Vec2>&) {}
void VXGameGuide::showMsgBox(int) {}
void VXGameGuide::showHand(engine::Vec2) {}
void VXGameGuide::hideHand() {}
void VXGameGuide::messageOkCallBack(engine::Ref*, engine::TouchEventType) {}
void VXGameGuide::showGuide() {}
void VXGameGuide::showTapGuide() {}
void VXGameGuide::showTapTouch() {}
void VXGameGuide::showLongTapGuide() {}
void VXGameGuide::showLongTapTouch() {}
void VXGameGuide::showLongTapTouchCallBack() {}
void VXGameGuide::getGuideOverCallBack() {}

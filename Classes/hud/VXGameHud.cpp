#include "VXGameHud.h"

VXGameHud* VXGameHud::create() {
    return engine::createAutoreleased<VXGameHud>();
}

bool VXGameHud::init() {
    if (!engine::Layer::init()) {
        return false;
    }
    initValues();
    initUI();
    return true;
}

void VXGameHud::initValues() {}
void VXGameHud::initUI() {}
void VXGameHud::updateScores(int /*score*/) {}
void VXGameHud::updateDistance(int /*metres*/) {}
void VXGameHud::updateBest(int /*metres*/) {}
void VXGameHud::pauseCallBack(engine::Ref* /*sender*/) {}
void VXGameHud::pause(bool /*paused*/) {}
void VXGameHud::pauseItemLock() {}
void VXGameHud::homeCallBack(engine::Ref* /*sender*/) {}
void VXGameHud::showGameOverMsg(int /*score*/, int /*distance*/) {}
void VXGameHud::onMsgOkCallBack(engine::Ref* /*sender*/, engine::TouchEventType /*type*/) {}
void VXGameHud::upateRank() {}
void VXGameHud::backForRank(float /*dt*/) {}
void VXGameHud::resurrectSet(bool /*lock*/) {}
void VXGameHud::showResurrection() {}
void VXGameHud::rebirthOk(engine::Ref* /*sender*/, engine::TouchEventType /*type*/) {}
void VXGameHud::rebirthCancel(engine::Ref* /*sender*/, engine::TouchEventType /*type*/) {}
void VXGameHud::setTaskTag(int /*index*/) {}
void VXGameHud::showGoldGuide() {}
void VXGameHud::guideOver(engine::Ref* /*sender*/) {}
void VXGameHud::showGoldView(int /*task*/) {}
void VXGameHud::gold_ok(engine::Ref* /*sender*/) {}
void VXGameHud::restartGoldMode(float /*dt*/) {}
void VXGameHud::showFlyProp() {}
void VXGameHud::flytimers(float /*dt*/) {}
void VXGameHud::usePropFly(engine::Ref* /*sender*/) {}
void VXGameHud::setPauseToggleEnabled(bool /*enabled*/) {}

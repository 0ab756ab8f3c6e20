#pragma once
// Calls from the run into the HUD, the power bar and the tutorial guide, gathered in one place
// while those classes are being written. Every function is safe with a null target.
// TODO(run): replace with direct calls once Classes/hud lands.

#include "engine/Node.h"
#include "engine/Types.h"

class VXControlLayer;
class VXGameHud;
class VXMiniMap;

namespace runhud {

// Creates the HUD, links it with the control layer both ways and adds it above the control
// layer on `sceneLayer`.
inline void attachHud(engine::Node*, VXControlLayer*) {}

inline bool isPause(VXGameHud*) {
    return false;
}
inline void setPauseToggleEnabled(VXGameHud*, bool) {}
inline void setTaskTag(VXGameHud*, int) {}
inline void showFlyProp(VXGameHud*) {}
inline void resurrectSet(VXGameHud*, bool) {}
inline void showResurrection(VXGameHud*) {}
inline void updateDistance(VXGameHud*, int) {}
inline void updateScores(VXGameHud*, int) {}
inline void updateBest(VXGameHud*, int) {}
inline void showGoldView(VXGameHud*, int) {}
inline void showGoldGuide(VXGameHud*) {}
inline void showGameOverMsg(VXGameHud*, int, int) {}

inline VXMiniMap* createMiniMap() {
    return nullptr;
}
inline engine::Node* asNode(VXMiniMap*) {
    return nullptr;
}
inline void updatePowerBar(VXMiniMap*, float) {}
inline float getPercentOfPowerBar(VXMiniMap*) {
    return 0.0f;
}

// The guide of the tutorial, linked to `control`; not yet added anywhere.
inline engine::Node* createGuide(VXControlLayer*) {
    return nullptr;
}
inline bool getTouchLock(engine::Node*) {
    return false;
}
inline void runGuide(engine::Node*, int, engine::Vec2, engine::Vec2, float, int) {}

}  // namespace runhud

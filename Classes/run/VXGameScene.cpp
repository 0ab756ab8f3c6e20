/*
 * Builds a run's scene from two sibling layers, control and HUD, and gives each a pointer to the
 * other before the scene is handed out.
 */
#include "run/VXGameScene.h"

#include "engine/Ref.h"
#include "hud/VXGameHud.h"
#include "run/VXControlLayer.h"

engine::Scene* VXGameScene::scene() {
    engine::Scene* scene = engine::Scene::create();
    VXGameScene* layer = VXGameScene::create();
    // If the layer fails, the caller still gets a scene, but an empty one.
    if (scene != nullptr && layer != nullptr) {
        scene->addChild(layer);
    }
    return scene;
}

VXGameScene* VXGameScene::create() {
    return engine::createAutoreleased<VXGameScene>();
}

bool VXGameScene::init() {
    // A base failure is returned only after both children are built.
    const bool base = engine::Layer::init();
    VXControlLayer* control = VXControlLayer::create();
    if (control == nullptr) {
        return false;
    }
    addChild(control);
    VXGameHud* hud = VXGameHud::create();
    if (hud == nullptr) {
        return false;
    }
    hud->setControlLayer(control);
    addChild(hud);
    control->setGameHud(hud);
    return base;
}

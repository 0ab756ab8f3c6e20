#include "LaunchScene.h"

LaunchScene* LaunchScene::createScene() {
    return engine::createAutoreleased<LaunchScene>();
}

bool LaunchScene::init() {
    if (!engine::Scene::init()) {
        return false;
    }
    addChild(engine::ColorLayer::create(engine::Color4{0, 0, 0, 255}));
    return true;
}

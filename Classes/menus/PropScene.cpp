#include "PropScene.h"

engine::Scene* PropScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (scene == nullptr) {
        return nullptr;
    }
    if (PropScene* layer = PropScene::create()) {
        scene->addChild(layer);
    }
    return scene;
}

PropScene* PropScene::create() {
    return engine::createAutoreleased<PropScene>();
}

bool PropScene::init() {
    return engine::Layer::init();
}

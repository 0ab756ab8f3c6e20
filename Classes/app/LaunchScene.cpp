/*
 * Builds a plain scene: a black layer fills it, and a key listener registered with that layer
 * turns the back key into a request to the host to leave. Other keys do nothing.
 */
#include "LaunchScene.h"

#include "HostExit.h"
#include "engine/Events.h"
#include "engine/Stage.h"

LaunchScene* LaunchScene::createScene() {
    return engine::createAutoreleased<LaunchScene>();
}

bool LaunchScene::init() {
    if (!engine::Scene::init()) {
        return false;
    }
    engine::ColorLayer* layer = engine::ColorLayer::create(engine::Color4{0, 0, 0, 255});
    addChild(layer);
    engine::KeyListener* keys = engine::KeyListener::create();
    keys->onKeyPressed = [](int code) {
        if (code == engine::kKeyBack) {
            exitGame();
        }
    };
    engine::Stage::instance().events().addKeyListener(keys, layer);
    return true;
}

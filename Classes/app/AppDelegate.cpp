#include "AppDelegate.h"

#include <memory>

#include "HelloWorld.h"
#include "LifeCD.h"
#include "engine/FileSystem.h"
#include "engine/Services.h"
#include "engine/Stage.h"

void AppDelegate::initGLContextAttrs() {
    engine::GLContextAttrs attrs;
    attrs.redBits = 8;
    attrs.greenBits = 8;
    attrs.blueBits = 8;
    attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    engine::Application::setGLContextAttrs(attrs);
}

bool AppDelegate::applicationDidFinishLaunching() {
    engine::Stage& stage = engine::Stage::instance();
    // On a phone the host has made the view already; desktop builds get a window here.
    if (stage.view() == nullptr) {
        stage.setView(std::make_unique<engine::View>("QWMD", kDesignSize));
    }
    // The game is laid out in design points and stretched to whatever the frame is.
    stage.setDesignResolution(kDesignSize.width, kDesignSize.height,
                              engine::ResolutionPolicy::ExactFit);

    engine::Services& services = engine::Services::instance();
    services.rand48().seed(static_cast<long>(services.clock().nowMicros() / 1000000));

    stage.setDisplayStats(false);
    stage.setAnimationInterval(kFrameInterval);
    engine::FileSystem::instance().addSearchPath("res");

    engine::Scene* first = HelloWorld::createScene();
    readGameData();
    stage.runWithScene(first);
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    engine::Stage::instance().stopAnimation();
    saveGameData();
}

void AppDelegate::applicationWillEnterForeground() {
    engine::Stage::instance().startAnimation();
}

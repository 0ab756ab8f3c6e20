#include "RunaApp.h"

#include <memory>

#include "HelloWorld.h"
#include "LifeCD.h"
#include "engine/FileSystem.h"
#include "engine/Services.h"
#include "engine/Stage.h"

engine::DisplaySettings RunaApp::displaySettings() const {
    return {kWindowTitle, kDesignSize, engine::ResolutionPolicy::ExactFit, kFrameInterval};
}

bool RunaApp::launch() {
    engine::Stage& stage = engine::Stage::instance();
    const engine::DisplaySettings display = displaySettings();
    // On a phone the host has made the view already; desktop builds get a window here.
    if (stage.view() == nullptr) {
        stage.setView(std::make_unique<engine::View>(display.title, display.designSize));
    }
    // The game is laid out in design points and stretched to whatever the frame is.
    stage.setDesignResolution(display.designSize.width, display.designSize.height, display.fit);

    engine::Services& services = engine::Services::instance();
    services.rand48().seed(static_cast<long>(services.clock().nowMicros() / 1000000));

    stage.setDisplayStats(false);
    stage.setAnimationInterval(display.frameInterval);
    engine::FileSystem::instance().addSearchPath("res");
    // The installed asset pack stays as it is while the game runs: each effect, picture and font
    // is looked for once, not again at every burst of smoke.
    engine::FileSystem::instance().setFilesFixed(true);

    engine::Scene* first = HelloWorld::createScene();
    readGameData();
    stage.runWithScene(first);
    return true;
}

void RunaApp::enterBackground() {
    engine::Stage::instance().stopAnimation();
    saveGameData();
}

void RunaApp::enterForeground() {
    engine::Stage::instance().startAnimation();
}

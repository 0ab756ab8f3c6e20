#include "FullScreenGame.h"

#include <memory>
#include <optional>

#include "AppDriver.h"
#include "Display.h"
#include "SdlAudio.h"
#include "SoftRenderer.h"
#include "TtfText.h"
#include "Window.h"
#include "engine/Application.h"
#include "engine/Audio.h"
#include "engine/Services.h"
#include "engine/Settings.h"
#include "engine/Stage.h"

namespace front {

int playFullScreen(engine::Application& app, const FullScreenOptions& options) {
    engine::Services& services = engine::Services::instance();
    // A new track every time the game is started, as on the desktop window.
    services.random().seed(static_cast<uint64_t>(services.clock().nowMicros()));
    if (std::unique_ptr<SdlAudio> audio = SdlAudio::open()) {
        services.setAudio(std::move(audio));
    }

    // Without a font the phone's system-font text shows nothing (the caller has said so).
    std::optional<TtfText> text;
    SoftRenderer renderer(static_cast<int>(kDesignSize.width),
                          static_cast<int>(kDesignSize.height));
    if (!options.fontPath.empty()) {
        text.emplace(options.fontPath, options.fontFace);
        renderer.setTextRasterizer(&*text);
    }
    WindowOptions shape;
    shape.fullScreen = true;
    std::string error;
    std::unique_ptr<Window> window = Window::open(renderer.image(), shape, error);
    if (!window) {
        engine::logWith(engine::LogLevel::Error, "main", "%s", error.c_str());
        return 1;
    }
    // What is dropped is decoded again when it is next drawn.
    window->onLowMemory = [&renderer] { renderer.dropCaches(); };

    engine::Stage& stage = engine::Stage::instance();
    if (stage.view() == nullptr) {
        stage.setView(std::make_unique<engine::View>(kWindowTitle, kDesignSize));
    }
    stage.setRenderBackend(&renderer);
    AppDriver driver(app);
    driver.launch();
    runFrames(driver, window.get(), options.steps, 0);

    // Gone to the background already when the system ends the app; saved here otherwise.
    driver.changeLifecycle(InputEvent::Kind::Background);
    services.settings().flush();
    stage.reset();
    stage.setRenderBackend(nullptr);
    window.reset();
    services.setAudio(nullptr);
    return 0;
}

}  // namespace front

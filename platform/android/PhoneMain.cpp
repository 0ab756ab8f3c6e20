// SDL's entry on the phone. SDL's Java glue starts its thread once the view exists and calls
// SDL_main there (SDL's header renames this main), after the host activity's nativeInit() has
// run the JNI entry point: the application object, the resource root and the data folder are in
// place by then, and the game runs on this thread from its launch to its end.

#include <SDL.h>

#include "FullScreenGame.h"
#include "JniEntry.h"
#include "PhoneFont.h"
#include "engine/Application.h"
#include "engine/Services.h"

int main(int /*argc*/, char* /*argv*/[]) {
    engine::Application* app = runa::android::createdApplication();
    if (app == nullptr) {
        engine::logWith(engine::LogLevel::Error, "main",
                        "SDL_main: no application (the activity's nativeInit did not run)");
        return 1;
    }
    const runa::android::FontFile font = runa::android::phoneCjkFont();
    if (font.path.empty()) {
        engine::logWith(engine::LogLevel::Warning, "main",
                        "no CJK font in /system/fonts: system-font text will not show");
    }
    front::FullScreenOptions options;
    options.fontPath = font.path;
    options.fontFace = font.face;
    return front::playFullScreen(*app, options);
}

// The `runa` executable. Until the window front end lands it runs the game headless for a few
// seconds of fixed frames and says so.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AppDelegate.h"
#include "engine/FileSystem.h"
#include "engine/Ref.h"
#include "engine/Services.h"
#include "engine/Settings.h"
#include "engine/Stage.h"

namespace {

void usage() {
    std::printf(
        "usage: runa [--frames N] [--data-dir DIR] [--res DIR]\n"
        "  --frames N     frames of 1/60 s to run (default 180)\n"
        "  --data-dir DIR where the settings file lives (default: the per-user data folder)\n"
        "  --res DIR      folder that holds the asset pack folder res/ (default: the source tree)\n");
}

bool parseCount(const char* text, long& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 0 || v > 100000000L) {
        return false;
    }
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    long frames = 180;
    std::string dataDir = engine::defaultDataDirectory();
    std::string root = RUNA_SOURCE_DIR;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--frames") == 0 && hasValue) {
            if (!parseCount(argv[++i], frames)) {
                std::fprintf(stderr, "runa: --frames takes a whole number\n");
                return 2;
            }
        } else if (std::strcmp(argv[i], "--data-dir") == 0 && hasValue) {
            dataDir = argv[++i];
        } else if (std::strcmp(argv[i], "--res") == 0 && hasValue) {
            root = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage();
            return 0;
        } else {
            std::fprintf(stderr, "runa: unknown option %s\n", argv[i]);
            usage();
            return 2;
        }
    }

    engine::Services::instance().setDataDirectory(dataDir);
    engine::FileSystem::instance().setRoot(root);

    std::printf("runa: the desktop window is not built yet; running the game headless for %ld "
                "frames (%.1f s of play).\n",
                frames, static_cast<double>(frames) / 60.0);
    {
        AppDelegate app;
        app.initGLContextAttrs();
        app.applicationDidFinishLaunching();
        engine::Stage& stage = engine::Stage::instance();
        for (long f = 0; f < frames; ++f) {
            stage.mainLoop(static_cast<float>(stage.getAnimationInterval()));
        }
        app.applicationDidEnterBackground();
        std::printf("runa: ran %llu frames; settings in %s\n",
                    static_cast<unsigned long long>(stage.frameCount()), dataDir.c_str());
        stage.reset();
    }
    engine::Services::instance().settings().flush();
    return 0;
}

// runa_window_bench: the game in its SDL window with the bot playing, as `runa --autoplay` shows
// it at 60 frames a second, measured: the processor time per frame of the whole process (every
// thread, the graphics driver's too) over a stretch of play after a warm-up, and the most memory
// it held resident. Meant for a virtual display:
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" runa_window_bench --size 1920x1080
//
//   runa_window_bench [--size WxH] [--frames N] [--warmup N] [--seed N] [--sdl-renderer]
//
// --sdl-renderer shows the picture through an SDL renderer whatever it draws with (the window's
// way before it chose the cheaper one). One line of JSON on standard output; exit status 1 when
// no window could be opened.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "Bot.h"
#include "Options.h"
#include "Runner.h"
#include "Session.h"
#include "SoftRenderer.h"
#include "TtfText.h"

#ifndef RUNA_SOURCE_DIR
#define RUNA_SOURCE_DIR "."
#endif

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

bool wholeNumber(const char* text, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && out > 0 && out < 100000000;
}

int usage() {
    std::fprintf(stderr,
                 "usage: runa_window_bench [--size WxH] [--frames N] [--warmup N] [--seed N] "
                 "[--sdl-renderer]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    long width = static_cast<long>(kDesignSize.width);
    long height = static_cast<long>(kDesignSize.height);
    long frames = 1200;
    long warmup = 3600;
    long seed = 3;
    bool sdlRenderer = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sdl-renderer") {
            sdlRenderer = true;
            continue;
        }
        if (i + 1 >= argc) {
            return usage();
        }
        const char* value = argv[++i];
        if (arg == "--size") {
            const char* x = std::strchr(value, 'x');
            if (x == nullptr || !wholeNumber(std::string(value, x).c_str(), width) ||
                !wholeNumber(x + 1, height)) {
                return usage();
            }
        } else if (!(arg == "--frames" && wholeNumber(value, frames)) &&
                   !(arg == "--warmup" && wholeNumber(value, warmup)) &&
                   !(arg == "--seed" && wholeNumber(value, seed))) {
            return usage();
        }
    }
    if (sdlRenderer) {
        setenv("SDL_RENDER_DRIVER", "opengl", 1);  // SDL reads its settings from there too
    }

    const char* base = std::getenv("TMPDIR");
    std::string dataDir = std::string(base != nullptr ? base : "/tmp") + "/runa-window-XXXXXX";
    if (mkdtemp(dataDir.data()) == nullptr) {
        std::fprintf(stderr, "runa_window_bench: no folder for the settings\n");
        return 1;
    }
    desktop::Options options;
    options.autoplay = true;
    desktop::TtfText text;
    desktop::SoftRenderer renderer(static_cast<int>(kDesignSize.width),
                                   static_cast<int>(kDesignSize.height));
    renderer.setTextRasterizer(&text);
    desktop::SessionConfig config;
    config.seed = static_cast<uint64_t>(seed);
    config.clockStartMicros = desktop::kDefaultClockStartMicros;
    config.dataDir = dataDir;
    config.resRoot = RUNA_SOURCE_DIR;
    config.renderer = &renderer;
    config.frameSize = engine::Size(static_cast<float>(width), static_cast<float>(height));
    desktop::Session session(std::move(config));
    desktop::BotConfig botConfig;
    botConfig.runs = 1000000;  // plays on for as long as it is measured
    desktop::Bot bot(botConfig);
    desktop::RunContext run{options, session, renderer, static_cast<uint64_t>(warmup),
                            {},      false,   &bot};
    session.launch();

    // The loading scene, the menus and the first run with its tutorial, as fast as they go;
    // then the stretch measured, at 60 frames a second.
    options.fps = 100000;
    bool shown = desktop::runWindowLoop(run);
    options.fps = 60;
    const double start = cpuSeconds();
    const uint64_t first = session.frame();
    run.frameLimit = first + static_cast<uint64_t>(frames);
    shown = shown && desktop::runWindowLoop(run);
    const double played = cpuSeconds() - start;
    const uint64_t measured = session.frame() - first;
    // Opening and closing the window once more, without a frame: taken off the stretch.
    const double openStart = cpuSeconds();
    shown = shown && desktop::runWindowLoop(run);
    const double opening = cpuSeconds() - openStart;
    session.finish();
    std::error_code ignored;
    std::filesystem::remove_all(dataDir, ignored);
    if (!shown || measured == 0) {
        std::fprintf(stderr, "runa_window_bench: no window here\n");
        return 1;
    }

    nlohmann::json result;
    result["size"] = std::to_string(width) + "x" + std::to_string(height);
    result["path"] = sdlRenderer ? "sdl-renderer" : "chosen";
    result["frames"] = measured;
    result["cpu_ms_per_frame"] = (played - opening) * 1000.0 / static_cast<double>(measured);
    result["window_open_ms"] = opening * 1000.0;
    result["peak_resident_mib"] = peakResidentMiB();
    std::printf("%s\n", result.dump().c_str());
    return 0;
}

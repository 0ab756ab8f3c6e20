// The `runa` executable: the game in a window, or headless for CI, benchmarks and reviewers.

#include <SDL.h>

#include <cstdio>
#include <string>

#include "Options.h"
#include "Runner.h"

int main(int argc, char** argv) {
    std::string error;
    const std::optional<desktop::Options> options = desktop::parseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "runa: %s (runa --help lists the options)\n", error.c_str());
        return desktop::kExitRefused;
    }
    if (options->help) {
        std::fputs(desktop::usageText(), stdout);
        return 0;
    }
    const int status = desktop::runGame(*options);
    // Whatever parts of SDL the session used are all closed by now; this ends the rest.
    SDL_Quit();
    return status;
}

// The phone's library run off the phone: what SDL's Java glue does, done by hand. The entry
// point runs (without a Java VM: the parts that need one say so and are skipped), the data
// folder and the resource root are put where the activity would put them, and SDL's entry,
// SDL_main, plays the game full screen in SDL's offscreen window, until a thread of this
// program sends the app to the background, back, and then ends it as the system does. Built by
// the phone's CMake project for the target's processor and run under qemu-user
// (scripts/check-phone-build).
//
//   runa_phone_smoke DATA_FOLDER RESOURCE_ROOT

// This program's main is its own; the library's is SDL's entry.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "JniEntry.h"
#include "engine/FileSystem.h"
#include "engine/Services.h"

namespace {

void send(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
}

// Waits for the window, lets the game run, then goes through what a phone does to an app.
void lifecycle(int secondsOfPlay) {
    while (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::seconds(secondsOfPlay));
    send(SDL_APP_WILLENTERBACKGROUND);
    send(SDL_APP_DIDENTERBACKGROUND);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    send(SDL_APP_WILLENTERFOREGROUND);
    send(SDL_APP_DIDENTERFOREGROUND);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    send(SDL_APP_TERMINATING);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: runa_phone_smoke DATA_FOLDER RESOURCE_ROOT\n");
        return 2;
    }
    runa_android_init(nullptr, nullptr);
    engine::Services::instance().setDataDirectory(argv[1]);
    engine::FileSystem::instance().setRoot(argv[2]);

    std::thread phone(lifecycle, 4);
    char name[] = "runa";
    char* args[] = {name, nullptr};
    const int status = SDL_main(1, args);
    phone.join();
    if (status != 0) {
        std::fprintf(stderr, "runa_phone_smoke: SDL_main returned %d\n", status);
        return 1;
    }
    // Ended as the system ends it: the store on disk, and in it the first launch's values, which
    // the loading scene writes once it has loaded the armatures (a new player's full hearts are
    // what an empty file gives back, so they are not written).
    std::ifstream saved(std::string(argv[1]) + "/settings.txt");
    std::stringstream text;
    text << saved.rdbuf();
    const char* firstLaunch = "s vxrunner2 ";
    if (text.str().find(firstLaunch) == std::string::npos) {
        std::fprintf(stderr, "runa_phone_smoke: no \"%s\" in %s/settings.txt\n", firstLaunch,
                     argv[1]);
        return 1;
    }
    std::printf(
        "runa_phone_smoke: SDL_main played, went to the background and back, and ended; "
        "%s/settings.txt holds the first launch\n",
        argv[1]);
    return 0;
}

/*
 * Builds a screenshot's path by trying candidate folders in order and taking the first that is a
 * directory, with the engine's data directory as the last resort. The search runs again for each
 * file name, so a folder that appears or vanishes during play is noticed. Nothing here creates a
 * folder or a file.
 */
#include "ScreenshotFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/Services.h"
#include "engine/UtcCalendar.h"

namespace desktop {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool isFolder(const std::string& path) {
    std::error_code ignored;
    // The error_code overload makes a failed lookup count as false where the other overload would
    // throw.
    return !path.empty() && std::filesystem::is_directory(path, ignored);
}

// XDG_PICTURES_DIR="$HOME/Pictures" from user-dirs.dirs, with $HOME put in; "" without one.
std::string picturesFromUserDirs(const std::string& home) {
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) {
        config = home + "/.config";
    }
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=\"";
    while (std::getline(in, line)) {
        // The length test keeps the key's own quote from passing as the closing one; for a line
        // holding just the key, the count below would wrap around.
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') {
            continue;
        }
        std::string path = line.substr(key.size(), line.size() - key.size() - 1);
        if (path.rfind("$HOME", 0) == 0) {
            path = home + path.substr(5);
        }
        return path;
    }
    return "";
}

}  // namespace

std::string screenshotFolder() {
    const std::string home = environment("HOME");
    for (const std::string& candidate :
         {environment("XDG_PICTURES_DIR"), picturesFromUserDirs(home),
          home.empty() ? std::string() : home + "/Pictures"}) {
        if (isFolder(candidate)) {
            return candidate;
        }
    }
    return engine::Services::instance().dataDirectory();
}

std::string screenshotFile(uint64_t frame) {
    const engine::UtcTime t = engine::utcTimeOf(engine::Services::instance().clock().nowMicros());
    char name[96];
    // The frame number keeps two shots taken within the same second apart.
    std::snprintf(name, sizeof name, "runa-%04lld%02d%02d-%02d%02d%02d-f%llu.png",
                  static_cast<long long>(t.year), t.month, t.day, t.hour, t.minute, t.second,
                  static_cast<unsigned long long>(frame));
    return screenshotFolder() + "/" + name;
}

}  // namespace desktop

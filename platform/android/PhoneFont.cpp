/*
 * Tries a fixed list of font paths in order under the given root and returns the first that opens,
 * with its face index.
 */
#include "PhoneFont.h"

#include <fstream>

namespace runa::android {

namespace {

struct Candidate {
    const char* path;
    int face;
};

// Newest first, as Android has named them.
constexpr Candidate kPhoneFonts[] = {
    {"/system/fonts/NotoSansCJK-Regular.ttc", 2},
    {"/system/fonts/NotoSansSC-Regular.otf", 0},
    {"/system/fonts/DroidSansFallbackFull.ttf", 0},
    {"/system/fonts/DroidSansFallback.ttf", 0},
};

}  // namespace

FontFile phoneCjkFont(const std::string& root) {
    for (const Candidate& c : kPhoneFonts) {
        const std::string path = root + c.path;
        // Opening is the test, so a font that exists but cannot be read is passed over.
        if (std::ifstream(path, std::ios::binary).good()) {
            return {path, c.face};
        }
    }
    return {};
}

}  // namespace runa::android

#pragma once
// The font the phone draws system-font text (every Chinese caption) with: the CJK font the phone
// itself carries, so the package carries none (a CJK font is 15 to 20 MB). Android has shipped
// Noto Sans CJK as a collection since 7.0, whose third face (index 2) is the Simplified Chinese
// one that the system's own font list names for zh-Hans; older phones have Droid Sans Fallback.

#include <string>

namespace runa::android {

struct FontFile {
    std::string path;  // "" when none is there
    int face = 0;      // in a collection
};

// The first of the phone's CJK fonts that can be read, looked for under `root` (the phone's
// root folder, or another for a test).
FontFile phoneCjkFont(const std::string& root = "");

}  // namespace runa::android

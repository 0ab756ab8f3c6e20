// The phone's own CJK font: the newest Android names first, the Simplified Chinese face of the
// Noto collection, nothing when the phone has none.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "PhoneFont.h"

namespace {

namespace fs = std::filesystem;

TEST(PhoneFontTest, TheNewestFontThePhoneHasWithItsChineseFace) {
    const fs::path root = fs::temp_directory_path() / ("runa-fonts-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "system/fonts");
    EXPECT_EQ(runa::android::phoneCjkFont(root.string()).path, "");

    std::ofstream(root / "system/fonts/DroidSansFallback.ttf") << "font";
    runa::android::FontFile found = runa::android::phoneCjkFont(root.string());
    EXPECT_EQ(found.path, (root / "system/fonts/DroidSansFallback.ttf").string());
    EXPECT_EQ(found.face, 0);

    std::ofstream(root / "system/fonts/NotoSansCJK-Regular.ttc") << "fonts";
    found = runa::android::phoneCjkFont(root.string());
    EXPECT_EQ(found.path, (root / "system/fonts/NotoSansCJK-Regular.ttc").string());
    EXPECT_EQ(found.face, 2);
    fs::remove_all(root);
}

}  // namespace

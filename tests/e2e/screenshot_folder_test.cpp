// Where F12 screenshots go: the user's pictures folder as the desktop names it, else ~/Pictures,
// else the data folder; a folder that is named but missing is passed over.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "ScreenshotFolder.h"
#include "engine/Services.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable (or unsets it with nullopt) for the life of the object.
class ScopedEnv {
  public:
    // The old value is copied into a string before apply runs, because setenv and unsetenv may
    // overwrite or free the text getenv pointed at.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        apply(value);
    }
    ~ScopedEnv() { apply(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void apply(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Kept as a pointer, so the name must outlive the object; the test passes string literals.
    const char* name_;
    // Empty when the variable was unset before; the destructor then unsets it again instead of
    // leaving an empty value.
    std::optional<std::string> old_;
};

TEST(ScreenshotFolderTest, ThePicturesFolderTheDesktopNamesElseTheDataFolder) {
    // In the case with the unclosed quote, Bilder does exist, so a reader that took the broken
    // line anyway would answer Bilder and fail. With Pictures not made either, the data folder is
    // what remains.
    const struct {
        const char* what;
        const char* picturesVariable;  // "@" stands for home; nullptr leaves it unset
        const char* userDirsLine;      // in $XDG_CONFIG_HOME/user-dirs.dirs; nullptr: no file
        const char* madeUnderHome;     // folders that exist, under home
        const char* expected;          // under home; "" for the data folder
    } cases[] = {
        {"the variable naming a folder", "@/Shots", nullptr, "Shots", "Shots"},
        {"user-dirs.dirs with $HOME", nullptr, "XDG_PICTURES_DIR=\"$HOME/Bilder\"", "Bilder",
         "Bilder"},
        {"~/Pictures when nothing names one", nullptr, nullptr, "Pictures", "Pictures"},
        {"a named folder that is missing", "@/Gone", "XDG_PICTURES_DIR=\"$HOME/Also\"", "Pictures",
         "Pictures"},
        {"a line without its closing quote", nullptr, "XDG_PICTURES_DIR=\"$HOME/Bilder", "Bilder",
         ""},
        {"no pictures folder at all", nullptr, nullptr, "", ""},
    };
    engine::Services& services = engine::Services::instance();
    // The services object is shared by the whole process, so its data folder is kept here and put
    // back after the last case.
    const std::string oldData = services.dataDirectory();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // c is a reference into the array, so &c - cases is the case's index; with the process id
        // it keeps the folders of cases and of parallel runs apart.
        const fs::path home =
            fs::temp_directory_path() /
            ("runa-shots-" + std::to_string(::getpid()) + "-" + std::to_string(&c - cases));
        fs::remove_all(home);
        fs::create_directories(home / "config");
        fs::create_directories(home / "data");
        if (*c.madeUnderHome != '\0') {
            fs::create_directories(home / c.madeUnderHome);
        }
        if (c.userDirsLine != nullptr) {
            std::ofstream(home / "config/user-dirs.dirs") << "# written by hand\n"
                                                          << c.userDirsLine << "\n";
        }
        std::optional<std::string> variable;
        if (c.picturesVariable != nullptr) {
            // Skipping one character drops the "@": "@/Shots" becomes home followed by "/Shots". A
            // null entry leaves variable without a value, which unsets XDG_PICTURES_DIR below.
            variable = home.string() + (c.picturesVariable + 1);
        }
        // These three live until the end of the pass and restore the environment there, so the
        // next case does not inherit it.
        const ScopedEnv homeVar("HOME", home.string());
        const ScopedEnv config("XDG_CONFIG_HOME", (home / "config").string());
        const ScopedEnv pictures("XDG_PICTURES_DIR", variable);
        services.setDataDirectory((home / "data").string());

        const std::string expected =
            *c.expected == '\0' ? (home / "data").string() : (home / c.expected).string();
        EXPECT_EQ(desktop::screenshotFolder(), expected);
        const std::string file = desktop::screenshotFile(42);
        EXPECT_EQ(fs::path(file).parent_path().string(), expected);
        const std::string name = fs::path(file).filename().string();
        EXPECT_EQ(name.rfind("runa-", 0), 0u) << name;
        EXPECT_NE(name.find("-f42.png"), std::string::npos) << name;
        fs::remove_all(home);
    }
    services.setDataDirectory(oldData);
}

}  // namespace

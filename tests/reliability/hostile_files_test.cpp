// Settings files that a player's machine can hold and the game cannot use: one the player's
// account may not read, a FIFO, a link to a device, a file far too large. The game starts and
// plays in memory, says so once, and never writes over what is there.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "GameData.h"
#include "HelloWorld.h"
#include "RunaApp.h"
#include "VXGameSave.h"
#include "child_process.h"
#include "engine/Armature.h"
#include "engine/Services.h"
#include "engine/Settings.h"
#include "engine/Stage.h"
#include "file_text.h"
#include "game_children.h"
#include "testkit.h"

namespace {

namespace fs = std::filesystem;

constexpr char kProgress[] =
    "# runa settings 1\n"
    "s vxrunner2 Mg==\n"
    "s vxrunner7 NTAwMDA=\n"  // 50000 gold
    "s vxrunner30 ODgwMA==\n";

// What stands at a path, to tell whether anything replaced it.
struct Standing {
    bool exists = false;
    mode_t mode = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0;

    static Standing at(const std::string& path) {
        Standing s;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0) {
            s = {true, st.st_mode, st.st_ino, st.st_size,
                 int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
        }
        return s;
    }
    bool operator==(const Standing&) const = default;
};

class HostileFileTest : public testkit::EngineTest {};

TEST_F(HostileFileTest, AFileThePlayerMayNotReadKeepsTheirProgress) {
    // A folder the player may write in, holding a file they may not read; the child plays as
    // the player (root reads anything, so as root it becomes nobody).
    const std::string dir = dataDir + "/locked";
    const std::string file = dir + "/settings.txt";
    fs::create_directories(dir);
    ASSERT_EQ(::chmod(dataDir.c_str(), 0711), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    testkit::writeFile(file, kProgress);
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    const Standing before = Standing::at(file);

    reliability::Child child({reliability::kLockedOutChildFlag, dir});
    ASSERT_TRUE(child.started());
    const int status = child.wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the game did not play on in memory";

    EXPECT_TRUE(Standing::at(file) == before) << "the player's file was replaced";
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    EXPECT_EQ(reliability::fileText(file), kProgress);
    EXPECT_FALSE(fs::exists(fs::symlink_status(file + ".tmp")));
    ::chmod(dataDir.c_str(), 0700);
}

TEST_F(HostileFileTest, AFileOfAnyKindNeitherStopsTheLaunchNorIsWrittenOver) {
    const struct {
        const char* name;
        std::function<void(const std::string& file)> make;
    } cases[] = {
        {"a FIFO", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const std::string& f) { fs::create_symlink("/dev/zero", f); }},
        {"a file of 5 MiB",
         [](const std::string& f) {
             testkit::writeFile(f, kProgress + std::string(5 << 20, '\n'));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = dataDir + "/" + std::to_string(&c - cases);
        fs::create_directories(dir);
        const std::string file = dir + "/settings.txt";
        c.make(file);
        const Standing before = Standing::at(file);
        logs->lines.clear();
        engine::Services::instance().setDataDirectory(dir);

        // The launch as a phone makes it, up to the end of the loading and a trip to the
        // background.
        RunaApp app;
        ASSERT_TRUE(app.launch());
        auto* loading = dynamic_cast<HelloWorld*>(
            engine::Stage::instance().pendingScene()->getChildren().at(0));
        ASSERT_NE(loading, nullptr);
        for (int frame = 0; frame < 600 && !loading->getIsLoaded(); ++frame) {
            engine::ArmatureLibrary::instance().waitForLoader();
            step();
        }
        ASSERT_TRUE(loading->getIsLoaded());
        app.enterBackground();

        EXPECT_EQ(VXGameSave::getDataById(StoreId::kGold), 1000) << "a new player, in memory";
        EXPECT_EQ(logs->count("settings: cannot read " + file), 1u);
        EXPECT_EQ(logs->count("settings:"), 1u) << "one line, however often the game saves";
        EXPECT_TRUE(Standing::at(file) == before) << "what stands there was replaced";

        engine::Stage::instance().reset();
        engine::ArmatureLibrary::instance().reset();
        engine::Services::instance().closeSettings();
        resetGameProcessState();
    }
}

}  // namespace

// The player's save and the recordings: headless sessions and replays leave every save they were
// not asked to change as it was, to the byte; a recording carries the save it started from, so
// it replays to its game over any data folder; a replay that goes another way says where and
// fails; a data folder that cannot be written costs one line.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace {

namespace fs = std::filesystem;

class SavesTest : public e2e::ProgramTest {
  protected:
    SavesTest() : ProgramTest("runa-saves-") {}

    void TearDown() override {
        // The folder made unwritable is written again, so that it can go.
        std::error_code ignored;
        fs::permissions(dir / "data", fs::perms::owner_all, fs::perm_options::add, ignored);
        ProgramTest::TearDown();
    }

    nlohmann::json report(const fs::path& path) {
        return e2e::withoutWallTime(e2e::reportOf(path));
    }

    // Every file under `folder` with its bytes.
    std::vector<std::pair<std::string, std::string>> contents(const fs::path& folder) {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            files.emplace_back(fs::relative(entry.path(), folder).string(),
                               entry.is_regular_file() ? e2e::fileText(entry.path()) : "(folder)");
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // A short recorded session on a fresh folder: the bot from the loading scene into the start
    // menu and the pre-run scene.
    void recordSession(const fs::path& recording, const fs::path& reportFile) {
        ASSERT_EQ(run({"--headless", "--autoplay", "--frames", "400", "--seed", "9", "--data-dir",
                       (dir / "recorded").string(), "--record", recording.string(), "--report",
                       reportFile.string()}),
                  0)
            << lastLog;
    }
};

TEST_F(SavesTest, HeadlessSessionsLeaveThePlayersOwnSaveByteForByte) {
    const fs::path xdg = dir / "xdg";
    e2e::writeSave(xdg / "runa", e2e::kReturningPlayer, {{"7", "5000"}});
    const auto before = contents(xdg);
    recordSession(dir / "session.rec", dir / "recorded.json");
    const std::vector<std::vector<std::string>> sessions = {
        {"--headless", "--frames", "300"},
        {"--headless", "--autoplay", "--runs", "1"},
        {"--headless", "--start", "run", "--frames", "600"},
        {"--headless", "--replay", (dir / "session.rec").string()},
    };
    for (const auto& args : sessions) {
        SCOPED_TRACE(args[1]);
        ASSERT_EQ(run(args, {"env", "XDG_DATA_HOME=" + xdg.string(), "TMPDIR=" + dir.string()}), 0)
            << lastLog;
        EXPECT_EQ(contents(xdg), before);
    }
    // Each kept its folder to itself and took it away.
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().filename().string().rfind("runa-data-", 0), std::string::npos)
            << entry.path() << " was left behind";
    }
}

TEST_F(SavesTest, ARecordingReplaysToItsGameOverAnySaveAndLeavesThatSaveAlone) {
    recordSession(dir / "session.rec", dir / "recorded.json");
    const nlohmann::json recorded = report(dir / "recorded.json");
    ASSERT_FALSE(recorded.is_discarded());
    // A well-used save where the recorded one was new: another first screen, another game.
    e2e::writeSave(dir / "data", e2e::kReturningPlayer, {{"7", "987654"}});
    const auto before = contents(dir / "data");
    ASSERT_EQ(run({"--headless", "--replay", (dir / "session.rec").string(), "--data-dir",
                   (dir / "data").string(), "--report", (dir / "replayed.json").string()}),
              0)
        << lastLog;
    EXPECT_EQ(report(dir / "replayed.json"), recorded);
    EXPECT_EQ(contents(dir / "data"), before);

    // Asked to, the replay plays in the folder and leaves the recorded session's save there.
    ASSERT_EQ(run({"--headless", "--replay", (dir / "session.rec").string(), "--data-dir",
                   (dir / "data").string(), "--keep-replay-save"}),
              0)
        << lastLog;
    EXPECT_EQ(e2e::fileText(dir / "data/settings.txt"),
              e2e::fileText(dir / "recorded/settings.txt"));
}

TEST_F(SavesTest, AReplayThatGoesAnotherWayNamesTheFrameAndFails) {
    recordSession(dir / "session.rec", dir / "recorded.json");
    const std::string text = e2e::fileText(dir / "session.rec");
    // The bot's tap on the normal mode's button, moved onto the locked fast mode's.
    const std::string tap = "touch began 2001 560 84";
    const std::size_t at = text.find(tap);
    ASSERT_NE(at, std::string::npos) << text.substr(0, 400);
    const std::size_t frameAt = text.rfind("event ", at) + 6;
    const uint64_t tapFrame = std::stoull(text.substr(frameAt, at - frameAt));
    std::string moved = text;
    moved.replace(at, tap.size(), "touch began 2001 560 184");
    std::ofstream(dir / "moved.rec") << moved;

    ASSERT_EQ(run({"--headless", "--replay", (dir / "moved.rec").string()}), 4) << lastLog;
    // The first check after the tap: state checks come once a simulated second.
    const uint64_t firstCheck = (tapFrame / 60 + 1) * 60;
    EXPECT_NE(lastLog.find("the game's state differs from the recording's at frame " +
                           std::to_string(firstCheck) + " "),
              std::string::npos)
        << lastLog;
    EXPECT_NE(lastLog.find("it was the same at frame " + std::to_string(firstCheck - 60)),
              std::string::npos)
        << lastLog;
}

TEST_F(SavesTest, AVersionOneRecordingStillReplays) {
    // What this build records, with the lines version 2 added taken out again.
    recordSession(dir / "session.rec", dir / "recorded.json");
    std::istringstream lines(e2e::fileText(dir / "session.rec"));
    std::ofstream old(dir / "old.rec");
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("RUNA-RECORDING", 0) == 0) {
            line = "RUNA-RECORDING 1";
        }
        if (line.rfind("save", 0) != 0 && line.rfind("check", 0) != 0) {
            old << line << '\n';
        }
    }
    old.close();
    ASSERT_EQ(run({"--headless", "--replay", (dir / "old.rec").string(), "--report",
                   (dir / "replayed.json").string()}),
              0)
        << lastLog;
    EXPECT_EQ(report(dir / "replayed.json"), report(dir / "recorded.json"));
}

TEST_F(SavesTest, AFolderThatCannotBeWrittenCostsOneLineAndKeepsItsSave) {
    e2e::writeSave(dir / "data", e2e::kReturningPlayer);
    const std::string saved = e2e::fileText(dir / "data/settings.txt");
    fs::permissions(dir, fs::perms::all);
    fs::permissions(dir / "data", fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir / "data/settings.txt", fs::perms::all, fs::perm_options::add);
    // Permissions do not hold the superuser back: the session then runs as nobody, on a copy of
    // the asset pack, as the checkout may lie in a folder only its owner can enter.
    std::vector<std::string> prefix;
    std::vector<std::string> args = {"--headless", "--autoplay", "--runs",
                                     "2",          "--data-dir", (dir / "data").string()};
    if (::geteuid() == 0) {
        prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        fs::create_directories(dir / "pack");
        fs::copy(fs::path(RUNA_SOURCE_DIR) / "res", dir / "pack/res", fs::copy_options::recursive);
        args.insert(args.end(), {"--res", (dir / "pack").string()});
    }
    ASSERT_EQ(run(args, prefix), 0) << lastLog;
    std::size_t lines = 0;
    std::istringstream output(lastLog);
    std::string line;
    while (std::getline(output, line)) {
        lines += line.find("settings:") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(lines, 1u) << lastLog.substr(0, 3000);
    EXPECT_NE(lastLog.find("cannot be written (Permission denied): nothing this session changes "
                           "will be kept"),
              std::string::npos)
        << lastLog.substr(0, 3000);
    EXPECT_EQ(e2e::fileText(dir / "data/settings.txt"), saved);
}

}  // namespace

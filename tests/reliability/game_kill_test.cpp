// Profiles against a game killed at any moment: during its first launch, and while the menus and
// the results change values that belong together. The children are the game's own code in this
// executable (game_children.h), killed with SIGKILL.
//
// First launch: every kill comes within the first 200 ms of a new process on an empty data
// folder; what it leaves must be a new player's whole profile or none of it.
//
// Play: a child plays a seeded script of changes on the same folder kill after kill. The test
// plays the same script from the same file in memory: after a kill the file must be the store
// as it was after the last change the child reported, or after the change in flight. A change
// written in parts, or a finished one lost, is neither.
//
// RUNA_KILL_COUNT sets the number of kills of each (40 by default; docs/reliability.md runs 500
// of each).

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "GameData.h"
#include "HelloWorld.h"
#include "VXGameSave.h"
#include "child_process.h"
#include "engine/Services.h"
#include "engine/Settings.h"
#include "file_text.h"
#include "game_children.h"
#include "testkit.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDefaultKills = 40;
constexpr int kReadyTimeoutMillis = 30000;
constexpr int64_t kFirstLaunchWindowMicros = 200000;
constexpr int64_t kPlayDelayMicros = 40000;

bool killedBySigkill(int status) {
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class GameKillTest : public testkit::EngineTest {
  protected:
    // The store a new process finds in `dir`, after checking that it loads whole.
    ::testing::AssertionResult loadsWhole(const std::string& dir) {
        logs->lines.clear();
        engine::Services::instance().setDataDirectory(dir);
        const engine::SettingsStore& store = engine::Services::instance().settings();
        if (store.fileState() != engine::SettingsFile::Loaded &&
            store.fileState() != engine::SettingsFile::Absent) {
            return ::testing::AssertionFailure() << "the file did not load whole";
        }
        if (!logs->lines.empty()) {
            return ::testing::AssertionFailure() << logs->lines.front().message;
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(GameKillTest, AKillDuringTheFirstLaunchLeavesAWholeProfileOrNone) {
    const int kills = reliability::killCount(kDefaultKills);
    engine::SeededRandom schedule(20260310);
    int none = 0;
    int whole = 0;
    int cutMidSave = 0;  // a temporary file was left behind
    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        const std::string dir = dataDir + "/launch";
        fs::remove_all(dir);
        const int64_t delay = static_cast<int64_t>(schedule.next() % kFirstLaunchWindowMicros);
        const int64_t spawned = reliability::monotonicMicros();
        reliability::Child child({reliability::kFirstLaunchChildFlag, dir});
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.readUntil(spawned + delay)) << "the child stopped by itself";
        ASSERT_TRUE(killedBySigkill(child.killAndReap()));
        const std::vector<uint32_t>& reports = child.reports();
        const bool done = reports.size() > 1 && reports[1] == reliability::kFirstLaunchDone;
        if (fs::exists(fs::symlink_status(dir + "/settings.txt.tmp"))) {
            ++cutMidSave;
        }

        ASSERT_TRUE(loadsWhole(dir));
        int present = 0;
        for (const StartingValue& v : startingValues()) {
            if (VXGameSave::hasValue(v.id)) {
                ++present;
                EXPECT_EQ(VXGameSave::getDataById(v.id), v.value) << "id " << v.id;
            }
        }
        const bool avatar = VXGameSave::hasValue(StoreId::kAvatar);
        const int starting = static_cast<int>(startingValues().size());
        if (present == 0 && !avatar) {
            EXPECT_FALSE(done) << "the child had written the first launch: it was lost";
            ++none;
        } else {
            ASSERT_EQ(present, starting) << "a profile left half made";
            ASSERT_TRUE(avatar) << "a profile left half made";
            const int drawn = VXGameSave::getDataById(StoreId::kAvatar);
            EXPECT_TRUE(drawn >= 1 && drawn <= 6) << drawn;
            ++whole;
        }
        engine::Services::instance().closeSettings();
    }
    std::cout << "[ kills    ] " << kills
              << " kills in the first 200 ms of a first launch: " << whole << " whole profiles, "
              << none << " with none yet, " << cutMidSave << " killed during a save, 0 half made\n";
}

TEST_F(GameKillTest, AKillInPlayLeavesEveryFinishedChangeAndTheOneInFlightWholeOrAbsent) {
    const int kills = reliability::killCount(kDefaultKills);
    engine::SeededRandom schedule(20260311);
    const std::string dir = dataDir + "/play";
    const std::string file = dir + "/settings.txt";
    uint64_t finishedChanges = 0;
    int inFlightLanded = 0;
    int cutMidSave = 0;
    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        const uint64_t seed = schedule.next();
        const int64_t delay = static_cast<int64_t>(schedule.next() % kPlayDelayMicros);
        const std::string before = reliability::fileText(file);

        reliability::Child child({reliability::kPlayChildFlag, dir, std::to_string(seed)});
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.waitUntilReady(kReadyTimeoutMillis)) << "the child never became ready";
        ASSERT_TRUE(child.readUntil(reliability::monotonicMicros() + delay))
            << "the child stopped by itself";
        ASSERT_TRUE(killedBySigkill(child.killAndReap()));
        const std::vector<uint32_t>& reports = child.reports();
        const uint32_t finished = static_cast<uint32_t>(reports.size() - 1);
        for (uint32_t i = 0; i < finished; ++i) {
            ASSERT_EQ(reports[i + 1], i) << "reports out of order";
        }
        finishedChanges += finished;
        if (fs::exists(fs::symlink_status(file + ".tmp"))) {
            ++cutMidSave;
        }
        ASSERT_TRUE(loadsWhole(dir));
        const std::string after = reliability::fileText(file);
        engine::Services::instance().closeSettings();

        // The same script from the same file, in memory: the stores it passes through.
        resetGameProcessState();
        auto replayed = std::make_unique<engine::SettingsStore>("");
        replayed->parse(before);
        replayed->discardUnwritten();
        engine::Services::instance().useSettings(std::move(replayed));
        std::vector<std::string> names;
        std::string atFinished;
        std::string inFlight;
        {
            reliability::PlayScript::installServices(seed);
            reliability::PlayScript script(seed);
            engine::SettingsStore& store = engine::Services::instance().settings();
            for (uint32_t i = 0; i < finished; ++i) {
                names.push_back(script.step());
            }
            atFinished = store.serialize();
            names.push_back(script.step());
            inFlight = store.serialize();
        }
        engine::Services::instance().useSettings(nullptr);
        resetGameProcessState();
        clock = nullptr;  // the script's clock replaced the fixture's

        if (after == inFlight && after != atFinished) {
            ++inFlightLanded;
        } else {
            ASSERT_EQ(after, atFinished)
                << "after " << finished << " changes, the last one \"" << names.back()
                << "\" in flight, the file is neither the store before it nor after it";
        }
    }
    std::cout << "[ kills    ] " << kills << " kills in play: " << finishedChanges
              << " finished changes, " << inFlightLanded
              << " with the change in flight already whole, " << cutMidSave
              << " killed during a save, 0 torn or lost\n";
}

}  // namespace

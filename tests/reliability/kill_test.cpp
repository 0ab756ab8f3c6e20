// Stored values against a process killed at any moment: a writer child stores values through
// VXGameSave::updateValue in a tight loop and is killed with SIGKILL after a seeded delay, over
// and over on the same data folder. After every kill the file must load whole, hold every write
// the child had finished, and show the write in flight either not at all or complete.
//
// RUNA_KILL_COUNT sets the number of kills (100 by default; docs/reliability.md runs 1000).

#include <signal.h>
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VXGameSave.h"
#include "child_process.h"
#include "engine/Services.h"
#include "engine/Settings.h"
#include "kill_writer.h"
#include "testkit.h"

namespace {

constexpr uint64_t kScheduleSeed = 20261223;
constexpr int kDefaultKills = 100;
// Long enough for hundreds of saves, short enough that a thousand kills take a minute or two.
constexpr uint64_t kMaxDelayMicros = 4000;
constexpr int kReadyTimeoutMillis = 30000;

std::string storedText(int value) {
    const std::string decimal = std::to_string(value);
    return saveData(reinterpret_cast<const unsigned char*>(decimal.data()),
                    static_cast<unsigned>(decimal.size()));
}

std::string keyOf(int id) {
    return "vxrunner" + std::to_string(id);
}

class KillTest : public testkit::EngineTest {};

TEST_F(KillTest, EveryFinishedWriteSurvivesSigkillAndTheWriteInFlightIsOldOrNew) {
    const int kills = reliability::killCount(kDefaultKills);
    const std::string file = dataDir + "/settings.txt";
    engine::SeededRandom schedule(kScheduleSeed);
    std::map<int, int> onDisk;  // what the file must hold: id -> value
    int killedMidSave = 0;      // a temporary file was left behind
    int inFlightLanded = 0;     // the write in flight was already complete
    uint64_t finishedWrites = 0;

    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        const uint64_t seed = schedule.next();
        const int64_t delay = static_cast<int64_t>(schedule.next() % kMaxDelayMicros);

        reliability::Child writer({reliability::kKillChildFlag, dataDir, std::to_string(seed)});
        ASSERT_TRUE(writer.started());
        ASSERT_TRUE(writer.waitUntilReady(kReadyTimeoutMillis)) << "the writer never became ready";
        ASSERT_TRUE(writer.readUntil(reliability::monotonicMicros() + delay))
            << "the writer stopped by itself before it was killed";
        const int status = writer.killAndReap();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer ended with status " << status << " instead of being killed";

        // Reports are the indices 0, 1, 2, ... of the finished writes.
        const std::vector<uint32_t>& reports = writer.reports();
        const uint32_t finished = static_cast<uint32_t>(reports.size() - 1);
        for (uint32_t i = 0; i < finished; ++i) {
            ASSERT_EQ(reports[i + 1], i) << "reports out of order";
        }
        finishedWrites += finished;

        reliability::WriteSequence writes(seed);
        for (uint32_t i = 0; i < finished; ++i) {
            const reliability::StoredWrite w = writes.next();
            onDisk[w.id] = w.value;
        }
        const reliability::StoredWrite inFlight = writes.next();
        if (std::filesystem::exists(file + ".tmp")) {
            ++killedMidSave;
        }

        // What a new process finds.
        logs->lines.clear();
        reopenStore();
        engine::SettingsStore& store = engine::Services::instance().settings();
        ASSERT_EQ(store.skippedLines(), 0u) << "damaged lines in the file";
        ASSERT_TRUE(logs->lines.empty()) << logs->lines.front().message;

        const std::optional<int> before =
            onDisk.count(inFlight.id) > 0 ? std::optional<int>(onDisk[inFlight.id]) : std::nullopt;
        const std::string inFlightText = store.getString(keyOf(inFlight.id), "<absent>");
        if (inFlightText == storedText(inFlight.value)) {
            if (before != inFlight.value) {
                ++inFlightLanded;
            }
            onDisk[inFlight.id] = inFlight.value;
        } else {
            ASSERT_EQ(inFlightText, before ? storedText(*before) : "<absent>")
                << "id " << inFlight.id << " is neither its old value nor " << inFlight.value;
        }
        ASSERT_EQ(store.size(), onDisk.size()) << "entries appeared or vanished";
        for (const auto& [id, value] : onDisk) {
            ASSERT_EQ(store.getString(keyOf(id), "<absent>"), storedText(value)) << "id " << id;
            ASSERT_EQ(VXGameSave::getDataById(id), value) << "id " << id;
        }
    }
    std::cout << "[ kills    ] " << kills << " kills, " << finishedWrites
              << " finished writes, killed during a save " << killedMidSave
              << " times, write in flight already complete " << inFlightLanded << " times\n";
}

}  // namespace

// Stored values against a process killed at any moment: a writer child stores values through
// VXGameSave::updateValue in a tight loop and is killed with SIGKILL after a seeded delay, over
// and over on the same data folder. After every kill the file must load whole, hold every write
// the child had finished, and show the write in flight either not at all or complete.
//
// RUNA_KILL_COUNT sets the number of kills (100 by default; docs/reliability.md runs 1000).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VXGameSave.h"
#include "engine/Services.h"
#include "engine/Settings.h"
#include "kill_writer.h"
#include "testkit.h"

extern char** environ;

namespace {

constexpr uint64_t kScheduleSeed = 20261223;
constexpr int kDefaultKills = 100;
// Long enough for hundreds of saves, short enough that a thousand kills take a minute or two.
constexpr uint64_t kMaxDelayMicros = 4000;
constexpr int kReadyTimeoutMillis = 30000;

int killCount() {
    const char* text = std::getenv("RUNA_KILL_COUNT");
    if (text == nullptr || *text == '\0') {
        return kDefaultKills;
    }
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (*end != '\0' || n <= 0 || n > 1000000) {
        ADD_FAILURE() << "RUNA_KILL_COUNT must be a positive number, not \"" << text << "\"";
        return kDefaultKills;
    }
    return static_cast<int>(n);
}

// The harness measures real time to schedule kills of a real process; the game's clock has no
// say over when the kernel runs the child.
int64_t monotonicMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

std::string storedText(int value) {
    const std::string decimal = std::to_string(value);
    return saveData(reinterpret_cast<const unsigned char*>(decimal.data()),
                    static_cast<unsigned>(decimal.size()));
}

std::string keyOf(int id) {
    return "vxrunner" + std::to_string(id);
}

// A running writer and the pipe on which it reports.
class Writer {
  public:
    Writer(const std::string& dataDir, uint64_t seed) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        const std::string seedText = std::to_string(seed);
        std::string exe = "/proc/self/exe";
        std::string flag = reliability::kKillChildFlag;
        std::string dir = dataDir;
        char* argv[] = {exe.data(), flag.data(), dir.data(), const_cast<char*>(seedText.c_str()),
                        nullptr};
        const int error = posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        readFd_ = fds[0];
        if (error != 0) {
            ADD_FAILURE() << "cannot start the writer: " << std::strerror(error);
            pid_ = -1;
        }
    }
    ~Writer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (readFd_ >= 0) {
            ::close(readFd_);
        }
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool started() const { return pid_ > 0; }

    // Reads reports until `deadline` (monotonic µs) or until the pipe closes; false when the
    // pipe closed, i.e. the writer is gone.
    bool readUntil(int64_t deadline) {
        for (;;) {
            const int64_t left = deadline - monotonicMicros();
            if (left <= 0) {
                return true;
            }
            pollfd p{readFd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>((left + 999) / 1000));
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready <= 0) {
                return true;
            }
            if (!readOnce()) {
                return false;
            }
        }
    }

    // Kills the writer, reaps it and reads what it reported before it died. Returns its wait
    // status.
    int killAndReap() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        while (readOnce()) {
        }
        return status;
    }

    const std::vector<uint32_t>& reports() const { return reports_; }

  private:
    // One read of whatever is in the pipe; false at its end or on an error.
    bool readOnce() {
        char buffer[4096];
        const ssize_t n = ::read(readFd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            return true;
        }
        if (n <= 0) {
            return false;
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
        std::size_t used = 0;
        for (; used + 4 <= pending_.size(); used += 4) {
            uint32_t word = 0;
            std::memcpy(&word, pending_.data() + used, 4);
            reports_.push_back(word);
        }
        pending_.erase(0, used);
        return true;
    }

    pid_t pid_ = -1;
    int readFd_ = -1;
    std::string pending_;  // the start of a report cut by a read
    std::vector<uint32_t> reports_;
};

class KillTest : public testkit::EngineTest {};

TEST_F(KillTest, EveryFinishedWriteSurvivesSigkillAndTheWriteInFlightIsOldOrNew) {
    const int kills = killCount();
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

        Writer writer(dataDir, seed);
        ASSERT_TRUE(writer.started());
        const int64_t waitFrom = monotonicMicros();
        while (writer.reports().empty() &&
               monotonicMicros() - waitFrom < int64_t{kReadyTimeoutMillis} * 1000) {
            ASSERT_TRUE(writer.readUntil(monotonicMicros() + 10000))
                << "the writer stopped before it was ready";
        }
        ASSERT_FALSE(writer.reports().empty()) << "the writer never became ready";
        ASSERT_EQ(writer.reports().front(), reliability::kWriterReady);
        ASSERT_TRUE(writer.readUntil(monotonicMicros() + delay))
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

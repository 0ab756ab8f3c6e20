/*
 * Drives complete game sessions for tests and gives access to the live run. A test body passed to
 * inChild builds a TestSession, whose constructor launches the game, then calls startRun. The free
 * lookups read the running control layer from process-wide state, not from a TestSession.
 */
#include "session_kit.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "GameData.h"
#include "RunWatch.h"
#include "VXGameSave.h"
#include "player/VXActor.h"
#include "run/VXControlLayer.h"
#include "world/VXMapLayer.h"

namespace balancetest {

namespace {

// Wednesday 2026-03-11 09:00 UTC.
constexpr int64_t kClockStart = 1773219600LL * 1000000LL;

}  // namespace

std::string makeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/runa-balance-XXXXXX";
    // mkdtemp rewrites the X's in place, so pattern then holds the real folder name.
    if (mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

bool inChild(const std::function<bool()>& body) {
    // Text still buffered at the fork would be copied into the child and printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        const bool ok = body();
        // _exit skips stdio flushing, so buffered output would be lost without this.
        std::fflush(stdout);
        std::fflush(stderr);
        // No destructors of the parent's state: the child only reports.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TestSession::TestSession(uint64_t seed) : TestSession(seed, makeTempDir()) {
    // The delegated constructor has already set keep_ to true and launched the session.
    keep_ = false;
}

TestSession::TestSession(uint64_t seed, std::string dataDir)
    : dataDir_(std::move(dataDir)), keep_(true) {
    desktop::SessionConfig config;
    config.seed = seed;
    config.clockStartMicros = kClockStart;
    config.dataDir = dataDir_;
    config.resRoot = RUNA_SOURCE_DIR;
    session_ = std::make_unique<desktop::Session>(std::move(config));
    session_->launch();
}

TestSession::~TestSession() {
    session_->finish();
    // The session is destroyed before its data folder is removed.
    session_.reset();
    if (!keep_) {
        std::error_code ignored;
        std::filesystem::remove_all(dataDir_, ignored);
    }
}

bool TestSession::startRun(int mode, int hero) {
    // A returning player: the run starts with the real game, not the tutorial.
    VXGameSave::updateValue(StoreId::kTutorialStage, 2);
    session_->startRun(mode, hero, -1);
    for (int i = 0; i < 120; ++i) {
        if (map() != nullptr && actor() != nullptr) {
            return true;
        }
        session_->tick();
    }
    // Catches a run that appears on the 120th tick, after the loop's last check.
    return map() != nullptr && actor() != nullptr;
}

VXControlLayer* control() {
    return desktop::RunWatch::runningControlLayer();
}

// Looked up afresh on each call; null while no control layer is running.
VXMapLayer* map() {
    VXControlLayer* layer = control();
    return layer != nullptr ? layer->getMapLayer() : nullptr;
}

VXActor* actor() {
    VXControlLayer* layer = control();
    return layer != nullptr ? layer->getActor() : nullptr;
}

}  // namespace balancetest

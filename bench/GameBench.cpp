/*
 * Sets up a game session in a temporary data folder, steps it frame by frame and looks up parts of
 * the running game for measurement. The constructor fixes the order: choose the renderer, launch
 * the session, write the store values, start a run if asked, and create the bot last. After that
 * each tick lets the bot act and then advances the session. The lookups go through global state,
 * so they are static and return nullptr or 0 when nothing is running.
 */
#include "GameBench.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "RunWatch.h"
#include "VXGameSave.h"
#include "engine/Node.h"
#include "engine/Stage.h"
#include "player/VXActor.h"
#include "run/VXControlLayer.h"
#include "world/VXMapLayer.h"

#ifndef RUNA_SOURCE_DIR
// Without a definition from the build, assets are looked up relative to the working directory.
#define RUNA_SOURCE_DIR "."
#endif

namespace bench {

namespace {

// Wednesday 2026-03-11 09:00 UTC: a weekday morning, far from the year's turn.
constexpr int64_t kClockStart = 1773219600LL * 1000000LL;

// Counts the node itself plus its whole subtree, so a parent with two leaf children gives 3.
std::size_t countNodes(engine::Node* node) {
    std::size_t n = 1;
    for (engine::Node* child : node->getChildren()) {
        n += countNodes(child);
    }
    return n;
}

}  // namespace

std::string makeTempDir(const char* prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so on success pattern holds the real
    // folder name and can be returned as it is.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a folder under " + pattern);
    }
    return pattern;
}

Game::Game(const GameOptions& options)
    : dataDir_(makeTempDir("runa-bench")),
      renderer_(static_cast<int>(kDesignSize.width), static_cast<int>(kDesignSize.height)) {
    desktop::SessionConfig config;
    config.seed = options.seed;
    config.clockStartMicros = kClockStart;
    config.dataDir = dataDir_;
    config.resRoot = RUNA_SOURCE_DIR;
    switch (options.drawing) {
        case Drawing::Skipped:
            // As the headless runner has it: a renderer that draws nothing it is handed.
            renderer_.setEnabled(false);
            config.renderer = &renderer_;
            break;
        case Drawing::ListOnly:
            // config.renderer keeps its default here, and renderer_ exists but is not handed to
            // the session.
            break;
        case Drawing::Pictures:
            text_ = std::make_unique<desktop::TtfText>();
            // The renderer gets a bare pointer and text_ keeps ownership, as renderer_ does for
            // the session; both members are declared before session_ and so are destroyed after
            // it.
            renderer_.setTextRasterizer(text_.get());
            config.renderer = &renderer_;
            break;
    }
    session_ = std::make_unique<desktop::Session>(std::move(config));
    session_->launch();
    if (options.richStore) {
        VXGameSave::updateValue(StoreId::kGold, 1000000);
        // The three mode flags sit at consecutive store ids, from kModeUnlockedFirst + 0 to + 2.
        for (int mode = 0; mode < 3; ++mode) {
            VXGameSave::updateValue(StoreId::kModeUnlockedFirst + mode, 1);
        }
    }
    if (options.startInRun) {
        // Past the tutorial, as a returning player: the run starts with the real game.
        VXGameSave::updateValue(StoreId::kTutorialStage, 2);
        session_->startRun(options.mode, 0, 0);
    }
    if (options.bot) {
        desktop::BotConfig bot;
        bot.mode = options.mode;
        bot_ = std::make_unique<desktop::Bot>(bot);
    }
}

Game::~Game() {
    // The session is finished and destroyed before its data folder is deleted, so nothing of it is
    // left to use the folder. The error code overload keeps a failed removal from throwing out of
    // the destructor.
    session_->finish();
    session_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dataDir_, ignored);
}

void Game::tick() {
    if (bot_) {
        bot_->act(*session_);
    }
    session_->tick();
}

bool Game::tickUntilRun(uint64_t maxFrames) {
    for (uint64_t i = 0; i < maxFrames; ++i) {
        // Checked before ticking, so a run that is already up costs no frame and a maxFrames of 0
        // only looks.
        if (map() != nullptr && actor() != nullptr) {
            return true;
        }
        tick();
    }
    // The loop ends on a tick, so this last check catches a run built by the final frame.
    return map() != nullptr && actor() != nullptr;
}

VXControlLayer* Game::control() {
    return desktop::RunWatch::runningControlLayer();
}

// Looked up afresh on each call, so the result follows whichever control layer is running now.
VXMapLayer* Game::map() {
    VXControlLayer* layer = control();
    return layer != nullptr ? layer->getMapLayer() : nullptr;
}

VXActor* Game::actor() {
    VXControlLayer* layer = control();
    return layer != nullptr ? layer->getActor() : nullptr;
}

std::size_t Game::nodeCount() {
    engine::Scene* scene = engine::Stage::instance().getRunningScene();
    return scene != nullptr ? countNodes(scene) : 0;
}

}  // namespace bench

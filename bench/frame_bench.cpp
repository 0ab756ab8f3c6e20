// The game's per-frame costs on the real asset pack: the map's step, the hero's collision pass,
// the control layer's step, a whole headless frame with the bot playing, a frame drawn by the
// software renderer at 800 x 480, launch to the first headless frame and to the first drawn one.
// Headless frames are set up as the headless runner has them: nobody draws them. Every benchmark
// also reports the heap allocations it made per frame (see AllocCounter.h).
//
// The game keeps state in process-wide globals (hearts, menus already shown) that a new session
// does not reset, so each benchmark plays a single session for a fixed number of iterations, and
// bench/run starts one process per benchmark.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "AllocCounter.h"
#include "GameBench.h"
#include "engine/Stage.h"
#include "player/VXActor.h"
#include "run/VXControlLayer.h"
#include "world/VXMapLayer.h"

namespace bench {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
// One map level is 16000 px of travel.
constexpr float kLevelDistance = 16000.0f;

// Heap allocations between its construction and report(), per iteration.
class AllocMeter {
  public:
    AllocMeter() : start_(allocCounts()) {}
    void report(benchmark::State& state) const {
        const AllocCounts now = allocCounts();
        const double iterations = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
        state.counters["allocs/frame"] =
            static_cast<double>(now.allocations - start_.allocations) / iterations;
        state.counters["bytes/frame"] = static_cast<double>(now.bytes - start_.bytes) / iterations;
    }

  private:
    AllocCounts start_;
};

// A run of the normal mode with nobody playing, its world built and the start banner gone.
struct QuietRun {
    Game game{GameOptions{.seed = 1, .bot = false, .startInRun = true}};
    VXMapLayer* map = nullptr;
    VXActor* actor = nullptr;
    VXControlLayer* control = nullptr;

    bool start(benchmark::State& state) {
        if (!game.tickUntilRun(600)) {
            state.SkipWithError("no run started");
            return false;
        }
        // Nobody plays, so the hero flies: a fall into the first gap would end the run.
        Game::actor()->fly(1.0e5f, true);
        // The start banner and the first segments.
        for (int i = 0; i < 180; ++i) {
            game.tick();
        }
        map = Game::map();
        actor = Game::actor();
        control = Game::control();
        if (map == nullptr || actor == nullptr || control == nullptr) {
            state.SkipWithError("the run ended during its start");
            return false;
        }
        return true;
    }

    // Puts the world at `level` and lets the generator fill the track at that level.
    void goToLevel(int level) {
        map->runDistance = static_cast<float>(level) * kLevelDistance + 1.0f;
        map->updateMapLevel();
        map->setIsMapStop(false);
        for (int i = 0; i < 600; ++i) {
            map->update(kFrame);
        }
    }
};

void BM_MapStep(benchmark::State& state) {
    QuietRun run;
    if (!run.start(state)) {
        return;
    }
    run.goToLevel(static_cast<int>(state.range(0)));
    const float distance = run.map->runDistance;
    AllocMeter meter;
    for (auto _ : state) {
        // Held at the level asked for: millions of frames would otherwise climb to level 9.
        run.map->runDistance = distance;
        run.map->update(kFrame);
    }
    meter.report(state);
    state.counters["level"] = run.map->getMapLevel();
    state.counters["boxes"] = static_cast<double>(run.map->getBoxArray()->size());
}
BENCHMARK(BM_MapStep)->Arg(0)->Arg(9)->Iterations(300000);

// Enters the gold area and waits out its two-second freeze with whole frames, so its timers run.
// The run's own super mode may end a gold area during those frames (its power bar drains), so
// the entry is tried again then.
bool enterGoldArea(QuietRun& run) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        run.map->showGoldArea();
        for (int i = 0; i < 150 && run.map->getIsMapStop(); ++i) {
            run.game.tick();
        }
        if (!run.map->getIsMapStop() && run.map->getSuperMode()) {
            return true;
        }
    }
    return false;
}

// A gold area lasts as long as the power bar, some seconds. Its decoration rows are placed at
// cursors that do not scroll, so the longer one lasts, the more boxes wait to the right: the
// step is measured over gold areas of this many frames each, entered afresh.
constexpr int kGoldAreaFrames = 600;

void BM_MapStepGoldArea(benchmark::State& state) {
    QuietRun run;
    if (!run.start(state)) {
        return;
    }
    run.goToLevel(9);
    if (!enterGoldArea(run)) {
        state.SkipWithError("the gold area did not begin");
        return;
    }
    AllocMeter meter;
    int frames = 0;
    std::size_t most = 0;
    for (auto _ : state) {
        run.map->update(kFrame);
        most = std::max(most, run.map->getBoxArray()->size());
        if (++frames == kGoldAreaFrames) {
            state.PauseTiming();
            frames = 0;
            run.map->fromGoldAreaBackToNormalRoad();
            const bool entered = enterGoldArea(run);
            state.ResumeTiming();
            if (!entered) {
                state.SkipWithError("the gold area did not begin again");
                break;
            }
        }
    }
    meter.report(state);
    state.counters["most_boxes"] = static_cast<double>(most);
}
BENCHMARK(BM_MapStepGoldArea)->Iterations(60000);

// Arg 0: at level 9 on a normal track; arg 1: in the gold area, its coin waves ahead.
void BM_HeroCollision(benchmark::State& state) {
    QuietRun run;
    if (!run.start(state)) {
        return;
    }
    run.goToLevel(9);
    if (state.range(0) == 1) {
        if (!enterGoldArea(run)) {
            state.SkipWithError("the gold area did not begin");
            return;
        }
        for (int i = 0; i < kGoldAreaFrames / 2; ++i) {
            run.map->update(kFrame);
        }
    }
    AllocMeter meter;
    for (auto _ : state) {
        run.actor->updateCollide(kFrame);
    }
    meter.report(state);
    state.counters["boxes"] = static_cast<double>(run.map->getBoxArray()->size());
}
BENCHMARK(BM_HeroCollision)->Arg(0)->Arg(1)->Iterations(300000);

void BM_ControlStep(benchmark::State& state) {
    QuietRun run;
    if (!run.start(state)) {
        return;
    }
    AllocMeter meter;
    for (auto _ : state) {
        run.control->update(kFrame);
    }
    meter.report(state);
}
BENCHMARK(BM_ControlStep)->Iterations(300000);

// The scheduler's own work per entry: a running scene of 64 nodes whose per-frame steps do
// nothing and 16 whose timers fire every frame and do nothing, ticked alone. `ns_per_entry` is
// what one entry costs a frame; the game's frame of play runs about 90 of them.
void BM_SchedulerTick(benchmark::State& state) {
    struct Idle : engine::Node {
        void update(float) override {}
    };
    engine::Stage& stage = engine::Stage::instance();
    engine::Scene* scene = engine::Scene::create();
    stage.runWithScene(scene);
    stage.stepFrame(kFrame);
    constexpr int kSteps = 64;
    constexpr int kTimers = 16;
    for (int i = 0; i < kSteps + kTimers; ++i) {
        Idle* node = engine::createAutoreleased<Idle>();
        scene->addChild(node);
        if (i < kSteps) {
            node->scheduleUpdate();
        } else {
            node->schedule([](float) {}, "idle", 0.0f);
        }
    }
    stage.stepFrame(kFrame);
    engine::Scheduler& scheduler = stage.scheduler();
    AllocMeter meter;
    for (auto _ : state) {
        scheduler.tick(kFrame);
    }
    meter.report(state);
    state.counters["ns_per_entry"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * (kSteps + kTimers),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SchedulerTick)->Iterations(300000);

// Frames after launch before measuring: the loading scene, the menus and the first runs.
constexpr int kWarmUpFrames = 3600;

// The whole headless frame: the bot's look at the screen, then the game's frame (input, logic,
// the draw list). `game_us` is the game's frame alone, the bot's look left out. Arg: the mode,
// started straight from launch; the bot then plays on through the results and the next runs.
void BM_HeadlessFrame(benchmark::State& state) {
    Game game(GameOptions{.seed = 1,
                          .bot = false,
                          .mode = static_cast<int>(state.range(0)),
                          .richStore = true,
                          .startInRun = true});
    desktop::BotConfig botConfig;
    botConfig.mode = static_cast<int>(state.range(0));
    desktop::Bot bot(botConfig);
    for (int i = 0; i < kWarmUpFrames; ++i) {
        bot.act(game.session());
        game.session().tick();
    }
    AllocMeter meter;
    uint64_t inRun = 0;
    double gameMicros = 0.0;
    for (auto _ : state) {
        bot.act(game.session());
        const auto start = std::chrono::steady_clock::now();
        game.session().tick();
        gameMicros +=
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count();
        inRun += Game::control() != nullptr ? 1 : 0;
    }
    meter.report(state);
    const double frames = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    // Simulated seconds per second of wall time.
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
    state.counters["game_us"] = gameMicros / frames;
    state.counters["in_run"] = static_cast<double>(inRun) / frames;
}
BENCHMARK(BM_HeadlessFrame)->Arg(0)->Arg(1)->Arg(2)->Iterations(36000);

// Steady running inside one run, the bot playing: frame by frame, the game's frame time and
// its heap allocations (how many frames allocate at all, the most one frame allocates). The
// measured stretch stays inside the first run (`in_run` says how much of it did).
void BM_RunFrame(benchmark::State& state) {
    Game game(GameOptions{.seed = 1, .bot = false, .richStore = true, .startInRun = true});
    desktop::Bot bot(desktop::BotConfig{});
    if (!game.tickUntilRun(600)) {
        state.SkipWithError("no run started");
        return;
    }
    // The start banner and the first seconds.
    for (int i = 0; i < 300; ++i) {
        bot.act(game.session());
        game.session().tick();
    }
    uint64_t allocatingFrames = 0;
    uint64_t most = 0;
    uint64_t total = 0;
    uint64_t inRun = 0;
    // Frames of play proper: the hero alive and the run going, before and after the frame. The
    // others open or close a dialog (the revival offer, the pause), which builds its nodes.
    uint64_t playingFrames = 0;
    uint64_t playingAllocs = 0;
    uint64_t mostPlaying = 0;
    const auto playing = [] {
        const VXControlLayer* control = Game::control();
        return control != nullptr && !control->isDead && !control->isPaused;
    };
    double gameMicros = 0.0;
    // The bot's look and the game's frame, in frames of play.
    double playingBotMicros = 0.0;
    double playingGameMicros = 0.0;
    for (auto _ : state) {
        const auto looked = std::chrono::steady_clock::now();
        bot.act(game.session());
        const bool playingBefore = playing();
        const uint64_t before = allocCounts().allocations;
        const auto start = std::chrono::steady_clock::now();
        game.session().tick();
        const auto end = std::chrono::steady_clock::now();
        const double frameMicros = std::chrono::duration<double, std::micro>(end - start).count();
        gameMicros += frameMicros;
        const uint64_t made = allocCounts().allocations - before;
        allocatingFrames += made > 0 ? 1 : 0;
        most = std::max(most, made);
        total += made;
        inRun += Game::control() != nullptr ? 1 : 0;
        if (playingBefore && playing()) {
            ++playingFrames;
            playingAllocs += made;
            mostPlaying = std::max(mostPlaying, made);
            playingBotMicros += std::chrono::duration<double, std::micro>(start - looked).count();
            playingGameMicros += frameMicros;
        }
    }
    const double frames = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["allocs/frame"] = static_cast<double>(total) / frames;
    state.counters["allocating_frames"] = static_cast<double>(allocatingFrames) / frames;
    state.counters["most_in_a_frame"] = static_cast<double>(most);
    state.counters["playing"] = static_cast<double>(playingFrames) / frames;
    state.counters["playing_allocs/frame"] =
        static_cast<double>(playingAllocs) /
        static_cast<double>(std::max<uint64_t>(playingFrames, 1));
    state.counters["playing_most"] = static_cast<double>(mostPlaying);
    const double playedFrames = static_cast<double>(std::max<uint64_t>(playingFrames, 1));
    state.counters["playing_bot_us"] = playingBotMicros / playedFrames;
    state.counters["playing_game_us"] = playingGameMicros / playedFrames;
    // The figure to hold against 2 us: a frame of play with the bot's look, both together.
    state.counters["playing_us"] = (playingBotMicros + playingGameMicros) / playedFrames;
    state.counters["game_us"] = gameMicros / frames;
    state.counters["in_run"] = static_cast<double>(inRun) / frames;
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunFrame)->Iterations(2400);

// The software renderer alone on the draw list of a frame of play: the frame is ticked outside
// the timing, then drawn. Reports the median and the slowest frame too.
void BM_SoftwareFrame(benchmark::State& state) {
    Game game(GameOptions{.seed = 1, .drawing = Drawing::ListOnly, .richStore = true});
    for (int i = 0; i < kWarmUpFrames; ++i) {
        game.tick();
    }
    desktop::TtfText text;
    desktop::SoftRenderer renderer(static_cast<int>(kDesignSize.width),
                                   static_cast<int>(kDesignSize.height));
    renderer.setTextRasterizer(&text);
    renderer.render(engine::Stage::instance().lastDrawList());  // pictures decoded once
    std::vector<double> micros;
    AllocMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        game.tick();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        renderer.render(engine::Stage::instance().lastDrawList());
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    meter.report(state);
    if (!micros.empty()) {
        std::sort(micros.begin(), micros.end());
        state.counters["median_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[micros.size() * 99 / 100];
        state.counters["max_us"] = micros.back();
    }
    state.counters["commands"] =
        static_cast<double>(engine::Stage::instance().lastDrawList().size());
}
BENCHMARK(BM_SoftwareFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// A whole frame as the window shows it: the bot's look, the game's frame and its drawing.
void BM_RenderedFrame(benchmark::State& state) {
    Game game(GameOptions{.seed = 1, .drawing = Drawing::Pictures, .richStore = true});
    for (int i = 0; i < kWarmUpFrames; ++i) {
        game.tick();
    }
    for (auto _ : state) {
        game.tick();
    }
}
BENCHMARK(BM_RenderedFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// From nothing to the first frame headless, as `runa --headless` starts: a private folder made,
// the session made, the application launched (a first launch: the store writes its first
// values), the first frame ticked.
// bench/run repeats it in fresh processes.
void BM_HeadlessLaunch(benchmark::State& state) {
    for (auto _ : state) {
        auto game = std::make_unique<Game>(GameOptions{.seed = 1, .bot = false});
        game->tick();
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HeadlessLaunch)->Unit(benchmark::kMillisecond)->Iterations(1);

// From nothing to the first picture: the session made, the application launched, frames ticked
// until the software renderer has drawn one.
// bench/run repeats it in fresh processes, as a launch on a phone is.
void BM_LaunchToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        auto game = std::make_unique<Game>(
            GameOptions{.seed = 1, .drawing = Drawing::Pictures, .bot = false});
        while (game->renderer().framesDrawn() == 0) {
            game->tick();
        }
        // The session's end (saving, tearing down) is no part of the launch.
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LaunchToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace bench

BENCHMARK_MAIN();

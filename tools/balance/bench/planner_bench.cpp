// The bot's look ahead on its own: frames of the hero replica per second over a made-up stretch
// of track (roads at three heights with gaps, obstacles, bars), so a change to the replica or
// the search shows its cost apart from the game's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Bot.h"
#include "BotPlanner.h"
#include "Display.h"
#include "Session.h"
#include "VXGameSave.h"
#include "run/VXControlLayer.h"

namespace {

using desktop::PlanTrack;
using desktop::sim::Box;

Box box(int type, float x, float y, float w, float h, uint32_t id) {
    Box b;
    b.pos = {x, y};
    b.size = {w, h};
    b.type = type;
    b.pervious = false;
    b.id = id;
    return b;
}

// Roads of 600 px with 200 px gaps, every third carrying spikes, every fourth a bar.
std::vector<Box> stretch() {
    std::vector<Box> out;
    uint32_t id = 0;
    float left = 100.0f;
    const float tops[3] = {90.0f, 120.0f, 150.0f};
    for (int i = 0; i < 8; ++i) {
        const float top = tops[i % 3];
        out.push_back(box(world::kBoxRoad, left + 300.0f, top - 77.5f, 600.0f, 155.0f, id++));
        if (i % 3 == 1) {
            out.push_back(
                box(world::kBoxObstacle3, left + 350.0f, top + 18.0f, 72.0f, 60.0f, id++));
        }
        if (i % 4 == 2) {
            out.push_back(box(world::kBoxBar2, left + 420.0f, top + 180.0f, 60.0f, 260.0f, id++));
        }
        left += 600.0f + 200.0f - 34.0f;
    }
    return out;
}

desktop::sim::Hero runner() {
    desktop::sim::Hero h;
    h.pos = {250.0f, 132.0f};
    h.art = {180.0f, 220.0f};
    desktop::sim::changeContentSize(h, 0);
    h.onLand = true;
    return h;
}

void BM_PlanAhead(benchmark::State& state) {
    PlanTrack track;
    desktop::sim::Motion motion;
    const desktop::sim::Hero hero = runner();
    track.build(hero, stretch(), {}, motion, 6000.0f, 300, 1.0f / 60.0f, kDesignSize.width);
    desktop::Planner planner;
    desktop::TrackRun run;
    run.hero = hero;
    run.motion = motion;
    int64_t frames = 0;
    int start = 0;
    for (auto _ : state) {
        // The run as it stands before frame `start`: the map's speed is the table's there, as
        // the bot's runs always are, so the replica steps as in play (a run off the table's
        // speed takes the slow search for nearby boxes every frame).
        run.motion.speed = track.speedBefore(start);
        desktop::Plan plan = planner.plan(run, track, start, start + 60, 6000);
        frames += planner.lastCost();
        benchmark::DoNotOptimize(plan.length);
        start = (start + 7) % 200;
    }
    state.counters["replica_frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["frames/plan"] =
        static_cast<double>(frames) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_PlanAhead);

// The bot in a real run, its own time apart from the game's: a returning player with gold for
// every revival, straight into a normal run, as the run-frame benchmark of bench/ starts, but
// over ten minutes of play, so that the rare long searches count at their rate.
void BM_BotFrame(benchmark::State& state) {
    char pattern[] = "/tmp/runa-botbench-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (dir == nullptr) {
        state.SkipWithError("no data folder");
        return;
    }
    double botMicros = 0.0;
    double gameMicros = 0.0;
    uint64_t frames = 0;
    uint64_t playing = 0;
    uint64_t plans = 0;
    uint64_t replicaFrames = 0;
    for (auto _ : state) {
        desktop::SessionConfig config;
        config.seed = 1;
        config.clockStartMicros = 1773144000LL * 1000000LL;
        config.dataDir = dir;
        config.resRoot = RUNA_SOURCE_DIR;
        desktop::Session session(std::move(config));
        session.launch();
        VXGameSave::updateValue(StoreId::kGold, 1000000);
        VXGameSave::updateValue(StoreId::kTutorialStage, 2);
        session.startRun(0, 0, 0);
        desktop::Bot bot{desktop::BotConfig{}};
        for (int i = 0; i < 60 * 60 * 10; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            bot.act(session);
            const auto t1 = std::chrono::steady_clock::now();
            session.tick();
            const auto t2 = std::chrono::steady_clock::now();
            botMicros += std::chrono::duration<double, std::micro>(t1 - t0).count();
            gameMicros += std::chrono::duration<double, std::micro>(t2 - t1).count();
            ++frames;
            const VXControlLayer* control = session.runWatch().control();
            playing += control != nullptr && !control->isDead && !control->isPaused ? 1 : 0;
        }
        plans += bot.plans();
        replicaFrames += bot.planFrames();
        session.finish();
    }
    std::filesystem::remove_all(dir);
    const double n = static_cast<double>(std::max<uint64_t>(frames, 1));
    state.counters["bot_us"] = botMicros / n;
    state.counters["game_us"] = gameMicros / n;
    state.counters["playing"] = static_cast<double>(playing) / n;
    state.counters["plans/frame"] = static_cast<double>(plans) / n;
    state.counters["replica_frames/frame"] = static_cast<double>(replicaFrames) / n;
}
BENCHMARK(BM_BotFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

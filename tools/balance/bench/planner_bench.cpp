// The bot's look ahead on its own: frames of the hero replica per second over a made-up stretch
// of track (roads at three heights with gaps, obstacles, bars), so a change to the replica or
// the search shows its cost apart from the game's.

#include <benchmark/benchmark.h>

#include "BotPlanner.h"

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
        out.push_back(box(1, left + 300.0f, top - 77.5f, 600.0f, 155.0f, id++));
        if (i % 3 == 1) {
            out.push_back(box(6, left + 350.0f, top + 18.0f, 72.0f, 60.0f, id++));
        }
        if (i % 4 == 2) {
            out.push_back(box(10, left + 420.0f, top + 180.0f, 60.0f, 260.0f, id++));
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
    track.build(hero, stretch(), {}, motion, 6000.0f, 300, 1.0f / 60.0f, 800.0f);
    desktop::Planner planner;
    desktop::TrackRun run;
    run.hero = hero;
    run.motion = motion;
    int64_t frames = 0;
    int start = 0;
    for (auto _ : state) {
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

}  // namespace

BENCHMARK_MAIN();

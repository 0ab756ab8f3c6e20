// The proof that no input lives, on hulls, over made-up pieces of track: every state a hull
// holds stays in the hulls stepped from it, frame by frame, whatever the inputs; a piece a
// player can pass is never proved unavoidable, and one no input passes is.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BotPlanner.h"
#include "Display.h"
#include "TrackSearch.h"
#include "engine/Services.h"
#include "track_kit.h"
#include "world/VXWorldTables.h"

namespace {

using desktop::Hull;
using desktop::PlanTrack;
using desktop::TrackRun;
using desktop::sim::Box;
using desktop::sim::Input;

constexpr float kDt = 1.0f / 60.0f;
constexpr float kRoadTop = 150.0f;

using balancetest::box;

Box road(float left, float right, uint32_t id) {
    return box(world::kBoxRoad, left, kRoadTop - 155.0f, right - left, 155.0f, id);
}

struct Piece {
    std::string name;
    std::vector<Box> boxes;
    bool passable;
};

// A floating bar stands 50 pixels above the road: only a sliding hero gets under it. The plane
// flies half as fast again as the road, its collision rectangle at 183-217, and meets a hero
// under the two bars; over them no jump reaches.
std::vector<Piece> pieces() {
    return {
        {"gap", {road(-200.0f, 170.0f, 0), road(290.0f, 6000.0f, 1)}, true},
        {"low bar",
         {road(-200.0f, 6000.0f, 0),
          box(world::kBoxBar1, 170.0f, kRoadTop + 50.0f, 60.0f, 240.0f, 1)},
         true},
        {"wall too high",
         {road(-200.0f, 6000.0f, 0), box(world::kBoxObstacle1, 170.0f, kRoadTop, 60.0f, 600.0f, 1)},
         false},
        {"plane under bars",
         {road(-200.0f, 6000.0f, 0),
          box(world::kBoxBar1, 170.0f, kRoadTop + 50.0f, 60.0f, 240.0f, 1),
          box(world::kBoxBar1, 230.0f, kRoadTop + 50.0f, 60.0f, 240.0f, 2),
          box(world::kBoxPlane, 252.0f, 188.0f, 96.0f, 44.0f, 3, world::kPlaneSpeedScale)},
         false},
    };
}

constexpr int kFrames = 45;

desktop::sim::Hero runner() {
    desktop::sim::Hero h;
    h.art = {180.0f, 220.0f};
    desktop::sim::changeContentSize(h, 0);
    h.pos = {120.0f, kRoadTop - 1.0f + h.size.height / 2.0f};
    h.onLand = true;
    return h;
}

PlanTrack trackOf(const Piece& piece) {
    PlanTrack t;
    t.build(runner(), piece.boxes, {}, desktop::sim::Motion{}, 1e6f, kFrames, kDt,
            kDesignSize.width);
    return t;
}

TrackRun startRun() {
    TrackRun run;
    run.hero = runner();
    return run;
}

// Two hulls with the same fields but x, y and speed are joined (as the search joins a cell's).
void join(std::vector<Hull>& hulls) {
    std::vector<Hull> out;
    for (const Hull& h : hulls) {
        bool joined = false;
        for (Hull& o : out) {
            TrackRun probe = h.run;
            probe.hero.pos = {o.lo[0], o.lo[1]};
            probe.hero.speed = o.lo[2];
            if (desktop::hullHolds(o, probe)) {
                for (int v = 0; v < 3; ++v) {
                    o.lo[v] = std::min(o.lo[v], h.lo[v]);
                    o.hi[v] = std::max(o.hi[v], h.hi[v]);
                }
                joined = true;
                break;
            }
        }
        if (!joined) {
            out.push_back(h);
        }
    }
    hulls = std::move(out);
}

float within(engine::SeededRandom& random, float lo, float hi) {
    return lo + (hi - lo) * random.uniform();
}

// States drawn from a hull (the ends among them) and played on the replica with random inputs
// stay in the hulls stepped from it with the same inputs: on the road a few pixels wide, and in
// the air with a spread of speeds.
TEST(HullSearch, EveryStateStaysInTheHullsSteppedFromIt) {
    struct Start {
        const char* name;
        float lo[3];
        float hi[3];
        bool onLand;
    };
    const desktop::sim::Hero hero = runner();
    const Start starts[] = {
        {"running", {116.0f, hero.pos.y, 0.0f}, {124.0f, hero.pos.y + 0.75f, 0.0f}, true},
        {"in the air", {110.0f, 260.0f, -150.0f}, {122.0f, 275.0f, 300.0f}, false},
    };
    engine::SeededRandom random(7);
    for (const Piece& piece : pieces()) {
        const PlanTrack t = trackOf(piece);
        for (const Start& s : starts) {
            SCOPED_TRACE(piece.name + ", " + s.name);
            int troubled = 0;  // frames a drawn state was held back, hit, or died
            for (int sample = 0; sample < 8; ++sample) {
                Hull hull = desktop::pointHull(startRun());
                hull.run.hero.onLand = s.onLand;
                for (int v = 0; v < 3; ++v) {
                    hull.lo[v] = s.lo[v];
                    hull.hi[v] = s.hi[v];
                }
                TrackRun run = hull.run;
                // The first two samples are the hull's corners, the rest inside it.
                const float* corner = sample == 0 ? s.lo : s.hi;
                run.hero.pos = {sample < 2 ? corner[0] : within(random, s.lo[0], s.hi[0]),
                                sample < 2 ? corner[1] : within(random, s.lo[1], s.hi[1])};
                run.hero.speed = sample < 2 ? corner[2] : within(random, s.lo[2], s.hi[2]);
                ASSERT_TRUE(desktop::hullHolds(hull, run));
                std::vector<Hull> hulls{hull};
                std::vector<desktop::sim::Box> near;
                uint64_t steps = 0;
                for (int k = 0; k < kFrames; ++k) {
                    const double r = random.uniform();
                    Input input = Input::None;
                    if (r < 0.06) {
                        input = run.hero.jumpHeld ? Input::None : Input::JumpDown;
                    } else if (r < 0.1) {
                        input = run.hero.slideHeld ? Input::SlideUp : Input::SlideDown;
                    }
                    std::vector<Hull> next;
                    for (const Hull& h : hulls) {
                        ASSERT_TRUE(desktop::stepHull(t, h, k, input, next, steps));
                    }
                    join(next);
                    hulls = std::move(next);
                    desktop::sim::StepEvents events;
                    bool trouble = false;
                    const bool alive = desktop::advance(t, run, k, input, events, near, trouble);
                    troubled += trouble ? 1 : 0;
                    if (!alive) {
                        break;
                    }
                    bool held = false;
                    for (const Hull& h : hulls) {
                        held = held || desktop::hullHolds(h, run);
                    }
                    ASSERT_TRUE(held)
                        << "sample " << sample << ", frame " << k << ": x " << run.hero.pos.x
                        << ", y " << run.hero.pos.y << ", speed " << run.hero.speed;
                }
            }
            // The pieces with something in the way held, hit or killed some of the states.
            if (piece.name != "gap") {
                EXPECT_GT(troubled, 0);
            }
        }
    }
}

// The proof on hulls agrees with what the piece is: a passable piece has a way through (found
// on a coarse grid and played exactly), and the proof does not claim none lives; on a piece no
// way passes (the search on a grid finds none either), every hull dies.
TEST(HullSearch, ProvesOnlyWhatNoInputPasses) {
    for (const Piece& piece : pieces()) {
        SCOPED_TRACE(piece.name);
        const PlanTrack t = trackOf(piece);
        const TrackRun start = startRun();
        desktop::TrackSearchLimits grid;
        grid.grid = piece.passable ? 4.0f : 1.0f;
        grid.maxStates = piece.passable ? 20000 : 200000;
        const desktop::TrackSearchResult found =
            desktop::searchAllInputs(t, start, 0, kFrames, grid);
        desktop::HullSearchLimits cells;
        cells.grid = 2.0f;
        cells.coarsestGrid = 8.0f;
        cells.maxHulls = 20000;
        const desktop::HullSearchResult proof =
            desktop::proveNoSurvivor(t, start, 0, kFrames, cells);
        EXPECT_TRUE(proof.followed);
        EXPECT_FALSE(proof.flies);
        if (piece.passable) {
            ASSERT_TRUE(found.found);
            int diedAt = 0;
            desktop::playPath(t, start, 0, kFrames, found.steps, diedAt);
            EXPECT_EQ(diedAt, -1);
            EXPECT_FALSE(proof.proved);
        } else {
            EXPECT_FALSE(found.found);
            EXPECT_TRUE(proof.proved);
            EXPECT_GT(proof.mostHulls, 1u);
        }
    }
}

}  // namespace

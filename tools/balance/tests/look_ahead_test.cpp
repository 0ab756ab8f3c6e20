// The look ahead's track and the complete search over inputs, on made-up track.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BotPlanner.h"
#include "Display.h"
#include "Jobs.h"
#include "TrackSearch.h"
#include "testkit.h"
#include "track_kit.h"
#include "world/VXWorldTables.h"

namespace {

using desktop::PlanTrack;
using desktop::TrackRun;
using desktop::sim::Box;
using desktop::sim::Input;

constexpr float kDt = 1.0f / 60.0f;

using balancetest::box;

desktop::sim::Hero runner(float roadTop) {
    desktop::sim::Hero h;
    h.art = {180.0f, 220.0f};
    desktop::sim::changeContentSize(h, 0);
    h.pos = {250.0f, roadTop + h.size.height / 2.0f};
    h.onLand = true;
    return h;
}

// Roads at the three heights with gaps of `gap` pixels, an obstacle on every third and a bar
// over every fourth; planes, which fly faster than the map, every fifth.
std::vector<Box> track(int roads, float roadWidth, float gap) {
    std::vector<Box> out;
    uint32_t id = 0;
    float left = 0.0f;
    const float tops[3] = {90.0f, 120.0f, 150.0f};
    for (int i = 0; i < roads; ++i) {
        const float top = tops[i % 3];
        out.push_back(box(world::kBoxRoad, left, top - 155.0f, roadWidth, 155.0f, id++));
        if (i % 3 == 1) {
            out.push_back(
                box(world::kBoxObstacle1, left + roadWidth / 2.0f, top, 60.0f, 50.0f, id++));
        }
        if (i % 4 == 2) {
            out.push_back(
                box(world::kBoxBar1, left + roadWidth / 3.0f, top + 120.0f, 80.0f, 40.0f, id++));
        }
        if (i % 5 == 4) {
            out.push_back(box(world::kBoxPlane, left + roadWidth, top + 60.0f, 90.0f, 40.0f, id++,
                              world::kPlaneSpeedScale));
        }
        left += roadWidth + gap;
    }
    return out;
}

// The frame as the look ahead steps it, but with every box of the track handed to the hero's
// step: what advance() gives must not depend on which boxes it picked as near.
void everyBoxFrame(const PlanTrack& t, TrackRun& run, int k, Input input) {
    desktop::sim::Hero& hero = run.hero;
    if (run.jumpReleaseAt == k) {
        run.jumpReleaseAt = -1;
        desktop::sim::applyInput(hero, Input::JumpUp);
    }
    if (input == Input::JumpDown && !hero.jumpHeld && !desktop::pressGlides(hero)) {
        run.jumpReleaseAt = k + 1;
    }
    if (input != Input::None) {
        desktop::sim::applyInput(hero, input);
    }
    desktop::sim::actionStep(hero, run.motion);
    const float d = run.motion.speed * std::min(t.dt, world::kMaxFrameTime);
    run.extraShift += d - t.scroll[static_cast<std::size_t>(k)];
    desktop::sim::rampSpeed(run.motion);
    std::vector<Box> all;
    for (std::size_t i = 0; i < t.boxes.size(); ++i) {
        if (t.born[i] <= k) {
            all.push_back(t.boxes[i]);
            const float at = t.xAt(i, k);
            all.back().pos.x =
                run.extraShift == 0.0f ? at : at - run.extraShift * t.boxes[i].speedScale;
        }
    }
    desktop::sim::StepEvents events;
    const desktop::sim::BoxView view{all.data(), all.size(), run.removed, run.removedCount};
    desktop::sim::heroStep(hero, view, run.motion, t.dt, t.screenWidth, events);
    desktop::sim::controlStep(hero);
    for (int i = 0; i < events.removedCount; ++i) {
        run.removed[run.removedCount++] = events.removed[i];
    }
}

bool sameHero(const desktop::sim::Hero& a, const desktop::sim::Hero& b) {
    return std::memcmp(&a.pos, &b.pos, sizeof a.pos) == 0 && a.speed == b.speed &&
           a.state == b.state && a.onLand == b.onLand && a.onBlock == b.onBlock &&
           a.jumpCount == b.jumpCount && a.dead == b.dead && a.hp == b.hp;
}

// A spring's boost moves the whole world past the table's per-frame lists; the boxes near the
// hero then come from the ordered track, found by halving and cut off at the first box past
// the hero. With a thousand boxes on the track the hero must meet exactly what the whole track
// would give it.
TEST(LookAhead, ABoostedHeroMeetsWhatTheWholeTrackWouldGiveIt) {
    const std::vector<Box> boxes = track(400, 500.0f, 90.0f);
    ASSERT_GT(boxes.size(), 600u);
    desktop::sim::Motion motion;
    PlanTrack t;
    const desktop::sim::Hero hero = runner(90.0f);
    t.build(hero, boxes, {}, motion, 1e6f, 600, kDt, kDesignSize.width);
    for (const float shift : {0.0f, 37.25f, -61.5f}) {
        SCOPED_TRACE(shift);
        TrackRun run;
        run.hero = hero;
        run.motion = motion;
        run.extraShift = shift;
        TrackRun reference = run;
        std::vector<Box> near;
        int frames = 0;
        int landed = 0;
        // The look ahead steers, so the hero goes far and meets every kind of box.
        desktop::Planner planner;
        desktop::Plan plan;
        for (int k = 0; k < t.horizon; ++k) {
            if (k >= plan.end() || plan.trouble >= 0) {
                plan = planner.plan(run, t, k, std::min(k + 60, t.horizon), 6000);
            }
            Input input = Input::None;
            for (const desktop::PlanStep& step : plan.steps) {
                if (step.frame == k) {
                    input = step.input;
                }
            }
            desktop::sim::StepEvents events;
            bool trouble = false;
            const bool alive = desktop::advance(t, run, k, input, events, near, trouble);
            everyBoxFrame(t, reference, k, input);
            ASSERT_TRUE(sameHero(run.hero, reference.hero)) << "frame " << k;
            ++frames;
            landed += run.hero.onLand ? 1 : 0;
            if (!alive) {
                break;
            }
            if (k + 1 < plan.end() && !sameHero(plan.heroAfter(k), run.hero)) {
                plan = desktop::Plan();
            }
        }
        // The test means something only when the hero ran and landed on the track for long.
        EXPECT_GT(frames, 200);
        EXPECT_GT(landed, 50);
    }
}

// Two gaps a runner must jump, one after the other, and the plan the whole budget finds over
// them (a jump for each).
class TwoGaps : public testing::Test {
  protected:
    static constexpr int kFrames = 160;

    void SetUp() override {
        const std::vector<Box> boxes = {box(world::kBoxRoad, -200.0f, -65.0f, 500.0f, 155.0f, 0),
                                        box(world::kBoxRoad, 500.0f, -65.0f, 500.0f, 155.0f, 1),
                                        box(world::kBoxRoad, 1200.0f, -65.0f, 4000.0f, 155.0f, 2)};
        desktop::sim::Motion motion;
        const desktop::sim::Hero hero = runner(90.0f);
        t.build(hero, boxes, {}, motion, 1e6f, kFrames, kDt, kDesignSize.width);
        start.hero = hero;
        start.motion = motion;
        whole = planner.plan(start, t, 0, kFrames, 6000);
        ASSERT_TRUE(whole.alive);
        ASSERT_EQ(whole.trouble, -1);
        ASSERT_GE(whole.steps.size(), 2u) << "both gaps need a move";
    }

    PlanTrack t;
    TrackRun start;
    desktop::Planner planner;
    desktop::Plan whole;
};

// A search handed the moves already chosen plays them first and adds only moves after the last
// of them: on two gaps, the first gap's jump kept, the plan found jumps the second as well and
// lives, with the kept jump untouched at its frame.
TEST_F(TwoGaps, KeptMovesComeFirstAndNewOnesOnlyAfterThem) {
    const std::vector<desktop::PlanStep> kept = {whole.steps.front()};
    const desktop::Plan plan = planner.plan(start, t, 0, kFrames, 6000, kept);
    EXPECT_TRUE(plan.alive);
    EXPECT_EQ(plan.trouble, -1);
    ASSERT_GE(plan.steps.size(), 2u);
    EXPECT_EQ(plan.steps.front().frame, kept.front().frame);
    EXPECT_EQ(plan.steps.front().input, kept.front().input);
    for (std::size_t i = 1; i < plan.steps.size(); ++i) {
        EXPECT_GT(plan.steps[i].frame, kept.front().frame) << "move " << i;
    }
    // Its moves played over the track live to the end.
    const desktop::Plan played = planner.replay(start, t, 0, kFrames, plan.steps);
    EXPECT_TRUE(played.alive);
    EXPECT_EQ(played.end(), std::min(kFrames, t.horizon));
}

// Moves handed to a search as a rival are its first best: it keeps them unless a try of its own
// is better, and when they clear the track it searches no further. On two gaps: with a budget
// too small to find both jumps, the rival that jumps both is kept whole and the rival that jumps
// only the first is kept over the search's poorer tries; with the whole budget the search
// replaces that one with a plan that clears both.
TEST_F(TwoGaps, ARivalIsKeptUnlessTheSearchFindsBetter) {
    const std::vector<desktop::PlanStep> both = whole.steps;
    const std::vector<desktop::PlanStep> first = {whole.steps.front()};
    const desktop::Plan firstPlayed = planner.replay(start, t, 0, kFrames, first, true);
    ASSERT_GE(firstPlayed.trouble, 0) << "one jump must not clear both gaps";
    constexpr int kSmall = 40;
    // The small budget alone does not find the way.
    const desktop::Plan small = planner.plan(start, t, 0, kFrames, kSmall);
    ASSERT_GE(small.trouble, 0);
    ASSERT_LT(small.trouble, firstPlayed.trouble);

    struct Case {
        const char* name;
        const std::vector<desktop::PlanStep>* rival;
        int budget;
        bool clean;       // the plan clears both gaps
        bool keepsRival;  // with the rival's moves
    };
    const Case cases[] = {
        {"a clearing rival, small budget", &both, kSmall, true, true},
        {"a poor rival, small budget", &first, kSmall, false, true},
        {"a poor rival, whole budget", &first, 6000, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const desktop::Plan plan = planner.plan(start, t, 0, kFrames, c.budget, {}, c.rival);
        EXPECT_EQ(plan.trouble < 0 && plan.alive, c.clean);
        if (c.keepsRival) {
            ASSERT_EQ(plan.steps.size(), c.rival->size());
            for (std::size_t i = 0; i < plan.steps.size(); ++i) {
                EXPECT_EQ(plan.steps[i].frame, (*c.rival)[i].frame) << "move " << i;
                EXPECT_EQ(plan.steps[i].input, (*c.rival)[i].input) << "move " << i;
            }
        }
        if (!c.clean) {
            EXPECT_GT(plan.trouble, small.trouble) << "no better than the search's own tries";
        }
        // The plan's frames are its moves played, frame by frame.
        const desktop::Plan played = planner.replay(start, t, 0, plan.end(), plan.steps, true);
        ASSERT_EQ(played.end(), plan.end());
        for (int k = plan.from; k < plan.end(); ++k) {
            ASSERT_TRUE(sameHero(played.heroAfter(k), plan.heroAfter(k))) << "frame " << k;
        }
        EXPECT_TRUE(sameHero(played.last.hero, plan.last.hero));
    }
}

// A try that comes to the state an earlier try of its level was in goes the same way on, and
// the search stops it there with that try's outcome. A search that runs to its end must then
// find what it finds with every try played out, at a lower cost: over two gaps a jump clears
// each, and over a gap a jump clears onto a road that ends in one none clears.
TEST(LookAhead, TriesThatMeetFindWhatTriesPlayedOutFind) {
    struct Case {
        const char* name;
        std::vector<Box> boxes;
        int frames;  // searched; past the fall into the wide gap
        bool clears;
    };
    const Case cases[] = {
        {"two gaps",
         {box(world::kBoxRoad, -200.0f, -65.0f, 500.0f, 155.0f, 0),
          box(world::kBoxRoad, 500.0f, -65.0f, 500.0f, 155.0f, 1),
          box(world::kBoxRoad, 1200.0f, -65.0f, 4000.0f, 155.0f, 2)},
         160,
         true},
        {"a gap too wide",
         {box(world::kBoxRoad, -200.0f, -65.0f, 500.0f, 155.0f, 0),
          box(world::kBoxRoad, 500.0f, -65.0f, 600.0f, 155.0f, 1),
          box(world::kBoxRoad, 4000.0f, -65.0f, 500.0f, 155.0f, 2)},
         200,
         false},
    };
    constexpr int kBudget = 1 << 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktop::sim::Motion motion;
        PlanTrack t;
        const desktop::sim::Hero hero = runner(90.0f);
        t.build(hero, c.boxes, {}, motion, 1e6f, c.frames, kDt, kDesignSize.width);
        TrackRun start;
        start.hero = hero;
        start.motion = motion;
        desktop::Planner planner;
        planner.setMeetings(false);
        const desktop::Plan full = planner.plan(start, t, 0, c.frames, kBudget);
        const int fullCost = planner.lastCost();
        planner.setMeetings(true);
        const desktop::Plan met = planner.plan(start, t, 0, c.frames, kBudget);
        EXPECT_EQ(full.trouble < 0 && full.alive, c.clears);
        EXPECT_LT(planner.lastCost(), fullCost) << "tries met";
        EXPECT_EQ(met.trouble, full.trouble);
        EXPECT_EQ(met.alive, full.alive);
        EXPECT_EQ(met.end(), full.end());
        ASSERT_EQ(met.steps.size(), full.steps.size());
        for (std::size_t i = 0; i < met.steps.size(); ++i) {
            EXPECT_EQ(met.steps[i].frame, full.steps[i].frame) << "move " << i;
            EXPECT_EQ(met.steps[i].input, full.steps[i].input) << "move " << i;
        }
    }
}

// A large budget is for finding a way to live at all: once a try lives to the look ahead's end
// the search stops at its living budget. Past a plane that hits a shielded hero, the
// untouched run lives, so with a living budget of one frame that run (into the plane) is the
// plan, where the whole budget finds the move that clears it. Where nothing lives (a gap no jump
// clears) the living budget stops nothing: the same search to the same end at the same cost,
// though its tables of states start at the living budget's size and grow as they fill; and a
// search that tried every way there finds none from the states its plan goes through.
TEST(LookAhead, ALivingTryEndsTheSearchAtItsLivingBudget) {
    struct Case {
        const char* name;
        std::vector<Box> boxes;
        bool lives;  // the untouched run lives through the stretch
    };
    const Case cases[] = {
        {"a plane",
         {box(world::kBoxRoad, -200.0f, -65.0f, 6000.0f, 155.0f, 0),
          box(world::kBoxPlane, 1200.0f, 100.0f, 90.0f, 40.0f, 1, world::kPlaneSpeedScale)},
         true},
        {"a gap too wide",
         {box(world::kBoxRoad, -200.0f, -65.0f, 500.0f, 155.0f, 0),
          box(world::kBoxRoad, 2800.0f, -65.0f, 3000.0f, 155.0f, 1)},
         false},
    };
    constexpr int kLook = 110;
    constexpr int kBudget = 70000;  // a dying plan's
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktop::sim::Motion motion;
        PlanTrack t;
        desktop::sim::Hero hero = runner(90.0f);
        hero.shield = true;
        t.build(hero, c.boxes, {}, motion, 1e6f, kLook, kDt, kDesignSize.width);
        TrackRun start;
        start.hero = hero;
        start.motion = motion;
        desktop::Planner planner;
        // The stretch ends a few frames past the untouched run's trouble (a try followed well
        // past its trouble is cut short, and a cut try has not lived to the end), or, where it
        // dies, at the look ahead's end.
        const desktop::Plan untouched = planner.replay(start, t, 0, kLook, {}, true);
        ASSERT_GE(untouched.trouble, 0);
        ASSERT_EQ(untouched.alive, c.lives);
        const int to = c.lives ? untouched.trouble + 10 : kLook;
        ASSERT_LE(to, t.horizon);
        const desktop::Plan whole = planner.plan(start, t, 0, to, kBudget);
        const int wholeCost = planner.lastCost();
        const desktop::Plan living = planner.plan(start, t, 0, to, kBudget, {}, nullptr, 1);
        EXPECT_EQ(living.alive, c.lives);
        if (c.lives) {
            EXPECT_TRUE(whole.alive);
            EXPECT_EQ(whole.trouble, -1) << "a move clears the plane";
            EXPECT_EQ(living.trouble, untouched.trouble);
            EXPECT_TRUE(living.steps.empty());
            EXPECT_EQ(planner.lastCost(), to) << "the untouched run alone";
        } else {
            EXPECT_FALSE(whole.alive);
            EXPECT_EQ(planner.lastCost(), wholeCost);
            EXPECT_EQ(living.end(), whole.end());
            ASSERT_EQ(living.steps.size(), whole.steps.size());
            for (std::size_t i = 0; i < living.steps.size(); ++i) {
                EXPECT_EQ(living.steps[i].frame, whole.steps[i].frame) << "move " << i;
                EXPECT_EQ(living.steps[i].input, whole.steps[i].input) << "move " << i;
            }
            // A search that tried every way it tries and found none to live finds none either
            // from the states its plan goes through (where a bot that follows it will be): the
            // bot searches a hopeless plan once.
            constexpr int kUnbounded = 1 << 30;
            const desktop::Plan hopeless = planner.plan(start, t, 0, to, kUnbounded);
            ASSERT_LT(planner.lastCost(), kUnbounded);
            ASSERT_FALSE(hopeless.alive);
            for (const int k : {10, 30, 50}) {
                ASSERT_LT(k, hopeless.end());
                const TrackRun& there =
                    hopeless.runs[static_cast<std::size_t>(k - 1 - hopeless.from)];
                EXPECT_FALSE(planner.plan(there, t, k, to, kUnbounded).alive) << "from " << k;
            }
        }
    }
}

// A run is copied for every frame the search tries, its bricks' sinks with it: from the run, a
// copy and a run assigned over one that held other sinks, each brick stands at the same height
// in every frame, and where it has begun to sink it stands lower.
TEST(LookAhead, ACopiedRunSinksItsBricksAsTheRunDoes) {
    const std::vector<Box> boxes = {box(world::kBoxBrick, 300.0f, 40.0f, 60.0f, 60.0f, 7),
                                    box(world::kBoxBrick, 420.0f, 40.0f, 60.0f, 60.0f, 8)};
    desktop::sim::Motion motion;
    PlanTrack t;
    t.build(runner(90.0f), boxes, {}, motion, 1e6f, 200, kDt, kDesignSize.width);
    TrackRun run;
    run.sinks[0] = {7, 5, 100};
    run.sinks[1] = {8, 30, 100};
    run.sinks[2] = {7, 12, 100};
    run.sinkCount = 3;
    TrackRun assigned;
    for (int s = 0; s < 5; ++s) {
        assigned.sinks[s] = {8, 0, 60};
    }
    assigned.sinkCount = 5;
    assigned = run;
    const TrackRun copied(run);
    for (const int k : {0, 6, 20, 60, 180}) {
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << k << ", brick " << i);
            const float y = boxes[i].pos.y;
            const float sunk = desktop::sunkY(t, run, i, k, y);
            EXPECT_EQ(desktop::sunkY(t, copied, i, k, y), sunk);
            EXPECT_EQ(desktop::sunkY(t, assigned, i, k, y), sunk);
            if (k >= run.sinks[i].start) {
                EXPECT_LT(sunk, y);
            }
        }
    }
}

struct GapCase {
    const char* name;
    float gap;
    int frames;  // searched; enough to fall out of the screen beyond the road's end
    bool passable;
};

using testkit::PrintTo;

class CompleteSearch : public testing::TestWithParam<GapCase> {};

// A gap the double jump clears is found passable; a gap no jump clears is a piece of track no
// input survives, and the search, never cut, says so.
TEST_P(CompleteSearch, TellsAPassableGapFromAnImpassableOne) {
    const GapCase& c = GetParam();
    std::vector<Box> boxes = {box(world::kBoxRoad, -200.0f, -65.0f, 500.0f, 155.0f, 0),
                              box(world::kBoxRoad, 300.0f + c.gap, -65.0f, 3000.0f, 155.0f, 1)};
    desktop::sim::Motion motion;
    PlanTrack t;
    const desktop::sim::Hero hero = runner(90.0f);
    t.build(hero, boxes, {}, motion, 1e6f, c.frames, kDt, kDesignSize.width);
    TrackRun start;
    start.hero = hero;
    start.motion = motion;
    // States merged on the fairness search's grid (an eighth of a pixel): merging only states
    // equal in every bit is cut at its limit on this stretch already.
    desktop::TrackSearchLimits limits;
    limits.grid = 0.125f;
    const desktop::TrackSearchResult result =
        desktop::searchAllInputs(t, start, 0, c.frames, limits);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.found, c.passable);
    if (result.found) {
        // The sequence it gives lives when played.
        int diedAt = 0;
        desktop::playPath(t, start, 0, c.frames, result.steps, diedAt);
        EXPECT_EQ(diedAt, -1);
    }
}

INSTANTIATE_TEST_SUITE_P(Gaps, CompleteSearch,
                         testing::Values(GapCase{"narrow", 200.0f, 50, true},
                                         GapCase{"wide", 450.0f, 50, true},
                                         GapCase{"too_wide", 2500.0f, 110, false}),
                         testkit::CaseName());

// Results come back in the order the jobs were given; a job that crashes says so.
TEST(Jobs, ResultsInOrderAndACrashReported) {
    std::vector<balance::Job> jobs;
    for (int i = 0; i < 6; ++i) {
        jobs.push_back([i]() -> nlohmann::json {
            if (i == 3) {
                std::abort();
            }
            return {{"index", i}};
        });
    }
    const std::vector<nlohmann::json> results = balance::runJobs(jobs, 4);
    ASSERT_EQ(results.size(), jobs.size());
    for (int i = 0; i < 6; ++i) {
        if (i == 3) {
            EXPECT_TRUE(results[3].contains("failed"));
        } else {
            EXPECT_EQ(results[static_cast<std::size_t>(i)].value("index", -1), i);
        }
    }
}

}  // namespace

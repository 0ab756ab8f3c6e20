#pragma once
// The bot's look ahead: finger changes that keep the hero alive over the track it can see,
// found by trying them on the hero replica (HeroSim.h) frame by frame.
//
// The track ahead is taken once and kept until the map places more of it: the boxes that can
// come near the hero, in the map's array order, with where each will stand after every frame's
// map step (worked out as the map works it out, so the replica's frames match the game's). A
// plan is carried forward one frame at a time as the game goes on; when the frame it reaches
// brings trouble (a box holding the hero back, a hit, a death) the search runs: it lets the
// hero carry on untouched, and where that gets into trouble it tries each move (a jump, a slide,
// letting go) at each frame before, latest first, and carries on from there, fewest moves first,
// within a budget of simulated frames.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Display.h"
#include "HeroSim.h"

namespace desktop {

// The track ahead, from the frame it was taken in (frame 0), for a fixed number of frames.
struct PlanTrack {
    // A box that comes onto the track later: from frame `born` on, at its place before that
    // frame's map step (a plane after its warning, a road placed in the frame before), or,
    // `afterStep`, after it (a road the map placed in that frame's own step).
    struct Arrival {
        sim::Box box;
        int born = 0;
        bool afterStep = false;
    };

    // Takes the track for `frames` frames from the boxes at their places now, the map's speed
    // `motion` and the frame time `dt`; `trackEnd` is the screen x where the placed track ends
    // (nothing is known past it, so the horizon stops before the hero gets there).
    void build(const sim::Hero& hero, const std::vector<sim::Box>& now,
               const std::vector<Arrival>& arrivals, const sim::Motion& motion, float trackEnd,
               int frames, float dt, float screenWidth);
    // The same with the map's speed of every frame given (as a recorded session had it): the
    // speed it moves by, and the speed as it reads before the frame.
    void build(const sim::Hero& hero, const std::vector<sim::Box>& now,
               const std::vector<Arrival>& arrivals, const sim::Motion& motion,
               const std::vector<float>& speeds, const std::vector<float>& speedsBefore,
               float trackEnd, float dt, float screenWidth);
    // Adds boxes placed since (the map's speed unchanged), and the track's end as it stands
    // before frame `k`. Returns the first frame in which one of them can be near the hero.
    int append(const sim::Hero& hero, const std::vector<Arrival>& arrivals, float trackEnd, int k);
    // Box `i` sinks `rate` pixels a frame from frame 0 (a brick the hero landed on before).
    void setSinking(std::size_t i, float rate) { sinkRate[i] = rate; }
    // The map's speed for frame k (the speed it moves by in that frame).
    float speedAt(int k) const { return speed[static_cast<std::size_t>(k)]; }
    // The map's speed as it reads before frame k (a boost that runs out in the frame's actions
    // still counts).
    float speedBefore(int k) const { return before[static_cast<std::size_t>(k)]; }
    // Box i's x after frame k's map step.
    float xAt(std::size_t i, int k) const {
        return x[i * static_cast<std::size_t>(frames) + static_cast<std::size_t>(k)];
    }

    static constexpr int kNarrowSlots = 12;
    static constexpr int kWideSlots = 24;
    std::vector<sim::Box> boxes;  // in array order; arrivals after the boxes there now
    std::vector<int> born;        // first frame of each box
    // A brick already sinking when the track was taken: pixels a frame (0 for everything else).
    std::vector<float> sinkRate;
    std::vector<float> x;       // box-major: see xAt
    std::vector<float> scroll;  // the map's distance of frame k
    std::vector<float> speed;   // and its speed
    std::vector<float> before;  // and the speed as it reads before the frame
    // The boxes that can be near a hero running at its place in frame k (narrow), or anywhere
    // it can be while it lives (wide), in array order; a count past the slots means "ask
    // every box".
    std::vector<uint16_t> narrow;
    std::vector<uint8_t> narrowCount;
    std::vector<uint16_t> wide;
    std::vector<uint8_t> wideCount;
    // The boxes that move with the map (all but planes), by their left edge at the table's last
    // frame, with the rightmost right edge up to each: relative to one another they stand still,
    // so a frame's boxes near the hero are a run of this order, found by halving, that ends at
    // the first box past the hero's reach. The planes, few, are asked every time.
    std::vector<uint16_t> ordered;
    std::vector<float> orderedLeft;
    std::vector<float> orderedReach;
    std::vector<uint16_t> movers;
    std::vector<float> scrollAfter;  // the map's distance after frame k up to the last frame
    sim::Motion motion;              // the map's speed before frame 0
    int frames = 0;                  // frames the table covers
    int horizon = 0;                 // frames before the hero reaches the end of the placed track
    float dt = 1.0f / 60.0f;
    float screenWidth = kDesignSize.width;

  private:
    void addBox(const sim::Box& box, int born, bool afterStep, int& firstNear);
    void order();
    void setTrackEnd(const sim::Hero& hero, float trackEnd, int k);
};

// A brick sinking under the hero's landing, as the engine's move-by action moves it.
struct Sink {
    uint32_t box;
    int start;  // the first frame the move runs in
    int top;    // it moves down by this much in (top / 40) whole seconds
};

// What a TrackRun holds besides its sinks.
struct TrackRunHead {
    sim::Hero hero;
    sim::Motion motion;
    float extraShift = 0.0f;  // scroll the table does not know of (a spring's boost)
    int jumpReleaseAt = -1;   // the frame whose start lifts the jump finger of a tap
    uint32_t removed[12] = {};
    int removedCount = 0;
    int sinkCount = 0;
    int blockedFrames = 0;  // frames a box held the hero back
    int heldFrames = 0;     // of them, the last ones in a row
    bool flies = false;
};

// A hero on its way over a PlanTrack, and what it has done to the track.
struct TrackRun : TrackRunHead {
    // Every frame the hero stands on a brick starts another move of it, and the moves add up.
    // Only the first sinkCount mean anything.
    Sink sinks[32];

    constexpr TrackRun() : sinks{} {}
    // The search copies a run for every frame it tries, and the sink slots, nearly always
    // unused, are two thirds of a run: a copy takes the ones in use only (and leaves the rest
    // as they come, not even cleared).
    TrackRun(const TrackRun& other) : TrackRunHead(other) {
        std::copy_n(other.sinks, other.sinkCount, sinks);
    }
    TrackRun& operator=(const TrackRun& other) {
        if (this != &other) {
            TrackRunHead::operator=(other);
            std::copy_n(other.sinks, other.sinkCount, sinks);
        }
        return *this;
    }
};

// Box i's y in frame k of `run`: where the table has it, moved down by its sinking.
float sunkY(const PlanTrack& track, const TrackRun& run, std::size_t i, int k, float y);

// Whether a jump press now starts a glide (hero 2's third press), which is held, rather than a
// jump, which is a tap: the finger lifts in the next frame.
bool pressGlides(const sim::Hero& hero);

// Frame `k` of `track` for `run` up to the hero's step: the finger change `input` (a jump press
// is a tap unless it glides), the frame's actions, the world's extra shift and the map's ramp.
void frameActions(const PlanTrack& track, TrackRun& run, int k, sim::Input input);
// The rest of frame `k` after the hero's step, which gave `events`: the control layer's step,
// and what the step did to the track (removals, a sinking brick) and to the counters kept.
void frameClose(TrackRun& run, int k, const sim::StepEvents& events);

// Frame `k` of `track` for `run` with the finger change `input` (a jump press is a tap unless
// it glides): the replica's whole frame. `near` is scratch space for the frame's boxes. False
// when the hero died in it; `trouble` says whether the frame held the hero back, hit it or
// killed it.
bool advance(const PlanTrack& track, TrackRun& run, int k, sim::Input input,
             sim::StepEvents& events, std::vector<sim::Box>& near, bool& trouble);

struct PlanStep {
    int frame = 0;  // a frame of the plan's track
    sim::Input input = sim::Input::None;
    // A finger lifted that no longer did anything (TrackSearch.h): given before the frame's
    // own input, at no cost.
    bool idleLift = false;
};

struct Plan {
    int from = 0;                 // the track frame it starts at
    int length = 0;               // frames it covers
    std::vector<PlanStep> steps;  // its moves, in frame order
    TrackRun start;               // the run before frame `from`
    std::vector<TrackRun> runs;   // the run after each frame from `from` on
    TrackRun last;                // the run before frame from + length
    int trouble = -1;             // the first frame of trouble; -1: none
    int troubleBy = -1;           // the type of box that made it (-1: none, or a fall)
    bool alive = false;           // the hero lives through it
    bool flies = false;           // it ends in a flight (a flight prop taken)
    int end() const { return from + length; }
    // The hero after frame k (from <= k < end()).
    const sim::Hero& heroAfter(int k) const {
        return runs[static_cast<std::size_t>(k - from)].hero;
    }
    // Forgets the frames from `k` on, to be worked out again.
    void truncate(int k);
};

class Planner {
  public:
    // Moves over frames [from, to) of `track` that keep the run `start` (as before frame
    // `from`) alive and out of trouble; the best try when none does. At most `budget` frames are
    // simulated. With `kept` (moves of frames from `from` on, in frame order) the search starts
    // from those moves played and adds moves only after the last of them: the cheap way on for
    // a plan whose extension met new trouble. With `rival` (moves from `from` on) those moves
    // are played first, as one more try, and the search's best replaces them only when it is
    // better: a search that cannot clear the trouble does not trade the plan it had for a worse.
    // Once a try lives to `to` (through trouble or free of it; one cut short past its trouble
    // has not) the search stops at `livingBudget` frames if that is less: a large budget is for
    // finding a way to live at all.
    Plan plan(const TrackRun& start, const PlanTrack& track, int from, int to, int budget,
              const std::vector<PlanStep>& kept = {}, const std::vector<PlanStep>* rival = nullptr,
              int livingBudget = 0);
    // `steps` played from `start` over frames [from, to): what a kept plan gives on a newer
    // track. It stops at the first trouble unless `throughTrouble`.
    Plan replay(const TrackRun& start, const PlanTrack& track, int from, int to,
                const std::vector<PlanStep>& steps, bool throughTrouble = false);
    // Carries `plan` one frame on; false when the hero died, the track ends, or (unless
    // `throughTrouble`) the frame brought trouble.
    bool extend(Plan& plan, const PlanTrack& track, bool throughTrouble = false);
    // Frames simulated by the last plan() (for the benchmarks' counters).
    int lastCost() const { return cost_; }
    // Whether a try that meets an earlier one stops there (the default). Off, every try is
    // played to its end: the same search at a higher cost.
    void setMeetings(bool on) { meetings_ = on; }

  private:
    using Node = TrackRun;
    // How a try went: where it ended (the death, or the look ahead's end) and where it first
    // got into trouble, what made it, and whether a slide is the likelier way out.
    struct Outcome {
        int end = 0;
        int trouble = 0;
        bool slideFirst = false;
        bool cut = false;  // followed only some way past its trouble, alive so far
        // Where it ran into a state an earlier try of its level had been in (in this pass)
        // before that try's trouble: from there on it is that try, already searched; to_ if
        // it met none.
        int merged = 0;
        // The end's run: landed (or flying), and frames a box held the hero back by then.
        bool lands = false;
        int blocked = 0;
    };
    // From `from` before frame `k0`, with `first` given in that frame and no decision after,
    // into level `depth`'s trail.
    Outcome rollout(int depth, const Node& from, int k0, sim::Input first);
    bool search(int depth, const Node& from, int k0, sim::Input first);
    // Takes the path of decisions branch_[0 .. depth) with its outcome as the best so far if it
    // is better.
    void keep(int depth, const Outcome& outcome);
    // Whether the search has been at this state before (in this pass); marks it if not.
    bool seenBefore(int depth, int k, const Node& node);
    // The try of level `depth` in this pass that was in `node`'s state before frame `k`,
    // ahead of its trouble (-1: none, and now this try `id` was, having been held back for
    // `blocked` frames by then).
    int metBefore(int depth, int k, const Node& node, int id, int blocked, int& theirBlocked);
    // Makes `steps` (those from the plan's first frame on) the moves every path starts with.
    void setKept(const std::vector<PlanStep>& steps);
    // The best path as a plan, from the trails, which hold it while the search is on it.
    Plan bestFromTrails(const TrackRun& start) const;

    const PlanTrack* track_ = nullptr;
    int from_ = 0;
    int to_ = 0;
    std::vector<std::vector<Node>> trail_;  // per depth: the node before each frame
    std::vector<PlanStep> branch_;          // the decisions of the path being tried, per depth
    std::vector<PlanStep> kept_;            // the moves every path starts with
    std::vector<sim::Input> keptInput_;     // and the input they give, by frame
    int firstFree_ = 0;                     // the first frame a decision may come in
    bool haveBest_ = false;
    std::vector<PlanStep> bestSteps_;
    int bestEnd_ = 0;
    Outcome bestOutcome_;
    bool bestLands_ = false;
    int bestBlocked_ = 0;
    int bestDepth_ = 0;
    int maxDepth_ = 0;
    Outcome root_;  // the first level's try, from the first pass
    bool meetings_ = true;
    int cost_ = 0;
    int budget_ = 0;
    int livingBudget_ = 0;
    bool bestLives_ = false;  // the best so far lives to the end
    // The search has spent what it may.
    bool spent() const { return cost_ >= budget_ || (bestLives_ && cost_ >= livingBudget_); }
    std::vector<uint64_t> seen_;  // states tried: a hash, its pass in the low 16 bits
    std::size_t seenMask_ = 0;    // this search's part of seen_, as metMask_
    std::size_t seenMaxMask_ = 0;
    std::size_t seenCount_ = 0;  // this pass's states in it
    // Doubles the part of the table in use, this pass's entries moved to their new places.
    void growSeen();
    void growMet();
    uint64_t pass_ = 0;
    // States the tries went through before their trouble (a hash, its pass in the low 16 bits,
    // every few frames of a try), with the try and how long it had been held back there; and
    // each try's outcome, by its number.
    struct Met {
        uint64_t key = 0;
        int32_t id = 0;
        int32_t blocked = 0;
    };
    std::vector<Met> met_;
    std::size_t metMask_ = 0;     // this search's part of met_: its first metMask_ + 1 slots
    std::size_t metMaxMask_ = 0;  // as far as it may grow
    std::size_t metCount_ = 0;
    std::vector<Outcome> tries_;
    std::vector<sim::Box> near_;  // the boxes of one frame's contact test
};

}  // namespace desktop

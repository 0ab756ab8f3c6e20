#pragma once
// The complete search over a player's inputs on a stretch of track: breadth first, frame by
// frame, every finger change a player can make in a frame (a jump tap, the jump finger lifted,
// the slide finger down or up, or nothing) from every state the hero can be in, with states that
// are the same in every field merged. It answers whether any input sequence keeps the hero alive
// to a given frame, and gives one when there is.
//
// It runs on the hero replica (HeroSim.h) over a PlanTrack (BotPlanner.h): the track is held as
// it is given. Hero 2's jump finger is held and lifted as the player likes (the glide lasts as
// long as it is held); the other heroes' presses are taps, which loses nothing: holding their
// jump finger does nothing a tap does not, and its release does what the slide finger's does.

#include <cstdint>
#include <vector>

#include "BotPlanner.h"

namespace desktop {

struct TrackSearchLimits {
    // States kept per frame at most; past it the search says it was not complete.
    std::size_t maxStates = 200000;
    // States whose positions agree to this many pixels (and speeds to ten times as many pixels
    // a second) are taken as one; 0 merges only states equal in every bit.
    float grid = 0.0f;
    // Trouble (a hit, a box holding the hero back for long) ends a state as a death does.
    bool clean = false;
    // Input sequences to give back when the search succeeds (from different final states).
    std::size_t paths = 1;
};

struct TrackSearchResult {
    bool found = false;     // an input sequence lives to `to`
    bool complete = true;   // every state was followed (no limit cut the search)
    bool byFlight = false;  // the first sequence found takes a flight prop on the way
    // The inputs of the sequences found, frame by frame, each with its idle fingers' lifts.
    std::vector<std::vector<PlanStep>> paths;
    std::vector<PlanStep> steps;   // the first of them
    std::size_t mostStates = 0;    // distinct states in the fullest frame
    uint64_t framesSimulated = 0;  // frames of the replica run
    int latestDeath = -1;          // when nothing lives: the frame the last hero alive died in
};

// Searches frames [from, to) of `track` from `start` (the run before frame `from`).
TrackSearchResult searchAllInputs(const PlanTrack& track, const TrackRun& start, int from, int to,
                                  const TrackSearchLimits& limits = {});

// `steps` (a search's path) played from `start` over frames [from, to) as the search plays them;
// the run before frame `to`, or the frame the hero died in via `diedAt` (-1: it lived).
TrackRun playPath(const PlanTrack& track, const TrackRun& start, int from, int to,
                  const std::vector<PlanStep>& steps, int& diedAt);

}  // namespace desktop

namespace desktop {

// ---- the proof that no input sequence lives
// ------------------------------------------------------
//
// The search above merges states on a grid, which may merge a state that lives into one that
// dies, and in exact states it needs more room than a piece of track can be given. This one
// keeps, instead of one state per cell, a hull: the states that agree in every field but the
// hero's x, y and vertical speed, with the least and greatest of each of those three. A hull
// holds every state the cell's states could be (and more), so when every hull dies, every
// state in them dies, and no input sequence lives: a proof, for the player's inputs the search
// above tries (one finger change a frame, jump presses as taps except hero 2's glide).
//
// Stepping a hull (TrackSearch.cpp says why each part is sound): the frame is played on the
// hull's corners with every branch the frame takes written down; where the corners part, the
// hull is split where that branch turns, and each part is played again. A part whose corners
// take the same branches everywhere holds states that all take them, and its hull after the
// frame spans its corners' results.
struct Hull {
    TrackRun run;      // every field but the hero's x, y and speed holds for all its states
    float lo[3] = {};  // the least x, y and speed of its states
    float hi[3] = {};  // the greatest
};

// The hull of `run` alone.
Hull pointHull(const TrackRun& run);

// Whether `run` is one of the states `hull` holds.
bool hullHolds(const Hull& hull, const TrackRun& run);

// Every state of `hull` (before frame `k`) through frame k of `track` with `input`: the hulls of
// those alive after it go to `out`. `steps` counts the frames played on points. False when part
// of the hull could not be followed (more single floats to try one by one than allowed), which
// leaves `out` incomplete: no proof may rest on it.
bool stepHull(const PlanTrack& track, const Hull& hull, int k, sim::Input input,
              std::vector<Hull>& out, uint64_t& steps);

struct HullSearchLimits {
    // Pixels (speeds ten times as many pixels a second): hulls whose least corners fall into
    // one cell of this size are joined into one.
    float grid = 1.0f;
    // Hulls per frame at most; past it the cells double in size (joining more, which is still
    // sound, but holds more states that are not there and may keep a dead end alive).
    std::size_t maxHulls = 100000;
    // The largest cells; when even they leave more than maxHulls hulls the search gives up.
    float coarsestGrid = 4.0f;
};

struct HullSearchResult {
    bool proved = false;           // every hull died before `to`: no input sequence lives to it
    bool flies = false;            // a hull took a flight prop: the hero may get away
    bool followed = true;          // no part of a hull was left unfollowed (see stepHull)
    bool outgrown = false;         // more hulls than allowed even in the largest cells
    int latestDeath = -1;          // when proved: the frame the last hull died in
    int aliveTo = -1;              // when not: the last frame a hull lived through
    std::size_t mostHulls = 0;     // hulls in the fullest frame
    uint64_t framesSimulated = 0;  // frames played on points (corners and the search for turns)
    float coarsestGrid = 0.0f;     // the cell size the search ended with
};

// Frames [from, to) of `track` from `start` (the run before frame `from`), every input in every
// frame, on hulls.
HullSearchResult proveNoSurvivor(const PlanTrack& track, const TrackRun& start, int from, int to,
                                 const HullSearchLimits& limits = {});

}  // namespace desktop

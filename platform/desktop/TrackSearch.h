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

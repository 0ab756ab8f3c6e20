#pragma once
// Whether a death could have been avoided at all. The session is played again from its
// recording up to a checkpoint shortly before the death; from there every input sequence a
// player could give (TrackSearch.h: a jump tap, the slide finger down or up, hero 2's jump
// finger held and lifted, or nothing, in every frame) is tried on the hero replica over the
// track as the game placed it, to a little past the death. No survivor: the piece of track is
// unavoidable. Survivors: the search plays on from them to five seconds past the death, and
// the inputs found are written as a recording that the game itself replays.
//
// The track is held as the recorded session placed it: in the game, coins taken on another
// path draw other numbers from the random source the track generator shares with the burst
// effects, so later roads may come out differently; the search answers for this piece of track.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace balance {

struct FairnessLimits {
    int before = 120;    // frames from the checkpoint to the death (2 s)
    int pastDeath = 30;  // frames past the death the complete search must live
    int after = 300;     // frames past the death a survivor must live (5 s)
    std::size_t maxStates = 150000;
    // States per frame a search to just past the death, cut at maxStates with nothing found,
    // may keep on its second try; 0: no second try.
    std::size_t largeStates = 1500000;
    float grid = 0.125f;  // pixels: states this close are taken as one
    int planBudget = 20000;
    // The proof on hulls (TrackSearch.h) where the grid's search found no survivor: its cells,
    // the hulls a frame may hold, and, where they outgrew that, the second try's room and
    // largest cells (0: no second try).
    float hullGrid = 1.0f;
    std::size_t maxHulls = 100000;
    std::size_t largeHulls = 400000;
    float largeHullGrid = 8.0f;
    // Where the grid's search was cut with nothing found: the proof on hulls (it keeps every
    // state in some hull, so what the cut dropped cannot weaken it), then a way looked for on
    // coarse grids.
    bool examineWhereCut = true;
};

struct DeathCase {
    std::string recording;  // the session's recording (text)
    uint64_t deathFrame = 0;
    uint64_t runStart = 0;
};

// Examines one death; run it in a process of its own. The result has the verdict
// ("unavoidable", "avoidable", "undecided"), how complete the search was, the replica's
// agreement with the game over the recorded inputs, the checkpoint and, when avoidable, a
// recording ("survivalRecording") of the session up to the checkpoint followed by the inputs
// found.
nlohmann::json examineDeath(const DeathCase& death, const FairnessLimits& limits);

// Replays a recording in this process and says whether the run in progress at `deathFrame`
// is still alive `pastDeath` and `after` frames past it, and which boxes stood around the hero
// in that frame: {"alivePastPiece", "aliveAfter", "around"}.
nlohmann::json checkSurvival(const std::string& recording, uint64_t deathFrame, int pastDeath,
                             int after);

// The recording cut at frame `frames` (events after it dropped).
std::string cutRecording(const std::string& recording, uint64_t frames);

}  // namespace balance

#pragma once
// The soak: the bot plays the real game in one mode (normal, fast or bounty) for a number of
// simulated minutes, while the sizes that must stay bounded are sampled: the map's box and free
// arrays, the nodes under the running scene, the live heap blocks and the resident memory. The
// verdict compares the early part of the soak with the late part.
//
// One mode a process: the bot keeps to the mode it chose in the start menu (it retries from the
// results), and the game keeps process-wide state that a new session does not reset, so
// scripts/soak runs one process per mode.

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct SoakOptions {
    double minutes = 30.0;  // simulated minutes
    int mode = 0;           // 0 normal, 1 fast, 2 bounty
    uint64_t seed = 1;
    // Simulated minutes at which a memory figure is written (and kept in the result).
    std::vector<double> checkpoints;
    bool verbose = true;  // one line per checkpoint and per turn on stderr
};

struct SoakSample {
    double minute = 0.0;
    uint64_t residentBytes = 0;
    uint64_t liveBlocks = 0;
    uint64_t frames = 0;
    std::size_t runsFinished = 0;
};

// The largest values seen in a stretch of the soak.
struct SoakPeaks {
    std::size_t boxes = 0;
    std::size_t freeBoxes = 0;
    std::size_t nodes = 0;
    std::size_t timers = 0;  // the scheduler's steps and timers
    uint64_t liveBlocks = 0;
};

struct SoakResult {
    uint64_t frames = 0;
    // Runs of the soak's mode that reached their end (results, home or tutorial).
    std::size_t finishedRuns = 0;
    SoakPeaks early;  // the first quarter
    SoakPeaks late;   // the last quarter
    std::vector<SoakSample> checkpoints;
    double wallSeconds = 0.0;
    // Why the soak failed, one line each; empty when it passed.
    std::vector<std::string> faults;
};

SoakResult runSoak(const SoakOptions& options);

// The result as JSON text.
std::string soakReport(const SoakOptions& options, const SoakResult& result);

}  // namespace bench

#pragma once
// The writer half of the kill test: a child process that stores numbered values as fast as it
// can until it is killed. The test executable becomes this writer when it is started with
// kKillChildFlag (see main.cpp), so no separate program has to be built.

#include <cstdint>

#include "engine/Services.h"

namespace reliability {

inline constexpr char kKillChildFlag[] = "--kill-child";

// One stored-value write of a writer's sequence.
struct StoredWrite {
    int id = 0;
    int value = 0;
};

// The writes of the writer started with `seed`, in order. The test computes the same sequence,
// so the writer only has to report how many of them it has finished.
class WriteSequence {
  public:
    explicit WriteSequence(uint64_t seed) : random_(seed) {}
    StoredWrite next();

  private:
    engine::SeededRandom random_;
};

// Runs the writer: opens the store in `dataDir`, reports kChildReady and then the index of every
// finished write on `reportFd` (a pipe), and never returns. Returns 2 at once on bad arguments.
int runKillWriter(int argc, char** argv, int reportFd);

}  // namespace reliability

#pragma once
// A clock that follows the frames instead of the wall: frame n of a session at f frames per
// second is start + n / f seconds, so hearts, timers and the daily sign-in come out the same on
// every run and in every replay. Local time is taken as UTC for the same reason.

#include <cstdint>

#include "engine/Services.h"

namespace desktop {

class SimulatedClock : public engine::Clock {
  public:
    SimulatedClock(int64_t startMicros, int fps) : start_(startMicros), fps_(fps > 0 ? fps : 60) {}

    int64_t nowMicros() override;
    int localDayOfYear() override;

    // Moves the clock to the start of frame `frame` (0 = the first).
    void setFrame(uint64_t frame) { frame_ = frame; }
    int64_t startMicros() const { return start_; }

  private:
    int64_t start_;
    int fps_;
    uint64_t frame_ = 0;
};

}  // namespace desktop

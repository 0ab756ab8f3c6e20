#include "SimulatedClock.h"

#include "engine/UtcCalendar.h"

namespace desktop {

int64_t SimulatedClock::nowMicros() {
    // Whole frames times whole microseconds would drift at 60 fps; divide last instead.
    return start_ + static_cast<int64_t>(frame_ * 1000000ull / static_cast<uint64_t>(fps_));
}

int SimulatedClock::localDayOfYear() {
    return engine::utcDayOfYear(nowMicros());
}

}  // namespace desktop

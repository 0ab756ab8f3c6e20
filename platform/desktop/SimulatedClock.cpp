#include "SimulatedClock.h"

#include <ctime>

namespace desktop {

int64_t SimulatedClock::nowMicros() {
    // Whole frames times whole microseconds would drift at 60 fps; divide last instead.
    return start_ + static_cast<int64_t>(frame_ * 1000000ull / static_cast<uint64_t>(fps_));
}

int SimulatedClock::localDayOfYear() {
    const time_t t = static_cast<time_t>(nowMicros() / 1000000LL);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm.tm_yday;
}

}  // namespace desktop

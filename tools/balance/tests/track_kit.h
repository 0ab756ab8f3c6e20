#pragma once
// Pieces of track for the look-ahead and fairness tests, built box by box as the replica sees
// them.

#include <cstdint>

#include "HeroSim.h"

namespace balancetest {

// A box of `type` whose picture spans [left, left + w] x [bottom, bottom + h].
inline desktop::sim::Box box(int type, float left, float bottom, float w, float h, uint32_t id,
                             float speedScale = 1.0f) {
    desktop::sim::Box b;
    b.pos = {left + w / 2.0f, bottom + h / 2.0f};
    b.size = {w, h};
    b.type = type;
    b.id = id;
    b.speedScale = speedScale;
    return b;
}

}  // namespace balancetest

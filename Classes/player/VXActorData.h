#pragma once
// The hero's tuning table, one row per selectable hero. Only the hero reads it, so it lives
// beside it.

#include <array>
#include <cstddef>

// One selectable hero. The collision box is the armature's content size times its scale times
// the two collision factors; the shield glow sits `glowXFactor` widths right of the box centre.
struct VXHeroType {
    const char* armature;
    int baseJumpHigh;  // upward speed of the first jump, pixels per second
    int maxJumpTimes;  // jumps allowed before landing
    int hp;            // starting and highest hit points
    float armatureScale;
    float collideWidthFactor;
    float collideHeightFactor;
    float animationSpeed;
    float glowXFactor;
};

inline constexpr std::array<VXHeroType, 3> kHeroTypes = {{
    {"09_nan", 900, 2, 1, 0.4f, 0.8f, 1.0f, 1.2f, 0.25f},
    {"07_nv", 900, 3, 1, 0.4f, 0.8f, 1.0f, 1.1f, 0.0f},
    {"08_nv", 950, 2, 1, 0.4f, 0.8f, 1.0f, 1.2f, 0.0f},
}};

// The row of `type`, or nullptr for a type that has none.
constexpr const VXHeroType* heroTypeRow(int type) {
    if (type < 0 || static_cast<std::size_t>(type) >= kHeroTypes.size()) {
        return nullptr;
    }
    return &kHeroTypes[static_cast<std::size_t>(type)];
}

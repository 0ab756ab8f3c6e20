#pragma once
// The hero's rules as data: its states, its physics and one tuning row per selectable hero. The
// hero plays by them, the run's control layer and HUD ask the hero about its state by them, and
// the desktop bot plans its jumps with them.
//
// Plain data on purpose: the numbers can be read without any of the game's classes.

#include <array>
#include <cstddef>

#include "GameData.h"

// The hero's states (VXActor::getActorState). 3 and 7 are not used.
enum HeroState : int {
    kHeroJump = 0,  // the first jump, and every bounce
    kHeroJumpThird = 1,
    kHeroJumpSecond = 2,
    kHeroRunning = 4,
    kHeroFlying = 5,
    kHeroSliding = 6,  // at half height
    kHeroDead = 8,
    kHeroGliding = 9,  // the third hero's slow fall
};

// ---- physics, in points and seconds ---------------------------------------------------------
inline constexpr float kHeroGravity = 3500.0f;
// A gliding hero falls under this instead.
inline constexpr float kHeroGlideGravity = 100.0f;
// Each air jump starts this much slower than the one before it.
inline constexpr int kAirJumpLoss = 50;
// Launches relative to the hero's own first jump: a spring, and the bounce off anything else
// solid that the hero lands on.
inline constexpr float kSpringLaunch = 1.3f;
inline constexpr float kBounceLaunch = 0.8f;
// The screen x the hero runs at; it drifts back to it at a quarter of the world's speed
// (`kHeroDriftShare`) once it is behind it, or more than `kHeroDriftBand` ahead of it.
inline constexpr float kHeroRunX = 250.0f;
inline constexpr float kHeroDriftShare = 4.0f;
inline constexpr float kHeroDriftBand = 10.0f;
// Frames this long are taken as a hiccup (a pause, a load) and integrated as a short one, so the
// hero does not drop through a road in one step.
inline constexpr float kLongFrame = 0.1f;
inline constexpr float kLongFrameStep = 0.01f;
// Off screen sideways the hero is parked here, gravity suspended, until it comes back.
inline constexpr float kParkY = 420.0f;
inline constexpr float kParkMargin = 100.0f;
// The giant form: the armature this much larger, for the prop's seconds; after a flight the
// same form protects the hero for a second.
inline constexpr float kHugeScale = 1.5f;
inline constexpr float kGiantPropSeconds = 5.0f;
inline constexpr float kProtectionAfterFlight = 1.0f;
// The map's boost after a spring, in points per second for its seconds.
inline constexpr float kSpringBoostSeconds = 0.5f;
inline constexpr int kSpringBoost = 2000;
inline constexpr int kSpringBoostBounty = 4000;

// Whether a hero in state `current` takes `state` when asked; `force` takes it even when the
// hero is in it already, and ends a slide. The hero and the desktop bot's replica of it both ask.
constexpr bool heroTakesState(int current, int state, bool force) {
    // A dead hero stays dead.
    if (current == kHeroDead) {
        return false;
    }
    // A first jump or bounce is always played again.
    if (state == current && !force && state != kHeroJump) {
        return false;
    }
    // A slide ends only through slideOver, which forces the return to running.
    if (current == kHeroSliding && state == kHeroRunning && !force) {
        return false;
    }
    // A flight ends only with the jump of its end.
    return !(current == kHeroFlying && state != kHeroJump);
}

// The hero type that glides on its last air jump.
inline constexpr int kGliderHero = 2;

// One selectable hero. The collision box is the armature's content size times its scale times
// the two collision factors; the shield glow sits `glowXFactor` widths right of the box centre.
struct VXHeroType {
    const char* armature;
    int baseJumpHigh;  // upward speed of the first jump, points per second
    int maxJumpTimes;  // jumps allowed before landing
    int hp;            // starting and highest hit points
    float armatureScale;
    float collideWidthFactor;
    float collideHeightFactor;
    float animationSpeed;
    float glowXFactor;
};

inline constexpr std::array<VXHeroType, kHeroCount> kHeroTypes = {{
    {kHeroArmatureNames[0], 900, 2, 1, 0.4f, 0.8f, 1.0f, 1.2f, 0.25f},
    {kHeroArmatureNames[1], 900, 3, 1, 0.4f, 0.8f, 1.0f, 1.1f, 0.0f},
    {kHeroArmatureNames[2], 950, 2, 1, 0.4f, 0.8f, 1.0f, 1.2f, 0.0f},
}};

// The row of `type`, or nullptr for a type that has none.
constexpr const VXHeroType* heroTypeRow(int type) {
    if (type < 0 || static_cast<std::size_t>(type) >= kHeroTypes.size()) {
        return nullptr;
    }
    return &kHeroTypes[static_cast<std::size_t>(type)];
}

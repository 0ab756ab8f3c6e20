#pragma once
// The order of a run's per-frame steps.
//
// The control layer turns what the map and the hero did in a frame into distance, score, banners
// and the hand-over at death, so it must step after both; the hero stands on the boxes the map
// has just moved, so it steps after the map. Registration order alone cannot hold this: a death
// removes the hero's step and a revival registers it again, which would put it behind the control
// layer for the rest of the run. So each of these steps is registered with a priority (lower
// runs first). The map, the background strips, the effects and the armatures keep the engine's
// default and run, among themselves, in the order in which they were registered.
namespace step_order {

inline constexpr int kWorld = 0;  // the engine's default: map, strips, effects, armatures
inline constexpr int kHero = 1;
inline constexpr int kRunControl = 2;

}  // namespace step_order

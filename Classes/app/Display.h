#pragma once
// The screen the game is laid out for. Every position in the game is in design points of this
// area, origin bottom left; the front ends fit it to their window or screen.

#include "engine/Types.h"

inline constexpr engine::Size kDesignSize{800.0f, 480.0f};

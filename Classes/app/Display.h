#pragma once
// The screen the game is made for. Every position in the game is in design points of this area,
// origin bottom left; the front ends fit it to their window or screen, at this frame rate.

#include "engine/Types.h"

inline constexpr engine::Size kDesignSize{800.0f, 480.0f};
inline constexpr double kFrameInterval = 1.0 / 60.0;
// The window's title on the desktop.
inline constexpr const char* kWindowTitle = "QWMD";

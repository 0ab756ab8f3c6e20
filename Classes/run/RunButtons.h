#pragma once
// The buttons of a run: where each stands, in design points (origin bottom left, as in the node
// tree), and the picture it shows. The control layer puts its jump, slide and prop buttons here
// and the HUD its fly-prop offer and pause toggle; the tutorial shows its copies of the taught
// buttons here and lands its made-up touches here; the desktop key map presses them here.
//
// Plain data on purpose: the front ends read it without the game's classes.

#include <array>
#include <cstddef>

#include "engine/Types.h"

namespace run {

enum Button : int {
    kSlideButton,
    kJumpButton,
    kMagnetButton,  // prop button 1
    kGiantButton,   // prop button 2
    kFlyPropButton,
    kPauseToggle,
    kButtonCount,
};

struct ButtonInfo {
    // The centre; the pause toggle's while the run is going (it slides aside for the pause).
    engine::Vec2 place;
    // The picture file at rest, or for the fly prop a frame of the box sheet.
    const char* picture = nullptr;
};

// By Button.
inline constexpr std::array<ButtonInfo, kButtonCount> kButtons = {{
    {{100.0f, 70.0f}, "game/game_hx.png"},
    {{700.0f, 70.0f}, "game/game_ty.png"},
    {{620.0f, 110.0f}, "new/new_tools_1.png"},
    {{700.0f, 150.0f}, "new/new_tools_2.png"},
    {{400.0f, 290.0f}, "phb_tx3.png"},
    {{770.0f, 451.0f}, "game/game_zt.png"},
}};

constexpr engine::Vec2 buttonPlace(Button button) {
    return kButtons[static_cast<std::size_t>(button)].place;
}

constexpr const char* buttonPicture(Button button) {
    return kButtons[static_cast<std::size_t>(button)].picture;
}

}  // namespace run

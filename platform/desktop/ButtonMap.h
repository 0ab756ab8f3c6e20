#pragma once
// Where the keyboard presses the game's on-screen buttons. Keys act as a finger on the button,
// so the game's own touch rules (hold to slide, a tap on the pause toggle) apply unchanged.
// Positions are in touch space (design points, y down), turned from the run's own table of
// button places (y up).

#include "Display.h"
#include "run/RunButtons.h"

namespace desktop {

struct ButtonSpot {
    const char* name;
    float x;
    float y;
    // Held buttons stay pressed while the key is down; the others get a tap per key press.
    bool held;
    // A touch id of its own, apart from the mouse (0) and fingers (1 and up), so a held key and a
    // mouse press do not mix.
    int touchId;
};

constexpr ButtonSpot buttonSpot(const char* name, run::Button button, bool held, int touchId) {
    const engine::Vec2 place = run::buttonPlace(button);
    return {name, place.x, kDesignSize.height - place.y, held, touchId};
}

inline constexpr ButtonSpot kJumpButton = buttonSpot("jump", run::kJumpButton, true, 1001);
inline constexpr ButtonSpot kSlideButton = buttonSpot("slide", run::kSlideButton, true, 1002);
inline constexpr ButtonSpot kMagnetButton = buttonSpot("magnet", run::kMagnetButton, false, 1003);
inline constexpr ButtonSpot kGiantButton = buttonSpot("giant", run::kGiantButton, false, 1004);
inline constexpr ButtonSpot kFlyPropButton =
    buttonSpot("fly prop", run::kFlyPropButton, false, 1005);
inline constexpr ButtonSpot kPauseToggle = buttonSpot("pause", run::kPauseToggle, false, 1006);

}  // namespace desktop

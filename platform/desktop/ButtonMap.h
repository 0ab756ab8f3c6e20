#pragma once
// Where the keyboard presses the game's on-screen buttons. Keys act as a finger on the button,
// so the game's own touch rules (hold to slide, a tap on the pause toggle) apply unchanged.
// Positions are in touch space (design points, y down): the game places these buttons at
// (x, 480 - y) in its own y-up layout.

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

inline constexpr ButtonSpot kJumpButton{"jump", 700.0f, 410.0f, true, 1001};
inline constexpr ButtonSpot kSlideButton{"slide", 100.0f, 410.0f, true, 1002};
inline constexpr ButtonSpot kMagnetButton{"magnet", 620.0f, 370.0f, false, 1003};
inline constexpr ButtonSpot kGiantButton{"giant", 700.0f, 330.0f, false, 1004};
inline constexpr ButtonSpot kFlyPropButton{"fly prop", 400.0f, 190.0f, false, 1005};
inline constexpr ButtonSpot kPauseToggle{"pause", 770.0f, 29.0f, false, 1006};

}  // namespace desktop

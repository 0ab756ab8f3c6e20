#pragma once
// What the menu dialogs share: the modal base (a touch-swallowing listener and the darkening
// layer), the slide in from above and out again, texts on layout widgets, and gold arithmetic
// that cannot overflow.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/Events.h"
#include "engine/Node.h"
#include "engine/Widgets.h"

namespace dialogkit {

// Where a dialog waits above the screen before it slides in, and goes back to when it closes.
inline constexpr float kHiddenY = 600.0f;
inline constexpr float kSlideSeconds = 0.2f;
// The darkening layer under every dialog: black at this alpha over the whole screen.
inline constexpr uint8_t kBackdropAlpha = 160;
// Dialogs sit this high over the scene that opens them.
inline constexpr int kDialogZOrder = 101;
// Broadcast after the player's gold changed outside a run.
inline constexpr char kEventBuyCoin[] = "TAG_BUY_COIN";

// Binds a one-touch-at-a-time listener to `layer` that claims and swallows every touch, so
// nothing under the dialog is touched while it is open. The handlers are optional; began always
// claims. Returns the listener (owned by the dispatcher).
engine::TouchListener* swallowTouches(engine::Node* layer,
                                      std::function<void(engine::Touch*)> began = {},
                                      std::function<void(engine::Touch*)> moved = {},
                                      std::function<void(engine::Touch*)> ended = {},
                                      std::function<void(engine::Touch*)> cancelled = {});
// Adds the full-screen black layer at alpha 160.
void addBackdrop(engine::Node* layer);
// Puts `dialog` at (0, 600) and moves it to (0, 0) in 0.2 s.
void slideIn(engine::Node* dialog);
// Moves `dialog` to (0, 600) in 0.2 s, then calls `done`.
void slideOut(engine::Node* dialog, std::function<void()> done);

// The layout file `fileName` added to `layer` at z-order 1; nullptr (logged by the reader) when
// it cannot be read, and then the dialog has nothing to bind.
engine::Widget* addLayout(engine::Node* layer, const std::string& fileName);

// Sets the text of a bitmap-font or system-font text widget; other widgets and null are left
// alone.
void setText(engine::Widget* widget, const std::string& text);
// The text of such a widget, "" for anything else.
std::string getText(engine::Widget* widget);

// printf-style formatting into a string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Integer part of `value`, saturated to the int range (NaN gives 0), so that a damaged store
// cannot push a float-to-int conversion out of range.
int truncToInt(double value);
// a + b saturated to the int range.
int addSaturated(int a, int64_t b);

// Plays the button-press sound.
void playPress();

}  // namespace dialogkit

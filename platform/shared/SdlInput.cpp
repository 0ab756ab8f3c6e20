/*
 * Translates SDL events into touches and back-key presses queued on an InputSink, and tells the
 * caller through Outcome what is left for it to do. In handle(), mouse and fingers go through
 * pointer(), which maps window pixels to touch space, while keys and controller buttons are looked
 * up in tables and go through pressSpot(). Buttons that can be held are counted in held_, so
 * several keys can share one touch; the others are taps that afterFrame() ends, so it has to run
 * after each frame. setFit() has to follow a change of window size, as pointer positions depend on
 * it.
 */
#include "SdlInput.h"

#include <array>

#include "engine/Events.h"
#include "engine/Services.h"
#include "engine/Stage.h"

namespace front {

namespace {

using desktop::ButtonSpot;

// A binding to nothing but the back key.
constexpr const ButtonSpot* kBackKey = nullptr;

struct KeyBinding {
    SDL_Keycode key;
    const ButtonSpot* spot;
};

constexpr std::array<KeyBinding, 13> kKeys = {{
    {SDLK_SPACE, &desktop::kJumpButton},
    {SDLK_UP, &desktop::kJumpButton},
    {SDLK_w, &desktop::kJumpButton},
    {SDLK_DOWN, &desktop::kSlideButton},
    {SDLK_s, &desktop::kSlideButton},
    {SDLK_1, &desktop::kMagnetButton},
    {SDLK_KP_1, &desktop::kMagnetButton},
    {SDLK_2, &desktop::kGiantButton},
    {SDLK_f, &desktop::kFlyPropButton},
    {SDLK_p, &desktop::kPauseToggle},
    {SDLK_ESCAPE, kBackKey},
    {SDLK_BACKSPACE, kBackKey},
    {SDLK_AC_BACK, kBackKey},
}};

struct ButtonBinding {
    SDL_GameControllerButton button;
    const ButtonSpot* spot;
};

constexpr std::array<ButtonBinding, 8> kButtons = {{
    {SDL_CONTROLLER_BUTTON_A, &desktop::kJumpButton},
    {SDL_CONTROLLER_BUTTON_B, &desktop::kSlideButton},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, &desktop::kSlideButton},
    {SDL_CONTROLLER_BUTTON_X, &desktop::kMagnetButton},
    {SDL_CONTROLLER_BUTTON_Y, &desktop::kGiantButton},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, &desktop::kFlyPropButton},
    {SDL_CONTROLLER_BUTTON_START, &desktop::kPauseToggle},
    {SDL_CONTROLLER_BUTTON_BACK, kBackKey},
}};

const KeyBinding* keyBindingFor(SDL_Keycode key) {
    for (const KeyBinding& b : kKeys) {
        if (b.key == key) {
            return &b;
        }
    }
    return nullptr;
}

const ButtonBinding* buttonBindingFor(Uint8 button) {
    for (const ButtonBinding& b : kButtons) {
        if (static_cast<int>(b.button) == static_cast<int>(button)) {
            return &b;
        }
    }
    return nullptr;
}

engine::Size designSize() {
    return engine::Stage::instance().designResolution();
}

}  // namespace

SdlInput::~SdlInput() {
    // The controllers are owned here: opened in controllerAdded, closed here or on unplugging.
    for (auto& [id, controller] : controllers_) {
        SDL_GameControllerClose(controller);
    }
}

void SdlInput::openControllers() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        controllerAdded(i);
    }
}

void SdlInput::setFit(PictureFit fit, int windowWidth, int windowHeight) {
    fit_ = fit;
    // A size of zero or less is kept as 1, so finger positions are still scaled by a positive
    // size.
    windowWidth_ = windowWidth > 0 ? windowWidth : 1;
    windowHeight_ = windowHeight > 0 ? windowHeight : 1;
}

void SdlInput::pointer(engine::TouchPhase phase, int id, float windowX, float windowY,
                       InputSink& sink) {
    const engine::Vec2 at = fit_.toTouchSpace(windowX, windowY, designSize());
    sink.queue(touchEvent(phase, id, at.x, at.y));
}

// With claim, finds the finger's touch id or hands out a new one; without, returns the id and
// frees it for reuse, or gives -1 for an unknown finger.
int SdlInput::fingerId(SDL_FingerID finger, bool claim) {
    auto found = fingers_.find(finger);
    if (found != fingers_.end()) {
        const int id = found->second;
        if (!claim) {
            fingers_.erase(found);
        }
        return id;
    }
    if (!claim) {
        return -1;
    }
    // The lowest id no finger down holds, from 1 (0 is the mouse).
    int id = 1;
    // The map is ordered by SDL finger and not by id, so the search starts over after each clash.
    // With ids 1 and 3 in use, 1 clashes, 2 is free and is taken.
    for (bool taken = true; taken;) {
        taken = false;
        for (const auto& [f, used] : fingers_) {
            if (used == id) {
                taken = true;
                ++id;
                break;
            }
        }
    }
    fingers_[finger] = id;
    return id;
}

void SdlInput::pressSpot(const ButtonSpot* spot, bool down, InputSink& sink) {
    if (spot == kBackKey) {
        // The back keys share one flag and no count: a second one pressed while the first is down
        // sends nothing, and the first release ends the press.
        if (down != backHeld_) {
            backHeld_ = down;
            sink.queue(keyEvent(engine::kKeyBack, down));
        }
        return;
    }
    int& held = held_[spot];
    if (spot->held) {
        // Space and Up together: the first press takes the count from 0 to 1 and sends Began, the
        // second makes it 2, and Ended goes out only when both are up. A release at 0, as after
        // releaseEverything, is ignored.
        if (down && held++ == 0) {
            sink.queue(touchEvent(engine::TouchPhase::Began, spot->touchId, spot->x, spot->y));
        } else if (!down && held > 0 && --held == 0) {
            sink.queue(touchEvent(engine::TouchPhase::Ended, spot->touchId, spot->x, spot->y));
        }
    } else if (down) {
        // A tap ignores the key's own release; afterFrame ends it from this list.
        sink.queue(touchEvent(engine::TouchPhase::Began, spot->touchId, spot->x, spot->y));
        tapsToRelease_.push_back(spot);
    }
}

void SdlInput::controllerAdded(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) {
        return;
    }
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // SDL can announce a controller that openControllers has already opened; the instance id keeps
    // it from being opened twice.
    if (id < 0 || controllers_.count(id) > 0) {
        return;
    }
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        engine::logWith(engine::LogLevel::Warning, "input", "game controller %d not opened: %s",
                        deviceIndex, SDL_GetError());
        return;
    }
    controllers_[id] = controller;
    engine::logWith(engine::LogLevel::Info, "input", "game controller: %s",
                    SDL_GameControllerName(controller) != nullptr
                        ? SDL_GameControllerName(controller)
                        : "(no name)");
}

void SdlInput::controllerRemoved(SDL_JoystickID id, InputSink& sink) {
    auto found = controllers_.find(id);
    if (found == controllers_.end()) {
        return;
    }
    // Let go through pressSpot, which takes away just this controller's one press, so a key
    // holding the same button keeps it down.
    for (const auto& [spot, presses] : controllerHeld_[id]) {
        if (presses > 0) {
            pressSpot(spot, false, sink);
        }
    }
    controllerHeld_.erase(id);
    SDL_GameControllerClose(found->second);
    controllers_.erase(found);
}

void SdlInput::controllerButton(const SDL_ControllerButtonEvent& button, bool down,
                                InputSink& sink) {
    const ButtonBinding* b = buttonBindingFor(button.button);
    if (b == nullptr || controllers_.count(button.which) == 0) {
        return;
    }
    // Neither needs a count here: pressSpot tracks the back key by its flag and ends taps without
    // a release.
    if (b->spot == kBackKey || !b->spot->held) {
        pressSpot(b->spot, down, sink);
        return;
    }
    // B and the left shoulder both slide: the button is down while either is.
    int& presses = controllerHeld_[button.which][b->spot];
    // However many of its buttons hold a spot, a controller adds one press to held_. With B and
    // the left shoulder both down, presses is 2 and held_ gets 1, which is what controllerRemoved
    // takes back.
    if (down && presses++ == 0) {
        pressSpot(b->spot, true, sink);
    } else if (!down && presses > 0 && --presses == 0) {
        pressSpot(b->spot, false, sink);
    }
}

// Sends Cancelled, not Ended, for touches and clears the state behind them, so the real releases
// that arrive later find nothing down and send nothing.
void SdlInput::releaseEverything(InputSink& sink) {
    if (mouseDown_) {
        mouseDown_ = false;
        sink.queue(touchEvent(engine::TouchPhase::Cancelled, 0, 0.0f, 0.0f));
    }
    for (const auto& [finger, id] : fingers_) {
        sink.queue(touchEvent(engine::TouchPhase::Cancelled, id, 0.0f, 0.0f));
    }
    fingers_.clear();
    for (auto& [spot, held] : held_) {
        if (held > 0 && spot->held) {
            sink.queue(touchEvent(engine::TouchPhase::Cancelled, spot->touchId, spot->x, spot->y));
        }
        held = 0;
    }
    controllerHeld_.clear();
    if (backHeld_) {
        backHeld_ = false;
        sink.queue(keyEvent(engine::kKeyBack, false));
    }
}

SdlInput::Outcome SdlInput::handle(const SDL_Event& ev, InputSink& sink) {
    switch (ev.type) {
        case SDL_QUIT:
            return Outcome::Quit;
        case SDL_APP_TERMINATING:
            return Outcome::Terminating;
        case SDL_APP_LOWMEMORY:
            return Outcome::LowMemory;
        case SDL_APP_WILLENTERBACKGROUND:
            // Touches are cancelled before the sink hears of the background.
            releaseEverything(sink);
            sink.changeLifecycle(InputEvent::Kind::Background);
            return Outcome::None;
        case SDL_APP_DIDENTERFOREGROUND:
            sink.changeLifecycle(InputEvent::Kind::Foreground);
            return Outcome::None;
        case SDL_WINDOWEVENT:
            // A desktop window put away is the app in the background.
            if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                return Outcome::Resized;
            }
            if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                releaseEverything(sink);
                sink.changeLifecycle(InputEvent::Kind::Background);
            } else if (ev.window.event == SDL_WINDOWEVENT_RESTORED) {
                sink.changeLifecycle(InputEvent::Kind::Foreground);
            }
            return Outcome::None;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = ev.type == SDL_MOUSEBUTTONDOWN;
            // SDL also makes mouse events out of touches; taking them would count a finger twice.
            // A button state equal to the stored one is a repeat, or a release whose press was
            // already cancelled.
            if (ev.button.button != SDL_BUTTON_LEFT || ev.button.which == SDL_TOUCH_MOUSEID ||
                down == mouseDown_) {
                return Outcome::None;
            }
            mouseDown_ = down;
            pointer(down ? engine::TouchPhase::Began : engine::TouchPhase::Ended, 0,
                    static_cast<float>(ev.button.x), static_cast<float>(ev.button.y), sink);
            return Outcome::None;
        }
        case SDL_MOUSEMOTION:
            if (mouseDown_ && ev.motion.which != SDL_TOUCH_MOUSEID) {
                pointer(engine::TouchPhase::Moved, 0, static_cast<float>(ev.motion.x),
                        static_cast<float>(ev.motion.y), sink);
            }
            return Outcome::None;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // The reverse case: a touch SDL made from the mouse, which the mouse events already
            // cover as touch 0.
            if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) {
                return Outcome::None;
            }
            const bool up = ev.type == SDL_FINGERUP;
            const bool known = fingers_.count(ev.tfinger.fingerId) > 0;
            // Motion and lifting of a finger that never came down here are no touch.
            if (ev.type != SDL_FINGERDOWN && !known) {
                return Outcome::None;
            }
            // Lifting looks the id up and frees it in one call, so the Ended event still carries
            // the id the finger had.
            const int id = fingerId(ev.tfinger.fingerId, !up);
            const engine::TouchPhase phase = ev.type == SDL_FINGERDOWN ? engine::TouchPhase::Began
                                             : up                      ? engine::TouchPhase::Ended
                                                                       : engine::TouchPhase::Moved;
            // SDL gives finger positions as shares of the window: 0.5 in a window 800 wide is
            // pixel 400.
            pointer(phase, id, ev.tfinger.x * static_cast<float>(windowWidth_),
                    ev.tfinger.y * static_cast<float>(windowHeight_), sink);
            return Outcome::None;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = ev.type == SDL_KEYDOWN;
            // A held key repeats its down event but goes up once; counting repeats would leave the
            // button stuck down.
            if (down && ev.key.repeat != 0) {
                return Outcome::None;
            }
            if (ev.key.keysym.sym == SDLK_F12) {
                return down ? Outcome::ScreenshotAsked : Outcome::None;
            }
            if (const KeyBinding* b = keyBindingFor(ev.key.keysym.sym)) {
                pressSpot(b->spot, down, sink);
            }
            return Outcome::None;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // Here which is a device index; for removal it is the instance id, the key of
            // controllers_.
            controllerAdded(ev.cdevice.which);
            return Outcome::None;
        case SDL_CONTROLLERDEVICEREMOVED:
            controllerRemoved(ev.cdevice.which, sink);
            return Outcome::None;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            controllerButton(ev.cbutton, ev.type == SDL_CONTROLLERBUTTONDOWN, sink);
            return Outcome::None;
        default:
            return Outcome::None;
    }
}

void SdlInput::afterFrame(InputSink& sink) {
    // Taps are a press in one frame and a release in the next.
    for (const ButtonSpot* spot : tapsToRelease_) {
        sink.queue(touchEvent(engine::TouchPhase::Ended, spot->touchId, spot->x, spot->y));
    }
    // Emptied so that each tap ends only once.
    tapsToRelease_.clear();
}

}  // namespace front

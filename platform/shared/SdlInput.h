#pragma once
// SDL's events as the game's input, the same on the phone and the desktop: the mouse as touch 0
// and fingers as touches 1 and up (each touch offered on its own, as the engine expects), keys
// and game-controller buttons as a finger on the on-screen button they stand for, the back keys
// as the engine's back key (code 6), and SDL's app-lifecycle events as the background and
// foreground hooks. Positions go through the window's picture fit.
//
// Keyboard: Space, Up, W jump (held); Down, S slide (held); 1, 2 the magnet and giant props; F the
// fly prop; P pause; Escape, Backspace and the phone's back key the back key.
// Game controller: A jumps (held); B or the left shoulder slides (held); X and Y the magnet and
// giant props; the right shoulder the fly prop; Start pauses; Back is the back key. Controllers
// plugged in while the game runs are taken up at once.

#include <SDL.h>

#include <cstdint>
#include <map>
#include <vector>

#include "ButtonMap.h"
#include "Input.h"
#include "PictureFit.h"

namespace front {

class SdlInput {
  public:
    // What an event asks of the window besides the game's input.
    enum class Outcome {
        None,
        Quit,             // the window was closed
        Terminating,      // the system ends the app: save, then stop
        LowMemory,        // drop what can be loaded again
        Resized,          // the window's size changed: fit the picture again
        ScreenshotAsked,  // F12
    };

    SdlInput() = default;
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Opens every game controller already plugged in (needs SDL's game-controller subsystem).
    void openControllers();
    std::size_t controllerCount() const { return controllers_.size(); }

    // Window pixels of the picture, and the window's size (fingers come in shares of it).
    void setFit(PictureFit fit, int windowWidth, int windowHeight);

    // Turns one event into the game's input on `sink`.
    Outcome handle(const SDL_Event& event, InputSink& sink);
    // After a frame: the taps pressed for it are released for the next.
    void afterFrame(InputSink& sink);

  private:
    void pointer(engine::TouchPhase phase, int id, float windowX, float windowY, InputSink& sink);
    int fingerId(SDL_FingerID finger, bool claim);
    void pressSpot(const desktop::ButtonSpot* spot, bool down, InputSink& sink);
    void controllerButton(const SDL_ControllerButtonEvent& button, bool down, InputSink& sink);
    void controllerAdded(int deviceIndex);
    void controllerRemoved(SDL_JoystickID id, InputSink& sink);
    // Every touch and button still down is let go (the app is leaving the screen).
    void releaseEverything(InputSink& sink);

    PictureFit fit_;
    int windowWidth_ = 800;
    int windowHeight_ = 480;
    bool mouseDown_ = false;
    std::map<SDL_FingerID, int> fingers_;             // SDL finger -> touch id
    std::map<const desktop::ButtonSpot*, int> held_;  // presses holding each button
    std::vector<const desktop::ButtonSpot*> tapsToRelease_;
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;  // open, by instance
    // How many of each controller's buttons hold each held button down, to let go when it is
    // unplugged.
    std::map<SDL_JoystickID, std::map<const desktop::ButtonSpot*, int>> controllerHeld_;
    bool backHeld_ = false;
};

}  // namespace front

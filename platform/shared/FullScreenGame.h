#pragma once
// The phone's front end, made of what it shares with the desktop: the application the host
// made, played in a window that fills the screen (the picture stretched over it, exact fit),
// with sound, the system's CJK font for system-font text, the machine's clock and a seed from
// it, until the system ends the app. Everything but SDL's entry runs on Linux too, where the
// tests drive it through SDL's offscreen video driver.

#include <string>

namespace engine {
class Application;
}

namespace front {

class FrameSteps;

struct FullScreenOptions {
    // The CJK font for system-font text and its face in a collection; "": no such text shows.
    std::string fontPath;
    int fontFace = 0;
    // What a caller does around each frame (a test's script); none on the phone.
    FrameSteps* steps = nullptr;
};

// Launches `app` and plays it until the window is closed or the system ends the app; the hearts
// are saved and the store is flushed on the way out. 0 then; 1 when no window could be opened
// (one log line says why).
int playFullScreen(engine::Application& app, const FullScreenOptions& options);

}  // namespace front

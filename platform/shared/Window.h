#pragma once
// The SDL window the phone and the desktop share: the software renderer's picture shown at 60
// frames a second, SDL's events handed to the game as its input (SdlInput). The desktop window
// keeps the picture's shape, with bars where the window's shape differs; the phone fills its
// screen (exact fit), as the game is laid out.
//
// The picture is made on the processor, so showing it is one copy and a stretch. A graphics card
// does the stretch for next to nothing: then the picture goes up as a texture through an SDL
// renderer. Where OpenGL itself runs on the processor (a virtual display, a machine without a
// graphics device) that renderer costs more than it saves, and its threads tens of megabytes:
// then the picture is stretched straight into the window's own surface.

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Display.h"
#include "FrameLoop.h"
#include "Image.h"
#include "PictureFit.h"
#include "SdlInput.h"

namespace front {

struct WindowOptions {
    const char* title = kWindowTitle;
    // The size it opens at (the desktop's; the phone takes its screen).
    int width = static_cast<int>(kDesignSize.width);
    int height = static_cast<int>(kDesignSize.height);
    // The phone: full screen, the picture stretched over it.
    bool fullScreen = false;
    int fps = 60;
};

class Window : public FrameDisplay {
  public:
    // Opens the window showing `picture` (which must outlive it); nullptr with `error` set to
    // one line when no window can be opened.
    static std::unique_ptr<Window> open(const front::Image& picture, const WindowOptions& options,
                                        std::string& error);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool pollInput(FrameGame& game) override;
    void afterTick(FrameGame& game) override;
    void present(bool inBackground) override;

    // Whether F12 was pressed since the last call.
    bool takeScreenshotRequest();
    // Whether the system ended the app (SDL_APP_TERMINATING) rather than the window being
    // closed.
    bool terminated() const { return terminated_; }
    // Called when the system runs short of memory.
    std::function<void()> onLowMemory;

    SdlInput& input() { return input_; }
    SDL_Window* sdlWindow() const { return window_; }
    // Where the picture sits in the window's pixels.
    const PictureFit& pictureFit() const { return drawFit_; }

  private:
    class SurfaceStretch;

    Window(const front::Image& picture, const WindowOptions& options);
    bool create(std::string& error);
    void openRenderer(bool asked);
    void refit();
    void paceFrame();

    const front::Image& picture_;
    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::unique_ptr<SurfaceStretch> stretch_;
    bool started_ = false;
    bool surfaceFailed_ = false;  // said once
    bool screenshotAsked_ = false;
    bool terminated_ = false;
    SdlInput input_;
    PictureFit drawFit_;  // in the drawable's pixels
    uint64_t due_ = 0;    // performance counter of the next frame's turn
};

}  // namespace front

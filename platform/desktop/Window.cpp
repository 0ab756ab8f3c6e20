// The SDL window: the software renderer's picture stretched over the whole window (the design
// area fits the window exactly), mouse, fingers and keys turned into the game's touches.
//
// The picture is made on the processor, so showing it is one copy and a stretch. A graphics card
// does the stretch for next to nothing: then the picture goes up as a texture through an SDL
// renderer. Where OpenGL itself runs on the processor (a virtual display, a machine without a
// graphics device) that renderer costs more than it saves, and its threads tens of megabytes:
// then the picture is stretched straight into the window's own surface.

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "Bot.h"
#include "ButtonMap.h"
#include "Image.h"
#include "Runner.h"
#include "engine/Events.h"
#include "engine/Services.h"
#include "engine/Stage.h"

namespace desktop {

namespace {

struct KeyBinding {
    SDL_Keycode key;
    const ButtonSpot* spot;  // null: the back key
};

constexpr std::array<KeyBinding, 13> kKeys = {{
    {SDLK_SPACE, &kJumpButton},
    {SDLK_UP, &kJumpButton},
    {SDLK_w, &kJumpButton},
    {SDLK_DOWN, &kSlideButton},
    {SDLK_s, &kSlideButton},
    {SDLK_1, &kMagnetButton},
    {SDLK_2, &kGiantButton},
    {SDLK_f, &kFlyPropButton},
    {SDLK_p, &kPauseToggle},
    {SDLK_ESCAPE, nullptr},
    {SDLK_AC_BACK, nullptr},
    {SDLK_BACKSPACE, nullptr},
    {SDLK_KP_1, &kMagnetButton},
}};

const KeyBinding* bindingFor(SDL_Keycode key) {
    for (const KeyBinding& b : kKeys) {
        if (b.key == key) {
            return &b;
        }
    }
    return nullptr;
}

InputEvent touch(engine::TouchPhase phase, int id, engine::Vec2 at) {
    InputEvent e;
    e.kind = InputEvent::Kind::Touch;
    e.phase = phase;
    e.id = id;
    e.x = at.x;
    e.y = at.y;
    return e;
}

InputEvent key(int code, bool pressed) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.code = code;
    e.pressed = pressed;
    return e;
}

InputEvent lifecycle(InputEvent::Kind kind) {
    InputEvent e;
    e.kind = kind;
    return e;
}

// Whether OpenGL can run on a graphics device here. Without one, every OpenGL is a software one.
bool hasGraphicsDevice() {
#ifdef __linux__
    std::error_code ignored;
    return std::filesystem::exists("/dev/dri", ignored);
#else
    return true;
#endif
}

// Whether the renderer draws with an OpenGL that runs on the processor, by the name the driver
// gives (Mesa's llvmpipe and softpipe, the generic software rasteriser).
bool drawsOnTheProcessor(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        return true;
    }
    if (std::strncmp(info.name, "opengl", 6) != 0) {
        return false;  // Direct3D, Metal and the like
    }
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
    if (name == nullptr) {
        return false;
    }
    const std::string text(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "Software", "software", "swrast"}) {
        if (text.find(soft) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Stretches the picture (RGBA bytes, rows from the top) over a 32-bit window surface of any
// size, nearest pixel, into the surface's own byte order. Surfaces of other layouts go through
// SDL's own scaled blit.
class SurfaceStretch {
  public:
    explicit SurfaceStretch(const Image& picture) : picture_(picture) {}
    ~SurfaceStretch() {
        if (wrapped_ != nullptr) {
            SDL_FreeSurface(wrapped_);
        }
    }
    SurfaceStretch(const SurfaceStretch&) = delete;
    SurfaceStretch& operator=(const SurfaceStretch&) = delete;

    // False when SDL could not draw into the surface.
    bool draw(SDL_Surface* surface) {
        const SDL_PixelFormat& f = *surface->format;
        const bool same = f.BytesPerPixel == 4 && f.Rmask == 0x000000FFu &&
                          f.Gmask == 0x0000FF00u && f.Bmask == 0x00FF0000u;
        const bool swapped = f.BytesPerPixel == 4 && f.Rmask == 0x00FF0000u &&
                             f.Gmask == 0x0000FF00u && f.Bmask == 0x000000FFu;
        if (!same && !swapped) {
            return blitBySdl(surface);
        }
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
            return false;
        }
        fit(surface->w, surface->h);
        auto* const out = static_cast<uint8_t*>(surface->pixels);
        const std::size_t rowBytes = static_cast<std::size_t>(surface->w) * 4;
        for (int y = 0; y < surface->h; ++y) {
            uint8_t* const row = out + static_cast<std::ptrdiff_t>(y) * surface->pitch;
            if (y > 0 &&
                rows_[static_cast<std::size_t>(y)] == rows_[static_cast<std::size_t>(y) - 1]) {
                std::memcpy(row, row - surface->pitch, rowBytes);  // the same picture row again
                continue;
            }
            const uint8_t* const from = picture_.pixel(0, rows_[static_cast<std::size_t>(y)]);
            if (same) {
                copyRow(row, from, surface->w);
            } else {
                swapRow(row, from, surface->w);
            }
        }
        if (SDL_MUSTLOCK(surface)) {
            SDL_UnlockSurface(surface);
        }
        return true;
    }

  private:
    // The picture column and row of every surface column and row, for the surface's size.
    void fit(int width, int height) {
        if (width == width_ && height == height_) {
            return;
        }
        width_ = width;
        height_ = height;
        columns_.resize(static_cast<std::size_t>(width));
        rows_.resize(static_cast<std::size_t>(height));
        for (int x = 0; x < width; ++x) {
            columns_[static_cast<std::size_t>(x)] =
                static_cast<int>(static_cast<int64_t>(x) * picture_.width / width) * 4;
        }
        for (int y = 0; y < height; ++y) {
            rows_[static_cast<std::size_t>(y)] =
                static_cast<int>(static_cast<int64_t>(y) * picture_.height / height);
        }
        oneToOne_ = width == picture_.width;
        scratch_.resize(static_cast<std::size_t>(picture_.width) * 4);
    }

    void copyRow(uint8_t* out, const uint8_t* from, int width) const {
        if (oneToOne_) {
            std::memcpy(out, from, static_cast<std::size_t>(width) * 4);
            return;
        }
        for (int x = 0; x < width; ++x) {
            std::memcpy(out + x * 4, from + columns_[static_cast<std::size_t>(x)], 4);
        }
    }

    // Red and blue trade places: a word's lowest and third byte. The picture row is turned once
    // (a loop the compiler turns into vector code), then spread over the surface row.
    static uint32_t swapped(uint32_t p) {
        return (p & 0xFF00FF00u) | ((p & 0x000000FFu) << 16) | ((p >> 16) & 0x000000FFu);
    }
    void swapRow(uint8_t* out, const uint8_t* from, int width) {
        uint8_t* const turned = oneToOne_ ? out : scratch_.data();
        for (int x = 0; x < picture_.width; ++x) {
            uint32_t p;
            std::memcpy(&p, from + x * 4, 4);
            p = swapped(p);
            std::memcpy(turned + x * 4, &p, 4);
        }
        if (!oneToOne_) {
            copyRow(out, turned, width);
        }
    }

    bool blitBySdl(SDL_Surface* surface) {
        if (wrapped_ == nullptr) {
            // The picture's storage stays where it is for the renderer's lifetime.
            wrapped_ = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<uint8_t*>(picture_.rgba.data()), picture_.width, picture_.height, 32,
                picture_.width * 4, SDL_PIXELFORMAT_RGBA32);
            if (wrapped_ == nullptr) {
                return false;
            }
        }
        return SDL_BlitScaled(wrapped_, nullptr, surface, nullptr) == 0;
    }

    const Image& picture_;
    SDL_Surface* wrapped_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool oneToOne_ = false;
    std::vector<int> columns_;  // byte offsets into a picture row
    std::vector<int> rows_;
    std::vector<uint8_t> scratch_;  // a picture row in the surface's byte order
};

class Window {
  public:
    explicit Window(RunContext& run) : run_(run) {}
    ~Window() {
        if (texture_ != nullptr) {
            SDL_DestroyTexture(texture_);
        }
        if (renderer_ != nullptr) {
            SDL_DestroyRenderer(renderer_);
        }
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
        }
        if (started_) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        }
    }

    bool open() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr, "runa: no window can be opened here: %s\n", SDL_GetError());
            return false;
        }
        started_ = true;
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        // The session's frame size says how large the window opens (800 x 480 unless asked).
        int width = static_cast<int>(kDesignSize.width);
        int height = static_cast<int>(kDesignSize.height);
        if (const engine::View* view = engine::Stage::instance().view()) {
            width = std::max(1, static_cast<int>(view->frameSize().width));
            height = std::max(1, static_cast<int>(view->frameSize().height));
        }
        window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (window_ == nullptr) {
            std::fprintf(stderr, "runa: no window can be opened here: %s\n", SDL_GetError());
            return false;
        }
        // A render driver named in SDL's own setting is taken as asked for.
        const bool driverAsked = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
        if (driverAsked || hasGraphicsDevice()) {
            openRenderer(driverAsked);
        }
        if (renderer_ == nullptr) {
            // Left to itself SDL would back the surface with an OpenGL texture again.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        }
        if (renderer_ == nullptr && SDL_GetWindowSurface(window_) == nullptr) {
            std::fprintf(stderr, "runa: the window can show nothing: %s\n", SDL_GetError());
            return false;
        }
        updateFrameSize();
        return true;
    }

    void loop() {
        const uint64_t frequency = SDL_GetPerformanceFrequency();
        const uint64_t perFrame = frequency / static_cast<uint64_t>(run_.options.fps);
        uint64_t due = SDL_GetPerformanceCounter();
        Session& session = run_.session;
        while (!quit_ && !session.exitRequested() &&
               (run_.frameLimit == 0 || session.frame() < run_.frameLimit)) {
            pollEvents();
            if (quit_) {
                break;
            }
            if (run_.bot != nullptr) {
                if (run_.bot->done(session)) {
                    break;
                }
                run_.bot->act(session);
            }
            session.tick();
            // Taps are a press in one frame and a release in the next.
            for (const ButtonSpot* spot : tapsToRelease_) {
                session.queue(touch(engine::TouchPhase::Ended, spot->touchId, {spot->x, spot->y}));
            }
            tapsToRelease_.clear();
            run_.takeScreenshots();
            if (screenshotAsked_) {
                screenshotAsked_ = false;
                const std::string file =
                    "runa-screenshot-" + std::to_string(session.frame()) + ".png";
                run_.screenshots[session.frame()].push_back(file);
                run_.takeScreenshots();
            }
            if (!session.inBackground()) {
                present();
            }
            due += perFrame;
            const uint64_t now = SDL_GetPerformanceCounter();
            if (now < due) {
                SDL_Delay(static_cast<Uint32>((due - now) * 1000 / frequency));
            } else if (now - due > perFrame * 5) {
                due = now;  // far behind (a debugger, a slow machine): do not race to catch up
            }
        }
    }

  private:
    // A renderer that stretches the picture as a texture, unless it would draw on the processor
    // (then nothing is kept and the window's surface is used) or `asked` insists on it.
    void openRenderer(bool asked) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (renderer_ == nullptr && asked) {
            renderer_ = SDL_CreateRenderer(window_, -1, 0);
        }
        if (renderer_ != nullptr && !asked && drawsOnTheProcessor(renderer_)) {
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
            return;
        }
        if (renderer_ == nullptr) {
            return;
        }
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        const Image& image = run_.renderer.image();
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                     image.width, image.height);
        if (texture_ == nullptr) {
            std::fprintf(stderr, "runa: no texture for the window (%s); drawing into it directly\n",
                         SDL_GetError());
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
    }

    void updateFrameSize() {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        if (w > 0 && h > 0) {
            windowW_ = w;
            windowH_ = h;
            if (engine::View* view = engine::Stage::instance().view()) {
                view->setFrameSize(engine::Size(static_cast<float>(w), static_cast<float>(h)));
            }
        }
    }

    engine::Vec2 toTouchSpace(float x, float y) const {
        return engine::Stage::instance().viewToTouchSpace({x, y});
    }

    int fingerId(SDL_FingerID finger, bool claim) {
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
        int id = 1;
        for (bool taken = true; taken; ++id) {
            taken = false;
            for (const auto& [f, used] : fingers_) {
                taken = taken || used == id;
            }
            if (!taken) {
                break;
            }
        }
        fingers_[finger] = id;
        return id;
    }

    void pressSpot(const ButtonSpot* spot, bool down) {
        Session& session = run_.session;
        int& held = held_[spot];
        if (spot->held) {
            if (down && held++ == 0) {
                session.queue(touch(engine::TouchPhase::Began, spot->touchId, {spot->x, spot->y}));
            } else if (!down && held > 0 && --held == 0) {
                session.queue(touch(engine::TouchPhase::Ended, spot->touchId, {spot->x, spot->y}));
            }
        } else if (down) {
            session.queue(touch(engine::TouchPhase::Began, spot->touchId, {spot->x, spot->y}));
            tapsToRelease_.push_back(spot);
        }
    }

    void pollEvents() {
        Session& session = run_.session;
        SDL_Event ev;
        while (SDL_PollEvent(&ev) != 0) {
            switch (ev.type) {
                case SDL_QUIT:
                    quit_ = true;
                    break;
                case SDL_WINDOWEVENT:
                    if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        updateFrameSize();
                    } else if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                        session.queue(lifecycle(InputEvent::Kind::Background));
                    } else if (ev.window.event == SDL_WINDOWEVENT_RESTORED) {
                        session.queue(lifecycle(InputEvent::Kind::Foreground));
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (ev.button.button == SDL_BUTTON_LEFT &&
                        ev.button.which != SDL_TOUCH_MOUSEID) {
                        mouseDown_ = true;
                        session.queue(touch(engine::TouchPhase::Began, 0,
                                            toTouchSpace(static_cast<float>(ev.button.x),
                                                         static_cast<float>(ev.button.y))));
                    }
                    break;
                case SDL_MOUSEMOTION:
                    if (mouseDown_ && ev.motion.which != SDL_TOUCH_MOUSEID) {
                        session.queue(touch(engine::TouchPhase::Moved, 0,
                                            toTouchSpace(static_cast<float>(ev.motion.x),
                                                         static_cast<float>(ev.motion.y))));
                    }
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (ev.button.button == SDL_BUTTON_LEFT && mouseDown_ &&
                        ev.button.which != SDL_TOUCH_MOUSEID) {
                        mouseDown_ = false;
                        session.queue(touch(engine::TouchPhase::Ended, 0,
                                            toTouchSpace(static_cast<float>(ev.button.x),
                                                         static_cast<float>(ev.button.y))));
                    }
                    break;
                case SDL_FINGERDOWN:
                case SDL_FINGERMOTION:
                case SDL_FINGERUP: {
                    if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) {
                        break;
                    }
                    const bool up = ev.type == SDL_FINGERUP;
                    const int id = fingerId(ev.tfinger.fingerId, !up);
                    if (id < 0 || (ev.type == SDL_FINGERMOTION && id < 0)) {
                        break;
                    }
                    const engine::TouchPhase phase = ev.type == SDL_FINGERDOWN
                                                         ? engine::TouchPhase::Began
                                                     : up ? engine::TouchPhase::Ended
                                                          : engine::TouchPhase::Moved;
                    session.queue(touch(phase, id,
                                        toTouchSpace(ev.tfinger.x * static_cast<float>(windowW_),
                                                     ev.tfinger.y * static_cast<float>(windowH_))));
                    break;
                }
                case SDL_KEYDOWN:
                case SDL_KEYUP: {
                    const bool down = ev.type == SDL_KEYDOWN;
                    if (down && ev.key.repeat != 0) {
                        break;
                    }
                    if (down && ev.key.keysym.sym == SDLK_F12) {
                        screenshotAsked_ = true;
                        break;
                    }
                    const KeyBinding* b = bindingFor(ev.key.keysym.sym);
                    if (b == nullptr) {
                        break;
                    }
                    if (b->spot == nullptr) {
                        session.queue(key(engine::kKeyBack, down));
                    } else {
                        pressSpot(b->spot, down);
                    }
                    break;
                }
                default:
                    break;
            }
        }
    }

    void present() {
        const Image& image = run_.renderer.image();
        if (renderer_ != nullptr) {
            SDL_UpdateTexture(texture_, nullptr, image.rgba.data(), image.width * 4);
            SDL_RenderClear(renderer_);
            SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
            SDL_RenderPresent(renderer_);
            return;
        }
        // Valid until the window's size changes; SDL hands out the new one then.
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr || !stretch_.draw(surface) ||
            SDL_UpdateWindowSurface(window_) != 0) {
            if (!surfaceFailed_) {
                surfaceFailed_ = true;
                std::fprintf(stderr, "runa: the window's picture was not shown: %s\n",
                             SDL_GetError());
            }
        }
    }

    RunContext& run_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SurfaceStretch stretch_{run_.renderer.image()};
    bool surfaceFailed_ = false;  // said once
    bool started_ = false;
    bool quit_ = false;
    bool mouseDown_ = false;
    bool screenshotAsked_ = false;
    int windowW_ = static_cast<int>(kDesignSize.width);
    int windowH_ = static_cast<int>(kDesignSize.height);
    std::map<SDL_FingerID, int> fingers_;    // SDL finger -> touch id (1 and up)
    std::map<const ButtonSpot*, int> held_;  // keys holding each button down
    std::vector<const ButtonSpot*> tapsToRelease_;
};

}  // namespace

bool runWindowLoop(RunContext& run) {
    Window window(run);
    if (!window.open()) {
        return false;
    }
    window.loop();
    return true;
}

}  // namespace desktop

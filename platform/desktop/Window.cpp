// The SDL window: the software renderer's picture stretched over the whole window (the design
// area fits the window exactly), mouse, fingers and keys turned into the game's touches.

#include <SDL.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Bot.h"
#include "ButtonMap.h"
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
        window_ = SDL_CreateWindow("QWMD", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 480,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (window_ == nullptr) {
            std::fprintf(stderr, "runa: no window can be opened here: %s\n", SDL_GetError());
            return false;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (renderer_ == nullptr) {
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        }
        if (renderer_ == nullptr) {
            std::fprintf(stderr, "runa: the window has no renderer: %s\n", SDL_GetError());
            return false;
        }
        const Image& image = run_.renderer.image();
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                     image.width, image.height);
        if (texture_ == nullptr) {
            std::fprintf(stderr, "runa: the window has no texture: %s\n", SDL_GetError());
            return false;
        }
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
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
        SDL_UpdateTexture(texture_, nullptr, image.rgba.data(), image.width * 4);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    RunContext& run_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool started_ = false;
    bool quit_ = false;
    bool mouseDown_ = false;
    bool screenshotAsked_ = false;
    int windowW_ = 800;
    int windowH_ = 480;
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

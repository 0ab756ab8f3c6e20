// The window the phone and the desktop share, with the game in it, driven by SDL events pushed
// into SDL's own queue while the frame loop runs (SDL's offscreen video driver, so no display is
// needed): the app-lifecycle events reach the background and foreground hooks, the phone's back
// key reaches "exitGame" through the host bridge, fingers are touches through the picture's fit,
// and a virtual game controller plugged in while the game runs presses the game's buttons.

#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "FrameLoop.h"
#include "FullScreenGame.h"
#include "LifeCD.h"
#include "RunaApp.h"
#include "Session.h"
#include "SoftRenderer.h"
#include "Window.h"
#include "e2e_util.h"
#include "engine/FileSystem.h"
#include "engine/Services.h"
#include "engine/Settings.h"
#include "engine/Stage.h"

namespace {

namespace fs = std::filesystem;

// Pushes the events scheduled for a frame before the game's frame runs (the window hands them to
// the game at the start of the next frame), and looks at the game after it.
class Script : public front::FrameSteps {
  public:
    std::map<uint64_t, std::function<void()>> before;  // by frame
    std::function<bool(front::FrameGame&)> after;      // false ends the loop

    bool beforeTick(front::FrameGame& game) override {
        if (auto due = before.find(game.frame()); due != before.end()) {
            due->second();
        }
        return true;
    }
    bool afterTick(front::FrameGame& game) override { return !after || after(game); }
};

void push(SDL_Event event) {
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}
SDL_Event typed(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}
SDL_Event finger(Uint32 type, float x, float y) {
    SDL_Event e = typed(type);
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 42;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
SDL_Event key(Uint32 type, SDL_Keycode sym) {
    SDL_Event e = typed(type);
    e.key.keysym.sym = sym;
    return e;
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // SDL hears controllers only while one of its windows has the focus, and an offscreen
        // window never gets it: the window stands for one a player is looking at.
        ::setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        dir = fs::temp_directory_path() / ("runa-window-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        window.reset();
        if (session) {
            session->finish();
            session.reset();
        }
        if (joystick >= 0) {
            SDL_JoystickDetachVirtual(joystick);
        }
        SDL_Quit();
        if (!HasFailure()) {
            fs::remove_all(dir);
        }
    }

    // The game in a window of `width` x `height`, launched; its first scene enters in frame 0.
    void open(int width, int height) {
        desktop::SessionConfig config;
        config.seed = 3;
        config.clockStartMicros = 1773144000LL * 1000000LL;
        config.dataDir = (dir / "data").string();
        config.resRoot = RUNA_SOURCE_DIR;
        config.renderer = &renderer;
        config.frameSize = engine::Size(static_cast<float>(width), static_cast<float>(height));
        config.recordInput = true;
        session = std::make_unique<desktop::Session>(std::move(config));
        front::WindowOptions options;
        options.width = width;
        options.height = height;
        options.fps = 1000;  // as fast as it goes: the test waits for nothing
        std::string error;
        window = front::Window::open(renderer.image(), options, error);
        ASSERT_NE(window, nullptr) << error;
        session->launch();
    }

    // Runs frames until `done` holds after one (or `limit` frames have run).
    void runUntil(const std::function<bool()>& done, uint64_t limit = 600) {
        script.after = [&done](front::FrameGame&) { return !done(); };
        front::runFrames(*session, window.get(), &script, session->frame() + limit);
    }

    // A tap of a finger at a point of the window, a share of its width and height.
    void tapAt(uint64_t frame, float x, float y) {
        script.before[frame] = [x, y] { push(finger(SDL_FINGERDOWN, x, y)); };
        script.before[frame + 1] = [x, y] { push(finger(SDL_FINGERUP, x, y)); };
    }

    fs::path dir;
    desktop::SoftRenderer renderer{800, 480};
    std::unique_ptr<desktop::Session> session;
    std::unique_ptr<front::Window> window;
    Script script;
    int joystick = -1;
};

// A store entry of the tests' own, set where a change is to be left unwritten.
constexpr const char* kUnwritten = "window-test-unwritten";

// The loading scene's start button, in touch space.
constexpr float kStartX = 660.0f;
constexpr float kStartY = 380.0f;

TEST_F(WindowTest, LifecycleEventsCallTheBackgroundAndForegroundHooks) {
    open(800, 480);
    // A change still unwritten when the app goes away: the hook's flush takes it to the file.
    script.before[29] = [] { engine::Services::instance().settings().setInt(kUnwritten, 1); };
    script.before[30] = [] { push(typed(SDL_APP_WILLENTERBACKGROUND)); };
    script.before[31] = [] { push(typed(SDL_APP_DIDENTERBACKGROUND)); };
    runUntil([&] { return session->frame() > 32; });
    // The hook stopped the frame loop and flushed the store.
    EXPECT_TRUE(session->inBackground());
    EXPECT_FALSE(engine::Stage::instance().isAnimating());
    EXPECT_FALSE(engine::Services::instance().settings().dirty()) << "the store was not flushed";
    EXPECT_NE(e2e::fileText(dir / "data/settings.txt").find(kUnwritten), std::string::npos);
    script.before[40] = [] {
        push(typed(SDL_APP_WILLENTERFOREGROUND));
        push(typed(SDL_APP_DIDENTERFOREGROUND));
    };
    runUntil([&] { return session->frame() > 41; });
    EXPECT_FALSE(session->inBackground());
    EXPECT_TRUE(engine::Stage::instance().isAnimating());
}

TEST_F(WindowTest, ThePhonesBackKeyAsksTheHostToLeave) {
    open(800, 480);
    script.before[20] = [] {
        push(key(SDL_KEYDOWN, SDLK_AC_BACK));
        push(key(SDL_KEYUP, SDLK_AC_BACK));
    };
    runUntil([&] { return false; }, 200);
    // The loading scene answered it with "exitGame" on the host class: the loop ended there.
    EXPECT_TRUE(session->exitRequested());
    EXPECT_LE(session->frame(), 25u);
}

TEST_F(WindowTest, FingersAreTouchesThroughTheWindowsFitWithBarsAtTheSides) {
    // 1000 x 480: the picture's 800 x 480 in the middle, bars of 100 pixels at the sides.
    open(1000, 480);
    const front::PictureFit& fit = window->pictureFit();
    EXPECT_EQ(fit.x, 100);
    EXPECT_EQ(fit.width, 800);
    // Where the start button is with its shape kept, not where it would be stretched.
    tapAt(120, (100.0f + kStartX) / 1000.0f, kStartY / 480.0f);
    runUntil([&] { return desktop::Session::runningSceneName() == "VXStart"; });
    EXPECT_EQ(desktop::Session::runningSceneName(), "VXStart");
    // The bars are black and the picture is not.
    SDL_Surface* shown = SDL_GetWindowSurface(window->sdlWindow());
    if (shown != nullptr && shown->format->BytesPerPixel == 4) {
        const auto pixel = [shown](int x, int y) {
            return *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(shown->pixels) +
                                                      y * shown->pitch + x * 4) &
                   0x00FFFFFFu;
        };
        EXPECT_EQ(pixel(50, 240), 0u);
        EXPECT_EQ(pixel(950, 240), 0u);
        EXPECT_NE(pixel(500, 100), 0u);
    }
}

// The window's surface shows the picture as it is, each surface pixel the picture pixel under
// it (nearest), in the surface's own byte order, at the picture's size and stretched.
TEST_F(WindowTest, TheSurfaceShowsThePicturePixelForPixel) {
    for (const auto& [width, height] :
         {std::pair{800, 480}, std::pair{1100, 600}, std::pair{913, 1017}, std::pair{1001, 333}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        open(width, height);
        runUntil([] { return false; }, 40);  // ends on the frame limit, the last frame shown
        SDL_Surface* shown = SDL_GetWindowSurface(window->sdlWindow());
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(shown->format->BytesPerPixel, 4);
        const front::PictureFit& fit = window->pictureFit();
        const front::Image& picture = renderer.image();
        int wrong = 0;
        for (int y = 0; y < shown->h; ++y) {
            for (int x = 0; x < shown->w; ++x) {
                uint32_t word;
                std::memcpy(&word,
                            static_cast<const uint8_t*>(shown->pixels) + y * shown->pitch + x * 4,
                            4);
                uint8_t rgb[3];
                SDL_GetRGB(word, shown->format, &rgb[0], &rgb[1], &rgb[2]);
                uint8_t expected[3] = {0, 0, 0};  // the bars
                if (x >= fit.x && x < fit.x + fit.width && y >= fit.y && y < fit.y + fit.height) {
                    const uint8_t* p =
                        picture.pixel(static_cast<int>(static_cast<int64_t>(x - fit.x) *
                                                       picture.width / fit.width),
                                      static_cast<int>(static_cast<int64_t>(y - fit.y) *
                                                       picture.height / fit.height));
                    std::memcpy(expected, p, 3);
                }
                if (std::memcmp(rgb, expected, 3) != 0 && ++wrong == 1) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        window.reset();
        session->finish();
        session.reset();
        SDL_Quit();
    }
}

TEST_F(WindowTest, AGameControllerPluggedInWhileTheGameRunsPressesItsButtons) {
    open(800, 480);
    SDL_Joystick* stick = nullptr;
    // Plugged in once the game runs; its Back button is the phone's back key.
    script.before[10] = [&] {
        joystick = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                             SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
        stick = SDL_JoystickOpen(joystick);
    };
    script.before[20] = [&] {
        SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_BACK, 1);
        SDL_JoystickUpdate();
    };
    runUntil([&] { return false; }, 200);
    ASSERT_GE(joystick, 0) << SDL_GetError();
    EXPECT_EQ(window->input().controllerCount(), 1u);
    EXPECT_TRUE(session->exitRequested());
    EXPECT_LE(session->frame(), 25u);
    if (stick != nullptr) {
        SDL_JoystickClose(stick);
    }
}

}  // namespace

namespace {

// The host bridge of a phone whose activity only counts the game's calls.
class CountingHost : public engine::HostBridge {
  public:
    explicit CountingHost(int* calls) : calls_(calls) {}
    bool callStaticVoidMethod(const std::string& className, const std::string& method,
                              const std::string& signature) override {
        if (className == "com/kavo/game/runa/runa" && method == "exitGame" && signature == "()V") {
            ++*calls_;
            return true;
        }
        return false;
    }

  private:
    int* calls_;
};

// The phone's own front end, as SDL_main runs it, with the application a host made: the picture
// stretched over the whole screen (exact fit), fingers, the back key and the app's lifecycle.
TEST_F(WindowTest, ThePhonesFrontEndPlaysTheHostsApplicationFullScreen) {
    engine::Services& services = engine::Services::instance();
    services.setDataDirectory((dir / "data").string());
    engine::FileSystem::instance().setRoot(RUNA_SOURCE_DIR);
    int exitCalls = 0;
    services.setHost(std::make_unique<CountingHost>(&exitCalls));
    RunaApp app;

    std::string scene;
    bool backgroundStopped = false;
    script.before[120] = [] {
        // Exact fit: a share of the screen is that share of the design area, whatever its size.
        push(finger(SDL_FINGERDOWN, kStartX / 800.0f, kStartY / 480.0f));
    };
    script.before[121] = [] { push(finger(SDL_FINGERUP, kStartX / 800.0f, kStartY / 480.0f)); };
    // Changes still unwritten when the app goes to the background and when the system ends it.
    script.before[199] = [] { engine::Services::instance().settings().setInt(kUnwritten, 1); };
    script.before[200] = [] { push(typed(SDL_APP_WILLENTERBACKGROUND)); };
    script.before[205] = [] { push(typed(SDL_APP_DIDENTERFOREGROUND)); };
    script.before[259] = [] { engine::Services::instance().settings().setInt(kUnwritten, 2); };
    script.before[230] = [] {
        push(key(SDL_KEYDOWN, SDLK_AC_BACK));
        push(key(SDL_KEYUP, SDLK_AC_BACK));
    };
    script.before[260] = [] { push(typed(SDL_APP_TERMINATING)); };
    script.after = [&](front::FrameGame& game) {
        if (game.frame() == 190) {
            scene = desktop::Session::runningSceneName();
        }
        if (game.frame() == 203) {
            backgroundStopped = game.inBackground() && !engine::Stage::instance().isAnimating() &&
                                !engine::Services::instance().settings().dirty();
        }
        return game.frame() < 400;
    };
    front::FullScreenOptions options;
    options.steps = &script;
    EXPECT_EQ(front::playFullScreen(app, options), 0);

    EXPECT_EQ(scene, "VXStart") << "the finger on the start button did not start";
    EXPECT_TRUE(backgroundStopped);
    // The start menu's back key asks the host to leave; the host decides, so the game plays on.
    EXPECT_EQ(exitCalls, 1);
    // Ended as the system ends an app: the store on disk with the last change.
    EXPECT_NE(e2e::fileText(dir / "data/settings.txt").find(std::string("i ") + kUnwritten + " 2"),
              std::string::npos);
    services.setHost(nullptr);
}

}  // namespace

// SDL's events as the game's input, without a window: events pushed into SDL's own queue (and a
// virtual game controller SDL drives like a real one) go through the front end the phone and the
// desktop share, and come out as the touches, keys and lifecycle changes the game gets.

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "ButtonMap.h"
#include "Input.h"
#include "SdlInput.h"
#include "engine/Events.h"

namespace {

using front::InputEvent;
using front::SdlInput;

// What reached the game, in order; lifecycle changes among the rest.
class Recorder : public front::InputSink {
  public:
    void queue(InputEvent event) override { events.push_back(event); }
    // Lifecycle changes go into the same list as touches and keys, so a test can check their order
    // against each other.
    void changeLifecycle(InputEvent::Kind kind) override {
        events.push_back(front::lifecycleEvent(kind));
    }
    // Swapping leaves events empty, so the next comparison sees just what came after this call.
    std::vector<InputEvent> take() {
        std::vector<InputEvent> out;
        out.swap(events);
        return out;
    }
    std::vector<InputEvent> events;
};

InputEvent touch(engine::TouchPhase phase, int id, float x, float y) {
    return front::touchEvent(phase, id, x, y);
}
InputEvent touchAt(engine::TouchPhase phase, const desktop::ButtonSpot& spot) {
    return front::touchEvent(phase, spot.touchId, spot.x, spot.y);
}
InputEvent back(bool pressed) {
    return front::keyEvent(engine::kKeyBack, pressed);
}

std::string describe(const std::vector<InputEvent>& events) {
    std::string out;
    for (const InputEvent& e : events) {
        switch (e.kind) {
            case InputEvent::Kind::Touch:
                out += "touch " + std::to_string(static_cast<int>(e.phase)) + " id " +
                       std::to_string(e.id) + " at " + std::to_string(e.x) + "," +
                       std::to_string(e.y) + "; ";
                break;
            case InputEvent::Kind::Key:
                out += "key " + std::to_string(e.code) + (e.pressed ? " down; " : " up; ");
                break;
            case InputEvent::Kind::Background:
                out += "background; ";
                break;
            case InputEvent::Kind::Foreground:
                out += "foreground; ";
                break;
        }
    }
    return out;
}

class SdlInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failure here keeps the test body from running, but TearDown still runs; joystick_ is
        // then still -1, so nothing is detached.
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        // Starting SDL can queue events of its own, such as those for controllers already
        // attached. Dropping them lets a test begin with an empty queue and no controller taken
        // up.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // An 800 x 480 window with its picture filling it.
        input.setFit(front::PictureFit::stretched(800, 480), 800, 480);
    }
    void TearDown() override {
        if (joystick_ >= 0) {
            SDL_JoystickDetachVirtual(joystick_);
        }
        SDL_Quit();
    }

    // Pushes `event` through SDL's queue and hands everything SDL then has to the input.
    SdlInput::Outcome push(SDL_Event event) {
        // SDL copies the event into its queue and returns 1; 0 would mean an event filter dropped
        // it and a negative number an error.
        EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        return drain();
    }
    // Empties the queue and gives back the last outcome that was not None, so a plain event SDL
    // adds after the interesting one does not hide its outcome.
    SdlInput::Outcome drain() {
        SdlInput::Outcome last = SdlInput::Outcome::None;
        SDL_Event ev;
        while (SDL_PollEvent(&ev) != 0) {
            const SdlInput::Outcome o = input.handle(ev, game);
            if (o != SdlInput::Outcome::None) {
                last = o;
            }
        }
        return last;
    }

    static SDL_Event key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
        // The braces zero the event, so fields not set here have a fixed value. repeat is nonzero
        // for the presses SDL makes while a key is held.
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat;
        return e;
    }
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        // The device number is the same for every finger made here, so fingers differ by fingerId
        // alone. x and y are fractions of the window, not pixels.
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event app(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        return e;
    }

    // A virtual game controller, plugged in while the input runs.
    SDL_Joystick* plugController() {
        // The controller gets as many axes and buttons as SDL's game controller has, and no hats,
        // so the SDL_CONTROLLER_BUTTON values can serve as its button numbers.
        joystick_ =
            SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_MAX, 0);
        EXPECT_GE(joystick_, 0) << SDL_GetError();
        SDL_Joystick* stick = SDL_JoystickOpen(joystick_);
        EXPECT_NE(stick, nullptr) << SDL_GetError();
        // Attaching queues an event for the new device; handing it over here is how the input
        // learns of the controller. The handle returned is the test's own.
        drain();
        return stick;
    }
    void pressButton(SDL_Joystick* stick, SDL_GameControllerButton button, bool down) {
        ASSERT_EQ(SDL_JoystickSetVirtualButton(stick, button, down ? 1 : 0), 0) << SDL_GetError();
        // Setting the virtual button changes stored state; the update turns the change into queued
        // events, which drain then passes on.
        SDL_JoystickUpdate();
        drain();
    }

    SdlInput input;
    Recorder game;
    int joystick_ = -1;
};

TEST_F(SdlInputTest, FingersAreTouchesOfTheirOwnThroughThePicturesFit) {
    // A window wider than the picture: bars of 100 pixels at the sides.
    input.setFit(front::PictureFit::shapeKept(1000, 480, 800, 480), 1000, 480);
    // At 1000 pixels wide, 0.1 is pixel 100; less the bar of 100 that is 0. Half of 480 gives y
    // 240.
    push(finger(SDL_FINGERDOWN, 77, 0.1f, 0.5f));    // the picture's left edge
    push(finger(SDL_FINGERDOWN, 78, 0.9f, 0.25f));   // its right edge, a second finger
    push(finger(SDL_FINGERMOTION, 77, 0.5f, 0.5f));  // the middle
    push(finger(SDL_FINGERUP, 77, 0.5f, 0.5f));
    push(finger(SDL_FINGERMOTION, 99, 0.5f, 0.5f));  // a finger never seen: nothing
    // Window pixel 0 lies 100 left of the picture, so x is -100: the position is passed on, not
    // clamped. Finger 77 has been lifted, so its id 1 is free, while 78 still holds 2.
    push(finger(SDL_FINGERDOWN, 79, 0.0f, 0.0f));    // on the bar: outside the design area
    const std::vector<InputEvent> expected = {
        touch(engine::TouchPhase::Began, 1, 0.0f, 240.0f),
        touch(engine::TouchPhase::Began, 2, 800.0f, 120.0f),
        touch(engine::TouchPhase::Moved, 1, 400.0f, 240.0f),
        touch(engine::TouchPhase::Ended, 1, 400.0f, 240.0f),
        // The first free id again.
        touch(engine::TouchPhase::Began, 1, -100.0f, 0.0f),
    };
    EXPECT_EQ(game.events, expected) << describe(game.events);
}

TEST_F(SdlInputTest, KeysPressTheButtonsWhereTheyStandAndTheBackKeysAreCodeSix) {
    push(key(SDL_KEYDOWN, SDLK_SPACE));
    push(key(SDL_KEYDOWN, SDLK_SPACE, 1));  // the key held: no second press
    push(key(SDL_KEYDOWN, SDLK_UP));        // the same button: still one press
    // Space and up share the jump button, which stays held while either is down. This release
    // gives nothing because up is still down; the next one gives the Ended.
    push(key(SDL_KEYUP, SDLK_SPACE));
    push(key(SDL_KEYUP, SDLK_UP));
    push(key(SDL_KEYDOWN, SDLK_1));
    input.afterFrame(game);  // a tap is let go after its frame
    // The magnet touch has already ended, so this release must add nothing; a second Ended would
    // break the comparison below.
    push(key(SDL_KEYUP, SDLK_1));
    push(key(SDL_KEYDOWN, SDLK_AC_BACK));
    push(key(SDL_KEYUP, SDLK_AC_BACK));
    push(key(SDL_KEYDOWN, SDLK_ESCAPE));
    push(key(SDL_KEYUP, SDLK_ESCAPE));
    push(key(SDL_KEYDOWN, SDLK_q));  // bound to nothing
    EXPECT_EQ(push(key(SDL_KEYDOWN, SDLK_F12)), SdlInput::Outcome::ScreenshotAsked);
    const std::vector<InputEvent> expected = {
        touchAt(engine::TouchPhase::Began, desktop::kJumpButton),
        touchAt(engine::TouchPhase::Ended, desktop::kJumpButton),
        touchAt(engine::TouchPhase::Began, desktop::kMagnetButton),
        touchAt(engine::TouchPhase::Ended, desktop::kMagnetButton),
        back(true),
        back(false),
        back(true),
        back(false),
    };
    EXPECT_EQ(game.events, expected) << describe(game.events);
}

TEST_F(SdlInputTest, LifecycleEventsCallTheHooksAndLetGoOfWhatIsHeld) {
    push(key(SDL_KEYDOWN, SDLK_DOWN));
    push(finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
    // Drops the two Began events, so that the list below holds what the lifecycle change itself
    // causes.
    game.take();
    EXPECT_EQ(push(app(SDL_APP_WILLENTERBACKGROUND)), SdlInput::Outcome::None);
    push(app(SDL_APP_DIDENTERBACKGROUND));
    push(app(SDL_APP_WILLENTERFOREGROUND));
    push(app(SDL_APP_DIDENTERFOREGROUND));
    // Nothing is still held after coming back: letting go of the key presses nothing.
    push(key(SDL_KEYUP, SDLK_DOWN));
    // The finger and the slide button are cancelled before Background arrives, so the game goes to
    // the background with nothing pressed. The cancelled finger carries position 0, 0 rather than
    // its last one. Four system events make one Background and one Foreground.
    const std::vector<InputEvent> expected = {
        touch(engine::TouchPhase::Cancelled, 1, 0.0f, 0.0f),
        touchAt(engine::TouchPhase::Cancelled, desktop::kSlideButton),
        front::lifecycleEvent(InputEvent::Kind::Background),
        front::lifecycleEvent(InputEvent::Kind::Foreground),
    };
    EXPECT_EQ(game.events, expected) << describe(game.events);
    EXPECT_EQ(push(app(SDL_APP_LOWMEMORY)), SdlInput::Outcome::LowMemory);
    EXPECT_EQ(push(app(SDL_APP_TERMINATING)), SdlInput::Outcome::Terminating);
    EXPECT_EQ(push(app(SDL_QUIT)), SdlInput::Outcome::Quit);
}

TEST_F(SdlInputTest, AGameControllerPluggedInWhileRunningPressesTheButtons) {
    EXPECT_EQ(input.controllerCount(), 0u);
    SDL_Joystick* stick = plugController();
    // The EXPECTs inside plugController do not stop the test, so a null handle is caught here
    // before it is used.
    ASSERT_NE(stick, nullptr);
    EXPECT_EQ(input.controllerCount(), 1u) << "the controller was not taken up";
    const struct {
        SDL_GameControllerButton button;
        std::vector<InputEvent> down;  // what pressing it gives
        std::vector<InputEvent> up;    // and letting go (after a frame)
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_A,
         {touchAt(engine::TouchPhase::Began, desktop::kJumpButton)},
         {touchAt(engine::TouchPhase::Ended, desktop::kJumpButton)}},
        {SDL_CONTROLLER_BUTTON_B,
         {touchAt(engine::TouchPhase::Began, desktop::kSlideButton)},
         {touchAt(engine::TouchPhase::Ended, desktop::kSlideButton)}},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
         {touchAt(engine::TouchPhase::Began, desktop::kSlideButton)},
         {touchAt(engine::TouchPhase::Ended, desktop::kSlideButton)}},
        {SDL_CONTROLLER_BUTTON_X,
         {touchAt(engine::TouchPhase::Began, desktop::kMagnetButton)},
         {touchAt(engine::TouchPhase::Ended, desktop::kMagnetButton)}},
        {SDL_CONTROLLER_BUTTON_Y,
         {touchAt(engine::TouchPhase::Began, desktop::kGiantButton)},
         {touchAt(engine::TouchPhase::Ended, desktop::kGiantButton)}},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
         {touchAt(engine::TouchPhase::Began, desktop::kFlyPropButton)},
         {touchAt(engine::TouchPhase::Ended, desktop::kFlyPropButton)}},
        {SDL_CONTROLLER_BUTTON_START,
         {touchAt(engine::TouchPhase::Began, desktop::kPauseToggle)},
         {touchAt(engine::TouchPhase::Ended, desktop::kPauseToggle)}},
        {SDL_CONTROLLER_BUTTON_BACK, {back(true)}, {back(false)}},
        {SDL_CONTROLLER_BUTTON_GUIDE, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
        pressButton(stick, c.button, true);
        // take empties the list, so what afterFrame and the release add is compared on its own
        // below. That check takes the two together: an Ended may come from either of them, as long
        // as there is just one.
        EXPECT_EQ(game.take(), c.down);
        input.afterFrame(game);
        pressButton(stick, c.button, false);
        EXPECT_EQ(game.take(), c.up);
    }

    // B and the left shoulder together are one slide, down until both are up.
    pressButton(stick, SDL_CONTROLLER_BUTTON_B, true);
    pressButton(stick, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    // The left shoulder still holds the slide, so this release adds nothing and the list has the
    // one Began from B.
    pressButton(stick, SDL_CONTROLLER_BUTTON_B, false);
    EXPECT_EQ(game.take(),
              std::vector<InputEvent>{touchAt(engine::TouchPhase::Began, desktop::kSlideButton)});
    pressButton(stick, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    EXPECT_EQ(game.take(),
              std::vector<InputEvent>{touchAt(engine::TouchPhase::Ended, desktop::kSlideButton)});

    // Unplugged with jump held: the jump button is let go.
    pressButton(stick, SDL_CONTROLLER_BUTTON_A, true);
    game.take();
    SDL_JoystickClose(stick);
    // The removal reaches the input as an event too, so the drain below is what lets go of jump.
    // The touch ends with Ended here, where going to the background gave Cancelled.
    ASSERT_EQ(SDL_JoystickDetachVirtual(joystick_), 0) << SDL_GetError();
    // Tells TearDown that there is nothing left to detach.
    joystick_ = -1;
    drain();
    EXPECT_EQ(game.take(),
              std::vector<InputEvent>{touchAt(engine::TouchPhase::Ended, desktop::kJumpButton)});
    EXPECT_EQ(input.controllerCount(), 0u);
}

TEST(PictureFitTest, TheShapeIsKeptWithBarsAndTheWholePictureReachable) {
    // At 1920 x 1080 the full height allows a width of 1080 * 800 / 480 = 1800, and the 120 pixels
    // left over make two bars of 60. At 800 x 600 the width is the limit, so the bars of 60 are
    // above and below. The size 0 x -5 gives the same fit as 1 x 1, so the picture keeps a side to
    // divide by.
    const struct {
        int w, h;
        front::PictureFit fit;
    } cases[] = {
        {800, 480, {0, 0, 800, 480}},
        {1600, 960, {0, 0, 1600, 960}},
        {1000, 480, {100, 0, 800, 480}},
        {800, 600, {0, 60, 800, 480}},
        {1920, 1080, {60, 0, 1800, 1080}},
        {1, 1, {0, 0, 1, 1}},
        {0, -5, {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const front::PictureFit fit = front::PictureFit::shapeKept(c.w, c.h, 800, 480);
        EXPECT_EQ(fit.x, c.fit.x);
        EXPECT_EQ(fit.y, c.fit.y);
        EXPECT_EQ(fit.width, c.fit.width);
        EXPECT_EQ(fit.height, c.fit.height);
        // The picture's corners are the design area's.
        const engine::Vec2 topLeft =
            fit.toTouchSpace(static_cast<float>(fit.x), static_cast<float>(fit.y), {800, 480});
        // The far corner is one past the last pixel: at 1000 x 480 it is x 900, and 900 less the
        // bar of 100 gives 800 exactly.
        const engine::Vec2 bottomRight =
            fit.toTouchSpace(static_cast<float>(fit.x + fit.width),
                             static_cast<float>(fit.y + fit.height), {800, 480});
        EXPECT_FLOAT_EQ(topLeft.x, 0.0f);
        EXPECT_FLOAT_EQ(topLeft.y, 0.0f);
        EXPECT_FLOAT_EQ(bottomRight.x, 800.0f);
        EXPECT_FLOAT_EQ(bottomRight.y, 480.0f);
    }
    // The phone's exact fit stretches each side on its own.
    const front::PictureFit phone = front::PictureFit::stretched(2400, 1080);
    // Across, 800 / 2400 is a third, so 1200 gives 400; down, 480 / 1080 is four ninths, so 540
    // gives 240. One scale for both would miss one of the two.
    const engine::Vec2 middle = phone.toTouchSpace(1200.0f, 540.0f, {800, 480});
    EXPECT_FLOAT_EQ(middle.x, 400.0f);
    EXPECT_FLOAT_EQ(middle.y, 240.0f);
}

}  // namespace

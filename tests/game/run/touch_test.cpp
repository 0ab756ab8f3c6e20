// The jump and slide buttons by hero state, the button pictures, and the touches that are not
// claimed (props, pause, death, flight).

#include <string>

#include "VXGameSave.h"
#include "engine/Stage.h"
#include "hud/VXGameHud.h"
#include "run_fixture.h"

namespace runtest {
namespace {

using testkit::PrintTo;

enum class Button { Slide, Jump };
// How the hero gets into the state of a case, from running on the ground.
enum class HeroBefore { Running, Jumping, Sliding, Flying, Dead };

class TouchTest : public RunTest {
  protected:
    void startStill(int heroType = 0) {
        seedStore(2, heroType);
        startRun();
        freezeWorld();
        landHero();
        stepSeconds(3.0);
    }
    // Press and release fall within one frame, with no step between, so the hero is still in the
    // air afterwards. Calling it again therefore gives the second jump.
    void jumpOnce() {
        press(control->jumpButton);
        release(control->jumpButton);
    }
    // Expects a hero running on the ground, as startStill leaves him. Sliding keeps its button
    // held, because releasing it would end the slide. Flying and Dead take one step so that the
    // control layer has seen the new state before the button is tried.
    void enter(HeroBefore setup) {
        switch (setup) {
            case HeroBefore::Running:
                break;
            case HeroBefore::Jumping:
                jumpOnce();
                break;
            case HeroBefore::Sliding:
                press(control->slideButton);
                break;
            case HeroBefore::Flying:
                hero->fly(2.0f, false);
                step();
                break;
            case HeroBefore::Dead:
                hero->death();
                step();
                break;
        }
    }
};

struct StateCase {
    const char* name;
    HeroBefore setup;
    Button button;
    bool claimed;
    int stateAfter;  // -1: not checked
    bool pendingSlide;
};

// In the air a slide is claimed but queued, so the hero stays in his jump (0) with pendingSlide
// set. A second jump gives state 2, and a jump out of a slide starts at 0 again. Flying and dead
// heroes refuse both buttons and queue nothing. Death keeps state 8, while the state during flight
// is left unchecked with -1.
const StateCase kStateCases[] = {
    {"RunningSlide", HeroBefore::Running, Button::Slide, true, 6, false},
    {"RunningJump", HeroBefore::Running, Button::Jump, true, 0, false},
    {"JumpingSlideIsQueued", HeroBefore::Jumping, Button::Slide, true, 0, true},
    {"JumpingJumpIsTheAirJump", HeroBefore::Jumping, Button::Jump, true, 2, false},
    {"SlidingSlideAgain", HeroBefore::Sliding, Button::Slide, true, 6, false},
    {"SlidingJump", HeroBefore::Sliding, Button::Jump, true, 0, false},
    {"FlyingSlideIsRefused", HeroBefore::Flying, Button::Slide, false, -1, false},
    {"FlyingJumpIsRefused", HeroBefore::Flying, Button::Jump, false, -1, false},
    {"DeadSlideIsRefused", HeroBefore::Dead, Button::Slide, false, 8, false},
    {"DeadJumpIsRefused", HeroBefore::Dead, Button::Jump, false, 8, false},
};

class ButtonByStateTest : public TouchTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(ButtonByStateTest, ButtonActsByTheHerosState) {
    const StateCase& c = GetParam();
    startStill();
    enter(c.setup);
    engine::Sprite* button = c.button == Button::Slide ? control->slideButton : control->jumpButton;
    engine::Touch touch;
    touch.location = touchPoint(button);
    // Calls the handler itself, because its return value says whether the touch is claimed. No
    // step follows, so the state read below is the direct effect of the press.
    EXPECT_EQ(control->onTouchBegan(&touch), c.claimed);
    if (c.stateAfter >= 0) {
        EXPECT_EQ(hero->getActorState(), c.stateAfter);
    }
    EXPECT_EQ(control->pendingSlide, c.pendingSlide);
}

INSTANTIATE_TEST_SUITE_P(States, ButtonByStateTest, ::testing::ValuesIn(kStateCases),
                         testkit::CaseName());

TEST_F(TouchTest, PressedPicturesShowWhileHeldAndTheNormalOnesComeBackOnRelease) {
    startStill();
    press(control->slideButton);
    EXPECT_TRUE(pictureOf(control->slideButton).ends_with("game/game_hx_0.png"));
    EXPECT_EQ(hero->getActorState(), 6);
    // No frame passes between press and release, so both the picture and the hero's state must
    // change within the touch handling itself.
    release(control->slideButton);
    EXPECT_TRUE(pictureOf(control->slideButton).ends_with("game/game_hx.png"));
    EXPECT_EQ(hero->getActorState(), 4);

    press(control->jumpButton);
    EXPECT_TRUE(pictureOf(control->jumpButton).ends_with("game/game_ty_0.png"));
    release(control->jumpButton);
    EXPECT_TRUE(pictureOf(control->jumpButton).ends_with("game/game_ty.png"));
}

TEST_F(TouchTest, ReleasingATouchFromEmptyScreenEndsASlide) {
    startStill();
    touchBegin(touchPoint(control->slideButton), 0);
    ASSERT_EQ(hero->getActorState(), 6);
    // A point with no button under it. A touch there is still claimed, which makes two together
    // with the finger on the slide button.
    const engine::Vec2 empty(400.0f, 200.0f);
    touchBegin(empty, 1);
    EXPECT_EQ(claimedTouches(), 2u);
    // The slide ends although the first finger is still on its button: the release of a claimed
    // touch ends it, wherever that touch began.
    touchEnd(empty, 1);
    EXPECT_EQ(hero->getActorState(), 4);
}

TEST_F(TouchTest, APropButtonTouchIsNotClaimedSoItsReleaseLeavesTheSlide) {
    startStill();
    touchBegin(touchPoint(control->slideButton), 0);
    ASSERT_EQ(hero->getActorState(), 6);
    // The claimed count stays at 1, the slide finger alone. An unclaimed touch has its release
    // ignored by the control layer too, so the slide and its pressed picture both stay.
    touchBegin(touchPoint(control->prop1Button), 1);
    EXPECT_EQ(claimedTouches(), 1u);
    touchEnd(touchPoint(control->prop1Button), 1);
    EXPECT_EQ(hero->getActorState(), 6);
    EXPECT_TRUE(pictureOf(control->slideButton).ends_with("game/game_hx_0.png"));
}

TEST_F(TouchTest, CancelledTouchEndsTheSlideButKeepsThePressedPicture) {
    startStill();
    touchBegin(touchPoint(control->slideButton), 0);
    ASSERT_EQ(hero->getActorState(), 6);
    // Cancelling takes another path than a release: it ends the slide, but putting the normal
    // picture back belongs to the release.
    engine::Stage::instance().events().cancelAllTouches();
    step();
    EXPECT_EQ(hero->getActorState(), 4);
    EXPECT_TRUE(pictureOf(control->slideButton).ends_with("game/game_hx_0.png"));
}

TEST_F(TouchTest, GlidingHeroJumpsTwiceThenGlidesWhileHeldAndFallsOnRelease) {
    // Hero type 2 is the one that glides. His first two presses are ordinary jumps, and the third
    // turns into the glide, state 9.
    startStill(2);
    jumpOnce();
    EXPECT_EQ(hero->getJumpCount(), 1);
    jumpOnce();
    EXPECT_EQ(hero->getJumpCount(), 2);
    press(control->jumpButton);
    EXPECT_EQ(hero->getActorState(), 9);
    EXPECT_FLOAT_EQ(hero->getActorGravity(), 100.0f);
    // Gravity has to stay at 100 for as long as the button is held, not just in the frame of the
    // press. Releasing it brings back 3500, and the hero drops.
    step(20);
    EXPECT_FLOAT_EQ(hero->getActorGravity(), 100.0f);
    release(control->jumpButton);
    EXPECT_FLOAT_EQ(hero->getActorGravity(), 3500.0f);
}

TEST_F(TouchTest, GlidingHeroSlidesAtOnce) {
    startStill(2);
    jumpOnce();
    jumpOnce();
    press(control->jumpButton);
    release(control->jumpButton);
    // The third press was let go, so the hero was falling. Pressing again in the same air time
    // brings the glide back, and this time it is held.
    press(control->jumpButton);
    ASSERT_EQ(hero->getActorState(), 9);
    // A second finger, while the first still holds the jump button. From a glide the slide begins
    // at once and leaves nothing queued, unlike a slide asked for during a plain jump.
    touchBegin(touchPoint(control->slideButton), 1);
    EXPECT_EQ(hero->getActorState(), 6);
    EXPECT_FALSE(control->pendingSlide);
}

TEST_F(TouchTest, NothingIsClaimedWhileTheHudIsPaused) {
    startStill();
    // The pause is set on the HUD alone, and the hero is on the ground and able to jump. The
    // unclaimed touch therefore shows that the control layer asks the HUD before it takes a touch.
    control->getGameHud()->setIsPause(true);
    touchBegin(touchPoint(control->jumpButton));
    EXPECT_EQ(claimedTouches(), 0u);
    EXPECT_EQ(hero->getActorState(), 4);
}

}  // namespace
}  // namespace runtest

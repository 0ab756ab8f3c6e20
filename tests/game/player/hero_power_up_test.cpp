// Flight and giant form: their timings, the map boost, the drop and protection second after a
// flight, the warning blink, and how the two meet.

#include <algorithm>
#include <limits>

#include "GameData.h"
#include "StepOrder.h"
#include "engine/Actions.h"
#include "engine/Armature.h"
#include "hero_track.h"

namespace herotest {
namespace {

constexpr float kFrameTime = 1.0f / 60.0f;

class HeroPowerUpTest : public HeroOnRoad {
  protected:
    // The blink is the action tagged 11 on the armature; the flight is the one tagged 12 on the
    // hero itself.
    bool blinking() { return hero->getArmature()->getActionByTag(11) != nullptr; }

    // Steps until `done` holds; the frames it took, or -1 after `limit` frames.
    template <typename Done>
    int framesUntil(Done done, int limit) {
        // It steps before it asks, so a condition that already holds is reported as 1, never 0.
        for (int i = 1; i <= limit; ++i) {
            step();
            if (done()) {
                return i;
            }
        }
        return -1;
    }
};

// The map sets the boost and the hero type sets the drop. A gold area boosts for 2.5 s instead of
// 4, by 200, or by 300 in mode 2; hero type 2 leaves the flight at 475, types 0 and 1 at 450.
struct FlightCase {
    const char* name;
    int heroType;
    int mode;
    bool superMode;
    int boost;            // 0: SUPER_SPEED
    float boostDuration;  // seconds from the end of the rise
    float dropSpeed;
};

TEST_F(HeroPowerUpTest, AFlightItemLiftsBoostsAndDropsTheHeroProtected) {
    const FlightCase cases[] = {
        {"normal map", 0, 0, false, 0, 4.0f, 450.0f},
        {"normal map, bounty mode", 1, 2, false, 0, 4.0f, 450.0f},
        {"gold area", 2, 0, true, 200, 2.5f, 475.0f},
        {"gold area, bounty mode", 0, 2, true, 300, 2.5f, 450.0f},
    };
    for (const FlightCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Mode, gold area and speed are set before the item is touched, because the boost depends
        // on them.
        g_nCurMode = c.mode;
        map->setSuperMode(c.superMode);
        // The boosted speed is checked below as an exact sum, so each round has to start from the
        // base speed.
        map->setSpeed(static_cast<float>(BASE_SPEED));
        standing(c.heroType);
        VXBox* item = addBox(13, hero->getPosition());
        clearSounds();
        step();
        EXPECT_TRUE(item->getIsRemove());
        EXPECT_EQ(soundCount(5), 1);
        EXPECT_EQ(soundCount(6), 1);
        EXPECT_TRUE(hero->getIsFlying());
        EXPECT_EQ(hero->getActorState(), 5);
        EXPECT_EQ(currentAnimation(hero), "fly");
        // Without gravity the hero keeps its height until the flight ends.
        EXPECT_EQ(hero->getActorGravity(), 0.0f);
        EXPECT_EQ(hero->getFlyDuration(), 4.0f);
        ASSERT_NE(hero->getActionByTag(12), nullptr);

        // The rise: y 300 in 0.3 s, then the boost.
        step(18);
        // 18 frames of 1/60 s are the 0.3 s of the rise; the boost is looked for one frame later.
        EXPECT_NEAR(hero->getPositionY(), 300.0f, 1e-3);
        step();
        const float boost = static_cast<float>(c.boost != 0 ? c.boost : SUPER_SPEED);
        EXPECT_EQ(map->getSpeed(), static_cast<float>(BASE_SPEED) + boost);
        // Frame by frame from here: when the boost ends and when the flight does.
        int frame = 19;
        // -1 means the boost has not ended yet. The frame count starts at 19, the 18 frames of the
        // rise and the one that brought the boost.
        int boostEnd = -1;
        // The limit of 300 frames is 5 s, past the expected 4.3 s, so a flight that never ends
        // fails the test instead of hanging it.
        while (hero->getIsFlying() && frame < 300) {
            step();
            ++frame;
            if (boostEnd < 0 && map->getSpeed() == static_cast<float>(BASE_SPEED)) {
                boostEnd = frame;
            }
            // The height is checked only while the flight lasts, because in its last frame the
            // hero is already dropping.
            if (hero->getIsFlying()) {
                ASSERT_NEAR(hero->getPositionY(), 300.0f, 1e-3) << "frame " << frame;
            }
        }
        ASSERT_FALSE(hero->getIsFlying());
        // In a gold area this is 0.3 + 2.5 = 2.8 s, about frame 168, while the flight goes on to
        // about frame 258. On a normal map both end together at 4.3 s.
        EXPECT_NEAR(static_cast<float>(boostEnd) * kFrameTime, 0.3f + c.boostDuration,
                    2.5f * kFrameTime);
        EXPECT_NEAR(static_cast<float>(frame) * kFrameTime, 4.3f, 2.5f * kFrameTime);
        // This frame's gravity step has already run once.
        EXPECT_NEAR(hero->getSpeed(), c.dropSpeed - 3500.0f * kFrameTime, 1e-2);
        EXPECT_EQ(hero->getActorGravity(), 3500.0f);
        EXPECT_EQ(hero->getActorState(), 0);
        EXPECT_EQ(currentAnimation(hero), "jump");
        // With the count at zero the hero has its air jumps available during the drop.
        EXPECT_EQ(hero->getJumpCount(), 0);
        EXPECT_EQ(hero->getActionByTag(12), nullptr);

        // One second protected and blinking, at the normal size.
        EXPECT_TRUE(hero->getIsHuge());
        EXPECT_TRUE(blinking());
        EXPECT_FLOAT_EQ(hero->getArmature()->getScaleX(), 0.4f);
        EXPECT_NEAR(hero->getContentSize().height, kHeroHeight, 1e-3);
        VXBox* plane = addBox(7, hero->getPosition());
        step();
        EXPECT_TRUE(plane->getIsRemove());
        EXPECT_EQ(hero->getHp(), 1);
        // With the plane's frame this makes 55 frames of protection, still inside the second; the
        // next 0.1 s brings it to 61, just past it.
        stepSeconds(0.9);
        EXPECT_TRUE(hero->getIsHuge());
        stepSeconds(0.1);
        EXPECT_FALSE(hero->getIsHuge());
        EXPECT_FALSE(blinking());
        EXPECT_EQ(hero->getArmature()->getColor(), engine::colors::white);
        // Sound 13 marks the end of a real giant form, so the protected second has to end without
        // it.
        EXPECT_EQ(soundCount(13), 0);

        hero->removeFromParent();
        // The map outlives this hero, and an action left on it would run on into the next round.
        map->stopAllActions();
    }
}

TEST_F(HeroPowerUpTest, ASecondFlightGoesOnUnlessForced) {
    struct Case {
        bool force;
        float ends;  // seconds after the first flight began
    };
    // Unforced, the first flight keeps its own end at 4.3 s. Forced, a new rise and 2.5 s start at
    // the one-second mark, which gives 3.8 s.
    const Case cases[] = {{false, 4.3f}, {true, 1.0f + 0.3f + 2.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.force);
        standing();
        hero->fly(4.0f, false);
        step(60);
        clearSounds();
        hero->fly(2.5f, c.force);
        // The duration reads 2.5 even when the call was not forced and the first flight runs on,
        // so it does not tell when the flight will end.
        EXPECT_EQ(hero->getFlyDuration(), 2.5f);
        EXPECT_EQ(soundCount(6), 1);
        const int frames = framesUntil([&] { return !hero->getIsFlying(); }, 400);
        ASSERT_GT(frames, 0);
        // The 60 frames before the second call are added back, because the expected end is counted
        // from the first flight.
        EXPECT_NEAR(1.0f + static_cast<float>(frames) * kFrameTime, c.ends, 2.5f * kFrameTime);
        hero->removeFromParent();
        map->stopAllActions();
    }
}

TEST_F(HeroPowerUpTest, GiantFormGrowsBlinksAndEndsOnTime) {
    standing();
    hero->showDefense();
    clearSounds();
    hero->huge(5.0f);
    EXPECT_TRUE(hero->getIsHuge());
    // The normal scale of 0.4 times 1.5; the collision size grows by the same factor.
    EXPECT_FLOAT_EQ(hero->getArmature()->getScaleX(), 0.6f);
    EXPECT_NEAR(hero->getContentSize().width, kHeroWidth * 1.5f, 1e-3);
    EXPECT_NEAR(hero->getContentSize().height, kHeroHeight * 1.5f, 1e-3);
    // A second giant item while giant is spent without effect.
    hero->huge(5.0f);
    EXPECT_FLOAT_EQ(hero->getArmature()->getScaleX(), 0.6f);

    // It stands on the road at its new size.
    stepSeconds(1.0);
    EXPECT_TRUE(hero->getIsOnLand());
    EXPECT_NEAR(heroBottom(), kRoadTop[0] - 1.5f, 0.5f);

    // This reaches 3.9 s, just before the last second of the form, and the next 0.2 s reaches 4.1
    // s, just inside it.
    stepSeconds(2.9);
    EXPECT_FALSE(blinking());
    stepSeconds(0.2);
    EXPECT_TRUE(blinking());
    EXPECT_TRUE(hero->getIsHuge());
    // The blink swings between red and white every 0.07 s.
    int leastGreen = 255;
    int mostGreen = 0;
    // 12 frames are 0.2 s, nearly three swings of 0.07 s, so both ends of the blink come by. The
    // limits of 60 and 200 leave room for frames that miss the exact extremes.
    for (int i = 0; i < 12; ++i) {
        step();
        const engine::Color3 tint = hero->getArmature()->getColor();
        EXPECT_EQ(tint.r, 255);
        EXPECT_EQ(tint.g, tint.b);
        leastGreen = std::min(leastGreen, static_cast<int>(tint.g));
        mostGreen = std::max(mostGreen, static_cast<int>(tint.g));
    }
    EXPECT_LT(leastGreen, 60);
    EXPECT_GT(mostGreen, 200);
    // About 4.9 s have now passed, so the form still holds; the 0.15 s further down goes past 5 s
    // and ends it.
    stepSeconds(0.6);
    EXPECT_TRUE(hero->getIsHuge());
    EXPECT_EQ(soundCount(13), 0);
    stepSeconds(0.15);
    EXPECT_FALSE(hero->getIsHuge());
    EXPECT_FALSE(blinking());
    EXPECT_EQ(soundCount(13), 1);
    EXPECT_EQ(hero->getArmature()->getColor(), engine::colors::white);
    EXPECT_FLOAT_EQ(hero->getArmature()->getScaleX(), 0.4f);
    EXPECT_NEAR(hero->getContentSize().width, kHeroWidth, 1e-3);
    EXPECT_NEAR(hero->getContentSize().height, kHeroHeight, 1e-3);
    // The shield glow follows the normal size again.
    EXPECT_NEAR(hero->getGlowSprite()->getPositionX(), kHeroWidth * 0.75f, 1e-3);
    EXPECT_NEAR(hero->getGlowSprite()->getScaleX(), kHeroHeight / 100.0f + 0.2f, 1e-4);
}

TEST_F(HeroPowerUpTest, GiantFormBlinksThroughItsLastSecond) {
    struct Case {
        float duration;
        float blinkFrom;
        float endsAt;
    };
    // The blink starts one second before the end, so 2 s blinks from 1 s. A form shorter than a
    // second blinks from the start, and a negative or NaN duration counts as zero and ends at
    // once.
    const Case cases[] = {
        {5.0f, 4.0f, 5.0f},
        {2.0f, 1.0f, 2.0f},
        {0.5f, 0.0f, 0.5f},
        {-3.0f, 0.0f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        standing();
        hero->huge(c.duration);
        int blinkFrame = -1;
        int endFrame = -1;
        for (int frame = 1; frame <= 400 && endFrame < 0; ++frame) {
            step();
            // A form with no length may end before a blink is seen, so its end also counts as the
            // start of the blink.
            if (blinkFrame < 0 && (blinking() || !hero->getIsHuge())) {
                blinkFrame = frame;
            }
            if (!hero->getIsHuge()) {
                endFrame = frame;
            }
        }
        ASSERT_GT(endFrame, 0);
        EXPECT_NEAR(static_cast<float>(blinkFrame) * kFrameTime, c.blinkFrom, 2.5f * kFrameTime);
        EXPECT_NEAR(static_cast<float>(endFrame) * kFrameTime, c.endsAt, 2.5f * kFrameTime);
        EXPECT_FLOAT_EQ(hero->getArmature()->getScaleX(), 0.4f);
        hero->removeFromParent();
    }
}

TEST_F(HeroPowerUpTest, ASlidingHeroKeepsTheLowBoxWhileGrowingAndShrinking) {
    standing();
    hero->slide();
    step(30);
    hero->huge(5.0f);
    EXPECT_NEAR(hero->getContentSize().width, kHeroWidth * 1.5f, 1e-3);
    // Sliding halves the height and growing multiplies it by 1.5, so both together give three
    // quarters of the standing height at one and a half times the width.
    EXPECT_NEAR(hero->getContentSize().height, kHeroHeight * 1.5f / 2.0f, 1e-3);
    hero->slideOver();
    EXPECT_NEAR(hero->getContentSize().height, kHeroHeight * 1.5f, 1e-3);
    hero->slide();
    // The slide goes on until slideOver is called, so the hero is still in state 6 when the giant
    // form ends and must shrink to the low box, not the standing one.
    stepSeconds(5.1);
    ASSERT_FALSE(hero->getIsHuge());
    EXPECT_EQ(hero->getActorState(), 6);
    EXPECT_NEAR(hero->getContentSize().width, kHeroWidth, 1e-3);
    EXPECT_NEAR(hero->getContentSize().height, kHeroHeight / 2.0f, 1e-3);
}

TEST_F(HeroPowerUpTest, AFlightEndingInGiantFormAddsNoProtectionSecond) {
    standing();
    hero->huge(5.0f);
    hero->fly(1.0f, false);
    const int frames = framesUntil([&] { return !hero->getIsFlying(); }, 120);
    ASSERT_GT(frames, 0);
    EXPECT_NEAR(static_cast<float>(frames) * kFrameTime, 1.3f, 2.5f * kFrameTime);
    EXPECT_TRUE(hero->getIsHuge());
    // The giant form is only 1.3 s old here, so a blink could come only from a protection second.
    EXPECT_FALSE(blinking());
    EXPECT_FLOAT_EQ(hero->getArmature()->getScaleX(), 0.6f);

    // The giant form ends on its own schedule, with nothing after it.
    stepSeconds(5.0 - 1.3 - 0.1);
    EXPECT_TRUE(hero->getIsHuge());
    stepSeconds(0.15);
    EXPECT_FALSE(hero->getIsHuge());
    // This runs to about 6.5 s, long enough to show a protection second put off until after the
    // giant form.
    stepSeconds(1.5);
    EXPECT_FALSE(hero->getIsHuge());
    EXPECT_FALSE(blinking());
}

TEST_F(HeroPowerUpTest, AGiantItemDuringTheProtectionSecondIsLost) {
    standing();
    hero->fly(1.0f, false);
    ASSERT_GT(framesUntil([&] { return !hero->getIsFlying(); }, 120), 0);
    ASSERT_TRUE(hero->getIsHuge());
    // The protected second already holds the flag a giant form would set, so the item is used up
    // without growing the hero or adding time.
    VXBox* item = addBox(14, hero->getPosition());
    step();
    EXPECT_TRUE(item->getIsRemove());
    EXPECT_FLOAT_EQ(hero->getArmature()->getScaleX(), 0.4f);
    stepSeconds(1.0);
    EXPECT_FALSE(hero->getIsHuge());
}

TEST_F(HeroPowerUpTest, ARevivedHeroFliesBackIn) {
    standing();
    hero->setPosition(250.0f, -60.0f);
    step();
    ASSERT_EQ(hero->getActorState(), 8);

    // What the revival does with the hero.
    hero->setPosition(275.0f, 340.0f);
    // The state is first taken out of 8 by plain assignment, and only then is the flying state 5
    // asked for through updateState.
    hero->setActorState(4);
    hero->updateState(5, true);
    hero->fly(2.0f, false);
    // Hit points stop at the type's most, so this leaves exactly 1 whether or not the fall had
    // used the point up.
    hero->updateHp(1);
    hero->scheduleUpdate(step_order::kHero);
    EXPECT_EQ(hero->getActorState(), 5);
    EXPECT_EQ(currentAnimation(hero), "fly");
    step(20);
    EXPECT_NEAR(hero->getPositionY(), 300.0f, 1e-3);
    // It drifts back towards its running x meanwhile.
    map->setSpeed(450.0f);
    step(10);
    EXPECT_LT(hero->getPositionX(), 275.0f);
    const int frames = framesUntil([&] { return !hero->getIsFlying(); }, 200);
    ASSERT_GT(frames, 0);
    // The 20 and 10 frames stepped above belong to the flight too; 2.3 s is 0.3 of rise and 2 of
    // flight.
    EXPECT_NEAR(static_cast<float>(frames + 30) * kFrameTime, 2.3f, 2.5f * kFrameTime);
    EXPECT_EQ(hero->getActorState(), 0);
    EXPECT_TRUE(hero->getIsHuge());
    // It lands and runs again.
    stepSeconds(1.5);
    EXPECT_TRUE(hero->getIsOnLand());
    EXPECT_EQ(hero->getActorState(), 4);
    EXPECT_EQ(hero->getHp(), 1);
}

}  // namespace
}  // namespace herotest

/*
 * Plays a run forward on plain structs, one frame per stepFrame call. The finger change comes
 * first, then expiring boosts and giant form, the boxes' scroll, the speed ramp, the hero's own
 * step and last a slide left pending. Hero, Motion and the box list hold the state between frames,
 * while StepEvents collects what a step did to the boxes and the hero. The snapshot functions,
 * mapMotion and PowerClock supply the starting values from the live game.
 */
#include "HeroSim.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "GameData.h"
#include "engine/Armature.h"
#include "engine/Finite.h"
#include "player/VXActor.h"
#include "player/VXActorData.h"
#include "run/VXControlLayer.h"
#include "world/VXBox.h"
#include "world/VXWorldTables.h"

namespace desktop::sim {

bool hasBurst(int type) {
    const world::BoxTypeInfo* info = world::boxTypeInfo(type);
    return info != nullptr && info->effect >= 0;
}

// An id is listed once, so marking the same box again in a step uses no second slot.
void markRemoved(StepEvents& events, const Box& box) {
    for (int i = 0; i < events.removedCount; ++i) {
        if (events.removed[i] == box.id) {
            return;
        }
    }
    if (events.removedCount < static_cast<int>(std::size(events.removed))) {
        events.removed[events.removedCount++] = box.id;
    }
}

bool removedThisStep(const StepEvents& events, const Box& box) {
    for (int i = 0; i < events.removedCount; ++i) {
        if (events.removed[i] == box.id) {
            return true;
        }
    }
    return false;
}

// In giant form nothing is reported either, as the return comes before events.hit is set. A shield
// absorbs the whole hit; otherwise hit points stop at 0, and endStep turns that 0 into death.
void takeHit(Hero& hero, StepEvents& events, const Box& box) {
    if (hero.huge) {
        return;
    }
    events.hit = true;
    events.hitBy = box.type;
    events.troubleId = box.id;
    if (hero.shield) {
        hero.shield = false;
    } else {
        hero.hp = hero.hp - 1 < 0 ? 0 : hero.hp - 1;
    }
}

bool collideWithGift(Hero& hero, const Box& box, StepEvents& events) {
    const int type = box.type;
    if (type == world::kBoxDistanceBanner || type == world::kBoxBestBanner) {
        return true;
    }
    if (hero.flying && type > world::kBoxGoldRoad) {
        markRemoved(events, box);
        return true;
    }
    // There is no return here: a smashed solid box goes on to the default case and yields false,
    // so the contact pass still resolves against it in this step.
    if (hero.huge && type > world::kBoxGoldRoad && type != world::kBoxSpring) {
        markRemoved(events, box);
    }
    switch (type) {
        case world::kBoxCoin:
        case world::kBoxMagnetProp:
        case world::kBoxGem:
            markRemoved(events, box);
            events.score += world::boxScore(type);
            return true;
        case world::kBoxFlightProp:
            markRemoved(events, box);
            events.score += world::boxScore(type);
            events.flightProp = true;
            // The flight itself is not played: it is reported, the hero only stops colliding.
            hero.gravity = 0.0f;
            hero.speed = 0.0f;
            hero.flying = true;
            updateState(hero, kHeroFlying, false);
            return true;
        case world::kBoxGiantProp:
            markRemoved(events, box);
            events.score += world::boxScore(type);
            // The length is counted at a fixed 60 frames a second, whatever frame time the step
            // itself uses.
            huge(hero, framesFor(kGiantPropSeconds, static_cast<float>(1.0 / 60.0)));
            return true;
        case world::kBoxShieldProp:
            markRemoved(events, box);
            events.score += world::boxScore(type);
            hero.shield = true;
            return true;
        case world::kBoxPlane:
            markRemoved(events, box);
            takeHit(hero, events, box);
            return true;
        default:
            return false;
    }
}

void gravityStep(Hero& hero, float dt) {
    const float t = dt >= kLongFrame ? kLongFrameStep : engine::usableSeconds(dt);
    if (hero.ignoreGravity) {
        return;
    }
    // onLand comes from the previous step's contact pass. That pass leaves the hero one pixel
    // inside the road, so a resting hero keeps touching it without being moved here.
    if (hero.onLand) {
        hero.speed = 0.0f;
        hero.jumpCount = 0;
        updateState(hero, kHeroRunning, false);
        return;
    }
    const float speed = hero.speed;
    const float gravity = hero.gravity;
    // The position uses the speed from before this frame's loss. With speed 600, gravity 1200 and
    // t 0.5 the hero rises 300 - 150 = 150 and ends at speed 0.
    hero.pos.y = hero.pos.y + speed * t - gravity * 0.5f * t * t;
    hero.speed = speed - gravity * t;
}

// The edges were read before the step, so a hero that crosses one now is parked or killed at the
// end of the next step. Parking turns gravity off until a step begins with the hero back within
// the sides.
void endStep(Hero& hero, const EdgesBefore& edges, float screenWidth) {
    if (edges.offScreen) {
        hero.ignoreGravity = true;
        float x = hero.pos.x;
        if (x < -kParkMargin) {
            x = -kParkMargin;
        } else if (x > screenWidth + kParkMargin) {
            x = screenWidth + kParkMargin;
        }
        hero.pos = engine::Vec2(x, kParkY);
    } else {
        hero.ignoreGravity = false;
    }
    if (edges.fellOff) {
        hero.hp = 0;
    }
    if (hero.hp == 0) {
        updateState(hero, kHeroDead, false);
        // Set directly as well, so death holds even if updateState turns the change down.
        hero.dead = true;
    }
}

engine::Rect boxRect(const Box& box) {
    return VXBox::collisionRect(box.type, centredBounds(box.pos, box.size));
}

// hugeFrames stays 0 here, and actionStep never ends a giant form whose count is 0; the frames
// left can be had from PowerClock::hugeFramesLeft. An unknown hero type falls back to the first
// row of kHeroTypes.
Hero snapshotHero(const VXActor& actor, const VXControlLayer* control) {
    Hero hero;
    hero.pos = actor.getPosition();
    hero.size = actor.getContentSize();
    hero.speed = actor.getSpeed();
    hero.gravity = actor.getActorGravity();
    hero.jumpCount = actor.getJumpCount();
    hero.maxJumps = actor.getMaxJumpTimes();
    hero.baseJump = actor.getBaseJumpHigh();
    hero.state = actor.getActorState();
    hero.hp = actor.getHp();
    hero.type = actor.getType();
    hero.onLand = actor.getIsOnLand();
    hero.onBlock = actor.getIsOnBlock();
    hero.ignoreGravity = actor.getIsIgnoreGravity();
    hero.flying = actor.getIsFlying();
    hero.huge = actor.getIsHuge();
    hero.shield = actor.getIsWithDefense();
    hero.dead = hero.state == kHeroDead;
    hero.maxLeftX = actor.getMaxLeftPosX();
    const VXHeroType* row = heroTypeRow(hero.type);
    const VXHeroType& type = row != nullptr ? *row : kHeroTypes[0];
    hero.maxHp = type.hp;
    hero.widthFactor = type.collideWidthFactor;
    hero.heightFactor = type.collideHeightFactor;
    hero.typeScale = type.armatureScale;
    if (const engine::Armature* armature = actor.getArmature()) {
        hero.art = armature->getContentSize();
        hero.armatureScale = armature->getScaleX();
    }
    // The actor reports huge for the protection after a flight too; only the real giant form has
    // an armature larger than its type's scale.
    hero.hugeScaled = hero.huge && hero.armatureScale > hero.typeScale;
    if (control != nullptr) {
        hero.pendingSlide = control->pendingSlide;
    }
    return hero;
}

Box snapshotBox(const VXBox& box, uint32_t id) {
    Box out;
    out.pos = box.getPosition();
    out.size = box.getContentSize();
    out.type = box.getType();
    out.speedScale = box.getSpeedScale();
    out.pervious = box.getIsPervious();
    out.id = id;
    return out;
}

// Only kind 1, the slide, halves the height. Art 200 high at scale 0.5 and factor 0.8 gives 80, or
// 40 when sliding. The position is the box's centre and does not change, so the lower edge rises
// by 20.
void changeContentSize(Hero& hero, int kind) {
    const float width = hero.art.width * hero.armatureScale * hero.widthFactor;
    float height = hero.art.height * hero.armatureScale * hero.heightFactor;
    if (kind == 1) {
        height /= 2.0f;
    }
    hero.size = engine::Size(width, height);
}

// A change refused by heroTakesState leaves size, speed and gravity alone too. Glide gravity
// outlasts the gliding state: it stays until applyInput sees a finger lifted or the contact pass
// restores it.
void updateState(Hero& hero, int state, bool force) {
    if (!heroTakesState(hero.state, state, force)) {
        return;
    }
    changeContentSize(hero, state == kHeroSliding ? 1 : 0);
    hero.state = state;
    if (state == kHeroDead) {
        hero.dead = true;
    } else if (state == kHeroGliding) {
        hero.speed = 0.0f;
        hero.gravity = kHeroGlideGravity;
    }
}

void jump(Hero& hero, float speed) {
    if (hero.flying) {
        return;
    }
    // A vertical speed of exactly 0 passes whatever the jump count; the contact pass relies on
    // this by zeroing the speed before a bounce or spring launch.
    if (!(hero.speed == 0.0f || hero.jumpCount < hero.maxJumps)) {
        return;
    }
    // Speed 0 means the player's own jump, weaker with each one already made: with a base of 800
    // and a loss of 100 the launches are 800, 700, 600. Any other speed is a launch from a box and
    // resets the count, which gives the air jumps back.
    if (speed == 0.0f) {
        hero.speed = static_cast<float>(hero.baseJump - kAirJumpLoss * hero.jumpCount);
        ++hero.jumpCount;
    } else {
        hero.speed = speed;
        hero.jumpCount = 0;
    }
    hero.onLand = false;
    if (hero.jumpCount >= 3) {
        updateState(hero, kHeroJumpThird, false);
    } else if (hero.jumpCount == 2) {
        updateState(hero, kHeroJumpSecond, false);
    } else {
        updateState(hero, kHeroJump, false);
    }
}

void huge(Hero& hero, int frames) {
    // A second prop during giant form or protection does not lengthen it.
    if (hero.huge) {
        return;
    }
    hero.huge = true;
    hero.hugeScaled = true;
    hero.hugeFrames = frames;
    hero.armatureScale = hero.typeScale * kHugeScale;
    changeContentSize(hero, hero.state == kHeroSliding ? 1 : 2);
}

bool inputPossible(const Hero& hero, Input input) {
    switch (input) {
        case Input::None:
            return true;
        case Input::JumpDown:
            return !hero.jumpHeld;
        case Input::JumpUp:
            return hero.jumpHeld;
        case Input::SlideDown:
            return !hero.slideHeld;
        case Input::SlideUp:
            return hero.slideHeld;
    }
    return false;
}

void applyInput(Hero& hero, Input input) {
    if (!inputPossible(hero, input) || input == Input::None) {
        return;
    }
    const bool down = input == Input::JumpDown || input == Input::SlideDown;
    bool& finger =
        input == Input::JumpDown || input == Input::JumpUp ? hero.jumpHeld : hero.slideHeld;
    if (down) {
        // Refused touches (dead, flying) are not claimed: the finger is down but its release
        // reaches nobody.
        if (hero.dead || hero.flying) {
            return;
        }
        finger = true;
        if (input == Input::SlideDown) {
            // In the air the slide is only noted; controlStep starts it once the hero runs.
            if (hero.state == kHeroJump || hero.state == kHeroJumpThird ||
                hero.state == kHeroJumpSecond) {
                hero.pendingSlide = true;
            } else if (!hero.flying) {
                updateState(hero, kHeroSliding, false);
            }
        } else if (hero.type == kGliderHero && hero.jumpCount == 2 &&
                   hero.gravity != kHeroGlideGravity) {
            // For the glider, a jump press after its second jump opens the glide instead of
            // spending another jump.
            updateState(hero, kHeroGliding, false);
        } else {
            jump(hero, 0.0f);
        }
        return;
    }
    finger = false;
    if (hero.flying) {
        return;
    }
    // Lifting either finger ends a slide, and likewise the glide's gravity below.
    if (hero.state == kHeroSliding) {
        updateState(hero, kHeroRunning, true);
    }
    if (hero.type == kGliderHero && hero.gravity == kHeroGlideGravity) {
        hero.gravity = kHeroGravity;
    }
}

void heroStep(Hero& hero, const BoxView& boxes, Motion& motion, float dt, float screenWidth,
              StepEvents& events) {
    if (hero.dead) {
        return;
    }
    // The contact pass multiplies by dt unchecked, so a NaN here would spread into the hero's
    // position.
    if (!std::isfinite(dt) || dt < 0.0f) {
        dt = 0.0f;
    }
    Unwatched watch;
    const EdgesBefore edges = edgesBefore(hero, screenWidth, watch);
    gravityStep(hero, dt);
    contactPass(hero, boxes, motion, dt, events, watch);
    endStep(hero, edges, screenWidth);
}

Motion mapMotion(float speed, int mode, uint64_t boostFrame, uint64_t nextFrame, float dt) {
    Motion motion;
    motion.speed = speed;
    motion.baseSpeed = static_cast<float>(BASE_SPEED);
    motion.springBoost =
        static_cast<float>(mode == kModeBounty ? kSpringBoostBounty : kSpringBoost);
    if (boostFrame > 0) {
        // With a boost of 60 frames started in frame 100, frame 101 still has 60 left and frame
        // 111 has 60 - (111 - 100 - 1) = 50. The signed casts keep the subtraction from wrapping.
        const int64_t left =
            framesFor(kSpringBoostSeconds, dt) -
            (static_cast<int64_t>(nextFrame) - static_cast<int64_t>(boostFrame) - 1);
        motion.boostFrames = left > 0 ? static_cast<int>(left) : 0;
    }
    return motion;
}

void extraSpeed(Motion& motion, int frames, float extra) {
    // Going back to the base first keeps boosts from stacking: at base 450 with a boost of 200
    // running, another 200 gives 650, not 850.
    if (motion.boostFrames > 0) {
        motion.speed = motion.baseSpeed;
    }
    motion.speed += extra;
    motion.boostFrames = frames;
}

void actionStep(Hero& hero, Motion& motion) {
    // A count of 1 runs out in this very frame, before the boxes scroll; a count of 0 means
    // nothing is running and is left alone.
    if (motion.boostFrames > 0 && --motion.boostFrames == 0) {
        motion.speed = motion.baseSpeed;
    }
    if (hero.hugeFrames > 0 && --hero.hugeFrames == 0 && hero.huge) {
        hero.huge = false;
        hero.hugeScaled = false;
        hero.armatureScale = hero.typeScale;
        changeContentSize(hero, hero.state == kHeroSliding ? 1 : 0);
    }
}

// The last increment may pass the ceiling by less than one ramp step, and the next call sets it
// back. A boosted speed at or above the ceiling is brought down to it as well.
void rampSpeed(Motion& motion) {
    if (motion.speed < world::kSpeedCeiling) {
        motion.speed += world::kSpeedRampPerFrame;
    } else {
        motion.speed = world::kSpeedCeiling;
    }
}

void controlStep(Hero& hero) {
    if (hero.state == kHeroRunning && hero.pendingSlide) {
        if (!hero.flying) {
            updateState(hero, kHeroSliding, false);
        }
        hero.pendingSlide = false;
    }
}

void scrollBoxes(std::vector<Box>& boxes, const Motion& motion, float dt) {
    // A NaN fails the comparison and counts as 0, so no box position is spoiled.
    dt = dt >= 0.0f ? std::min(dt, world::kMaxFrameTime) : 0.0f;
    const float d = motion.speed * dt;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        Box& box = boxes[i];
        box.pos.x = box.pos.x - d * box.speedScale;
        // At speed 450 and 1/60 s a box of scale 1 moves 7.5: one 100 wide centred at -45 goes to
        // -52.5, its right edge is at -2.5, and it is dropped. The survivors close up in order,
        // which matters because the contact pass depends on array order.
        if (box.pos.x + box.size.width / 2.0f > 0.0f) {
            boxes[kept++] = box;
        }
    }
    boxes.resize(kept);
}

// The ramp runs between the scroll and the hero's step, so boxes move at the old speed while the
// hero's drift uses the new one. Taken boxes stay in `boxes`; a caller that goes on with fresh
// events must drop the ids in events.removed, or the hero meets them again.
void stepFrame(Hero& hero, std::vector<Box>& boxes, Motion& motion, Input input, float dt,
               float screenWidth, StepEvents& events) {
    applyInput(hero, input);
    actionStep(hero, motion);
    scrollBoxes(boxes, motion, dt);
    rampSpeed(motion);
    const BoxView view{boxes.data(), boxes.size(), nullptr, 0};
    heroStep(hero, view, motion, dt, screenWidth, events);
    controlStep(hero);
}

int framesFor(float seconds, float dt) {
    if (!(seconds > 0.0f) || !(dt > 0.0f)) {
        return 1;
    }
    // The engine's interval actions sum frame times in double and end within a millionth.
    constexpr double kEndSlack = 1e-6;
    double elapsed = 0.0;
    int frames = 0;
    // Five seconds at 1/60 s give 300 frames. Without the slack a sum that rounding leaves just
    // short of the end would cost one frame more. The cap bounds the loop for tiny frame times.
    while (elapsed / static_cast<double>(seconds) < 1.0 - kEndSlack && frames < 1000000) {
        elapsed += static_cast<double>(dt);
        ++frames;
    }
    return frames;
}

void PowerClock::observe(const VXActor& actor, uint64_t framesRun) {
    const bool huge = actor.getIsHuge();
    // Only the change to huge starts the clock, so this must see every frame: a late first look
    // would put the start too late.
    if (huge && !huge_) {
        const VXHeroType* row = heroTypeRow(actor.getType());
        const float typeScale = row != nullptr ? row->armatureScale : kHeroTypes[0].armatureScale;
        const engine::Armature* armature = actor.getArmature();
        const bool scaled = armature != nullptr && armature->getScaleX() > typeScale;
        const float dt = static_cast<float>(1.0 / 60.0);
        // The frame just run has the number framesRun - 1; the zero case keeps the unsigned value
        // from wrapping.
        startFrame_ = framesRun == 0 ? 0 : framesRun - 1;
        length_ = framesFor(scaled ? kGiantPropSeconds : kProtectionAfterFlight, dt);
    }
    huge_ = huge;
}

int PowerClock::hugeFramesLeft(uint64_t nextFrame) const {
    if (!huge_) {
        return 0;
    }
    // With length 300 and start frame 99, frame 100 has all 300 left and frame 110 has 290.
    const auto passed = static_cast<int64_t>(nextFrame) - static_cast<int64_t>(startFrame_) - 1;
    const int64_t left = length_ - passed;
    // While the hero is still huge the answer is at least 1, because actionStep takes 0 as nothing
    // running and would never end the form.
    return left > 0 ? static_cast<int>(left) : 1;
}

}  // namespace desktop::sim

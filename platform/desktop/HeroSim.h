#pragma once
// A replica of the hero's per-frame step on plain values: gravity, the collision pass with its
// integer overlaps, jumps, air jumps, the glide, slides, bounces, springs, hits, the shield and
// the giant form, and the control layer's touch rules that turn fingers into those moves. The bot
// and the fairness search try inputs on it ahead of the game without touching the game.
//
// It follows VXActor's code step by step with the same float operations in the same order, so
// from the same state and the same boxes it reaches the same positions to the last bit (the
// tests hold it against the game frame by frame). What it leaves out: coins flying to a magnet
// (they touch nothing solid), the scores of solid boxes (only the power bar cares), and the
// flight itself, which it reports instead of playing (a flying hero cannot be hurt).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/Types.h"
#include "player/VXActorData.h"
#include "world/BoxTypes.h"

class VXActor;
class VXBox;
class VXControlLayer;

namespace desktop::sim {

// One finger change in one frame: the player's whole say in a run.
enum class Input : uint8_t { None, JumpDown, JumpUp, SlideDown, SlideUp };
inline constexpr int kInputCount = 5;

// The game's bounding box of a node with a centred anchor, scale 1 and no rotation: what
// Node::getBoundingBox computes through its transform, operation for operation.
inline engine::Rect centredBounds(engine::Vec2 pos, engine::Size size) {
    const float tx = -0.5f * size.width + pos.x;
    const float ty = -0.5f * size.height + pos.y;
    const float right = size.width + tx;
    const float top = size.height + ty;
    return {tx, ty, right - tx, top - ty};
}

// A box of the track as the hero meets it.
struct Box {
    engine::Vec2 pos;   // centre, in the box batch's space (the screen's)
    engine::Size size;  // content size
    int type = 0;
    float speedScale = 1.0f;
    bool pervious = false;
    uint32_t id = 0;  // the caller's number for it (removal marks, tests)
};

// VXBox::getBoxRect.
engine::Rect boxRect(const Box& box);

// Whether a box of `type` can change the hero's way: the solid ones, and the props that give
// it a flight, the giant form or a shield (coins and the rest only score).
inline bool changesTheWay(int type, bool pervious) {
    return !pervious || type == world::kBoxFlightProp || type == world::kBoxGiantProp ||
           type == world::kBoxShieldProp;
}

// What a step did to the world and the run besides moving the hero.
struct StepEvents {
    // Boxes the hero took, smashed or broke: they touch nothing from now on.
    uint32_t removed[8] = {};
    int removedCount = 0;
    bool spring = false;      // a spring launched the hero: the map boosts
    bool flightProp = false;  // a flight prop was taken: the hero flies from here on
    bool hit = false;         // the shield or a hit point was lost
    int hitBy = -1;           // the type of box that hit (spikes, a plane)
    int blockedBy = -1;       // the type of box that stopped the hero
    uint32_t troubleId = 0;   // the id of the box that hit or stopped it
    // A brick landed on (or struck from below) starts sinking: its id, and how far its top is
    // above the screen's bottom (it sinks that far, 40 pixels a second in whole seconds).
    int sinkBox = -1;
    int sinkTop = 0;
    int score = 0;  // points of the items taken
};

// The hero's state and the fingers on its buttons.
struct Hero {
    engine::Vec2 pos;
    engine::Size size;  // content size: the collision box
    float speed = 0.0f;
    float gravity = kHeroGravity;
    int jumpCount = 0;
    int maxJumps = kHeroTypes[0].maxJumpTimes;
    int baseJump = kHeroTypes[0].baseJumpHigh;
    int state = kHeroRunning;
    int hp = kHeroTypes[0].hp;
    int maxHp = kHeroTypes[0].hp;
    int type = 0;
    bool onLand = false;
    bool onBlock = false;
    bool ignoreGravity = false;
    bool flying = false;
    bool huge = false;
    bool shield = false;
    bool dead = false;
    float maxLeftX = kHeroRunX;
    // The armature's content size and current scale (1.5 times the type's in giant form).
    engine::Size art;
    float armatureScale = kHeroTypes[0].armatureScale;
    float widthFactor = kHeroTypes[0].collideWidthFactor;
    float heightFactor = kHeroTypes[0].collideHeightFactor;
    float typeScale = kHeroTypes[0].armatureScale;
    // Frames left of the giant form or of the protection after a flight; 0: neither.
    int hugeFrames = 0;
    bool hugeScaled = false;  // giant form (the box grows) rather than the protection
    // The control layer's side.
    bool jumpHeld = false;
    bool slideHeld = false;
    bool pendingSlide = false;

    engine::Rect bounds() const { return centredBounds(pos, size); }
};

// The game's hero and its fingers as they are now (`control` may be null: no fingers held).
Hero snapshotHero(const VXActor& actor, const VXControlLayer* control);
// A box of the game as it stands now, numbered `id`.
Box snapshotBox(const VXBox& box, uint32_t id);

// ---- the hero's own operations (VXActor) ------------------------------------------------------
void changeContentSize(Hero& hero, int kind);
void updateState(Hero& hero, int state, bool force);
void jump(Hero& hero, float speed);
// Giant form for `frames` frames (the prop's five seconds).
void huge(Hero& hero, int frames);

// The control layer's touch handlers for one finger change (frame start, before any step).
void applyInput(Hero& hero, Input input);

// Whether `input` can be given now (a finger can only go down when it is up, and so on).
bool inputPossible(const Hero& hero, Input input);

// The map's speed as the hero sees it: the ramp, and the boost a spring starts.
struct Motion {
    float speed = 450.0f;
    float baseSpeed = 450.0f;
    int boostFrames = 0;  // frames until the running boost ends; 0: none
    float springBoost = static_cast<float>(kSpringBoost);  // kSpringBoostBounty in bounty mode
};
// The map's speed at the frame numbered `nextFrame` (the next to run) of a run in `mode`: its
// speed now, the base it ramps from, the spring boost of the mode and what is left of a boost
// a spring started in frame `boostFrame` (0: none running).
Motion mapMotion(float speed, int mode, uint64_t boostFrame, uint64_t nextFrame, float dt);
// VXMapLayer::extraSpeed: a running boost ends at once, the new one adds `extra`.
void extraSpeed(Motion& motion, int frames, float extra);
// The frame's actions (at its start, after input): boosts, the giant form and the protection
// after a flight run out.
void actionStep(Hero& hero, Motion& motion);
// The map's speed ramp at the end of its step.
void rampSpeed(Motion& motion);

// The boxes of one frame in the map's array order, and the ids of those already gone.
struct BoxView {
    const Box* boxes = nullptr;
    std::size_t count = 0;
    const uint32_t* removed = nullptr;
    int removedCount = 0;
    bool isRemoved(const Box& box) const {
        for (int i = 0; i < removedCount; ++i) {
            if (removed[i] == box.id) {
                return true;
            }
        }
        return false;
    }
};

// ---- the pieces of the hero's step, written once for the replica and the proof on hulls ------
//
// The proof on hulls (TrackSearch.cpp) plays these same pieces on a point and must see every
// branch they take on the hero's x, y or vertical speed; the replica only plays them. So they
// are written once over a watcher of those branches: `is` and `count` are handed a comparison's
// outcome or a truncated overlap and give it back, `guard` is told that the far edge of a box
// centred at `pos` with `size` (computed as centredBounds computes it) is about to be compared
// with `c`. The replica's watcher, Unwatched, does nothing, and as everything is inline its
// instantiation is the plain frame. A watcher whose kEveryTurn is set sees every comparison even
// where an earlier one has settled the outcome (the proof's corners must write down the same
// list); without it the pass stops at the first one that settles it.

// Frames until an action of `seconds` started in one frame completes, counted as the engine's
// actions add up frame times.
int framesFor(float seconds, float dt);

// Which quantity a branch turns on.
inline constexpr uint8_t kTurnX = 0;
inline constexpr uint8_t kTurnY = 1;
inline constexpr uint8_t kTurnV = 2;

struct Unwatched {
    static constexpr bool kEveryTurn = false;
    static bool is(uint8_t /*var*/, bool value) { return value; }
    static int count(uint8_t /*var*/, int value) { return value; }
    static void guard(uint8_t /*var*/, float /*pos*/, float /*size*/, float /*c*/) {}
};

// Whether the box's art has a burst (showCollideEffect removes those it is shown for).
bool hasBurst(int type);
// Box `box` is gone from this step on (taken, smashed, broken).
void markRemoved(StepEvents& events, const Box& box);
bool removedThisStep(const StepEvents& events, const Box& box);
// A hit: the shield goes, or a hit point (nothing in giant form).
void takeHit(Hero& hero, StepEvents& events, const Box& box);
// VXActor::collideWithGift: true when the box takes no part in physics. It turns on nothing
// continuous.
bool collideWithGift(Hero& hero, const Box& box, StepEvents& events);
// VXActor::updateGravityEffect for a frame time `dt` already made usable (finite, not negative).
void gravityStep(Hero& hero, float dt);

// Where the hero's box stood before its step, which decides its end: off the screen's side (it
// is parked) or past the screen's left or bottom edge (it dies).
struct EdgesBefore {
    bool offScreen = false;
    bool fellOff = false;
};

template <class Watch>
EdgesBefore edgesBefore(const Hero& hero, float screenWidth, Watch& watch) {
    const engine::Rect before = hero.bounds();
    watch.guard(kTurnX, hero.pos.x, hero.size.width, 0.0f);
    watch.is(kTurnX, before.minX() >= screenWidth);
    watch.guard(kTurnY, hero.pos.y, hero.size.height, 0.0f);
    return {before.maxX() <= 0.0f || before.minX() >= screenWidth,
            before.maxX() <= 0.0f || before.maxY() <= 0.0f};
}

// The end of the hero's step after the contact pass: parked off the screen's side, dead past
// its left or bottom edge or out of hit points.
void endStep(Hero& hero, const EdgesBefore& edges, float screenWidth);

// Whether the box's collision rectangle meets the hero's `heroRect` (whose far edges were
// computed from `heroPos` and `heroSize`). First the box's picture widened by the most any inset
// reaches past it, and a pixel for rounding: most boxes of a frame's short list fail this, and
// it spares them the inset lookup. Then Rect::intersectsRect, comparison by comparison.
template <class Watch>
bool boxMeets(const Box& box, const engine::Rect& heroRect, engine::Vec2 heroPos,
              engine::Size heroSize, Watch& watch) {
    constexpr float kReach = world::kBoxInsetReach + 1.0f;
    const float halfWidth = box.size.width / 2.0f + kReach;
    const float halfHeight = box.size.height / 2.0f + kReach;
    bool meets = watch.is(kTurnX, box.pos.x + halfWidth >= heroRect.minX());
    watch.guard(kTurnX, heroPos.x, heroSize.width, box.pos.x - halfWidth);
    meets = (box.pos.x - halfWidth <= heroRect.maxX()) && meets;
    meets = watch.is(kTurnY, box.pos.y + halfHeight >= heroRect.minY()) && meets;
    watch.guard(kTurnY, heroPos.y, heroSize.height, box.pos.y - halfHeight);
    meets = (box.pos.y - halfHeight <= heroRect.maxY()) && meets;
    if (!Watch::kEveryTurn && !meets) {
        return false;
    }
    const engine::Rect r = boxRect(box);
    meets = !watch.is(kTurnX, r.maxX() < heroRect.minX()) && meets;
    watch.guard(kTurnX, heroPos.x, heroSize.width, r.minX());
    meets = !(heroRect.maxX() < r.minX()) && meets;
    meets = !watch.is(kTurnY, r.maxY() < heroRect.minY()) && meets;
    watch.guard(kTurnY, heroPos.y, heroSize.height, r.minY());
    return !(heroRect.maxY() < r.minY()) && meets;
}

// VXActor::updateCollide against `view`: the integer overlaps, landing, being held back,
// bounces, springs and hits, then the drift back to the hero's place. `dt` is usable.
template <class Watch>
void contactPass(Hero& hero, const BoxView& view, Motion& motion, float dt, StepEvents& events,
                 Watch& watch) {
    bool blocked = false;
    bool landed = false;
    bool hardTouched = false;
    bool lowTouched = false;

    const engine::Vec2 start = hero.pos;
    engine::Vec2 p = start;
    const engine::Rect heroRect = hero.bounds();
    const engine::Size heroSize = hero.size;

    for (std::size_t i = 0; i < view.count; ++i) {
        const Box& box = view.boxes[i];
        if (!boxMeets(box, heroRect, start, heroSize, watch) || view.isRemoved(box) ||
            removedThisStep(events, box)) {
            continue;
        }
        const int type = box.type;
        if (hero.type == kGliderHero) {
            if (type == world::kBoxObstacle1 || type == world::kBoxObstacle2 ||
                type == world::kBoxObstacle3 || type == world::kBoxSpring) {
                hardTouched = true;
            } else if (type == world::kBoxBar1 || type == world::kBoxBar2) {
                lowTouched = true;
            }
        }
        if (collideWithGift(hero, box, events) || hero.flying || box.pervious) {
            continue;
        }

        // On each side the overlap before its sign is monotone in the position. The vertical
        // one is watched as it is; of the horizontal one only as much as the pass uses: its
        // value up to one more than the vertical's size (past that it only says "more", and the
        // pass resolves vertically without it).
        const bool rightOf = watch.is(kTurnX, p.x > box.pos.x);
        const int overlapX = static_cast<int>(heroSize.width / 2.0f + box.size.width / 2.0f -
                                              std::fabs(p.x - box.pos.x));
        const bool above = watch.is(kTurnY, p.y > box.pos.y);
        const int overlapY =
            watch.count(kTurnY, static_cast<int>(heroSize.height / 2.0f + box.size.height / 2.0f -
                                                 std::fabs(p.y - box.pos.y)));
        const int ox = rightOf ? overlapX : -overlapX;
        const int oy = above ? overlapY : -overlapY;
        watch.count(kTurnX, std::min(overlapX, std::abs(oy) + 1));

        bool resolveVertically = false;
        if (std::abs(ox) < std::abs(oy) && !blocked) {
            if (ox == -1) {
                blocked = true;
                events.blockedBy = type;
                events.troubleId = box.id;
            } else if (watch.is(kTurnV, hero.speed < 0.0f) && type >= world::kBoxBar2) {
                resolveVertically = true;
            } else {
                p.x += static_cast<float>(ox);
                if (ox <= 0) {
                    p.x += 1.0f;
                    if (!hero.huge) {
                        blocked = true;
                        events.blockedBy = type;
                        events.troubleId = box.id;
                    }
                    if (type == world::kBoxObstacle3) {
                        takeHit(hero, events, box);
                    }
                }
            }
        }
        if ((std::abs(ox) > std::abs(oy) || resolveVertically) && !landed) {
            if (world::isRoadType(type)) {
                if (watch.is(kTurnV, hero.speed <= 0.0f)) {
                    p.y += static_cast<float>(oy);
                    p.y += oy >= 0 ? -1.0f : 1.0f;
                    landed = true;
                    hero.speed = 0.0f;
                }
            } else if (type == world::kBoxBar1 || type == world::kBoxBar2) {
                blocked = true;
                events.blockedBy = type;
                events.troubleId = box.id;
            } else {
                // showCollideEffect: springs and bricks stay, everything else with a burst goes;
                // a brick starts sinking.
                if (type != world::kBoxSpring && type != world::kBoxBrick && hasBurst(type)) {
                    markRemoved(events, box);
                }
                if (type == world::kBoxBrick && events.sinkBox < 0) {
                    const int top = static_cast<int>(box.pos.y + box.size.height / 2.0f);
                    if (top > 0) {
                        events.sinkBox = static_cast<int>(box.id);
                        events.sinkTop = top;
                    }
                }
                p.y += static_cast<float>(oy);
                if (type == world::kBoxSpring) {
                    if (watch.is(kTurnV, hero.speed <= 0.0f)) {
                        hero.speed = 0.0f;
                        jump(hero, static_cast<float>(hero.baseJump) * kSpringLaunch);
                        extraSpeed(motion, framesFor(kSpringBoostSeconds, dt), motion.springBoost);
                        events.spring = true;
                    }
                } else if (type == world::kBoxObstacle3) {
                    takeHit(hero, events, box);
                } else if (watch.is(kTurnV, hero.speed <= 0.0f)) {
                    hero.speed = 0.0f;
                    jump(hero, static_cast<float>(hero.baseJump) * kBounceLaunch);
                }
            }
        }
        if (landed && blocked) {
            break;
        }
    }

    if (hero.state == kHeroGliding && lowTouched && !blocked) {
        blocked = true;
        events.blockedBy = world::kBoxBar1;
    }
    hero.onLand = landed;
    hero.onBlock = blocked;

    const float d = motion.speed * dt;
    float m = 0.0f;
    if (hero.onBlock) {
        m = -d;
    } else {
        if (hardTouched && hero.gravity < kHeroGravity) {
            hero.gravity = kHeroGravity;
        }
        if (watch.is(kTurnX, start.x < hero.maxLeftX)) {
            m = d / kHeroDriftShare;
        } else if (watch.is(kTurnX, start.x > hero.maxLeftX + kHeroDriftBand)) {
            m = -d / kHeroDriftShare;
        }
    }
    hero.pos = engine::Vec2(p.x + m, p.y);
}

// The hero's per-frame step (VXActor::update) against `boxes`, after the map's step of the same
// frame; `motion` is the map's speed at that moment (a spring boosts it within the step) and
// `screenWidth` the visible width.
void heroStep(Hero& hero, const BoxView& boxes, Motion& motion, float dt, float screenWidth,
              StepEvents& events);

// The control layer's step as far as the hero is concerned: a slide asked for in the air starts
// once the hero runs.
void controlStep(Hero& hero);

// The map's step for `boxes` (array order): each moves left by the frame's distance times its
// scale, and the ones whose right edge has passed x 0 leave the track.
void scrollBoxes(std::vector<Box>& boxes, const Motion& motion, float dt);

// One whole frame of a run as far as the hero goes, in the game's order: the finger change, the
// frame's actions, the map's step, the hero's step and the control layer's.
void stepFrame(Hero& hero, std::vector<Box>& boxes, Motion& motion, Input input, float dt,
               float screenWidth, StepEvents& events);

// How long the giant form or the protection after a flight still lasts: the game keeps it in
// its actions, so it is read from watching the hero frame by frame.
class PowerClock {
  public:
    // After every frame; `framesRun` is the session's frame count then.
    void observe(const VXActor& actor, uint64_t framesRun);
    // Frames left before the frame numbered `nextFrame` (the next to run); 0 when none runs.
    int hugeFramesLeft(uint64_t nextFrame) const;
    void reset() { huge_ = false; }

  private:
    bool huge_ = false;
    uint64_t startFrame_ = 0;  // the frame in which it began
    int length_ = 0;
};

}  // namespace desktop::sim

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

#include <cstdint>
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

// Frames until an action of `seconds` started in one frame completes, counted as the engine's
// actions add up frame times.
int framesFor(float seconds, float dt);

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

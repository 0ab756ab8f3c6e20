#pragma once
// The hero of a run.
//
// The sprite itself is only the collision body: an invisible picture whose content size is the
// collision box, centred on the hero's position. What the player sees is the skeletal armature
// child; a second child, the shield glow, shows while the hero carries a shield.
//
// Every frame the hero's own step applies gravity, resolves contacts with every box of the map,
// lets items act, keeps the hero on screen and kills it when its hit points are gone. The world
// scrolls; the hero only moves up and down, plus small drifts towards its running x.
//
// States (HeroState, in VXActorData.h with the physics): updateState is the only way in, apart
// from a direct setActorState (used to bring a dead hero back).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Ref.h"
#include "engine/Sprite.h"
#include "player/VXActorData.h"
#include "world/BoxProbes.h"

namespace engine {
class Armature;
}
class VXBox;
class VXMapLayer;

// Tags of the hero's timed actions; other classes stop or look for them by these numbers.
inline constexpr int kActorBlinkTag = 11;   // on the armature: the endless red blink
inline constexpr int kActorFlightTag = 12;  // on the hero: the flight sequence

class VXActor : public engine::Sprite {
  public:
    // The hero of `type` (0..2) on its collision frame "game_dj_mb.png"; nullptr when the frame
    // is missing (the frame library logs the name).
    static VXActor* createActor(int type);
    static VXActor* createWithSpriteFrame(engine::SpriteFrame* frame, int type);
    // The armature of a hero type, or nullptr for a type without one.
    static const char* getArmatureName(int type);

    // ---- properties, in their fixed order -------------------------------------------------
    virtual engine::Armature* getArmature() const { return armature_; }
    virtual void setArmature(engine::Armature* armature) { armature_ = armature; }
    virtual int getType() const { return type_; }
    virtual void setType(int type) { type_ = type; }
    virtual bool getIsOnLand() const { return isOnLand_; }
    virtual void setIsOnLand(bool on) { isOnLand_ = on; }
    virtual bool getIsOnBlock() const { return isOnBlock_; }
    virtual void setIsOnBlock(bool on) { isOnBlock_ = on; }
    virtual float getSpeed() const { return speed_; }
    virtual void setSpeed(float speed) { speed_ = speed; }
    virtual float getActorGravity() const { return actorGravity_; }
    virtual void setActorGravity(float gravity) { actorGravity_ = gravity; }
    virtual bool getIsFlying() const { return isFlying_; }
    virtual void setIsFlying(bool on) { isFlying_ = on; }
    virtual bool getIsHuge() const { return isHuge_; }
    virtual void setIsHuge(bool on) { isHuge_ = on; }
    virtual bool getIsAutoCoin() const { return isAutoCoin_; }
    virtual void setIsAutoCoin(bool on) { isAutoCoin_ = on; }
    virtual float getMaxLeftPosX() const { return maxLeftPosX_; }
    virtual void setMaxLeftPosX(float x) { maxLeftPosX_ = x; }
    virtual int getMaxJumpTimes() const { return maxJumpTimes_; }
    virtual void setMaxJumpTimes(int times) { maxJumpTimes_ = times; }
    virtual int getBaseJumpHigh() const { return baseJumpHigh_; }
    virtual void setBaseJumpHigh(int speed) { baseJumpHigh_ = speed; }
    virtual bool getIsIgnoreGravity() const { return isIgnoreGravity_; }
    virtual void setIsIgnoreGravity(bool on) { isIgnoreGravity_ = on; }
    virtual int getScore() const { return score_; }
    virtual void setScore(int score) { score_ = score; }
    virtual int getHp() const { return hp_; }
    virtual void setHp(int hp) { hp_ = hp; }
    virtual bool getIsWithDefense() const { return isWithDefense_; }
    virtual void setIsWithDefense(bool on) { isWithDefense_ = on; }
    virtual int getActorState() const { return actorState_; }
    virtual void setActorState(int state) { actorState_ = state; }
    virtual VXMapLayer* getMapLayer() const { return mapLayer_.get(); }
    // The map is the hero's sibling, not its child, so the hero holds it: a map taken out of
    // the tree stays whole for as long as the hero still reads it.
    virtual void setMapLayer(VXMapLayer* map);

    // Only forwards to the sprite's.
    void setPosition(const engine::Vec2& p) override;
    using engine::Node::setPosition;
    // The hero's per-frame step: gravity, collisions, off-screen handling, the lost rule.
    void update(float dt) override;

    // ---- model and state machine ----------------------------------------------------------
    // Fields, the armature and the shield glow, the per-frame step, state 4. False (logged) when
    // the type has no armature or the armature or the glow cannot be made.
    bool initChildSprite();
    // Enters `state` unless one of the machine's rules keeps the current one.
    void updateState(int state, bool force);
    // 1: sliding (half height); 0 and 2: the full box of the armature's current scale.
    void changeContentSize(int kind);
    // State 8: the hero's per-frame step and timers stop; a revival registers the step again,
    // and its priority puts it back before the control layer's. Refused while flying, and then
    // the step goes on.
    void death();

    // ---- movement -------------------------------------------------------------------------
    void updateGravityEffect(float dt);
    void updateCollide(float dt);
    // 0: the player's jump; anything else: a launch at that upward speed (bounce, spring).
    void jump(float speed);
    void slide();
    void slideOver();
    void doSpring();

    // ---- pickups and hazards --------------------------------------------------------------
    // True when the box was taken as an item (or is a banner) and takes no part in physics.
    bool collideWithGift(VXBox* box);
    void autoCoin(float duration);
    void autoCoinCallBack();
    void autoCoinGet(VXBox* box);
    void updateHp(int delta);
    void showDefense();
    void hideDefense();
    void updateDefense();

    // ---- power-ups ------------------------------------------------------------------------
    void fly(float duration, bool force);
    void updateMapValue();
    void flyCallBack();
    void fly_huge(float duration);
    void fly_hugeCallBack();
    void huge(float duration);
    void fly_tip();
    void hugeCallBack();

    // Read-outs of the hero's inner fields, for the run's other classes and for tests.
    int getJumpCount() const { return jumpCount_; }
    float getFlyDuration() const { return flyDuration_; }
    engine::Sprite* getGlowSprite() const { return glowSprite_; }

    VXActor() = default;

  protected:
    ~VXActor() override;

  private:
    // One collision pass: the hero as it stood when the pass began, the place its corrections
    // build, and what it has touched so far.
    struct CollisionPass {
        engine::Vec2 start;
        engine::Vec2 p;
        engine::Rect heroRect;
        engine::Size heroSize;
        // The rectangle's centre, and half its size widened by the margin of mayTouch.
        engine::Vec2 heroCentre;
        engine::Vec2 heroReach;
        // The magnet or a flight pulls coins in.
        bool pulling = false;
        bool hardTouched = false;
        bool lowTouched = false;
    };
    // True for every box that the pass could act on, from the first look's marks for it
    // (world/BoxProbes.h): a coin the pull might reach, or a box near enough to touch the hero.
    // The others the pass skips without a look.
    static bool mayTouch(uint8_t marks, const CollisionPass& pass);
    // The boxes the track's mirror picks, in order; from the first box that the pass's own
    // doings may have changed for the mirror on, the rest box by box.
    void touchPicked(engine::RefVector<VXBox>& boxes, world::BoxProbes& probes,
                     const world::BoxProbes::Hero& hero, CollisionPass& pass);
    // Box by box from index `from`, each looked at on its own.
    void touchFrom(engine::RefVector<VXBox>& boxes, std::size_t from,
                   const world::BoxProbes::Hero& hero, CollisionPass& pass);
    // The pass on one box, in its steps: the pull, the contact, the item, then the physics.
    void touchBox(VXBox* box, CollisionPass& pass);
    // Returns whether the side contact is to be resolved from above instead.
    bool resolveSideways(int type, int ox, CollisionPass& pass);
    void resolveFromAbove(VXBox* box, int type, int oy, CollisionPass& pass);
    // After the boxes: the glide's end, the frame's flags and the drift.
    void finishCollide(const CollisionPass& pass, VXMapLayer* map, float dt);

    // The type row, or a stand-in for a type outside the table (nothing guards the callers).
    const VXHeroType& typeRow() const;
    // Loses the shield if there is one, else one hit point; giant heroes are immune.
    void takeHit();
    void startBlink();
    void stopBlink();
    // The armature's scale back to its type's, after giant form or the post-flight second.
    void endHuge();

    engine::Armature* armature_ = nullptr;
    int type_ = 0;
    bool isOnLand_ = false;
    bool isOnBlock_ = false;
    float speed_ = 0.0f;
    float actorGravity_ = 0.0f;
    bool isFlying_ = false;
    bool isHuge_ = false;
    bool isAutoCoin_ = false;
    float maxLeftPosX_ = 0.0f;
    int maxJumpTimes_ = 0;
    int baseJumpHigh_ = 0;
    bool isIgnoreGravity_ = false;
    int score_ = 0;
    int hp_ = 0;
    bool isWithDefense_ = false;
    int actorState_ = 0;
    engine::RefPtr<VXMapLayer> mapLayer_;

    int jumpCount_ = 0;
    bool blockedThisFrame_ = false;
    bool landedThisFrame_ = false;
    engine::Sprite* glowSprite_ = nullptr;
    float flyDuration_ = 0.0f;
    // Kept between passes so that a pass does not allocate.
    std::vector<world::BoxProbes::Pick> picks_;
};

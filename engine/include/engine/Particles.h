#pragma once
// Particle systems and particle batches.
//
// A particle system is a node that emits small textured squares from its origin, moves them for
// their lifetime and draws one quad per live particle. Its settings come from a particle file
// (an XML property list; docs/formats/particles.md lists every key read and its default) or are
// built in code.
//
// Simulation: the system's per-frame step (registered when the node enters the running scene)
// first moves the live particles by dt and removes those whose life ran out, then emits new ones
// for the time it was active in that frame. New particles are drawn once before they move.
// Emission is bounded: never more than getTotalParticles() are alive, and the particles live in
// a pool sized once, so a running system allocates nothing per particle.
//
// Randomness comes only from the engine's random source, drawn in a fixed order per particle, so
// a seeded source replays a system exactly.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/PropertyList.h"
#include "engine/Ref.h"
#include "engine/Texture.h"
#include "engine/Types.h"

namespace engine {

// A colour with channels in [0, 1].
struct ParticleColor {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};

// What a particle file says, with the file's defaults. Angles are degrees; positive angles of
// emission turn counter-clockwise from +x (y up), positive spins turn clockwise on screen.
struct ParticleSettings {
    enum class Mode { Gravity = 0, Radius = 1 };

    // The value of `endSize` that keeps a particle at its start size.
    static constexpr float kSameAsStart = -1.0f;
    // The value of `duration` for a system that emits until it is stopped.
    static constexpr float kForever = -1.0f;

    int maxParticles = 0;        // at least 1 in a usable system
    float duration = kForever;   // seconds of emission
    float emissionRate = 0.0f;   // particles per second
    float life = 1.0f;           // seconds
    float lifeVariance = 0.0f;   // +/- seconds
    float angle = 0.0f;          // direction of emission
    float angleVariance = 0.0f;  // +/- degrees
    Vec2 sourcePosition;         // where particles are born, from the system's origin
    Vec2 positionVariance;       // +/- points around the source position, per axis
    float startSize = 0.0f;      // points
    float startSizeVariance = 0.0f;
    float endSize = kSameAsStart;  // points
    float endSizeVariance = 0.0f;
    float startSpin = 0.0f;  // rotation at birth
    float startSpinVariance = 0.0f;
    float endSpin = 0.0f;  // rotation at death
    float endSpinVariance = 0.0f;
    ParticleColor startColor;                                  // white, opaque
    ParticleColor startColorVariance{0.0f, 0.0f, 0.0f, 0.0f};  // +/- per channel
    ParticleColor endColor;                                    // white, opaque
    ParticleColor endColorVariance{0.0f, 0.0f, 0.0f, 0.0f};
    int blendSource = 770;       // GL enum; 770 is source alpha
    int blendDestination = 771;  // GL enum; 1 (one) makes the system additive
    std::string textureFile;     // as the file names it; "" for none
    Mode mode = Mode::Gravity;

    // Gravity mode.
    Vec2 gravity;        // points per second squared
    float speed = 0.0f;  // points per second
    float speedVariance = 0.0f;
    float radialAccel = 0.0f;  // away from the origin, points per second squared
    float radialAccelVariance = 0.0f;
    float tangentialAccel = 0.0f;  // counter-clockwise around the origin
    float tangentialAccelVariance = 0.0f;

    // Radius mode: particles circle the origin, going from the start to the end radius.
    float startRadius = 0.0f;
    float startRadiusVariance = 0.0f;
    float endRadius = 0.0f;
    float endRadiusVariance = 0.0f;
    float rotatePerSecond = 0.0f;  // degrees per second, counter-clockwise
    float rotatePerSecondVariance = 0.0f;

    // Additive blending: the destination factor is one.
    bool isAdditive() const { return blendDestination == 1; }
};

// Reads the settings of a particle file (an XML property list already parsed). Logs one line
// naming `sourceName` for each value it had to correct; gives false (logged) when the root is no
// dictionary or maxParticles is missing or below 1. An absent emissionRate becomes
// maxParticles / life.
bool readParticleSettings(const PlistValue& root, const std::string& sourceName,
                          ParticleSettings& out);

class ParticleSystem : public Node {
  public:
    // Where live particles are kept while the system moves.
    enum class PositionType {
        Free,      // in the world, where they were born: moving the system or its parents
                   // leaves them behind
        Relative,  // in the parent's space: moving the system leaves them behind, moving the
                   // parent takes them along
        Grouped,   // in the system's own space: they move with it
    };

    // From a particle file found through the file system; its texture is looked up beside the
    // file. nullptr, with one log line, for a missing or damaged file or a missing texture.
    static ParticleSystem* create(const std::string& file);
    // From settings built in code; the texture, if any, is found through the file system.
    static ParticleSystem* createWithSettings(const ParticleSettings& settings);
    // The settings of a particle file, read once and shared by every system made from it (read
    // again only when the file changes). A system copies them, so what one system changes leaves
    // the others and the file's settings alone. nullptr (logged) for a missing or damaged file.
    static std::shared_ptr<const ParticleSettings> settingsOfFile(const std::string& file);

    using Node::init;
    bool init(const std::string& file);
    bool init(const ParticleSettings& settings);

    // The settings as loaded (emission rate, duration and pool size follow the setters below).
    const ParticleSettings& getSettings() const { return settings_; }
    // The file the system was loaded from, as given; "" when built from settings.
    const std::string& getFile() const { return file_; }

    // True while the system emits or any of its particles is still alive; an idle system
    // (neither) is free to be restarted for another burst. A system starts emitting.
    bool isActive() const { return active_ || count_ > 0; }
    // True while the system emits (its duration has not run out and it was not stopped).
    bool isEmitting() const { return active_; }
    // Stops emitting; live particles play out.
    void stopSystem();
    // Starts again from the beginning: the live particles vanish, the duration counts anew.
    void resetSystem();
    // Live particles.
    std::size_t getParticleCount() const { return count_; }
    // The most particles alive at once (the pool's size). Changing it drops the live particles.
    std::size_t getTotalParticles() const { return pool_.size(); }
    void setTotalParticles(std::size_t total);

    // Particles per second; negative or non-finite rates are logged and become 0.
    void setEmissionRate(float rate);
    float getEmissionRate() const { return settings_.emissionRate; }
    // Seconds of emission after a start, or ParticleSettings::kForever.
    void setDuration(float seconds);
    float getDuration() const { return settings_.duration; }

    // Free by default.
    void setPositionType(PositionType type) { positionType_ = type; }
    PositionType getPositionType() const { return positionType_; }

    // When set, a system that has stopped and whose last particle died removes itself from its
    // parent (with clean-up). Off by default.
    void setAutoRemoveOnFinish(bool on) {
        autoRemove_ = on;
        noteResting();
    }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }

    // The texture of every particle; nullptr draws nothing.
    void setTexture(Texture* texture) { texture_ = texture; }
    Texture* getTexture() const { return texture_.get(); }
    // Additive as the file's blend says; can be changed.
    void setBlendAdditive(bool additive) { additive_ = additive; }
    bool isBlendAdditive() const { return additive_; }

    void onEnter() override;
    void update(float dt) override;
    void draw(DrawList& list, const Transform& transform, float opacity) override;

    static constexpr NodeKind kKind = NodeKind::ParticleSystem;
    ParticleSystem() { addKind(kKind); }

  protected:
    ~ParticleSystem() override = default;

  private:
    struct Particle {
        Vec2 pos;     // offset from the origin it was born at, in the system's units
        Vec2 origin;  // where it was born: world, parent or own space by position type
        ParticleColor color;
        ParticleColor deltaColor;  // per second
        float size = 0.0f;
        float deltaSize = 0.0f;
        float spin = 0.0f;
        float deltaSpin = 0.0f;
        float timeToLive = 0.0f;
        // Gravity mode.
        Vec2 velocity;
        float radialAccel = 0.0f;
        float tangentialAccel = 0.0f;
        // Radius mode.
        float angle = 0.0f;  // degrees
        float degreesPerSecond = 0.0f;
        float radius = 0.0f;
        float deltaRadius = 0.0f;
        // The first of the system's pending steps this particle has yet to take.
        std::size_t stepsFrom = 0;
    };
    // A step of the particles' motion not taken yet, with what it depends on beside the
    // particle itself.
    struct Step {
        float dt = 0.0f;
        Vec2 gravity;
        bool gravityMode = true;
    };

    bool applySettings(const ParticleSettings& settings);
    void emit(float activeSeconds);
    void spawnParticle();
    // Ages the particles by dt and lets the dead go; their motion is only noted, for move().
    void advance(float dt);
    // Takes the pending steps of the motion: particles are seen only when drawn, and most frames
    // of a headless run draw nothing, so their motion waits until a draw (or until many steps
    // are pending). Each particle takes its steps in order, as it would have one a frame.
    void move();
    static void moveParticle(Particle& p, const Step& step);
    // The origin of a new particle in the space of the position type.
    Vec2 birthOrigin() const;
    // An idle system's step does nothing (unless the system is to remove itself): it rests
    // until a restart.
    void noteResting() { setStepResting(!active_ && count_ == 0 && !autoRemove_); }

    ParticleSettings settings_;
    std::string file_;  // "" when built from settings
    RefPtr<Texture> texture_;
    std::vector<Particle> pool_;  // sized to the total; the first count_ are alive
    std::vector<Step> pendingSteps_;
    std::size_t count_ = 0;
    bool active_ = true;
    bool additive_ = false;
    bool autoRemove_ = false;
    PositionType positionType_ = PositionType::Free;
    double elapsed_ = 0.0;      // seconds of emission since the start
    double emitCounter_ = 0.0;  // particles owed to the emission rate
};

// A node of one texture that holds particle systems, all drawn with that texture: a system added
// to the batch takes the batch's texture (a system whose file named another one is logged, one
// line). Capacity is the number of particles its systems may hold together; it grows when the
// systems need more. A child that is no particle system is logged and still added.
class ParticleBatch : public Node {
  public:
    // A texture file found through the file system; nullptr (logged) when it cannot be loaded.
    static ParticleBatch* create(const std::string& textureFile, std::size_t capacity = 500);
    static ParticleBatch* createWithTexture(Texture* texture, std::size_t capacity = 500);

    using Node::init;
    bool init(Texture* texture, std::size_t capacity);

    Texture* getTexture() const { return texture_.get(); }
    std::size_t getCapacity() const { return capacity_; }
    // The particle systems among the children, in child order. The list is refreshed by each
    // call and stays valid until the next one; copy it to keep it across changes to the batch.
    const std::vector<ParticleSystem*>& getSystems();

    ParticleBatch() = default;

  protected:
    ~ParticleBatch() override = default;
    void onChildAdded(Node* child) override;

  private:
    RefPtr<Texture> texture_;
    std::size_t capacity_ = 0;              // set by init
    std::vector<ParticleSystem*> systems_;  // what getSystems last found
};

}  // namespace engine

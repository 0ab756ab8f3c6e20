/*
 * Turns property-list files into checked particle settings, then emits, ages and draws the
 * particles. A system copies its settings at init and allocates its whole pool; the first count_
 * slots are the living particles, in no fixed order. An update ages the living before it emits
 * newcomers, and queues movement as a pending step instead of carrying it out. draw() replays that
 * queue before it issues one quad per particle, so positions can be out of date between draws. A
 * batch node hands its own texture to the systems added to it and keeps a capacity figure.
 */
#include "engine/Particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "FileDefinitions.h"
#include "engine/FileSystem.h"
#include "engine/PortableMath.h"
#include "engine/Render.h"
#include "engine/Services.h"

namespace engine {

namespace {

constexpr const char* kTag = "particles";

// Far beyond any sensible effect, small enough that no float overflows on the way.
constexpr float kLimit = 1.0e6f;
// One system never holds more; a file asking for more is clamped, so a damaged number cannot
// allocate the process away.
constexpr int kMaxPoolSize = 10000;
// Float sums of dt * rate fall just short of whole particles; this much counts as whole.
constexpr double kEmitSlack = 1.0e-6;

// `field` is a function, not a member pointer, because a member pointer cannot reach into a nested
// member such as gravity.x. Both bounds are inclusive; finishParticleSize has kSameAsStart as its
// lower bound so that this marker passes the clamp unchanged.
struct FloatKey {
    const char* key;
    float& (*field)(ParticleSettings&);
    float lo;
    float hi;
};

// Every real-valued key, in the order they are read. A key listed twice (the long and the short
// name of the same setting) keeps the value read last.
constexpr FloatKey kFloatKeys[] = {
    {"duration", [](ParticleSettings& s) -> float& { return s.duration; }, -kLimit, kLimit},
    {"particleLifespan", [](ParticleSettings& s) -> float& { return s.life; }, 0.0f, kLimit},
    {"particleLifespanVariance", [](ParticleSettings& s) -> float& { return s.lifeVariance; }, 0.0f,
     kLimit},
    {"angle", [](ParticleSettings& s) -> float& { return s.angle; }, -kLimit, kLimit},
    {"angleVariance", [](ParticleSettings& s) -> float& { return s.angleVariance; }, 0.0f, kLimit},
    {"speed", [](ParticleSettings& s) -> float& { return s.speed; }, -kLimit, kLimit},
    {"speedVariance", [](ParticleSettings& s) -> float& { return s.speedVariance; }, 0.0f, kLimit},
    {"gravityx", [](ParticleSettings& s) -> float& { return s.gravity.x; }, -kLimit, kLimit},
    {"gravityy", [](ParticleSettings& s) -> float& { return s.gravity.y; }, -kLimit, kLimit},
    {"radialAcceleration", [](ParticleSettings& s) -> float& { return s.radialAccel; }, -kLimit,
     kLimit},
    {"radialAccelerationVariance",
     [](ParticleSettings& s) -> float& { return s.radialAccelVariance; }, 0.0f, kLimit},
    {"radialAccelVariance", [](ParticleSettings& s) -> float& { return s.radialAccelVariance; },
     0.0f, kLimit},
    {"tangentialAcceleration", [](ParticleSettings& s) -> float& { return s.tangentialAccel; },
     -kLimit, kLimit},
    {"tangentialAccelerationVariance",
     [](ParticleSettings& s) -> float& { return s.tangentialAccelVariance; }, 0.0f, kLimit},
    {"tangentialAccelVariance",
     [](ParticleSettings& s) -> float& { return s.tangentialAccelVariance; }, 0.0f, kLimit},
    {"sourcePositionx", [](ParticleSettings& s) -> float& { return s.sourcePosition.x; }, -kLimit,
     kLimit},
    {"sourcePositiony", [](ParticleSettings& s) -> float& { return s.sourcePosition.y; }, -kLimit,
     kLimit},
    {"sourcePositionVariancex", [](ParticleSettings& s) -> float& { return s.positionVariance.x; },
     0.0f, kLimit},
    {"sourcePositionVariancey", [](ParticleSettings& s) -> float& { return s.positionVariance.y; },
     0.0f, kLimit},
    {"startParticleSize", [](ParticleSettings& s) -> float& { return s.startSize; }, 0.0f, kLimit},
    {"startParticleSizeVariance", [](ParticleSettings& s) -> float& { return s.startSizeVariance; },
     0.0f, kLimit},
    {"finishParticleSize", [](ParticleSettings& s) -> float& { return s.endSize; },
     ParticleSettings::kSameAsStart, kLimit},
    {"finishParticleSizeVariance", [](ParticleSettings& s) -> float& { return s.endSizeVariance; },
     0.0f, kLimit},
    {"rotationStart", [](ParticleSettings& s) -> float& { return s.startSpin; }, -kLimit, kLimit},
    {"rotationStartVariance", [](ParticleSettings& s) -> float& { return s.startSpinVariance; },
     0.0f, kLimit},
    {"rotationEnd", [](ParticleSettings& s) -> float& { return s.endSpin; }, -kLimit, kLimit},
    {"rotationEndVariance", [](ParticleSettings& s) -> float& { return s.endSpinVariance; }, 0.0f,
     kLimit},
    {"maxRadius", [](ParticleSettings& s) -> float& { return s.startRadius; }, -kLimit, kLimit},
    {"maxRadiusVariance", [](ParticleSettings& s) -> float& { return s.startRadiusVariance; }, 0.0f,
     kLimit},
    {"minRadius", [](ParticleSettings& s) -> float& { return s.endRadius; }, -kLimit, kLimit},
    {"minRadiusVariance", [](ParticleSettings& s) -> float& { return s.endRadiusVariance; }, 0.0f,
     kLimit},
    {"rotatePerSecond", [](ParticleSettings& s) -> float& { return s.rotatePerSecond; }, -kLimit,
     kLimit},
    {"rotatePerSecondVariance",
     [](ParticleSettings& s) -> float& { return s.rotatePerSecondVariance; }, 0.0f, kLimit},
};

struct ColorKey {
    const char* prefix;  // followed by Red, Green, Blue or Alpha
    ParticleColor ParticleSettings::*field;
};

// startColor must stay ahead of finishColor: readParticleSettings copies the start colour into the
// end colour on reaching the latter, and would copy defaults if the order were swapped.
constexpr ColorKey kColorKeys[] = {
    {"startColor", &ParticleSettings::startColor},
    {"startColorVariance", &ParticleSettings::startColorVariance},
    {"finishColor", &ParticleSettings::endColor},
    {"finishColorVariance", &ParticleSettings::endColorVariance},
};

struct Channel {
    const char* name;
    float ParticleColor::*field;
};

constexpr Channel kChannels[] = {
    {"Red", &ParticleColor::r},
    {"Green", &ParticleColor::g},
    {"Blue", &ParticleColor::b},
    {"Alpha", &ParticleColor::a},
};

// Reads one number into `value` when the key is there; corrects and logs what is out of range
// or of the wrong kind. Returns whether the key was present with a usable number.
bool readNumber(const PlistValue& root, std::string_view key, double lo, double hi,
                const std::string& sourceName, double& value) {
    const PlistValue* v = root.find(key);
    if (v == nullptr) {
        return false;
    }
    const std::optional<double> n = v->asNumber();
    // `value` is left alone until a usable number is found, so a caller's default survives both a
    // missing key and a bad one. The finite check comes before the clamp because a NaN fails both
    // range comparisons and would slip through.
    if (!n || !std::isfinite(*n)) {
        logWith(LogLevel::Warning, kTag, "%s: %.*s is not a number; using its default",
                sourceName.c_str(), static_cast<int>(key.size()), key.data());
        return false;
    }
    value = *n;
    if (value < lo || value > hi) {
        value = std::clamp(value, lo, hi);
        logWith(LogLevel::Warning, kTag, "%s: %.*s out of range; using %g", sourceName.c_str(),
                static_cast<int>(key.size()), key.data(), value);
    }
    return true;
}

// A fraction is dropped, so 2.9 gives 2. The clamp to lo and hi happens on the double first, which
// keeps the cast within the range of int.
bool readInt(const PlistValue& root, std::string_view key, int lo, int hi,
             const std::string& sourceName, int& out) {
    double value = 0.0;
    if (!readNumber(root, key, lo, hi, sourceName, value)) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

float symmetric() {
    // uniform() is in [0, 1], so this is in [-1, 1] with both ends reachable.
    return Services::instance().random().uniform() * 2.0f - 1.0f;
}

// Takes one random draw even when the variance is 0, so a zero variance does not shift the draws
// that follow. A base of 2 with a variance of 0.5 gives 1.5 to 2.5.
float varied(float base, float variance) {
    return base + variance * symmetric();
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

float radians(float degrees) {
    return degrees * std::numbers::pi_v<float> / 180.0f;
}

uint8_t toByte(float channel) {
    return static_cast<uint8_t>(std::lround(clamp01(channel) * 255.0f));
}

}  // namespace

// Fills a local copy and moves it into `out` at the end, so `out` is untouched on failure. Only a
// root that is no dictionary or an unusable maxParticles fails the load; other bad numbers are
// corrected or keep their defaults.
bool readParticleSettings(const PlistValue& root, const std::string& sourceName,
                          ParticleSettings& out) {
    if (root.asDict() == nullptr) {
        logWith(LogLevel::Error, kTag, "%s: a particle file is a dictionary; nothing loaded",
                sourceName.c_str());
        return false;
    }
    ParticleSettings s;
    const PlistValue* maxValue = root.find("maxParticles");
    const std::optional<double> maxNumber =
        maxValue != nullptr ? maxValue->asNumber() : std::optional<double>();
    // Checked before readInt because readInt would raise 0 or -5 to 1 and accept it. The form !(x
    // >= 1.0) refuses a NaN as well. A large number still goes through and is clamped, so 20000
    // gives 10000.
    if (!maxNumber || !(*maxNumber >= 1.0) ||
        !readInt(root, "maxParticles", 1, kMaxPoolSize, sourceName, s.maxParticles)) {
        logWith(LogLevel::Error, kTag, "%s: no usable maxParticles; nothing loaded",
                sourceName.c_str());
        return false;
    }
    for (const FloatKey& k : kFloatKeys) {
        double value = 0.0;
        if (readNumber(root, k.key, k.lo, k.hi, sourceName, value)) {
            k.field(s) = static_cast<float>(value);
        }
    }
    if (s.duration < 0.0f) {
        s.duration = ParticleSettings::kForever;
    }
    for (const ColorKey& c : kColorKeys) {
        // A finish colour channel that the file leaves out keeps the start colour's.
        if (c.field == &ParticleSettings::endColor) {
            s.endColor = s.startColor;
        }
        for (const Channel& ch : kChannels) {
            double value = 0.0;
            if (readNumber(root, std::string(c.prefix) + ch.name, 0.0, 1.0, sourceName, value)) {
                (s.*(c.field)).*(ch.field) = static_cast<float>(value);
            }
        }
    }
    readInt(root, "blendFuncSource", 0, 0xFFFF, sourceName, s.blendSource);
    readInt(root, "blendFuncDestination", 0, 0xFFFF, sourceName, s.blendDestination);
    int mode = 0;
    if (readInt(root, "emitterType", 0, 1, sourceName, mode)) {
        s.mode = mode == 1 ? ParticleSettings::Mode::Radius : ParticleSettings::Mode::Gravity;
    }
    s.textureFile = root.stringFor("textureFileName");

    double rate = 0.0;
    // Without a usable rate, one is derived that replaces particles as fast as they die: 100
    // particles living 2 seconds need 50 a second to keep the pool full. A lifespan of 0 would
    // divide by zero, hence the last branch.
    if (readNumber(root, "emissionRate", 0.0, kLimit, sourceName, rate)) {
        s.emissionRate = static_cast<float>(rate);
    } else if (s.life > 0.0f) {
        s.emissionRate = static_cast<float>(s.maxParticles) / s.life;
    } else {
        s.emissionRate = 0.0f;
        logWith(LogLevel::Warning, kTag,
                "%s: no emissionRate and a lifespan of 0; the system emits nothing",
                sourceName.c_str());
    }
    out = std::move(s);
    return true;
}

// ---- particle system ---------------------------------------------------------------------

ParticleSystem* ParticleSystem::create(const std::string& file) {
    return createAutoreleased<ParticleSystem>(file);
}

ParticleSystem* ParticleSystem::createWithSettings(const ParticleSettings& settings) {
    return createAutoreleased<ParticleSystem>(settings);
}

// One library, created on first use, serves every system; its key is the full path, so different
// names that resolve to the same path share a key. The loader gives null for a file that cannot be
// read or is rejected, which init() takes as failure. The settings are const, and a system changes
// only the copy that applySettings makes.
std::shared_ptr<const ParticleSettings> ParticleSystem::settingsOfFile(const std::string& file) {
    static detail::FileDefinitions<ParticleSettings> library;
    return library.get(FileSystem::instance().fullPathFor(file),
                       [&]() -> std::shared_ptr<const ParticleSettings> {
                           const std::optional<PlistValue> root = readPropertyList(file);
                           auto settings = std::make_shared<ParticleSettings>();
                           if (!root || !readParticleSettings(*root, file, *settings)) {
                               return nullptr;
                           }
                           return settings;
                       });
}

// A system made from a file must end up with a texture. The texture name is resolved against the
// folder of the particle file itself: fx/a.plist naming b.png looks for b.png in fx.
bool ParticleSystem::init(const std::string& file) {
    const std::shared_ptr<const ParticleSettings> settings = settingsOfFile(file);
    if (!settings || !applySettings(*settings)) {
        return false;
    }
    file_ = file;
    if (settings_.textureFile.empty()) {
        logWith(LogLevel::Error, kTag, "%s names no texture; nothing loaded", file.c_str());
        return false;
    }
    const std::string folder = FileSystem::directoryOf(FileSystem::instance().fullPathFor(file));
    const std::string texturePath = FileSystem::join(folder, settings_.textureFile);
    // A texture that is not there at all is this file's fault: one line that names both, rather
    // than a bare "file not found" from below followed by ours.
    if (!FileSystem::instance().exists(texturePath)) {
        logWith(LogLevel::Error, kTag, "%s: texture %s not found; nothing loaded", file.c_str(),
                settings_.textureFile.c_str());
        return false;
    }
    texture_ = TextureLibrary::instance().load(texturePath);
    if (!texture_) {
        logWith(LogLevel::Error, kTag, "%s: texture %s not loaded; nothing loaded", file.c_str(),
                settings_.textureFile.c_str());
        return false;
    }
    return true;
}

// Settings made in code may go without a texture: an empty name is accepted, and a failed load
// does not fail init. draw() issues nothing until a texture is there, for instance the one a
// ParticleBatch sets.
bool ParticleSystem::init(const ParticleSettings& settings) {
    if (!applySettings(settings)) {
        return false;
    }
    if (!settings_.textureFile.empty()) {
        texture_ = TextureLibrary::instance().load(settings_.textureFile);
    }
    return true;
}

// Rejects a bad pool size, where setTotalParticles clamps it. The whole pool is allocated here, so
// a birth only fills a slot. Rate and duration go through their setters because settings made in
// code have not passed the checks of the file reader.
bool ParticleSystem::applySettings(const ParticleSettings& settings) {
    if (settings.maxParticles < 1 || settings.maxParticles > kMaxPoolSize) {
        logWith(LogLevel::Error, kTag, "a particle system holds 1 to %d particles, not %d",
                kMaxPoolSize, settings.maxParticles);
        return false;
    }
    settings_ = settings;
    additive_ = settings_.isAdditive();
    pool_.assign(static_cast<std::size_t>(settings_.maxParticles), Particle{});
    pendingSteps_.clear();
    setEmissionRate(settings_.emissionRate);
    setDuration(settings_.duration);
    return true;
}

// Drops all living particles. Pool, queued steps and count are reset together, since a particle's
// stepsFrom is an index into the queue. The emission rate is not adapted, so a larger pool does
// not fill any faster.
void ParticleSystem::setTotalParticles(std::size_t total) {
    const auto limit = static_cast<std::size_t>(kMaxPoolSize);
    if (total < 1 || total > limit) {
        logWith(LogLevel::Warning, kTag, "total particles %zu outside 1 to %zu; clamped", total,
                limit);
        total = std::clamp(total, std::size_t{1}, limit);
    }
    pool_.assign(total, Particle{});
    pendingSteps_.clear();
    count_ = 0;
    settings_.maxParticles = static_cast<int>(total);
    noteResting();
}

void ParticleSystem::setEmissionRate(float rate) {
    if (!std::isfinite(rate) || rate < 0.0f) {
        logWith(LogLevel::Warning, kTag, "emission rate %g is not a rate; using 0",
                static_cast<double>(rate));
        rate = 0.0f;
    }
    settings_.emissionRate = std::min(rate, kLimit);
}

// A duration of 0 is finite, not endless: the first update of an active system then emits nothing
// and stops it.
void ParticleSystem::setDuration(float seconds) {
    if (std::isnan(seconds)) {
        logWith(LogLevel::Warning, kTag, "duration is not a number; emitting forever");
        seconds = ParticleSettings::kForever;
    }
    settings_.duration = seconds < 0.0f ? ParticleSettings::kForever : seconds;
}

// Ends emission only; update() keeps ageing the living particles until they run out. Clearing the
// counter discards the fraction of a particle still owed.
void ParticleSystem::stopSystem() {
    active_ = false;
    emitCounter_ = 0.0;
    noteResting();
}

// Setting the count to 0 is enough to drop the living, since slots are overwritten at birth.
// Queued steps may remain without effect: a newcomer records the queue's length in stepsFrom and
// skips them.
void ParticleSystem::resetSystem() {
    active_ = true;
    elapsed_ = 0.0;
    emitCounter_ = 0.0;
    count_ = 0;
    noteResting();
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    // Registering again does nothing, so a system that re-enters keeps its place in the order.
    scheduleUpdate();
}

void ParticleSystem::update(float dt) {
    if (!(dt > 0.0f) || !std::isfinite(dt)) {
        return;
    }
    // Most systems of a run wait idle for their next burst, every frame.
    if (count_ > 0) {
        // Runs before emit() so that a newborn particle is not aged by the frame it is born in.
        advance(dt);
    }
    if (active_) {
        // In the last frame only the rest of the duration emits: with a duration of 1.0, 0.95
        // elapsed and dt 0.1, emit() gets 0.05 seconds. The lower clamp covers a duration
        // shortened below the elapsed time.
        double activeSeconds = dt;
        if (settings_.duration >= 0.0f) {
            const double left = static_cast<double>(settings_.duration) - elapsed_;
            activeSeconds = std::clamp(left, 0.0, static_cast<double>(dt));
        }
        emit(static_cast<float>(activeSeconds));
        elapsed_ += dt;
        if (settings_.duration >= 0.0f && elapsed_ >= static_cast<double>(settings_.duration)) {
            stopSystem();
        }
    }
    // Waits for the last particle to die, not just for emission to end.
    if (autoRemove_ && !active_ && count_ == 0 && getParent() != nullptr) {
        // The scheduler holds this node while its step runs, so removing it here is safe.
        removeFromParentAndCleanup(true);
        return;
    }
    noteResting();
}

void ParticleSystem::emit(float activeSeconds) {
    if (settings_.emissionRate <= 0.0f || activeSeconds <= 0.0f) {
        return;
    }
    if (count_ >= pool_.size()) {
        return;  // a full system owes nothing: it does not burst once particles die
    }
    // Fractions carry over between frames: 30 a second at 1/60 second adds 0.5, so one particle is
    // born every second frame.
    emitCounter_ += static_cast<double>(settings_.emissionRate) * activeSeconds;
    while (count_ < pool_.size() && emitCounter_ >= 1.0 - kEmitSlack) {
        spawnParticle();
        // Paid even if spawnParticle() returned without adding one, otherwise a lifespan of 0
        // would loop forever. After a birth at 0.9999999 the counter falls slightly below zero, so
        // the slack is not gained twice.
        emitCounter_ -= 1.0;
    }
    if (count_ >= pool_.size()) {
        emitCounter_ = 0.0;
    }
}

// Records where the node is at birth, in the space that draw() later converts from: world space
// for Free, the parent's space for Relative. Grouped particles need no origin, as they move with
// the node.
Vec2 ParticleSystem::birthOrigin() const {
    switch (positionType_) {
        case PositionType::Free:
            return nodeToWorldTransform().apply(Vec2());
        case PositionType::Relative:
            return nodeToParentTransform().apply(Vec2());
        case PositionType::Grouped:
            break;
    }
    return {};
}

// Expects count_ to be below the pool's size, which emit() checks. The slot counts as alive only
// once count_ is raised at the end.
void ParticleSystem::spawnParticle() {
    const ParticleSettings& s = settings_;
    // The draws below always come in this order, so one seed gives one show.
    const float life = varied(s.life, s.lifeVariance);
    if (!(life > 0.0f)) {
        return;  // born dead: it would never be seen
    }
    Particle& p = pool_[count_];
    p = Particle{};
    // Steps already queued were recorded before this birth; starting past them keeps the particle
    // from being moved by them.
    p.stepsFrom = pendingSteps_.size();
    p.timeToLive = life;
    // One statement each: the compiler picks the order of a call's arguments (x86-64 and ARM
    // builds differ). The vertical offset comes first, as x86-64 builds always drew it.
    const float offsetY = s.positionVariance.y * symmetric();
    const float offsetX = s.positionVariance.x * symmetric();
    p.pos = s.sourcePosition + Vec2(offsetX, offsetY);
    p.origin = birthOrigin();

    ParticleColor start;
    ParticleColor end;
    for (const Channel& ch : kChannels) {
        start.*(ch.field) =
            clamp01(varied(s.startColor.*(ch.field), s.startColorVariance.*(ch.field)));
    }
    for (const Channel& ch : kChannels) {
        end.*(ch.field) = clamp01(varied(s.endColor.*(ch.field), s.endColorVariance.*(ch.field)));
    }
    p.color = start;
    // Rates are per second over the particle's own life: alpha going from 1 to 0 in 2 seconds
    // changes by -0.5 a second.
    for (const Channel& ch : kChannels) {
        p.deltaColor.*(ch.field) = (end.*(ch.field) - start.*(ch.field)) / life;
    }

    p.size = std::max(0.0f, varied(s.startSize, s.startSizeVariance));
    // With the marker the size stays constant and no draw is made for the end size, so such a
    // system takes one draw fewer per particle.
    const float endSize = s.endSize == ParticleSettings::kSameAsStart
                              ? p.size
                              : std::max(0.0f, varied(s.endSize, s.endSizeVariance));
    p.deltaSize = (endSize - p.size) / life;

    p.spin = varied(s.startSpin, s.startSpinVariance);
    p.deltaSpin = (varied(s.endSpin, s.endSpinVariance) - p.spin) / life;

    const float angle = varied(s.angle, s.angleVariance);
    if (s.mode == ParticleSettings::Mode::Gravity) {
        const float speed = varied(s.speed, s.speedVariance);
        p.velocity = Vec2(portable::cos(radians(angle)), portable::sin(radians(angle))) * speed;
        p.radialAccel = varied(s.radialAccel, s.radialAccelVariance);
        p.tangentialAccel = varied(s.tangentialAccel, s.tangentialAccelVariance);
    } else {
        // On the circle from the start; the position variance does not apply.
        const float startRadius = varied(s.startRadius, s.startRadiusVariance);
        const float endRadius = varied(s.endRadius, s.endRadiusVariance);
        p.angle = angle;
        p.radius = startRadius;
        p.deltaRadius = (endRadius - startRadius) / life;
        p.degreesPerSecond = varied(s.rotatePerSecond, s.rotatePerSecondVariance);
        p.pos = Vec2(portable::cos(radians(angle)), portable::sin(radians(angle))) * startRadius;
    }
    ++count_;
}

// Pending steps a system keeps at most before it takes them.
constexpr std::size_t kMostPendingSteps = 64;

// Ages each particle at once but only records the movement. Lifetimes therefore stay current,
// while a system that is not drawn puts off the vector and colour arithmetic until the queue is
// full.
void ParticleSystem::advance(float dt) {
    std::size_t i = 0;
    while (i < count_) {
        Particle& p = pool_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0.0f) {
            // The last live particle takes the dead one's slot.
            pool_[i] = pool_[count_ - 1];
            // i stays put, because the particle just moved in has not been aged yet. With 3 alive
            // and slot 0 dying, slot 2 moves to 0 and is checked next. The copy brings its
            // stepsFrom along, so it still replays the right steps.
            --count_;
            continue;
        }
        ++i;
    }
    if (count_ == 0) {
        pendingSteps_.clear();
        return;
    }
    if (pendingSteps_.capacity() == 0) {
        pendingSteps_.reserve(kMostPendingSteps);
    }
    // Gravity and mode are stored with the step, so changing the settings later does not bend
    // movement that has already been queued.
    pendingSteps_.push_back(
        {dt, settings_.gravity, settings_.mode == ParticleSettings::Mode::Gravity});
    if (pendingSteps_.size() >= kMostPendingSteps) {
        move();
    }
}

// Replays the steps one by one instead of adding up their dt, since a single long step would give
// another path. A particle born with 5 steps queued has stepsFrom 5 and starts at the sixth.
// Resetting stepsFrom and clearing the queue belong together: the indices are valid only for the
// queue they were taken from.
void ParticleSystem::move() {
    for (std::size_t i = 0; i < count_; ++i) {
        Particle& p = pool_[i];
        for (std::size_t k = p.stepsFrom; k < pendingSteps_.size(); ++k) {
            moveParticle(p, pendingSteps_[k]);
        }
        p.stepsFrom = 0;
    }
    pendingSteps_.clear();
}

void ParticleSystem::moveParticle(Particle& p, const Step& step) {
    const float dt = step.dt;
    if (step.gravityMode) {
        // Distance is measured from the birth origin, where pos is zero. Exactly there no
        // direction exists, so the radial and tangential pulls drop out and division by zero is
        // avoided.
        const float distance = p.pos.length();
        const Vec2 outward = distance > 0.0f ? p.pos / distance : Vec2();
        const Vec2 around(-outward.y, outward.x);
        const Vec2 accel = outward * p.radialAccel + around * p.tangentialAccel + step.gravity;
        // Velocity changes first and the position uses the new value. From rest, an acceleration
        // of 100 with dt 0.1 gives a speed of 10 and a shift of 1; the other order would give no
        // shift in this step.
        p.velocity += accel * dt;
        p.pos += p.velocity * dt;
    } else {
        p.angle += p.degreesPerSecond * dt;
        p.radius += p.deltaRadius * dt;
        p.pos = Vec2(portable::cos(radians(p.angle)), portable::sin(radians(p.angle))) * p.radius;
    }
    for (const Channel& ch : kChannels) {
        p.color.*(ch.field) = clamp01(p.color.*(ch.field) + p.deltaColor.*(ch.field) * dt);
    }
    p.size = std::max(0.0f, p.size + p.deltaSize * dt);
    p.spin += p.deltaSpin * dt;
}

void ParticleSystem::draw(DrawList& list, const Transform& transform, float opacity) {
    if (!texture_ || count_ == 0) {
        return;
    }
    move();
    // Where the particles' birth origins lie in this node's space right now.
    Transform toLocal;
    // Cancels the node's movement since birth. With no rotation or scale, a Free particle born
    // with the node at x = 100 and drawn with it at 130 has its origin at -30 in node space, so it
    // still appears at 100. Relative does this for the node's movement within its parent only, and
    // Grouped leaves the particles attached to the node.
    switch (positionType_) {
        case PositionType::Free:
            toLocal = transform.inverse();
            break;
        case PositionType::Relative:
            toLocal = nodeToParentTransform().inverse();
            break;
        case PositionType::Grouped:
            break;
    }
    const Rect whole(0, 0, texture_->contentSize().width, texture_->contentSize().height);
    for (std::size_t i = 0; i < count_; ++i) {
        const Particle& p = pool_[i];
        const Vec2 at = toLocal.apply(p.origin) + p.pos;
        DrawCommand& cmd = list.next();
        cmd.kind = DrawCommand::Kind::Quad;
        // Read from right to left: the quad is shifted by half its size so that it is centred,
        // spun about that centre and then moved into place.
        cmd.transform = transform * Transform::translation(at.x, at.y) *
                        Transform::rotation(p.spin) *
                        Transform::translation(-p.size / 2.0f, -p.size / 2.0f);
        cmd.size = Size(p.size, p.size);
        cmd.color = Color4{toByte(p.color.r), toByte(p.color.g), toByte(p.color.b),
                           toByte(p.color.a * opacity)};
        cmd.texture = texture_->path();
        cmd.textureRect = whole;
        cmd.additive = additive_;
    }
}

// ---- particle batch ----------------------------------------------------------------------

ParticleBatch* ParticleBatch::create(const std::string& textureFile, std::size_t capacity) {
    Texture* texture = TextureLibrary::instance().load(textureFile);
    if (texture == nullptr) {
        logWith(LogLevel::Error, kTag, "particle batch: texture %s not loaded; no batch",
                textureFile.c_str());
        return nullptr;
    }
    return createWithTexture(texture, capacity);
}

ParticleBatch* ParticleBatch::createWithTexture(Texture* texture, std::size_t capacity) {
    return createAutoreleased<ParticleBatch>(texture, capacity);
}

bool ParticleBatch::init(Texture* texture, std::size_t capacity) {
    if (texture == nullptr) {
        logWith(LogLevel::Error, kTag, "particle batch needs a texture");
        return false;
    }
    texture_ = texture;
    capacity_ = capacity;
    return true;
}

// The returned reference is to a member that the next call refills, so a caller must not count on
// its contents across calls.
const std::vector<ParticleSystem*>& ParticleBatch::getSystems() {
    // Refilled in place: the effects look for an idle system on every play, and a list kept
    // between calls costs no allocation once it has grown to the batch's size.
    systems_.clear();
    for (Node* child : getChildren()) {
        if (auto* system = nodeCast<ParticleSystem>(child)) {
            systems_.push_back(system);
        }
    }
    return systems_;
}

void ParticleBatch::onChildAdded(Node* child) {
    auto* system = nodeCast<ParticleSystem>(child);
    if (system == nullptr) {
        logWith(LogLevel::Warning, kTag, "particle batch of %s: a child that is no particle system",
                texture_->path().c_str());
        return;
    }
    if (system->getTexture() != nullptr && system->getTexture()->path() != texture_->path()) {
        logWith(LogLevel::Warning, kTag,
                "particle batch of %s: system %s named %s; it draws with the batch's texture",
                texture_->path().c_str(), system->getFile().c_str(),
                system->getTexture()->path().c_str());
    }
    system->setTexture(texture_.get());
    // Summed afresh over the children. Growth at least doubles the figure: a capacity of 100 with
    // 120 particles becomes 200, with 250 it becomes 250.
    std::size_t total = 0;
    for (Node* c : getChildren()) {
        if (auto* s = nodeCast<ParticleSystem>(c)) {
            total += s->getTotalParticles();
        }
    }
    if (total > capacity_) {
        capacity_ = std::max(total, capacity_ * 2);
    }
}

}  // namespace engine

#pragma once
// Skeletal armatures: bones that each show one picture, posed by keyframed animations played
// by name. The file format is described in docs/formats/armature.md.
//
// Loading: ArmatureLibrary reads "armature/NAME.ExportJson" files, either at once or on one
// loader thread; the progress of asynchronous loads comes back on the main thread, at the start
// of a frame, through Stage::runOnMainThread. The loaded data stays cached until reset().
//
// Playing: an Armature node is made from a loaded name. Its animation advances on the
// scheduler's frame time (its per-frame step), so two runs with the same frames pose the same.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

// ---- data ---------------------------------------------------------------------------------

// A bone's local transform values. In a keyframe they are offsets from the rest pose
// (position and rotation added, scale multiplied).
struct BonePose {
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f;  // degrees, clockwise on screen
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

struct BoneDisplay {
    std::string file;  // resource name of the picture; empty when the bone shows nothing
    int width = 0;
    int height = 0;
    float anchorX = 0.5f;
    float anchorY = 0.5f;
    // Filled in by loading: where the picture was found ("" when it is missing, and the bone is
    // then drawn without one) and its size in pixels.
    std::string path;
    int pixelsWide = 0;
    int pixelsHigh = 0;
};

struct ArmatureBoneData {
    std::string name;
    int parent = -1;  // index into the bones, always lower than this bone's; -1 for a root
    BonePose rest;
    int zOrder = 0;
    BoneDisplay display;
};

struct ArmatureKeyframe {
    int frame = 0;
    BonePose pose;
};

struct ArmatureTimeline {
    int bone = 0;                             // index into the bones
    std::vector<ArmatureKeyframe> keyframes;  // ascending frame, the first at frame 0
};

struct ArmatureAnimationData {
    std::string name;
    int duration = 1;  // frames, > 0
    float frameRate = 60.0f;
    bool loop = false;
    int blendFrames = 0;
    std::vector<ArmatureTimeline> timelines;
};

struct ArmatureData {
    std::string name;
    Size contentSize;
    Vec2 origin;  // armature-space origin inside the content box, from its bottom-left corner
    std::vector<ArmatureBoneData> bones;
    std::vector<ArmatureAnimationData> animations;

    const ArmatureAnimationData* findAnimation(std::string_view name) const;
    int findBone(std::string_view name) const;  // -1 when absent
};

// The outcome of reading one file. `data` is empty when the file cannot be used; `error` then
// says why in one line. `warnings` lists what was left out of a file that still loads
// (a timeline naming an unknown bone, keyframes out of order).
struct ArmatureParseResult {
    std::optional<ArmatureData> data;
    std::string error;
    std::vector<std::string> warnings;
};

// Reads an armature from JSON text. Never throws; any input gives a result.
ArmatureParseResult parseArmatureJson(std::string_view text);

// ---- loading ------------------------------------------------------------------------------

class ArmatureLibrary {
  public:
    static ArmatureLibrary& instance();

    // Called with the fraction (0..1) of the files queued so far that have finished loading,
    // loaded or not.
    using ProgressCallback = std::function<void(float)>;

    // Reads "armature/NAME.ExportJson" (any path ending in NAME.ExportJson) now, through the
    // search paths. True when the armature is available afterwards; a file already loaded is not
    // read again.
    bool load(const std::string& path);

    // Queues the file for the loader thread. When it is done (loaded, already loaded, or failed
    // with a log line) `callback` runs on the main thread with the fraction of all queued files
    // finished. `target` (may be null) is retained until the callback has run.
    void loadAsync(const std::string& path, Ref* target, ProgressCallback callback);

    // The data of a loaded armature by name, or nullptr.
    const ArmatureData* find(const std::string& name) const;
    // The same, sharing ownership, so a holder stays valid across reset().
    std::shared_ptr<const ArmatureData> findShared(const std::string& name) const;
    bool isLoaded(const std::string& name) const { return find(name) != nullptr; }

    // Blocks until the loader thread has read every file queued so far and handed its
    // completion to the main thread's queue. A simulation that must play the same way every
    // time calls it before each frame, so a load queued in one frame always completes at the
    // start of the next, however fast the machine is.
    void waitForLoader();

    // Files queued for asynchronous loading and how many of them have finished.
    int queuedCount() const;
    int finishedCount() const;

    // Waits for the loader thread, drops every loaded armature and every pending callback
    // (releasing their targets). For tests and exit.
    void reset();

    ArmatureLibrary(const ArmatureLibrary&) = delete;
    ArmatureLibrary& operator=(const ArmatureLibrary&) = delete;
    ~ArmatureLibrary();

  private:
    ArmatureLibrary();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// ---- the node -----------------------------------------------------------------------------

class Armature;

// What happens to a playing animation, for the movement-event callback.
enum class MovementEvent {
    Start,         // play() began an animation
    Complete,      // a one-shot animation reached its end and holds its last pose
    LoopComplete,  // a looping animation wrapped around
};

// The player of an armature's animations. Owned by its Armature.
class ArmatureAnimation {
  public:
    using MovementCallback =
        std::function<void(Armature*, MovementEvent, const std::string& animationName)>;

    // Starts the named animation from its first frame. `blendFrames` < 0 and `loop` < 0 take
    // the values stored in the data; otherwise blendFrames is the cross-fade length in frames
    // and loop is 0 (once) or 1 (forever). An unknown name is logged (once per name) and the
    // current animation goes on.
    void play(const std::string& name, int blendFrames = -1, int loop = -1);

    // Multiplies the playing speed (1 normal, 2 twice as fast, 0 still). Negative values count
    // as 0.
    void setSpeedScale(float scale);
    float getSpeedScale() const { return speedScale_; }

    // Holds or continues the current animation.
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool isPaused() const { return paused_; }

    // The animation name last started, empty before the first play().
    const std::string& getCurrentMovementID() const { return current_; }
    // The current frame of the playing animation (fractional).
    float getCurrentFrame() const { return frame_; }
    bool isLooping() const { return loop_; }
    // True once a one-shot animation has reached its end.
    bool isComplete() const { return complete_; }
    // Frames over which the current animation still cross-fades from the previous pose.
    int getBlendFrames() const { return blendTotal_; }

    void setMovementEventCallback(MovementCallback callback) { movement_ = std::move(callback); }

    // Advances by `dt` seconds of scheduler time. Called by the armature's per-frame step.
    void advance(float dt);

  private:
    friend class Armature;
    explicit ArmatureAnimation(Armature* owner) : owner_(owner) {}

    Armature* owner_;
    const ArmatureAnimationData* data_ = nullptr;
    std::string current_;
    std::vector<std::string> reportedUnknown_;
    float frame_ = 0.0f;
    float speedScale_ = 1.0f;
    bool loop_ = false;
    bool complete_ = false;
    bool paused_ = false;
    int blendTotal_ = 0;
    float blendDone_ = 0.0f;
    std::vector<BonePose> blendFrom_;
    MovementCallback movement_;
};

class Armature : public Node {
  public:
    // A node showing the loaded armature `name`; nullptr (and one log line) when no armature of
    // that name is loaded. Its content size and anchor point come from the data: the position is
    // where the armature's origin (the feet) stands.
    static Armature* create(const std::string& name);
    bool init(const std::string& name);
    bool init() override;

    ArmatureAnimation* getAnimation() { return &animation_; }
    const ArmatureData& getArmatureData() const { return *data_; }
    const std::string& getArmatureName() const { return data_->name; }

    // The current pose of each bone (rest combined with the animation), local to its parent.
    const std::vector<BonePose>& bonePoses() const {
        refreshPose();
        return poses_;
    }
    // Bone space -> node space of the named bone in its current pose; identity when unknown.
    Transform boneToNodeTransform(const std::string& bone) const;

    // Draws each bone's picture as a quad, in ascending bone zOrder (ties in file order),
    // tinted by the node's colour.
    void draw(DrawList& list, const Transform& transform, float opacity) override;
    void update(float dt) override;

    Armature() : animation_(this) {}

  protected:
    ~Armature() override = default;

  private:
    friend class ArmatureAnimation;
    // The animation's frame (or blend) changed. The pose is worked out only when it is read:
    // the hero's armature steps every frame, but headless frames draw nothing and nobody reads
    // its bones.
    void applyPose() { poseStale_ = true; }
    // Recomputes poses_ from the animation's frame (and blend) if it changed since. Every change
    // of that state ends in applyPose, so the pose read is the one of the state as it is now.
    void refreshPose() const;
    // Every bone's transform into the node's space, in bone order; kept in `world_` so drawing
    // a frame allocates nothing.
    const std::vector<Transform>& boneWorldTransforms() const;

    // The library owns the data for the process's lifetime (until the library's reset()); a shared
    // pointer keeps a node safe even across a reset in tests.
    std::shared_ptr<const ArmatureData> dataHolder_;
    const ArmatureData* data_ = nullptr;
    ArmatureAnimation animation_;
    mutable std::vector<BonePose> poses_;
    mutable bool poseStale_ = true;
    std::vector<int> drawOrder_;
    mutable std::vector<Transform> world_;
};

}  // namespace engine

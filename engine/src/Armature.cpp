/*
 * Reads skeletal armatures from JSON, keeps them in a library by name, and poses and draws them as
 * nodes. A load reads and parses the file, on the caller's thread or on one loader thread, and
 * finishLoad() then fetches the pictures on the main thread. The library's mutex guards what both
 * threads touch, while the pending callbacks and progress counts belong to the main thread. An
 * Armature shares ownership of its data; its ArmatureAnimation moves a frame position, from which
 * bone poses are worked out when needed and turned into world transforms, parents first.
 */
#include "engine/Armature.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "JsonDepth.h"
#include "engine/FileSystem.h"
#include "engine/Render.h"
#include "engine/Services.h"
#include "engine/Stage.h"
#include "engine/Texture.h"

namespace engine {

namespace {

using Json = nlohmann::json;

constexpr const char* kTag = "armature";
constexpr const char* kFormat = "runa-armature";
constexpr int64_t kVersion = 1;
constexpr const char* kExtension = ".ExportJson";

// No armature of a phone game comes near these; beyond them a file is damaged, and the limits
// keep every later computation finite and every count within int.
constexpr double kMaxCoordinate = 1.0e5;
constexpr double kMaxScale = 1.0e3;
constexpr double kMaxRotation = 1.0e5;
constexpr int64_t kMaxFrames = 1000000;
constexpr double kMaxFrameRate = 1000.0;
constexpr int64_t kMaxPictureSide = Texture::kMaxSide;
constexpr std::size_t kMaxBones = 4096;
// The format nests six levels (file, animations, animation, timelines, timeline, keyframes,
// keyframe); a few more are tolerated, far more is no armature and would only cost stack.
constexpr int kMaxJsonDepth = 16;

using detail::jsonDepth;

// Reading fails with the first complaint; `where` names the place in the file.
struct ParseError {
    std::string message;
};

// Leaves the whole parse by an exception that parseArmatureJson() catches and turns into the
// result's error, so the readers need no error returns. They must therefore be called only from
// inside its try block.
[[noreturn]] void fail(const std::string& message) {
    throw ParseError{message};
}

// Gives a reference into the parsed document, valid only as long as that document lives. The
// caller must already have checked that `object` is an object.
const Json& member(const Json& object, const char* key, const std::string& where) {
    auto it = object.find(key);
    if (it == object.end()) {
        fail(where + ": missing \"" + key + "\"");
    }
    return *it;
}

std::string stringValue(const Json& value, const std::string& where) {
    if (!value.is_string()) {
        fail(where + " is not a string");
    }
    return value.get<std::string>();
}

double numberIn(const Json& value, double low, double high, const std::string& where) {
    if (!value.is_number()) {
        fail(where + " is not a number");
    }
    const double v = value.get<double>();
    // Both bounds are allowed values. The finite test comes first because a NaN would pass both
    // range comparisons.
    if (!std::isfinite(v) || v < low || v > high) {
        fail(where + " is out of range");
    }
    return v;
}

float optionalNumber(const Json& object, const char* key, double fallback, double low, double high,
                     const std::string& where) {
    auto it = object.find(key);
    if (it == object.end()) {
        // The fallback is taken as it is, without the range check that a value from the file gets.
        return static_cast<float>(fallback);
    }
    return static_cast<float>(numberIn(*it, low, high, where + "." + key));
}

// Accepts integers and floats without a fraction, so 24 and 24.0 both give 24 while 24.5 is
// refused. Both bounds are allowed values.
int64_t integerIn(const Json& value, int64_t low, int64_t high, const std::string& where) {
    if (value.is_number_integer()) {
        // Unsigned values above the signed range are out of range in any case.
        if (value.is_number_unsigned() &&
            value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            fail(where + " is out of range");
        }
        // Safe to read as signed, since larger unsigned values have been refused; reading them
        // first could turn them negative and into range.
        const int64_t v = value.get<int64_t>();
        if (v < low || v > high) {
            fail(where + " is out of range");
        }
        return v;
    }
    if (value.is_number_float()) {
        // Exporters write 24.0 for 24; anything with a fraction is no count of frames.
        const double v = value.get<double>();
        // The range is checked before the cast below, because casting a double beyond the
        // integer's range has no defined result.
        if (!std::isfinite(v) || v != std::floor(v) || v < static_cast<double>(low) ||
            v > static_cast<double>(high)) {
            fail(where + " is not a whole number in range");
        }
        return static_cast<int64_t>(v);
    }
    fail(where + " is not an integer");
}

int optionalInt(const Json& object, const char* key, int fallback, int64_t low, int64_t high,
                const std::string& where) {
    auto it = object.find(key);
    if (it == object.end()) {
        return fallback;
    }
    // The narrowing relies on the caller's bounds lying within int.
    return static_cast<int>(integerIn(*it, low, high, where + "." + key));
}

// The five pose values; in the rest pose they are absolute, in a keyframe relative to it.
BonePose readPose(const Json& object, const std::string& where) {
    // The defaults are neutral for a keyframe, whose position and rotation are added to the rest
    // pose and whose scales multiply it: a key that is left out changes nothing.
    BonePose p;
    p.x = optionalNumber(object, "x", 0.0, -kMaxCoordinate, kMaxCoordinate, where);
    p.y = optionalNumber(object, "y", 0.0, -kMaxCoordinate, kMaxCoordinate, where);
    p.rotation = optionalNumber(object, "rotation", 0.0, -kMaxRotation, kMaxRotation, where);
    p.scaleX = optionalNumber(object, "scaleX", 1.0, -kMaxScale, kMaxScale, where);
    p.scaleY = optionalNumber(object, "scaleY", 1.0, -kMaxScale, kMaxScale, where);
    return p;
}

BoneDisplay readDisplay(const Json& value, const std::string& where) {
    BoneDisplay d;
    // A null display is allowed and gives a bone without a picture, which still carries its
    // children.
    if (value.is_null()) {
        return d;
    }
    if (!value.is_object()) {
        fail(where + " is not an object");
    }
    auto file = value.find("file");
    if (file != value.end() && !file->is_null()) {
        d.file = stringValue(*file, where + ".file");
    }
    // A size of 0, or none, is not an error: finishLoad() replaces it with the picture's own size.
    d.width = optionalInt(value, "width", 0, 0, kMaxPictureSide, where);
    d.height = optionalInt(value, "height", 0, 0, kMaxPictureSide, where);
    d.anchorX = optionalNumber(value, "anchorX", 0.5, -kMaxScale, kMaxScale, where);
    d.anchorY = optionalNumber(value, "anchorY", 0.5, -kMaxScale, kMaxScale, where);
    return d;
}

void readBones(const Json& bones, ArmatureData& data) {
    if (!bones.is_array()) {
        fail("\"bones\" is not an array");
    }
    if (bones.size() > kMaxBones) {
        fail("too many bones");
    }
    // Maps the names of bones already read to their places. As it holds earlier bones only,
    // finding a parent here also proves that the parent comes first.
    std::unordered_map<std::string, int> index;
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const Json& b = bones[i];
        const std::string where = "bone " + std::to_string(i);
        if (!b.is_object()) {
            fail(where + " is not an object");
        }
        ArmatureBoneData bone;
        bone.name = stringValue(member(b, "name", where), where + ".name");
        if (bone.name.empty()) {
            fail(where + " has an empty name");
        }
        if (index.count(bone.name) != 0) {
            fail("two bones are named \"" + bone.name + "\"");
        }
        auto parent = b.find("parent");
        if (parent != b.end() && !parent->is_null()) {
            const std::string parentName = stringValue(*parent, where + ".parent");
            auto found = index.find(parentName);
            if (found == index.end()) {
                // A parent listed later (or the bone itself) is refused like an unknown one:
                // parents-first order is what rules out cycles.
                fail("bone \"" + bone.name + "\" has parent \"" + parentName +
                     "\" that is unknown or not listed before it");
            }
            // This is always less than i, so boneWorldTransforms() can work through the bones in
            // one pass.
            bone.parent = found->second;
        }
        bone.rest = readPose(b, where);
        bone.zOrder = optionalInt(b, "zOrder", 0, -1000000, 1000000, where);
        auto display = b.find("display");
        if (display != b.end()) {
            bone.display = readDisplay(*display, where + ".display");
        }
        // Entered after the parent was looked up, so a bone that names itself as its parent is
        // refused.
        index.emplace(bone.name, static_cast<int>(i));
        data.bones.push_back(std::move(bone));
    }
}

// A fault in structure or type refuses the whole file, while a second animation of the same name,
// an unknown bone or badly ordered keyframes cost only that animation or timeline and a warning.
// The bones must have been read already, since timelines are tied to them by index.
void readAnimations(const Json& animations, ArmatureData& data,
                    std::vector<std::string>& warnings) {
    if (!animations.is_array()) {
        fail("\"animations\" is not an array");
    }
    for (std::size_t i = 0; i < animations.size(); ++i) {
        const Json& a = animations[i];
        const std::string where = "animation " + std::to_string(i);
        if (!a.is_object()) {
            fail(where + " is not an object");
        }
        ArmatureAnimationData anim;
        anim.name = stringValue(member(a, "name", where), where + ".name");
        const std::string named = "animation \"" + anim.name + "\"";
        // At least 1, because advance() uses the duration as the divisor when it wraps a looping
        // animation.
        anim.duration = static_cast<int>(
            integerIn(member(a, "duration", named), 1, kMaxFrames, named + ".duration"));
        anim.frameRate = optionalNumber(a, "frameRate", 60.0, 0.0, kMaxFrameRate, named);
        // The range check above lets 0 through, so it is refused here. Testing the narrowed value
        // also catches a positive number too small for a float.
        if (anim.frameRate <= 0.0f) {
            fail(named + ".frameRate is not positive");
        }
        auto loop = a.find("loop");
        if (loop != a.end()) {
            if (!loop->is_boolean()) {
                fail(named + ".loop is not true or false");
            }
            anim.loop = loop->get<bool>();
        }
        anim.blendFrames = optionalInt(a, "blendFrames", 0, 0, kMaxFrames, named);
        // The first animation of a name wins. The check comes after the fields above, so a fault
        // in those still refuses the file, but the timelines of a second one are never read.
        if (data.findAnimation(anim.name) != nullptr) {
            warnings.push_back("second " + named + " left out");
            continue;
        }
        auto timelines = a.find("timelines");
        if (timelines != a.end()) {
            if (!timelines->is_array()) {
                fail(named + ".timelines is not an array");
            }
            for (std::size_t t = 0; t < timelines->size(); ++t) {
                const Json& tl = (*timelines)[t];
                const std::string tw = named + " timeline " + std::to_string(t);
                if (!tl.is_object()) {
                    fail(tw + " is not an object");
                }
                const std::string boneName = stringValue(member(tl, "bone", tw), tw + ".bone");
                ArmatureTimeline timeline;
                timeline.bone = data.findBone(boneName);
                if (timeline.bone < 0) {
                    warnings.push_back(tw + " names unknown bone \"" + boneName + "\"; left out");
                    continue;
                }
                const Json& keys = member(tl, "keyframes", tw);
                if (!keys.is_array()) {
                    fail(tw + ".keyframes is not an array");
                }
                // An empty list counts as unordered from the outset, so the test below stops
                // before it calls front() or back().
                bool ordered = !keys.empty();
                for (std::size_t k = 0; k < keys.size(); ++k) {
                    const Json& key = keys[k];
                    const std::string kw = tw + " keyframe " + std::to_string(k);
                    if (!key.is_object()) {
                        fail(kw + " is not an object");
                    }
                    ArmatureKeyframe frame;
                    frame.frame = static_cast<int>(
                        integerIn(member(key, "frame", kw), 0, kMaxFrames, kw + ".frame"));
                    frame.pose = readPose(key, kw);
                    // Frames must rise strictly: two keyframes on one frame would make
                    // sampleTimeline() divide by zero.
                    if (!timeline.keyframes.empty() &&
                        frame.frame <= timeline.keyframes.back().frame) {
                        ordered = false;
                    }
                    timeline.keyframes.push_back(frame);
                }
                // A usable timeline starts at frame 0 and ends within the animation. For a
                // duration of 20, keyframes at 0, 10 and 20 are kept, while 5, 10 or 0, 25 are
                // left out.
                if (!ordered || timeline.keyframes.front().frame != 0 ||
                    timeline.keyframes.back().frame > anim.duration) {
                    warnings.push_back(tw + " (bone \"" + boneName +
                                       "\") has keyframes out of order or range; left out");
                    continue;
                }
                anim.timelines.push_back(std::move(timeline));
            }
        }
        data.animations.push_back(std::move(anim));
    }
}

// Both armature and pose maths: translate, then rotate, then scale.
Transform poseTransform(const BonePose& p) {
    return Transform::translation(p.x, p.y) * Transform::rotation(p.rotation) *
           Transform::scaling(p.scaleX, p.scaleY);
}

BonePose lerpPose(const BonePose& a, const BonePose& b, float t) {
    // Angles are mixed as plain numbers, not along the shorter way round: halfway from 350 to 10
    // degrees is 180.
    auto mix = [t](float u, float v) { return u + (v - u) * t; };
    return {mix(a.x, b.x), mix(a.y, b.y), mix(a.rotation, b.rotation), mix(a.scaleX, b.scaleX),
            mix(a.scaleY, b.scaleY)};
}

// The keyframe offsets at `frame`, held flat before the first and after the last keyframe.
BonePose sampleTimeline(const ArmatureTimeline& timeline, float frame) {
    const auto& keys = timeline.keyframes;
    if (keys.empty()) {
        return {};
    }
    if (frame <= static_cast<float>(keys.front().frame)) {
        return keys.front().pose;
    }
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const float end = static_cast<float>(keys[i].frame);
        // The first keyframe beyond `frame` closes the span. With keyframes at 0, 10 and 30, frame
        // 15 falls between the last two at (15 - 10) / (30 - 10) = 0.25. A frame exactly on a
        // keyframe gives that keyframe's pose.
        if (frame < end) {
            const float start = static_cast<float>(keys[i - 1].frame);
            return lerpPose(keys[i - 1].pose, keys[i].pose, (frame - start) / (end - start));
        }
    }
    return keys.back().pose;
}

// "armature/09_nan.ExportJson" -> "09_nan".
std::string armatureNameOf(const std::string& path) {
    std::string name = path;
    // Both kinds of slash count as separators, so a path written with backslashes gives the same
    // name.
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    const std::string ext = kExtension;
    // The match is exact, letter case included; a file with another ending keeps it as part of its
    // name.
    if (name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) {
        name.erase(name.size() - ext.size());
    }
    return name;
}

// What one read of a file gives. The loader thread only reads the file and parses it: it logs
// nothing (the log sink and the texture library belong to the main thread), so its complaints
// travel with the outcome and finishLoad() logs them.
struct LoadOutcome {
    std::string name;
    std::string path;
    std::unique_ptr<ArmatureData> data;  // null when the file cannot be used
    std::string error;                   // why, when data is null
    std::vector<std::string> warnings;
};

// Runs on the loader thread for loadAsync() and on the caller's for load(). The outcome holds
// either data or an error, never both.
LoadOutcome readArmatureFile(const std::string& path, const std::string& name) {
    LoadOutcome out;
    out.name = name;
    out.path = path;
    if (name.empty()) {
        out.error = "no armature name in \"" + path + "\"";
        return out;
    }
    auto& files = FileSystem::instance();
    // Asked before reading so that a missing file and an unreadable one give different messages.
    if (files.fullPathFor(path).empty()) {
        out.error = "no file \"" + path + "\"";
        return out;
    }
    const auto bytes = files.readFile(path);
    if (!bytes) {
        out.error = "cannot read \"" + path + "\"";
        return out;
    }
    ArmatureParseResult result = parseArmatureJson(*bytes);
    if (!result.data) {
        out.error = result.error + " in \"" + path + "\"";
        return out;
    }
    out.warnings = std::move(result.warnings);
    out.data = std::make_unique<ArmatureData>(std::move(*result.data));
    if (out.data->name != name) {
        // The game asks for armatures by file name, so that is the name that counts.
        out.warnings.push_back("the file calls itself \"" + out.data->name + "\"");
        out.data->name = name;
    }
    return out;
}

// On the main thread: logs what the read found, loads the bone pictures into the texture library
// and hands back the data ready for the armature library (null when the file was refused).
std::shared_ptr<const ArmatureData> finishLoad(LoadOutcome& out) {
    // Only a refused file gives null; warnings and missing pictures still yield a usable armature.
    if (!out.data) {
        logWith(LogLevel::Error, kTag, "armature \"%s\" not loaded: %s", out.name.c_str(),
                out.error.c_str());
        return nullptr;
    }
    for (const std::string& warning : out.warnings) {
        logWith(LogLevel::Warning, kTag, "armature \"%s\": %s", out.name.c_str(), warning.c_str());
    }
    for (ArmatureBoneData& bone : out.data->bones) {
        BoneDisplay& d = bone.display;
        if (d.file.empty()) {
            continue;
        }
        // Checked first so that a missing picture gives one line, naming its bone.
        Texture* texture = FileSystem::instance().fullPathFor(d.file).empty()
                               ? nullptr
                               : TextureLibrary::instance().load(d.file);
        if (texture == nullptr) {
            logWith(LogLevel::Warning, kTag, "armature \"%s\": bone \"%s\" has no picture \"%s\"",
                    out.name.c_str(), bone.name.c_str(), d.file.c_str());
            continue;
        }
        // draw() takes a bone as having a picture only when this path is set, so a bone whose
        // picture failed to load is skipped there but keeps its place in the skeleton.
        d.path = texture->path();
        d.pixelsWide = static_cast<int>(texture->pixelsWide());
        d.pixelsHigh = static_cast<int>(texture->pixelsHigh());
        // One missing side replaces both, so a file that gives a width of 50 but no height gets
        // the picture's full size.
        if (d.width <= 0 || d.height <= 0) {
            d.width = d.pixelsWide;
            d.height = d.pixelsHigh;
        }
    }
    // Ownership leaves `out` here, whose data is null afterwards. From now on the data is const,
    // so it can be shared by many armatures.
    return std::shared_ptr<const ArmatureData>(std::move(out.data));
}

}  // namespace

// ---- data ---------------------------------------------------------------------------------

const ArmatureAnimationData* ArmatureData::findAnimation(std::string_view animationName) const {
    for (const auto& a : animations) {
        if (a.name == animationName) {
            return &a;
        }
    }
    return nullptr;
}

// Gives -1 for an unknown name, which callers must test before they use the result as an index.
int ArmatureData::findBone(std::string_view boneName) const {
    for (std::size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].name == boneName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

ArmatureParseResult parseArmatureJson(std::string_view text) {
    ArmatureParseResult result;
    // Measured on the raw text, before the parser builds anything from it.
    if (jsonDepth(text, kMaxJsonDepth) > kMaxJsonDepth) {
        result.error = "nested too deeply to be an armature";
        return result;
    }
    try {
        // The last argument turns off the parser's exceptions; bad text comes back as a discarded
        // value instead, which is tested next.
        const Json root = Json::parse(text.begin(), text.end(), nullptr, false);
        if (root.is_discarded()) {
            fail("not valid JSON");
        }
        if (!root.is_object()) {
            fail("not a JSON object");
        }
        auto format = root.find("format");
        if (format == root.end() || !format->is_string() || format->get<std::string>() != kFormat) {
            fail(std::string("not of format \"") + kFormat + "\"");
        }
        auto version = root.find("version");
        // Stricter than the frame counts: 1.0 is not accepted for 1 here.
        if (version == root.end() || !version->is_number_integer() ||
            version->get<int64_t>() != kVersion) {
            fail("unsupported version (expected 1)");
        }
        ArmatureData data;
        data.name = stringValue(member(root, "name", "file"), "name");
        const Json& size = member(root, "contentSize", "file");
        if (!size.is_object()) {
            fail("\"contentSize\" is not an object");
        }
        data.contentSize.width = static_cast<float>(numberIn(
            member(size, "width", "contentSize"), 0.0, kMaxCoordinate, "contentSize.width"));
        data.contentSize.height = static_cast<float>(numberIn(
            member(size, "height", "contentSize"), 0.0, kMaxCoordinate, "contentSize.height"));
        auto origin = root.find("origin");
        if (origin != root.end()) {
            if (!origin->is_object()) {
                fail("\"origin\" is not an object");
            }
            data.origin.x =
                optionalNumber(*origin, "x", 0.0, -kMaxCoordinate, kMaxCoordinate, "origin");
            data.origin.y =
                optionalNumber(*origin, "y", 0.0, -kMaxCoordinate, kMaxCoordinate, "origin");
        }
        // Must come before the animations, whose timelines look up bones in `data`.
        readBones(member(root, "bones", "file"), data);
        auto animations = root.find("animations");
        if (animations != root.end()) {
            readAnimations(*animations, data, result.warnings);
        }
        // Set only once everything has been read, so a failed parse never hands out a half-filled
        // armature.
        result.data = std::move(data);
    } catch (const ParseError& e) {
        result.error = e.message;
        // Warnings gathered before the failure are dropped, as they speak of parts of a file that
        // is not used at all.
        result.warnings.clear();
    } catch (const std::exception& e) {
        // Covers what the JSON library or an allocation may throw, so these failures too come back
        // as an error in the result.
        result.error = std::string("unreadable: ") + e.what();
        result.warnings.clear();
    }
    return result;
}

// ---- loading ------------------------------------------------------------------------------

struct ArmatureLibrary::Impl {
    // Main thread only.
    struct Pending {
        RefPtr<Ref> target;
        ProgressCallback callback;
    };

    // Shared with the loader thread, under `mutex`.
    struct Job {
        uint64_t id = 0;
        uint64_t generation = 0;
        std::string path;
        std::string name;
        // Such a job still goes through the queue, so its callback arrives later and in turn, just
        // like that of a file that has to be read.
        bool alreadyLoaded = false;
    };

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopping = false;
    std::thread loader;
    // Bumped by reset(): completions of an older generation are dropped when they arrive.
    uint64_t generation = 1;
    std::unordered_map<std::string, std::shared_ptr<const ArmatureData>> loaded;

    // Main thread only.
    std::map<uint64_t, Pending> pending;
    // Not set back by reset(), so an id is never used twice and a late completion cannot be taken
    // for a newer load.
    uint64_t nextId = 1;
    int queued = 0;
    int finished = 0;
    // Jobs taken by the loader and not yet handed to the main thread (guarded by `mutex`).
    int reading = 0;
    std::condition_variable idle;

    void startLoader() {
        // Starts the thread with the first queued load, and again with the first one after
        // stopLoader(). loadAsync() calls this with the mutex held; the new thread waits for it
        // before it looks at the jobs.
        if (!loader.joinable()) {
            stopping = false;
            loader = std::thread([this] { runLoader(); });
        }
    }

    // Jobs not yet taken are dropped, while a read under way is finished first. The mutex is
    // released before the join, because the loader needs it to finish its round and see
    // `stopping`.
    void stopLoader() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
            jobs.clear();
        }
        wake.notify_all();
        idle.notify_all();
        if (loader.joinable()) {
            loader.join();
        }
        std::lock_guard<std::mutex> lock(mutex);
        // Cleared once the thread is gone, so that the loader can be started again.
        stopping = false;
    }

    void runLoader() {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // The condition is tested before sleeping, so a job queued before the thread got
                // here is not missed, and a wake-up without cause does no harm.
                wake.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (stopping) {
                    return;
                }
                job = std::move(jobs.front());
                jobs.pop_front();
                // Counted under the same lock that takes the job off the queue; otherwise
                // waitForLoader() could see an empty queue and no read while a job is in hand.
                ++reading;
            }
            auto outcome = std::make_shared<LoadOutcome>();
            if (!job.alreadyLoaded) {
                *outcome = readArmatureFile(job.path, job.name);
            }
            // The outcome is shared with the posted function, because this loop moves on to
            // another job before the main thread runs it.
            Stage::instance().runOnMainThread([this, id = job.id, gen = job.generation, outcome] {
                complete(id, gen, *outcome);
            });
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Lowered only after the completion has been posted, so once waitForLoader() sees
                // 0 the result is already on its way to the main thread.
                --reading;
            }
            idle.notify_all();
        }
    }

    // On the main thread, at the start of a frame.
    void complete(uint64_t id, uint64_t gen, LoadOutcome& outcome) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The load was queued before a reset(), so its data must not enter the emptied
            // library, and its target and callback are already gone.
            if (gen != generation) {
                return;
            }
        }
        // An already loaded file comes back without data or error: nothing to add or log.
        if (outcome.data || !outcome.error.empty()) {
            // Done without the lock, as it loads pictures and logs, and other lookups need not
            // wait for that.
            std::shared_ptr<const ArmatureData> data = finishLoad(outcome);
            std::lock_guard<std::mutex> lock(mutex);
            // The same name may have been loaded while this job was waiting. The first data stays,
            // so pointers handed out by find() remain valid.
            if (data && loaded.count(outcome.name) == 0) {
                loaded.emplace(outcome.name, std::move(data));
            }
        }
        auto it = pending.find(id);
        if (it == pending.end()) {
            return;
        }
        Pending entry = std::move(it->second);
        // Taken out before the callback runs, so the callback may queue more loads or call reset()
        // without upsetting this entry.
        pending.erase(it);
        ++finished;
        // Failed loads count as finished too, so the share still reaches 1: with 4 queued, the
        // third completion reports 0.75. Both counts run on until reset(), so a later batch does
        // not begin again at 0.
        const float fraction =
            queued > 0 ? static_cast<float>(finished) / static_cast<float>(queued) : 1.0f;
        if (entry.callback) {
            entry.callback(std::min(fraction, 1.0f));
        }
        // `entry` goes here, releasing the target after its callback has run.
    }
};

ArmatureLibrary& ArmatureLibrary::instance() {
    static ArmatureLibrary manager;
    return manager;
}

ArmatureLibrary::ArmatureLibrary() : impl_(std::make_unique<Impl>()) {
    // The loader thread reads files and posts to the stage until this manager's destructor has
    // joined it; made first, both outlive the manager at exit.
    FileSystem::instance();
    Stage::instance();
}

ArmatureLibrary::~ArmatureLibrary() {
    // The thread uses impl_, so it must be joined before the members are destroyed.
    impl_->stopLoader();
}

bool ArmatureLibrary::load(const std::string& path) {
    const std::string name = armatureNameOf(path);
    // A name already loaded counts as success without touching the file, even if the path names
    // another folder.
    if (isLoaded(name)) {
        return true;
    }
    LoadOutcome outcome = readArmatureFile(path, name);
    std::shared_ptr<const ArmatureData> data = finishLoad(outcome);
    if (!data) {
        return false;
    }
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->loaded.emplace(name, std::move(data));
    return true;
}

// Call on the main thread, which alone may touch the pending entries and the counts. The target is
// held until its callback has run or reset() drops it.
void ArmatureLibrary::loadAsync(const std::string& path, Ref* target, ProgressCallback callback) {
    Impl& impl = *impl_;
    const uint64_t id = impl.nextId++;
    impl.pending.emplace(id, Impl::Pending{RefPtr<Ref>(target), std::move(callback)});
    ++impl.queued;
    Impl::Job job;
    job.id = id;
    job.path = path;
    job.name = armatureNameOf(path);
    // Looked up before the mutex is taken below, since a std::mutex must not be locked twice by
    // the same thread.
    job.alreadyLoaded = isLoaded(job.name);
    {
        std::lock_guard<std::mutex> lock(impl.mutex);
        job.generation = impl.generation;
        impl.jobs.push_back(std::move(job));
        impl.startLoader();
    }
    // Sent after the lock is released, so the loader does not wake only to wait for the mutex.
    impl.wake.notify_one();
}

const ArmatureData* ArmatureLibrary::find(const std::string& name) const {
    // The temporary shared pointer ends here, so the result lasts only while the library or an
    // armature still holds the data. Use findShared() to keep it beyond a reset().
    return findShared(name).get();
}

std::shared_ptr<const ArmatureData> ArmatureLibrary::findShared(const std::string& name) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto it = impl_->loaded.find(name);
    return it == impl_->loaded.end() ? nullptr : it->second;
}

void ArmatureLibrary::waitForLoader() {
    Impl& impl = *impl_;
    // Every load queued has come back (its completion ran on this thread): nothing is on its
    // way, and the frames of play, which queue none, take no lock.
    if (impl.pending.empty()) {
        return;
    }
    // Waits for the reads, not for their callbacks: the completions are only posted when this
    // returns, and the pending entries stay until the main thread runs them.
    std::unique_lock<std::mutex> lock(impl.mutex);
    impl.idle.wait(lock,
                   [&impl] { return impl.stopping || (impl.jobs.empty() && impl.reading == 0); });
}

int ArmatureLibrary::queuedCount() const {
    return impl_->queued;
}

int ArmatureLibrary::finishedCount() const {
    return impl_->finished;
}

// The loader is joined first, so it can post nothing more. Completions it has already posted carry
// the old generation and are ignored. Armatures that exist keep their data through their own
// shared pointers.
void ArmatureLibrary::reset() {
    impl_->stopLoader();
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        ++impl_->generation;
        impl_->loaded.clear();
    }
    // Released outside the map: a target's destructor may queue a load of its own.
    std::map<uint64_t, Impl::Pending> dropped;
    std::swap(dropped, impl_->pending);
    dropped.clear();
    impl_->queued = 0;
    impl_->finished = 0;
}

// ---- animation ----------------------------------------------------------------------------

void ArmatureAnimation::play(const std::string& name, int blendFrames, int loop) {
    if (owner_ == nullptr || owner_->data_ == nullptr) {
        return;
    }
    const ArmatureAnimationData* anim = owner_->data_->findAnimation(name);
    if (anim == nullptr) {
        // Each unknown name is reported once per animation object, so a game that asks for it
        // every frame does not fill the log. The animation being played goes on undisturbed.
        if (std::find(reportedUnknown_.begin(), reportedUnknown_.end(), name) ==
            reportedUnknown_.end()) {
            reportedUnknown_.push_back(name);
            logWith(LogLevel::Warning, kTag, "armature \"%s\" has no animation \"%s\"",
                    owner_->data_->name.c_str(), name.c_str());
        }
        return;
    }
    // The blend starts from the pose of the animation being left, before it is left.
    owner_->refreshPose();
    const bool hadPose = data_ != nullptr;
    data_ = anim;
    current_ = name;
    frame_ = 0.0f;
    // A negative `loop` takes the file's setting, 0 plays once and a positive number loops.
    loop_ = loop < 0 ? anim->loop : loop != 0;
    complete_ = false;
    // There is nothing to blend from when no animation was playing. Otherwise a negative count
    // takes the file's value, and 0 switches at once.
    blendTotal_ = hadPose ? (blendFrames < 0 ? anim->blendFrames : blendFrames) : 0;
    blendDone_ = 0.0f;
    if (blendTotal_ > 0) {
        // A copy of the pose refreshed above. If a blend was still under way it holds the mixed
        // pose, so the new blend starts without a jump.
        blendFrom_ = owner_->poses_;
    } else {
        blendFrom_.clear();
    }
    owner_->applyPose();
    if (movement_) {
        // The callback may release the armature, and this object with it, so a reference is held.
        // The callback is copied because it may replace movement_ while it runs.
        RefPtr<Armature> keep(owner_);
        MovementCallback callback = movement_;
        callback(owner_, MovementEvent::Start, current_);
    }
}

void ArmatureAnimation::setSpeedScale(float scale) {
    // Zero, negative and non-finite scales all become 0, at which advance() does nothing and the
    // animation stands still.
    speedScale_ = std::isfinite(scale) && scale > 0.0f ? scale : 0.0f;
}

void ArmatureAnimation::advance(float dt) {
    // The negated comparison also turns away a NaN time. A finished animation stays put until
    // play() clears complete_.
    if (paused_ || data_ == nullptr || complete_ || !(dt > 0.0f) || !std::isfinite(dt)) {
        return;
    }
    // Seconds become animation frames: 0.5 seconds at 24 frames per second and double speed moves
    // 24 frames. The product can overflow although its factors are finite, hence the test after
    // it.
    const float step = dt * data_->frameRate * speedScale_;
    if (!(step > 0.0f) || !std::isfinite(step)) {
        return;
    }
    const auto duration = static_cast<float>(data_->duration);
    frame_ += step;
    if (blendTotal_ > 0) {
        blendDone_ += step;
        // Blend lengths are counted in animation frames, so the speed scale shortens or stretches
        // a blend as well. Once it is over, the saved pose is dropped and the animation shows
        // unmixed.
        if (blendDone_ >= static_cast<float>(blendTotal_)) {
            blendTotal_ = 0;
            blendDone_ = 0.0f;
            blendFrom_.clear();
        }
    }
    std::optional<MovementEvent> event;
    if (frame_ >= duration) {
        if (loop_) {
            // Keeps what ran past the end: with a duration of 20, frame 47 becomes 7. This gives
            // one LoopComplete, even though two ends were passed.
            frame_ = std::fmod(frame_, duration);
            event = MovementEvent::LoopComplete;
        } else {
            // Held exactly on the last frame, so the final pose does not depend on how long the
            // last step was.
            frame_ = duration;
            complete_ = true;
            event = MovementEvent::Complete;
        }
    }
    owner_->applyPose();
    if (event && movement_) {
        // The callback may play another animation or drop the armature from its parent.
        RefPtr<Armature> keep(owner_);
        MovementCallback callback = movement_;
        // Copied because a play() from inside the callback overwrites current_.
        const std::string name = current_;
        callback(owner_, *event, name);
    }
}

// ---- node ---------------------------------------------------------------------------------

Armature* Armature::create(const std::string& name) {
    return createAutoreleased<Armature>(name);
}

bool Armature::init() {
    // An armature is always made from loaded data.
    return false;
}

bool Armature::init(const std::string& name) {
    // Shared ownership keeps data_ and the pointers into its animations valid, even after the
    // library has been reset.
    dataHolder_ = ArmatureLibrary::instance().findShared(name);
    if (!dataHolder_) {
        logWith(LogLevel::Error, kTag, "no armature \"%s\" is loaded", name.c_str());
        return false;
    }
    data_ = dataHolder_.get();
    setContentSize(data_->contentSize);
    const Size& size = data_->contentSize;
    // The origin is turned into a fraction of the size, as anchors are: an origin of 50 in a width
    // of 200 gives 0.25. A side of no length gives 0 instead of dividing by zero.
    setAnchorPoint({size.width > 0.0f ? data_->origin.x / size.width : 0.0f,
                    size.height > 0.0f ? data_->origin.y / size.height : 0.0f});
    drawOrder_.resize(data_->bones.size());
    for (std::size_t i = 0; i < drawOrder_.size(); ++i) {
        drawOrder_[i] = static_cast<int>(i);
    }
    // Lower zOrder is drawn first and so lies beneath. The sort is stable, so bones of equal
    // zOrder keep the file's order. Only indices are sorted, since parents refer to bones by their
    // places.
    std::stable_sort(drawOrder_.begin(), drawOrder_.end(), [this](int a, int b) {
        return data_->bones[static_cast<std::size_t>(a)].zOrder <
               data_->bones[static_cast<std::size_t>(b)].zOrder;
    });
    applyPose();
    scheduleUpdate();
    return true;
}

void Armature::update(float dt) {
    animation_.advance(dt);
}

// Works the pose out only when it is stale, so several callers in one frame share the work. It
// starts from the rest pose each time, so offsets do not build up from frame to frame.
void Armature::refreshPose() const {
    if (!poseStale_ || data_ == nullptr) {
        return;
    }
    poseStale_ = false;
    const std::size_t count = data_->bones.size();
    poses_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        poses_[i] = data_->bones[i].rest;
    }
    if (const ArmatureAnimationData* anim = animation_.data_) {
        for (const ArmatureTimeline& timeline : anim->timelines) {
            const auto bone = static_cast<std::size_t>(timeline.bone);
            // A negative bone index becomes a huge number in the cast, so this one test turns away
            // both kinds of bad index.
            if (bone >= count) {
                continue;
            }
            const BonePose offset = sampleTimeline(timeline, animation_.frame_);
            BonePose& p = poses_[bone];
            // Position and rotation are added and scales are multiplied: a rest x of 10 with an
            // offset of 5 gives 15, and a rest scale of 2 with a factor of 0.5 gives 1.
            p.x += offset.x;
            p.y += offset.y;
            p.rotation += offset.rotation;
            p.scaleX *= offset.scaleX;
            p.scaleY *= offset.scaleY;
        }
    }
    // The size test makes sure that both poses have an entry for each bone before they are mixed.
    if (animation_.blendTotal_ > 0 && animation_.blendFrom_.size() == count) {
        const float t = std::clamp(
            animation_.blendDone_ / static_cast<float>(animation_.blendTotal_), 0.0f, 1.0f);
        for (std::size_t i = 0; i < count; ++i) {
            // At 3 of 12 blend frames t is 0.25, so a quarter of the new pose and three quarters
            // of the old one. The new animation is already moving while it is blended in.
            poses_[i] = lerpPose(animation_.blendFrom_[i], poses_[i], t);
        }
    }
}

// The result is a member that is cleared and filled again at each call, so copy it if it must
// outlast the next one.
const std::vector<Transform>& Armature::boneWorldTransforms() const {
    std::vector<Transform>& world = world_;
    world.clear();
    if (data_ == nullptr) {
        return world;
    }
    refreshPose();
    world.reserve(poses_.size());
    const Transform origin = Transform::translation(data_->origin.x, data_->origin.y);
    for (std::size_t i = 0; i < poses_.size(); ++i) {
        const int parent = data_->bones[i].parent;
        // A parent comes before its children in the file, so its transform is already in `world`.
        // A bone without a parent hangs from the armature's origin.
        const Transform& base = parent >= 0 && static_cast<std::size_t>(parent) < i
                                    ? world[static_cast<std::size_t>(parent)]
                                    : origin;
        world.push_back(base * poseTransform(poses_[i]));
    }
    return world;
}

Transform Armature::boneToNodeTransform(const std::string& bone) const {
    if (data_ == nullptr) {
        return Transform::identity();
    }
    const int index = data_->findBone(bone);
    if (index < 0) {
        // An unknown bone gives the identity, which a caller cannot tell from a bone that really
        // lies there.
        return Transform::identity();
    }
    return boneWorldTransforms()[static_cast<std::size_t>(index)];
}

void Armature::draw(DrawList& list, const Transform& transform, float opacity) {
    if (data_ == nullptr) {
        return;
    }
    const std::vector<Transform>& world = boneWorldTransforms();
    const Color3& c = getColor();
    // Adding 0.5 before the cast rounds to nearest: an opacity of 0.5 gives 128. The clamp keeps
    // the value within a byte.
    const Color4 tint{c.r, c.g, c.b,
                      static_cast<uint8_t>(std::clamp(opacity, 0.0f, 1.0f) * 255.0f + 0.5f)};
    for (const int index : drawOrder_) {
        const auto i = static_cast<std::size_t>(index);
        const BoneDisplay& d = data_->bones[i].display;
        // Only the drawing is skipped; the bone's transform has already been used for its
        // children.
        if (d.path.empty() || d.width <= 0 || d.height <= 0) {
            continue;
        }
        const auto w = static_cast<float>(d.width);
        const auto h = static_cast<float>(d.height);
        DrawCommand& cmd = list.next();
        cmd.kind = DrawCommand::Kind::Quad;
        // The rightmost shift puts the display's anchor on the bone: with a width of 40 and an
        // anchorX of 0.5 the quad begins 20 to the left. The bone's place in the armature and then
        // the node's own transform are applied on top.
        cmd.transform =
            transform * world[i] * Transform::translation(-w * d.anchorX, -h * d.anchorY);
        cmd.size = {w, h};
        cmd.color = tint;
        cmd.texture = d.path;
        // The whole picture in its own pixels, while the quad uses the display's width and height,
        // so the picture is stretched to fit if they differ.
        cmd.textureRect =
            Rect(0.0f, 0.0f, static_cast<float>(d.pixelsWide), static_cast<float>(d.pixelsHigh));
    }
}

}  // namespace engine

// The armature reader on any document; what it accepts must keep the promises the player relies
// on, and is then played through every animation.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/Armature.h"
#include "engine/Ref.h"
#include "fuzz_support.h"

namespace {

void checkPromises(const engine::ArmatureData& data) {
    const int bones = static_cast<int>(data.bones.size());
    for (int i = 0; i < bones; ++i) {
        const int parent = data.bones[static_cast<std::size_t>(i)].parent;
        FUZZ_CHECK(parent >= -1 && parent < i);
        FUZZ_CHECK(data.findBone(data.bones[static_cast<std::size_t>(i)].name) >= 0);
    }
    for (const engine::ArmatureAnimationData& animation : data.animations) {
        FUZZ_CHECK(animation.duration > 0);
        FUZZ_CHECK(data.findAnimation(animation.name) != nullptr);
        for (const engine::ArmatureTimeline& timeline : animation.timelines) {
            FUZZ_CHECK(timeline.bone >= 0 && timeline.bone < bones);
            FUZZ_CHECK(!timeline.keyframes.empty() && timeline.keyframes.front().frame == 0);
            for (std::size_t k = 1; k < timeline.keyframes.size(); ++k) {
                FUZZ_CHECK(timeline.keyframes[k - 1].frame < timeline.keyframes[k].frame);
            }
        }
    }
}

// Loads the document as a file the way the game does, then poses every animation through its
// frames, past its end and with a cross-fade from the previous one.
void play(const std::string& bytes) {
    engine::ArmatureLibrary& manager = engine::ArmatureLibrary::instance();
    manager.reset();
    fuzz::writeFileOrDie(fuzz::scratchDir() + "/armature/fuzz.ExportJson", bytes);
    if (!manager.load("armature/fuzz.ExportJson")) {
        return;
    }
    const engine::ArmatureData* data = manager.find("fuzz");
    if (data == nullptr) {
        return;  // a document may name its armature otherwise
    }
    engine::Armature* armature = engine::Armature::create("fuzz");
    FUZZ_CHECK(armature != nullptr);
    for (const engine::ArmatureAnimationData& animation : data->animations) {
        armature->getAnimation()->play(animation.name, 2, -1);
        for (int frame = 0; frame < 4; ++frame) {
            armature->update(0.25f);
        }
        FUZZ_CHECK(armature->bonePoses().size() == data->bones.size());
    }
    armature->getAnimation()->play("no such animation");
    for (const engine::ArmatureBoneData& bone : data->bones) {
        armature->boneToNodeTransform(bone.name);
    }
    engine::AutoreleasePool::instance().drain();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpEngine();
    std::filesystem::create_directories(fuzz::scratchDir() + "/armature");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const engine::ArmatureParseResult result = engine::parseArmatureJson(text);
    // Either data or a reason, never both and never neither.
    FUZZ_CHECK(result.data.has_value() == result.error.empty());
    if (result.data) {
        checkPromises(*result.data);
        play(std::string(text));
    }
    return 0;
}

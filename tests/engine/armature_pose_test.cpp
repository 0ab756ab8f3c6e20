// An armature works its pose out only when the pose is read: one read at every step and one
// read only now and then must show the same pose, through steps, loops and cross-fades.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Armature.h"
#include "engine/FileSystem.h"
#include "testkit.h"

using engine::Armature;
using engine::ArmatureLibrary;

namespace {

// One bone: "turn" turns it by 90 degrees over 10 frames and loops; "push" moves it and
// stretches it over 6 frames, cross-fading from the pose before over 4.
const char* kArm = R"({
 "format": "runa-armature", "version": 1, "name": "arm",
 "contentSize": {"width": 20, "height": 40}, "origin": {"x": 10, "y": 0},
 "bones": [
  {"name": "arm", "parent": null, "x": 0, "y": 10, "rotation": 0, "scaleX": 1, "scaleY": 1,
   "zOrder": 0, "display": {"file": "arm/arm.png", "width": 8, "height": 30,
                            "anchorX": 0.5, "anchorY": 1.0}}
 ],
 "animations": [
  {"name": "turn", "duration": 10, "frameRate": 60, "loop": true, "blendFrames": 0,
   "timelines": [{"bone": "arm", "keyframes": [
     {"frame": 0, "x": 0, "y": 0, "rotation": 0, "scaleX": 1, "scaleY": 1},
     {"frame": 10, "x": 0, "y": 0, "rotation": 90, "scaleX": 1, "scaleY": 1}]}]},
  {"name": "push", "duration": 6, "frameRate": 60, "loop": false, "blendFrames": 4,
   "timelines": [{"bone": "arm", "keyframes": [
     {"frame": 0, "x": 0, "y": 0, "rotation": 0, "scaleX": 1, "scaleY": 1},
     {"frame": 6, "x": 12, "y": 0, "rotation": 0, "scaleX": 2, "scaleY": 1}]}]}
 ]})";

class ArmaturePoseTest : public testkit::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        ArmatureLibrary::instance().reset();
        testkit::writeFile(dataDir + "/arm.ExportJson", kArm);
        testkit::writeFile(dataDir + "/arm/arm.png", testkit::pngHeader(8, 30));
        engine::FileSystem::instance().addSearchPath(dataDir);
        ASSERT_TRUE(ArmatureLibrary::instance().load(dataDir + "/arm.ExportJson"));
    }
    void TearDown() override {
        ArmatureLibrary::instance().reset();
        EngineTest::TearDown();
    }
};

std::vector<float> poseOf(const Armature& armature) {
    std::vector<float> out;
    for (const engine::BonePose& p : armature.bonePoses()) {
        out.insert(out.end(), {p.x, p.y, p.rotation, p.scaleX, p.scaleY});
    }
    return out;
}

TEST_F(ArmaturePoseTest, APoseReadNowAndThenIsThePoseReadAtEveryStep) {
    struct Case {
        const char* what;
        int turnFrames;  // frames of "turn" before "push" starts
    };
    const std::vector<Case> cases = {
        {"push from the middle of a turn", 7},
        {"push after the turn looped", 13},
        {"push at once", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Armature* always = Armature::create("arm");
        Armature* seldom = Armature::create("arm");
        ASSERT_NE(always, nullptr);
        ASSERT_NE(seldom, nullptr);
        const engine::RefPtr<Armature> keepAlways(always);
        const engine::RefPtr<Armature> keepSeldom(seldom);
        const float frame = 1.0f / 60.0f;
        always->getAnimation()->play("turn");
        seldom->getAnimation()->play("turn");
        for (int i = 0; i < c.turnFrames; ++i) {
            always->getAnimation()->advance(frame);
            seldom->getAnimation()->advance(frame);
            poseOf(*always);
        }
        // The fade starts from the pose of the turn, which `seldom` never worked out.
        always->getAnimation()->play("push");
        seldom->getAnimation()->play("push");
        for (int i = 0; i < 8; ++i) {
            always->getAnimation()->advance(frame);
            seldom->getAnimation()->advance(frame);
            const std::vector<float> shown = poseOf(*always);
            if (i % 3 == 1) {
                EXPECT_EQ(poseOf(*seldom), shown) << "frame " << i << " of the push";
            }
        }
        EXPECT_EQ(poseOf(*seldom), poseOf(*always));
    }
}

}  // namespace

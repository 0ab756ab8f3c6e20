// Armatures: reading the files, loading them on the loader thread with progress on the main
// thread, and the node that poses, animates and draws them.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/Armature.h"
#include "engine/FileSystem.h"
#include "engine/Node.h"
#include "engine/Render.h"
#include "engine/Stage.h"
#include "testkit.h"

using engine::Armature;
using engine::ArmatureLibrary;
using engine::MovementEvent;
using engine::parseArmatureJson;

namespace {

// A small armature of three bones: the root "body" (zOrder 2), its child "arm" (zOrder 0, at
// (10, 20) from the body) and a second root "leg" (zOrder 2, a tie with the body, listed after it).
// "wave" turns the arm by 90 degrees over 10 frames and loops; "push" moves the arm 12 points to
// the right over 6 frames once, with a cross-fade of 4 frames.
const char* kSmall = R"({
 "format": "runa-armature", "version": 1, "name": "small",
 "contentSize": {"width": 100, "height": 50}, "origin": {"x": 25, "y": 0},
 "bones": [
  {"name": "body", "parent": null, "x": 0, "y": 10, "rotation": 0, "scaleX": 1, "scaleY": 1,
   "zOrder": 2, "display": {"file": "small/body.png", "width": 40, "height": 20,
                            "anchorX": 0.5, "anchorY": 0.5}},
  {"name": "arm", "parent": "body", "x": 10, "y": 20, "rotation": 0, "scaleX": 1, "scaleY": 1,
   "zOrder": 0, "display": {"file": "small/arm.png", "width": 8, "height": 30,
                            "anchorX": 0.5, "anchorY": 1.0}},
  {"name": "leg", "parent": null, "x": 0, "y": 0, "rotation": 0, "scaleX": 1, "scaleY": 1,
   "zOrder": 2, "display": {"file": "small/leg.png", "width": 6, "height": 10,
                            "anchorX": 0.5, "anchorY": 0.0}}
 ],
 "animations": [
  {"name": "wave", "duration": 10, "frameRate": 60, "loop": true, "blendFrames": 0,
   "timelines": [{"bone": "arm", "keyframes": [
     {"frame": 0, "x": 0, "y": 0, "rotation": 0, "scaleX": 1, "scaleY": 1},
     {"frame": 10, "x": 0, "y": 0, "rotation": 90, "scaleX": 1, "scaleY": 1}]}]},
  {"name": "push", "duration": 6, "frameRate": 60, "loop": false, "blendFrames": 4,
   "timelines": [{"bone": "arm", "keyframes": [
     {"frame": 0, "x": 0, "y": 0, "rotation": 0, "scaleX": 1, "scaleY": 1},
     {"frame": 6, "x": 12, "y": 0, "rotation": 0, "scaleX": 2, "scaleY": 1}]}]}
 ]})";

// Each name serves three times: as the file's stem below armature/, as the name the library finds
// it by, and as the name of the node to create. Counts further down (6 queued, 6 finished, 7
// references) are written out by hand and have to follow the length of this list.
const std::vector<std::string> kResArmatures = {"09_nan", "07_nv", "08_nv", "pet1", "pet2", "pet3"};

class ArmatureTest : public testkit::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The library is one instance shared by the whole test program. Without the reset, a file
        // loaded by an earlier test would still count as loaded, and the checks for absent files
        // and for queue counts would depend on the order of the tests.
        ArmatureLibrary::instance().reset();
        engine::FileSystem::instance().addSearchPath("res");
    }
    void TearDown() override {
        // Runs before the base fixture is taken down, the reverse of SetUp, so loads still pending
        // let go of their targets while the engine set up by the base is still there.
        ArmatureLibrary::instance().reset();
        EngineTest::TearDown();
    }

    // Writes the small armature and its pictures into the test's folder and loads it.
    Armature* makeSmall() {
        // The expectations here are EXPECT and not ASSERT because a fatal assertion can't be used
        // in a function that returns a value. A failed load therefore still returns, possibly with
        // null, so callers check the pointer before they use it.
        writeSmall();
        EXPECT_TRUE(ArmatureLibrary::instance().load(dataDir + "/small.ExportJson"));
        Armature* armature = Armature::create("small");
        EXPECT_NE(armature, nullptr);
        return armature;
    }
    // The sizes given to pngHeader repeat the display sizes in kSmall and have to change with
    // them. The armature names its pictures relative to a search path, as in "small/body.png", so
    // the folder has to be added before the load.
    void writeSmall() {
        testkit::writeFile(dataDir + "/small.ExportJson", kSmall);
        testkit::writeFile(dataDir + "/small/body.png", testkit::pngHeader(40, 20));
        testkit::writeFile(dataDir + "/small/arm.png", testkit::pngHeader(8, 30));
        testkit::writeFile(dataDir + "/small/leg.png", testkit::pngHeader(6, 10));
        engine::FileSystem::instance().addSearchPath(dataDir);
    }

    // Steps frames until `done` holds, giving the loader thread time; fails after a few seconds.
    template <typename Done>
    void stepUntil(Done done) {
        // Each pass sleeps for at least a millisecond and then runs one frame, since completions
        // are delivered in frames: waiting without stepping would never see one. The condition is
        // evaluated again after the loop, so it must have no side effects.
        for (int i = 0; i < 5000 && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            step();
        }
        // A fatal assertion leaves only this helper and not the test that called it, so a test
        // that goes on to index the results has to check their number itself.
        ASSERT_TRUE(done()) << "the loads never completed";
    }
};

// ---- the game's own armatures -----------------------------------------------------------------

TEST_F(ArmatureTest, ResourceArmaturesLoadWithEveryAnimationTheGamePlays) {
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, bool>> animations;  // name, loops
    };
    // The flag beside each name is the loop setting expected in the file. It is checked twice: in
    // the parsed data, and on a node after a play without a loop argument, which has to take the
    // setting over.
    const std::vector<std::pair<std::string, bool>> hero = {{"runfast", true}, {"jump", false},
                                                            {"jump_1", false}, {"fly", true},
                                                            {"slide", true},   {"fly_1", true}};
    const std::vector<std::pair<std::string, bool>> pet = {{"fly", true}};
    const std::vector<Case> cases = {{"09_nan", hero}, {"07_nv", hero}, {"08_nv", hero},
                                     {"pet1", pet},    {"pet2", pet},   {"pet3", pet}};
    auto& manager = ArmatureLibrary::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(manager.load("armature/" + c.name + ".ExportJson"));
        // Looking the file up by its stem and then comparing the name inside it ties the two
        // together: a file renamed on disk but not in its contents fails here.
        const engine::ArmatureData* data = manager.find(c.name);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->name, c.name);
        EXPECT_GT(data->contentSize.width, 0.0f);
        EXPECT_GT(data->contentSize.height, 0.0f);
        for (const auto& bone : data->bones) {
            EXPECT_FALSE(bone.display.path.empty()) << "bone " << bone.name << " has no picture";
        }
        for (const auto& [animation, loops] : c.animations) {
            const engine::ArmatureAnimationData* anim = data->findAnimation(animation);
            ASSERT_NE(anim, nullptr) << animation;
            EXPECT_EQ(anim->loop, loops) << animation;
            EXPECT_FALSE(anim->timelines.empty()) << animation;
        }
        Armature* node = Armature::create(c.name);
        ASSERT_NE(node, nullptr);
        for (const auto& [animation, loops] : c.animations) {
            node->getAnimation()->play(animation);
            EXPECT_EQ(node->getAnimation()->getCurrentMovementID(), animation);
            EXPECT_EQ(node->getAnimation()->isLooping(), loops);
        }
    }
    // The paths loaded above contain the word "armature", so a complaint that quotes one of them
    // is counted too.
    EXPECT_EQ(logs->count("armature"), 0u) << "the shipped files load without complaint";
    // Loaded once, never read again.
    EXPECT_TRUE(manager.load("armature/09_nan.ExportJson"));
    EXPECT_EQ(manager.find("09_nan"), manager.find("09_nan"));
}

// ---- asynchronous loading ---------------------------------------------------------------------

TEST_F(ArmatureTest, AsyncLoadsReportProgressOnTheMainThreadAtFrameStartRetainingTargets) {
    auto& manager = ArmatureLibrary::instance();
    auto& stage = engine::Stage::instance();
    const std::thread::id mainThread = std::this_thread::get_id();

    // A per-frame step that notes the frame it last ran in: a callback delivered at the start of
    // a frame runs before it.
    engine::RefPtr<engine::Node> ticker(engine::Node::create());
    uint64_t lastTick = 0;
    // The callback writes to a local variable by reference, so it has to be unscheduled before the
    // test returns. The scheduler belongs to the stage and outlives this function.
    stage.scheduler().scheduleUpdate(
        ticker.get(), [&](float) { lastTick = stage.frameCount(); }, false);

    // What one callback saw at the moment it ran. The values are stored rather than read
    // afterwards because the reference count and the frame count have moved on by the time the
    // test looks at them.
    struct Seen {
        float fraction;
        bool onMainThread;
        bool beforeStepsOfItsFrame;
        unsigned targetReferences;
        bool loaded;
    };
    std::vector<Seen> seen;
    std::vector<engine::RefPtr<engine::Node>> targets;
    const uint64_t queuedAt = stage.frameCount();
    for (const std::string& name : kResArmatures) {
        engine::Node* target = engine::Node::create();
        targets.emplace_back(target);
        // Measured rather than assumed, because the autorelease pool still holds a reference of
        // its own here besides the RefPtr. Once the pool is drained below, two remain: the RefPtr
        // and the pending load.
        const unsigned before = target->referenceCount();
        // The target and the name are captured by value, since both change with each turn of the
        // loop while the callbacks run much later. In the frame check, a ticker that last ran in
        // frame 5 gives 5 < 6 for a callback at the start of frame 6. Had the ticker already run
        // in frame 6, the comparison would be 6 < 6 and fail.
        manager.loadAsync("armature/" + name + ".ExportJson", target, [&, target, name](float f) {
            seen.push_back({f, std::this_thread::get_id() == mainThread,
                            lastTick < stage.frameCount() && stage.frameCount() > queuedAt,
                            target->referenceCount(), manager.isLoaded(name)});
        });
        EXPECT_EQ(target->referenceCount(), before + 1) << "the target is retained while pending";
    }
    // No frame has run since the first request, so the count stays at six however many files the
    // loader thread has finished reading by now.
    EXPECT_EQ(manager.queuedCount(), 6);
    EXPECT_TRUE(seen.empty()) << "no callback runs before a frame";
    engine::AutoreleasePool::instance().drain();  // only our RefPtr and the manager hold them now

    stepUntil([&] { return seen.size() >= kResArmatures.size(); });
    // A few frames more than needed, so that a callback delivered twice would push the number of
    // entries past six and fail the next check.
    step(3);
    ASSERT_EQ(seen.size(), kResArmatures.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(seen[i].onMainThread);
        EXPECT_TRUE(seen[i].beforeStepsOfItsFrame);
        EXPECT_EQ(seen[i].targetReferences, 2u) << "still retained while its callback runs";
        EXPECT_TRUE(seen[i].loaded) << "the data is there when the callback runs";
        // Progress has to rise strictly and stay below 1 until the last callback, so a caller can
        // take 1 as the sign that the whole batch is done. The last value is compared without a
        // tolerance for the same reason.
        if (i + 1 < seen.size()) {
            EXPECT_LT(seen[i].fraction, 1.0f);
            EXPECT_LT(seen[i].fraction, seen[i + 1].fraction);
        }
    }
    EXPECT_EQ(seen.back().fraction, 1.0f);
    for (const auto& target : targets) {
        EXPECT_EQ(target->referenceCount(), 1u) << "released once its callback ran";
    }
    EXPECT_EQ(manager.finishedCount(), 6);
    for (const std::string& name : kResArmatures) {
        EXPECT_TRUE(manager.isLoaded(name)) << name;
    }
    // Ends the callback that refers to lastTick before that variable goes out of scope.
    stage.scheduler().unscheduleUpdate(ticker.get());
}

TEST_F(ArmatureTest, AsyncLoadOfAMissingOrAlreadyLoadedFileStillCallsBack) {
    auto& manager = ArmatureLibrary::instance();
    ASSERT_TRUE(manager.load("armature/pet1.ExportJson"));
    std::vector<float> fractions;
    // A load may have no target, in which case there is nothing to retain. The missing file still
    // has to count as finished, or a progress bar waiting for 1 would hang on it.
    manager.loadAsync("armature/nobody.ExportJson", nullptr,
                      [&](float f) { fractions.push_back(f); });
    manager.loadAsync("armature/pet1.ExportJson", nullptr,
                      [&](float f) { fractions.push_back(f); });
    stepUntil([&] { return fractions.size() >= 2; });
    // Two requests make steps of one half: 1/2 after the first and 2/2 after the second. The
    // failed load and the one with nothing left to read each move the progress by the same amount
    // as a real load.
    EXPECT_EQ(fractions, (std::vector<float>{0.5f, 1.0f}));
    EXPECT_FALSE(manager.isLoaded("nobody"));
    EXPECT_EQ(logs->count("nobody"), 1u) << "one line for the missing file";
}

TEST_F(ArmatureTest, ResetDropsPendingLoadsAndReleasesTheirTargets) {
    auto& manager = ArmatureLibrary::instance();
    ASSERT_TRUE(manager.load("armature/pet2.ExportJson"));
    // Held in a RefPtr because the pool is drained a few lines below, and the node has to live
    // until the end of the test.
    engine::RefPtr<Armature> survivor(Armature::create("pet2"));
    ASSERT_TRUE(survivor);

    engine::RefPtr<engine::Node> target(engine::Node::create());
    engine::AutoreleasePool::instance().drain();
    int calls = 0;
    for (const std::string& name : kResArmatures) {
        manager.loadAsync("armature/" + name + ".ExportJson", target.get(),
                          [&](float) { ++calls; });
    }
    // One reference from the RefPtr and one for each of the six requests: the shared target is
    // retained per load and not once per node. The request for pet2, which is already loaded,
    // takes its reference like the others.
    EXPECT_EQ(target->referenceCount(), 7u);
    // Time for the loader to finish some files, so that their completions wait on the main
    // thread's queue when the reset comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    manager.reset();
    // Checked before another frame runs: the reset itself gives back the six references and
    // empties the queue, without waiting for the loader thread.
    EXPECT_EQ(target->referenceCount(), 1u);
    EXPECT_EQ(manager.queuedCount(), 0);
    EXPECT_FALSE(manager.isLoaded("pet2"));
    // There is no condition to wait for when the point is that nothing happens, so this runs a
    // fixed 20 frames with at least 40 milliseconds between them for late completions to arrive.
    // One of them could otherwise call back, or put its data into the library after the reset.
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        step();
    }
    EXPECT_EQ(calls, 0) << "completions from before the reset are dropped";
    for (const std::string& name : kResArmatures) {
        EXPECT_FALSE(manager.isLoaded(name))
            << name << ": a load in flight at the reset is dropped";
    }
    // A node made before the reset keeps its data.
    survivor->getAnimation()->play("fly");
    survivor->getAnimation()->advance(0.5f);
    engine::DrawList list;
    survivor->draw(list, engine::Transform::identity(), 1.0f);
    EXPECT_FALSE(list.commands().empty());
}

// ---- bad input --------------------------------------------------------------------------------

TEST_F(ArmatureTest, BadFilesAreRefusedWithAReason) {
    // Valid header fields without the surrounding braces, so that a case can add its one faulty
    // part to a document that is otherwise in order.
    const std::string head = R"("format": "runa-armature", "version": 1, "name": "x",
        "contentSize": {"width": 10, "height": 10}, "origin": {"x": 5, "y": 0})";
    // The bones and animations are pasted in as raw text and not as values, which lets a case put
    // an object where an array belongs.
    auto file = [&](const std::string& bones, const std::string& animations = "[]") {
        return "{" + head + R"(, "bones": )" + bones + R"(, "animations": )" + animations + "}";
    };
    const std::string oneBone = R"([{"name": "a", "parent": null}])";
    auto anim = [](const std::string& fields) {
        return R"([{"name": "m", )" + fields + R"(, "timelines": []}])";
    };
    // The reason is a fragment that has to occur in the error message. Checking it, and not just
    // the refusal, keeps a case from passing because some other rule turned the text down first.
    struct Case {
        std::string label;
        std::string text;
        std::string reason;
    };
    // The numbers sit beyond particular limits: 1e39 fits a double but not a float, whose largest
    // value is about 3.4e38, and the twenty nines exceed 2^64, about 1.8e19. The text cut at 60
    // characters ends inside the header, before any brace closes. A parent has to be listed before
    // its child, which also rules out cycles. The 100000 brackets would exhaust the stack of a
    // recursive parser without a depth limit.
    const std::vector<Case> cases = {
        {"empty", "", "JSON"},
        {"not JSON", "bones: a, b", "JSON"},
        {"cut short", file(oneBone).substr(0, 60), "JSON"},
        {"an array", "[1, 2]", "object"},
        {"another format", R"({"format": "other", "version": 1})", "format"},
        {"no format", R"({"version": 1})", "format"},
        {"version 2", R"({"format": "runa-armature", "version": 2})", "version"},
        {"no bones", "{" + head + "}", "bones"},
        {"bones not an array", file("{}"), "bones"},
        {"unknown parent", file(R"([{"name": "a", "parent": "zz"}])"), "zz"},
        {"parent listed later",
         file(R"([{"name": "a", "parent": "b"}, {"name": "b", "parent": null}])"), "\"b\""},
        {"parent is itself", file(R"([{"name": "a", "parent": "a"}])"), "\"a\""},
        {"two bones of one name",
         file(R"([{"name": "a", "parent": null}, {"name": "a", "parent": null}])"), "two bones"},
        {"bone without a name", file(R"([{"parent": null}])"), "name"},
        {"huge coordinate", file(R"([{"name": "a", "parent": null, "x": 1e300}])"), "range"},
        {"infinite-ish scale", file(R"([{"name": "a", "parent": null, "scaleX": 1e39}])"), "range"},
        {"coordinate as text", file(R"([{"name": "a", "parent": null, "x": "7"}])"), "number"},
        {"huge picture", file(R"([{"name": "a", "parent": null, "display": {"width": 1e12}}])"),
         "range"},
        {"huge duration", file(oneBone, anim(R"("duration": 1e30)")), "duration"},
        {"duration beyond 64 bits", file(oneBone, anim(R"("duration": 99999999999999999999)")),
         "duration"},
        {"zero duration", file(oneBone, anim(R"("duration": 0)")), "duration"},
        {"fractional duration", file(oneBone, anim(R"("duration": 2.5)")), "duration"},
        {"negative frame rate", file(oneBone, anim(R"("duration": 5, "frameRate": -60)")),
         "frameRate"},
        {"zero frame rate", file(oneBone, anim(R"("duration": 5, "frameRate": 0)")), "frameRate"},
        {"loop as a number", file(oneBone, anim(R"("duration": 5, "loop": 1)")), "loop"},
        {"deep nesting", std::string(100000, '[') + std::string(100000, ']'), "nested"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const engine::ArmatureParseResult result = parseArmatureJson(c.text);
        EXPECT_FALSE(result.data.has_value());
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    }
    // The same frame of reference reads fine, so the cases above fail for their own reason.
    EXPECT_TRUE(parseArmatureJson(file(oneBone, anim(R"("duration": 5)"))).data.has_value());
}

TEST_F(ArmatureTest, BadFilesOnDiskAreLoggedOnceAndNotCached) {
    testkit::writeFile(dataDir + "/broken.ExportJson", "{ not json");
    // Whichever bone comes first in a cycle names a parent that is listed later, so this file is
    // refused by the rule on the order of bones.
    testkit::writeFile(dataDir + "/cycle.ExportJson", R"({"format": "runa-armature", "version": 1,
        "name": "cycle", "contentSize": {"width": 1, "height": 1},
        "bones": [{"name": "a", "parent": "b"}, {"name": "b", "parent": "a"}]})");
    auto& manager = ArmatureLibrary::instance();
    struct Case {
        std::string path;
        std::string name;
    };
    for (const Case& c : std::vector<Case>{{dataDir + "/broken.ExportJson", "broken"},
                                           {dataDir + "/cycle.ExportJson", "cycle"},
                                           {"armature/absent.ExportJson", "absent"}}) {
        SCOPED_TRACE(c.name);
        // The difference taken below covers both the failed load and the failed create, so the two
        // together may write at most three lines.
        const std::size_t before = logs->lines.size();
        EXPECT_FALSE(manager.load(c.path));
        EXPECT_FALSE(manager.isLoaded(c.name));
        EXPECT_EQ(Armature::create(c.name), nullptr);
        // The name is searched for with its quotation marks, so a line that merely contains the
        // path, such as broken.ExportJson, is not enough.
        EXPECT_GE(logs->count("\"" + c.name + "\""), 1u);
        EXPECT_LE(logs->lines.size() - before, 3u) << "a clear line or two, not a flood";
    }
}

TEST_F(ArmatureTest, DamagedTimelinesAndMissingPicturesAreLeftOutOfAFileThatLoads) {
    const std::string text = R"({"format": "runa-armature", "version": 1, "name": "patchy",
      "contentSize": {"width": 10, "height": 10}, "origin": {"x": 5, "y": 0},
      "bones": [{"name": "a", "parent": null, "display": {"file": "patchy/none.png",
                 "width": 4, "height": 4}}],
      "animations": [{"name": "m", "duration": 10, "loop": true, "timelines": [
        {"bone": "ghost", "keyframes": [{"frame": 0}]},
        {"bone": "a", "keyframes": [{"frame": 5, "x": 1}, {"frame": 0, "x": 2}]},
        {"bone": "a", "keyframes": [{"frame": 0, "x": 3}, {"frame": 10, "x": 5}]}]}]})";
    const engine::ArmatureParseResult parsed = parseArmatureJson(text);
    ASSERT_TRUE(parsed.data.has_value()) << parsed.error;
    // The two warnings are for the timeline of an unknown bone and for the one whose frames run
    // backwards, 5 then 0. The missing picture is not among them: parsing looks at the text alone,
    // and the picture is reported by the load further down.
    EXPECT_EQ(parsed.warnings.size(), 2u);
    ASSERT_EQ(parsed.data->animations.size(), 1u);
    ASSERT_EQ(parsed.data->animations[0].timelines.size(), 1u);
    // The x value tells which timeline survived: 3 belongs to the third, while the rejected second
    // one holds 1 and 2.
    EXPECT_EQ(parsed.data->animations[0].timelines[0].keyframes[0].pose.x, 3.0f);

    testkit::writeFile(dataDir + "/patchy.ExportJson", text);
    ASSERT_TRUE(ArmatureLibrary::instance().load(dataDir + "/patchy.ExportJson"));
    EXPECT_EQ(logs->count("none.png"), 1u) << "the missing picture is named";
    Armature* node = Armature::create("patchy");
    ASSERT_NE(node, nullptr);
    engine::DrawList list;
    node->draw(list, engine::Transform::identity(), 1.0f);
    EXPECT_TRUE(list.commands().empty()) << "a bone without its picture draws nothing";
}

// ---- playing ----------------------------------------------------------------------------------

TEST_F(ArmatureTest, UnknownAnimationKeepsTheCurrentOneAndIsLoggedOnce) {
    Armature* armature = makeSmall();
    ASSERT_NE(armature, nullptr);
    auto* anim = armature->getAnimation();
    anim->play("wave");
    anim->advance(5.0f / 60.0f);
    for (int i = 0; i < 3; ++i) {
        anim->play("dance");
    }
    EXPECT_EQ(anim->getCurrentMovementID(), "wave");
    // Still at frame 5: a refused play must neither restart the current animation nor stop it.
    EXPECT_NEAR(anim->getCurrentFrame(), 5.0f, 1e-3f);
    EXPECT_EQ(logs->count("dance"), 1u);
    anim->play("shrug");
    EXPECT_EQ(logs->count("shrug"), 1u) << "each unknown name is reported";
}

TEST_F(ArmatureTest, LoopingAndOneShotAnimationsReportTheirMovementEvents) {
    Armature* armature = makeSmall();
    ASSERT_NE(armature, nullptr);
    auto* anim = armature->getAnimation();
    std::vector<std::pair<MovementEvent, std::string>> events;
    anim->setMovementEventCallback([&](Armature* who, MovementEvent e, const std::string& name) {
        EXPECT_EQ(who, armature);
        events.emplace_back(e, name);
    });
    // The index that findBone returns is also the bone's place in bonePoses(), which is how the
    // pose checks pick out the arm.
    const int arm = armature->getArmatureData().findBone("arm");

    anim->play("wave");
    EXPECT_TRUE(anim->isLooping());
    // Five of the ten frames give half of the 90 degrees. The seven steps after that bring the
    // total to 12, which wraps to 12 - 10 = 2 and reports one completed loop on the way.
    for (int i = 0; i < 5; ++i) {
        anim->advance(1.0f / 60.0f);
    }
    EXPECT_NEAR(armature->bonePoses()[static_cast<std::size_t>(arm)].rotation, 45.0f, 1e-3f);
    for (int i = 0; i < 7; ++i) {
        anim->advance(1.0f / 60.0f);
    }
    EXPECT_NEAR(anim->getCurrentFrame(), 2.0f, 1e-3f) << "wrapped around";
    EXPECT_FALSE(anim->isComplete());

    // A one-shot that ends plays the loop again from inside its own callback.
    anim->setMovementEventCallback([&](Armature*, MovementEvent e, const std::string& name) {
        events.emplace_back(e, name);
        if (e == MovementEvent::Complete) {
            anim->play("wave");
        }
    });
    anim->play("push", 0);
    EXPECT_FALSE(anim->isLooping());
    for (int i = 0; i < 6; ++i) {
        anim->advance(1.0f / 60.0f);
    }
    EXPECT_EQ(anim->getCurrentMovementID(), "wave");
    // The list is compared whole, so it also shows what is not reported: when "push" replaces the
    // running "wave", no event marks the end of "wave".
    const std::vector<std::pair<MovementEvent, std::string>> expected = {
        {MovementEvent::Start, "wave"},
        {MovementEvent::LoopComplete, "wave"},
        {MovementEvent::Start, "push"},
        {MovementEvent::Complete, "push"},
        {MovementEvent::Start, "wave"}};
    EXPECT_EQ(events, expected);
}

TEST_F(ArmatureTest, OneShotHoldsItsLastPoseAndPlayArgumentsOverrideTheData) {
    Armature* armature = makeSmall();
    ASSERT_NE(armature, nullptr);
    auto* anim = armature->getAnimation();
    const auto arm = static_cast<std::size_t>(armature->getArmatureData().findBone("arm"));
    int completions = 0;
    anim->setMovementEventCallback([&](Armature*, MovementEvent e, const std::string&) {
        completions += e == MovementEvent::Complete ? 1 : 0;
    });
    anim->play("push", 0);
    // One second is 60 frames, far more than the animation has. The time is held at frame 6, and
    // the second call has to leave the count of completions at one.
    anim->advance(1.0f);  // far past its six frames
    anim->advance(1.0f);
    EXPECT_TRUE(anim->isComplete());
    EXPECT_EQ(completions, 1);
    EXPECT_FLOAT_EQ(anim->getCurrentFrame(), 6.0f);
    EXPECT_FLOAT_EQ(armature->bonePoses()[arm].x, 10.0f + 12.0f) << "rest plus the offset";
    EXPECT_FLOAT_EQ(armature->bonePoses()[arm].scaleX, 2.0f) << "scales multiply";

    anim->play("push", 0, 1);  // forced to loop
    EXPECT_TRUE(anim->isLooping());
    // Seven frames into a loop of six is frame 1 of the next round, so the forced loop never
    // counts as complete.
    anim->advance(7.0f / 60.0f);
    EXPECT_FALSE(anim->isComplete());
    anim->play("wave", -1, 0);  // forced to play once
    // Forced to play once, "wave" stops on its last keyframe at 90 degrees. Looping, the same 60
    // frames would have wrapped around.
    anim->advance(1.0f);
    EXPECT_TRUE(anim->isComplete());
    EXPECT_NEAR(armature->bonePoses()[arm].rotation, 90.0f, 1e-3f);
}

TEST_F(ArmatureTest, BlendCrossFadesFromThePreviousPose) {
    Armature* armature = makeSmall();
    ASSERT_NE(armature, nullptr);
    auto* anim = armature->getAnimation();
    const auto arm = static_cast<std::size_t>(armature->getArmatureData().findBone("arm"));
    anim->play("wave");
    // This stops at frame 9.99, where the arm stands at about 89.9 degrees. A full ten frames
    // would wrap the loop and leave nothing to fade from.
    anim->advance(10.0f / 60.0f * 0.999f);
    const float from = armature->bonePoses()[arm].rotation;
    ASSERT_GT(from, 80.0f);

    anim->play("push");  // four blend frames from the data
    EXPECT_EQ(anim->getBlendFrames(), 4);
    EXPECT_NEAR(armature->bonePoses()[arm].rotation, from, 1e-3f) << "starts where it was";
    // Two of the four blend frames give each pose a weight of one half. At frame 2 "push" has
    // moved the arm by 12 * 2 / 6 = 4, and "wave" by nothing, so the offset is 2 and x is 12.
    anim->advance(2.0f / 60.0f);
    // Halfway through the fade, halfway between the old pose and push's frame-2 pose.
    EXPECT_NEAR(armature->bonePoses()[arm].rotation, from / 2.0f, 1e-2f);
    EXPECT_NEAR(armature->bonePoses()[arm].x, 10.0f + 4.0f / 2.0f, 1e-3f);
    anim->advance(2.0f / 60.0f);
    EXPECT_EQ(anim->getBlendFrames(), 0);
    EXPECT_NEAR(armature->bonePoses()[arm].rotation, 0.0f, 1e-3f);
    // The fade is over at frame 4, so this is the plain pose of "push": 10 at rest plus 12 * 4 / 6
    // = 8.
    EXPECT_NEAR(armature->bonePoses()[arm].x, 18.0f, 1e-3f);
}

TEST_F(ArmatureTest, SpeedScaleAndPauseGovernTheFrameTheSceneAdvances) {
    auto& stage = engine::Stage::instance();
    engine::Scene* scene = engine::Scene::create();
    stage.runWithScene(scene);
    step();
    Armature* armature = makeSmall();
    ASSERT_NE(armature, nullptr);
    // As a child of the running scene the armature is advanced by step(), so this test never calls
    // advance itself.
    scene->addChild(armature);
    auto* anim = armature->getAnimation();
    anim->play("wave");

    // The speed is stored as given, except that a negative one becomes 0 and so stands still
    // instead of playing backwards. One step lasts one animation frame at 60 frames a second.
    struct Case {
        float scale;
        float stored;
        float framesPerStep;
    };
    for (const Case& c : std::vector<Case>{{1.0f, 1.0f, 1.0f},
                                           {2.0f, 2.0f, 2.0f},
                                           {0.5f, 0.5f, 0.5f},
                                           {0.0f, 0.0f, 0.0f},
                                           {-3.0f, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.scale);
        anim->setSpeedScale(c.scale);
        EXPECT_EQ(anim->getSpeedScale(), c.stored);
        // Playing the animation that is already current starts it again at frame 0, so each case
        // counts from zero. The fastest case reaches frame 6, short of the wrap at 10.
        anim->play("wave");
        step(3);
        EXPECT_NEAR(anim->getCurrentFrame(), 3.0f * c.framesPerStep, 1e-3f);
    }
    anim->setSpeedScale(1.0f);
    anim->play("wave");
    anim->pause();
    step(3);
    EXPECT_EQ(anim->getCurrentFrame(), 0.0f);
    anim->resume();
    step(3);
    EXPECT_NEAR(anim->getCurrentFrame(), 3.0f, 1e-3f);
}

// ---- geometry and drawing ---------------------------------------------------------------------

TEST_F(ArmatureTest, ContentSizeAnchorAndScaledBounds) {
    Armature* armature = makeSmall();
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getContentSize(), (engine::Size{100, 50}));
    // The anchor is the file's origin as a fraction of the content size: 25 / 100 = 0.25 and 0 /
    // 50 = 0.
    EXPECT_EQ(armature->getAnchorPoint(), (engine::Vec2{0.25f, 0.0f})) << "the origin is the feet";
    armature->setPosition(200, 100);
    for (const float scale : {1.0f, 0.4f, 0.6f, 1.5f}) {
        SCOPED_TRACE(scale);
        armature->setScale(scale);
        const engine::Rect box = armature->getBoundingBox();
        EXPECT_EQ(armature->getContentSize(), (engine::Size{100, 50})) << "unscaled";
        EXPECT_NEAR(box.size.width, 100.0f * scale, 1e-3f);
        EXPECT_NEAR(box.size.height, 50.0f * scale, 1e-3f);
        // Scaling works around the anchor, so the left edge moves while the bottom stays. At 0.4
        // the box is 40 wide and starts at 200 - 10 = 190.
        EXPECT_NEAR(box.origin.x, 200.0f - 25.0f * scale, 1e-3f);
        EXPECT_NEAR(box.origin.y, 100.0f, 1e-3f);
    }
}

TEST_F(ArmatureTest, DrawsBonesInZOrderTintedAndPlacedByTheirAnchors) {
    Armature* armature = makeSmall();
    ASSERT_NE(armature, nullptr);
    armature->setColor({255, 0, 0});
    engine::DrawList list;
    // The shift of 1000 stands for the transform of a parent and must show up in each quad. The
    // opacity of 0.5 turns an alpha of 255 into 127.5, rounded up to the 128 expected below.
    armature->draw(list, engine::Transform::translation(1000, 0), 0.5f);
    ASSERT_EQ(list.size(), 3u);
    // arm (z 0) first; body and leg tie at z 2 and keep file order.
    const std::vector<std::string> order = {"arm.png", "body.png", "leg.png"};
    for (std::size_t i = 0; i < order.size(); ++i) {
        const engine::DrawCommand& cmd = list.commands()[i];
        SCOPED_TRACE(order[i]);
        EXPECT_EQ(cmd.kind, engine::DrawCommand::Kind::Quad);
        EXPECT_NE(cmd.texture.find(order[i]), std::string::npos) << cmd.texture;
        EXPECT_EQ(cmd.color, (engine::Color4{255, 0, 0, 128}));
    }
    // The body's picture (40 x 20, anchored at its centre) is centred on the body bone, which
    // stands 10 above the origin, itself 25 from the node's left edge.
    const engine::DrawCommand& body = list.commands()[1];
    // The corners are given in the quad's own coordinates, from (0, 0) to its size, so the anchor
    // has to be part of the transform already. The body should cover 1005 to 1045 across and 0 to
    // 20 upwards.
    const engine::Vec2 bottomLeft = body.transform.apply({0, 0});
    const engine::Vec2 topRight = body.transform.apply({body.size.width, body.size.height});
    EXPECT_NEAR(bottomLeft.x, 1000.0f + 25.0f - 20.0f, 1e-3f);
    EXPECT_NEAR(bottomLeft.y, 10.0f - 10.0f, 1e-3f);
    EXPECT_NEAR(topRight.x, 1000.0f + 25.0f + 20.0f, 1e-3f);
    EXPECT_NEAR(topRight.y, 10.0f + 10.0f, 1e-3f);

    // A bone's child follows its parent: turning the arm by 90 degrees clockwise swings its
    // hanging picture (anchored at its top) from below the shoulder to its left.
    auto* anim = armature->getAnimation();
    // No blend and no loop, so that a second of time leaves the arm at exactly 90 degrees on the
    // last keyframe.
    anim->play("wave", 0, 0);
    anim->advance(1.0f);
    const engine::Transform shoulder = armature->boneToNodeTransform("arm");
    // The shoulder is at (25 + 10, 10 + 20) = (35, 30) in the node, without the 1000 that was
    // passed to draw. The turn takes (0, -30) to (-30, 0), which puts the hand at (5, 30).
    const engine::Vec2 hand = shoulder.apply({0, -30});
    EXPECT_NEAR(hand.x, 25.0f + 10.0f - 30.0f, 1e-3f);
    EXPECT_NEAR(hand.y, 10.0f + 20.0f, 1e-3f);
    // An unknown bone gives a transform without a sideways shift and does not fail. The arm's own
    // would have 35 here.
    EXPECT_EQ(armature->boneToNodeTransform("nobody").tx, 0.0f);
}

}  // namespace

// Waiting for the loader makes asynchronous loads land on a fixed frame: what a recorded
// session relies on to replay the same way on a busy machine.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Armature.h"
#include "engine/FileSystem.h"
#include "engine/Stage.h"
#include "testkit.h"

namespace {

using engine::ArmatureLibrary;

// Queues armature loads, waits for the loader and then steps one frame, so that a test can tell
// exactly which frame the completions land in. The library is one shared instance, so the fixture
// resets it before and after each test to keep one test's loads out of the next. The res search
// path is what the armature/ names are resolved against.
class ArmatureWaitTest : public testkit::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        ArmatureLibrary::instance().reset();
        engine::FileSystem::instance().addSearchPath("res");
    }
    void TearDown() override {
        ArmatureLibrary::instance().reset();
        EngineTest::TearDown();
    }
};

TEST_F(ArmatureWaitTest, LoadsQueuedInAFrameAllCompleteAtTheStartOfTheNext) {
    ArmatureLibrary& manager = ArmatureLibrary::instance();
    engine::Stage& stage = engine::Stage::instance();
    const std::vector<std::string> names = {"09_nan", "07_nv", "08_nv", "pet1", "pet2", "pet3"};
    std::vector<uint64_t> completedIn;
    for (const std::string& name : names) {
        manager.loadAsync("armature/" + name + ".ExportJson", nullptr,
                          [&](float) { completedIn.push_back(stage.frameCount()); });
    }
    // Read after queuing and before any step, so the strict comparison below also fails for a
    // callback that ran inside loadAsync or waitForLoader.
    const uint64_t queuedIn = stage.frameCount();
    manager.waitForLoader();
    step();
    ASSERT_EQ(completedIn.size(), names.size()) << "every load lands in the very next frame";
    for (uint64_t frame : completedIn) {
        EXPECT_EQ(frame, completedIn.front());
        EXPECT_GT(frame, queuedIn);
    }
    EXPECT_EQ(manager.finishedCount(), 6);
}

TEST_F(ArmatureWaitTest, WaitingWithNothingQueuedOrAfterResetReturns) {
    ArmatureLibrary& manager = ArmatureLibrary::instance();
    manager.waitForLoader();
    manager.loadAsync("armature/pet1.ExportJson", nullptr, [](float) {});
    // Takes away the load queued just above before a frame has run, so the second wait has a
    // loader that was given work but nothing left to wait for.
    manager.reset();
    manager.waitForLoader();
    EXPECT_EQ(manager.queuedCount(), 0);
}

}  // namespace

// The stage: first scene, replacement between frames, display settings, the frame loop, and
// callbacks from other threads.

#include <gtest/gtest.h>

#include <thread>

#include "engine/Node.h"
#include "engine/Stage.h"
#include "testkit.h"

using engine::Node;
using engine::Scene;
using engine::Stage;

namespace {

// Counts destroyed scenes from outside, since a scene that may be gone cannot be asked.
int gDestroyed = 0;

class CountedScene : public Scene {
  public:
    // The caller owns no reference. A scene lives on only if the stage or a parent retains it.
    static CountedScene* create() { return engine::createAutoreleased<CountedScene>(); }
    ~CountedScene() override { ++gDestroyed; }
};

class StageTest : public testkit::EngineTest {
  protected:
    // The count is reset after the base set-up, so that every test starts from zero.
    void SetUp() override {
        EngineTest::SetUp();
        gDestroyed = 0;
    }
};

TEST_F(StageTest, FirstSceneEntersAtTheEndOfTheNextFrame) {
    Scene* scene = CountedScene::create();
    Stage::instance().runWithScene(scene);
    // The call merely queues the scene; it takes over when the frame run by step() ends.
    EXPECT_EQ(Stage::instance().getRunningScene(), nullptr);
    step();
    EXPECT_EQ(Stage::instance().getRunningScene(), scene);
    EXPECT_TRUE(scene->isRunning());
    EXPECT_EQ(scene->getContentSize(), engine::Size(800, 480));
}

TEST_F(StageTest, ReplacementFromAHandlerWaitsForTheFrameToEndAndReleasesTheOldScene) {
    CountedScene* first = CountedScene::create();
    Stage::instance().runWithScene(first);
    step();
    Node* n = Node::create();
    first->addChild(n);
    bool firstStillRunningInHandler = false;
    n->scheduleOnce(
        [&](float) {
            // The handler belongs to a node of the first scene. Swapping at once could destroy
            // that node while its own handler is running.
            Stage::instance().replaceScene(CountedScene::create());
            firstStillRunningInHandler =
                first->isRunning() && Stage::instance().getRunningScene() == first;
        },
        "go", 0.0f);
    step();
    EXPECT_TRUE(firstStillRunningInHandler);
    // Compares addresses only. The old scene is destroyed by now, so first must not be
    // dereferenced.
    EXPECT_NE(Stage::instance().getRunningScene(), first);
    EXPECT_EQ(gDestroyed, 1) << "the old scene is released once it is replaced";
}

TEST_F(StageTest, TheLatestReplacementWins) {
    Stage::instance().runWithScene(CountedScene::create());
    Scene* second = CountedScene::create();
    Stage::instance().replaceScene(second);
    step();
    EXPECT_EQ(Stage::instance().getRunningScene(), second);
    // The one destroyed is the first scene, replaced before any frame had run it.
    EXPECT_EQ(gDestroyed, 1);
}

TEST_F(StageTest, DisplaySettingsAndWindowToTouchSpace) {
    Stage& stage = Stage::instance();
    stage.setView(std::make_unique<engine::View>("QWMD", engine::Size(1600, 720)));
    stage.setDesignResolution(800, 480, engine::ResolutionPolicy::ExactFit);
    stage.setAnimationInterval(1.0 / 60.0);
    EXPECT_EQ(stage.getVisibleSize(), engine::Size(800, 480));
    EXPECT_DOUBLE_EQ(stage.getAnimationInterval(), 1.0 / 60.0);
    // ExactFit scales each axis by itself: 1600 / 800 = 2 and 720 / 480 = 1.5, so 800 / 2 = 400
    // and 360 / 1.5 = 240. As 360 is half the height, the direction of the y axis does not show.
    const engine::Vec2 t = stage.viewToTouchSpace({800, 360});
    EXPECT_FLOAT_EQ(t.x, 400);
    EXPECT_FLOAT_EQ(t.y, 240);
}

TEST_F(StageTest, StoppedLoopRunsNoFramesUntilRestarted) {
    Stage& stage = Stage::instance();
    // Compared as a difference, because frames may have been counted before.
    const auto before = stage.frameCount();
    stage.stopAnimation();
    stage.mainLoop(kFrame);
    EXPECT_EQ(stage.frameCount(), before);
    stage.startAnimation();
    stage.mainLoop(kFrame);
    EXPECT_EQ(stage.frameCount(), before + 1);
}

TEST_F(StageTest, CallbacksFromAnotherThreadRunOnTheNextFrame) {
    int ran = 0;
    std::thread worker([&] { Stage::instance().runOnMainThread([&] { ++ran; }); });
    // Joining first makes sure that the callback is queued and that ran is not touched by two
    // threads at once.
    worker.join();
    EXPECT_EQ(ran, 0);
    step();
    EXPECT_EQ(ran, 1);
    // Another frame shows that a callback is dropped once it has run.
    step();
    EXPECT_EQ(ran, 1);
}

}  // namespace

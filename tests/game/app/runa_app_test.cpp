// The application object: what a launch sets up, what going to the background saves, and the
// host call behind the back key.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "HelloWorld.h"
#include "HostExit.h"
#include "LifeCD.h"
#include "RunaApp.h"
#include "engine/Armature.h"
#include "engine/Events.h"
#include "engine/FileSystem.h"
#include "engine/Services.h"
#include "engine/Settings.h"
#include "engine/Stage.h"
#include "testkit.h"

namespace {

class AppTest : public testkit::EngineTest {
  protected:
    // The first scene queues armature loads; the loader thread must be done before the next
    // test changes the search paths it reads.
    void TearDown() override {
        engine::ArmatureLibrary::instance().reset();
        EngineTest::TearDown();
    }
    engine::Stage& stage() { return engine::Stage::instance(); }
    engine::SettingsStore& store() { return engine::Services::instance().settings(); }
    // Settings a previous launch or the platform may have left behind, none of them the game's.
    void disturbDisplay() {
        stage().setDesignResolution(1024, 768, engine::ResolutionPolicy::ShowAll);
        stage().setAnimationInterval(1.0 / 30.0);
        stage().setDisplayStats(true);
    }

    RunaApp app;
};

// The front ends open their window from the display settings and the launch sets the stage up
// from them: both must describe the same screen.
TEST_F(AppTest, TheLaunchSetsUpTheDisplayItsSettingsDescribe) {
    disturbDisplay();
    const engine::DisplaySettings display = app.displaySettings();
    ASSERT_TRUE(app.launch());
    ASSERT_NE(stage().view(), nullptr);
    EXPECT_EQ(stage().view()->name(), display.title);
    EXPECT_EQ(stage().view()->frameSize(), display.designSize);
    EXPECT_EQ(stage().designResolution(), display.designSize);
    EXPECT_EQ(stage().resolutionPolicy(), display.fit);
    EXPECT_DOUBLE_EQ(stage().getAnimationInterval(), display.frameInterval);
}

TEST_F(AppTest, LaunchConfiguresTheDisplayAndRunsTheFirstScene) {
    disturbDisplay();
    ASSERT_EQ(stage().view(), nullptr);
    EXPECT_TRUE(app.launch());

    ASSERT_NE(stage().view(), nullptr);
    EXPECT_EQ(stage().view()->name(), "QWMD");
    EXPECT_EQ(stage().view()->frameSize(), engine::Size(800, 480));
    EXPECT_EQ(stage().designResolution(), engine::Size(800, 480));
    EXPECT_EQ(stage().resolutionPolicy(), engine::ResolutionPolicy::ExactFit);
    EXPECT_DOUBLE_EQ(stage().getAnimationInterval(), 1.0 / 60.0);
    EXPECT_FALSE(stage().displayStats());
    const auto& paths = engine::FileSystem::instance().searchPaths();
    EXPECT_NE(std::find(paths.begin(), paths.end(), "res"), paths.end());

    // The first scene is shown from the next frame on.
    EXPECT_EQ(stage().getRunningScene(), nullptr);
    step();
    engine::Scene* running = stage().getRunningScene();
    ASSERT_NE(running, nullptr);
    EXPECT_TRUE(running->isRunning());
    ASSERT_EQ(running->getChildrenCount(), 1u);
    EXPECT_NE(dynamic_cast<HelloWorld*>(running->getChildren().at(0)), nullptr);
}

TEST_F(AppTest, LaunchKeepsAViewTheHostMadeAlready) {
    stage().setView(std::make_unique<engine::View>("host", engine::Size(1920, 1080)));
    app.launch();
    EXPECT_EQ(stage().view()->name(), "host");
    EXPECT_EQ(stage().view()->frameSize(), engine::Size(1920, 1080));
    EXPECT_EQ(stage().designResolution(), engine::Size(800, 480));
}

TEST_F(AppTest, LaunchSeedsThe48BitGeneratorWithTheSeconds) {
    clock->setMicros(1773144000LL * 1000000LL + 999999);
    app.launch();
    engine::Rand48 expected;
    expected.seed(1773144000L);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(engine::Services::instance().rand48().next(), expected.next());
    }
}

TEST_F(AppTest, LaunchRestoresHearts) {
    const int stamp = static_cast<int>(currentTimeNow()) - 60 * 1000;
    store().setInt("UD_LIFE", 3);
    store().setInt("LIFE_RECOVER_START", stamp);
    store().flush();
    app.launch();
    EXPECT_EQ(LIFE, 3);
    EXPECT_EQ(LIFE_RECOVER_START, stamp);
    EXPECT_TRUE(LifeCD::getInstance()->isActive());
}

TEST_F(AppTest, BackgroundStopsTheLoopAndWritesTheHearts) {
    app.launch();
    step();
    setLife(2);
    // Drop the entries from the file, so only the background hook can bring them back.
    store().remove("UD_LIFE");
    store().remove("LIFE_RECOVER_START");
    store().flush();
    ASSERT_FALSE(store().has("UD_LIFE"));
    app.enterBackground();
    EXPECT_FALSE(stage().isAnimating());
    const int stamp = LIFE_RECOVER_START;
    reopenStore();
    EXPECT_EQ(store().getInt("UD_LIFE", -1), 2);
    EXPECT_EQ(store().getInt("LIFE_RECOVER_START", -1), stamp);

    app.enterForeground();
    EXPECT_TRUE(stage().isAnimating());
    EXPECT_EQ(LIFE, 2);
}

TEST_F(AppTest, RecoveryWaitsInTheBackgroundAndCatchesUpAfter) {
    app.launch();
    stage().mainLoop(kFrame);
    setLife(3);
    app.enterBackground();
    for (int i = 0; i < 600; ++i) {
        clock->advanceSeconds(1.0);
        stage().mainLoop(1.0f);
    }
    EXPECT_EQ(LIFE, 3);
    app.enterForeground();
    stage().mainLoop(1.0f);
    EXPECT_EQ(LIFE, 4);
    EXPECT_EQ(LifeCD::getInstance()->getRemainSeconds(), 480 - 120);
}

TEST_F(AppTest, BackKeyOnTheFirstSceneAsksTheHostOncePerPress) {
    app.launch();
    step();
    key(engine::kKeyBack);
    EXPECT_EQ(host->calls.size(), 1u);
    key(engine::kKeyBack);
    EXPECT_EQ(host->calls.size(), 2u);
    key(engine::kKeyBack + 1);  // any other key is ignored
    EXPECT_EQ(host->calls.size(), 2u);
}

TEST_F(AppTest, BackKeyHelperAsksTheHostOnce) {
    exitGame();
    ASSERT_EQ(host->calls.size(), 1u);
    EXPECT_EQ(host->calls[0].className, "com/kavo/game/runa/runa");
    EXPECT_EQ(host->calls[0].method, "exitGame");
    EXPECT_EQ(host->calls[0].signature, "()V");
}

TEST_F(AppTest, BackKeyHelperWithoutAHostIsLoggedAndHarmless) {
    engine::Services::instance().setHost(std::make_unique<engine::NullHostBridge>());
    host = nullptr;
    exitGame();
    EXPECT_EQ(logs->count("exitGame"), 1u);
}

}  // namespace

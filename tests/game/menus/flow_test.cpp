// Which scene follows which: the whole way from the launch through the menus into a run and out
// of it by each of its exits, and the back key on every scene.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "GameData.h"
#include "HelloWorld.h"
#include "LifeCD.h"
#include "RunaApp.h"
#include "VXGameSave.h"
#include "engine/Events.h"
#include "engine/FileSystem.h"
#include "engine/Notifications.h"
#include "hud/VXGameHud.h"
#include "menus/PropScene.h"
#include "menus/VXStart.h"
#include "menus_fixture.h"
#include "run/VXControlLayer.h"
#include "run/VXGameScene.h"

namespace {

using menustest::MenusTest;

class SceneFlowTest : public MenusTest {
  protected:
    // The launch as the platform makes it, loaded to the end, with the tutorial behind the
    // player and today's sign-in counted (so no dialog covers the pre-run scene).
    void launch() {
        ASSERT_TRUE(app.launch());
        step();
        ASSERT_NE(layerOf<HelloWorld>(), nullptr);
        waitForArmatures();
        VXGameSave::updateValue(StoreId::kTutorialStage, 2);
        markSignedInToday();
    }
    void startFromTheLoadingScene() {
        // The start button stands at (window width / 2 + 260, 100).
        tapWorld(engine::Vec2(660, 100));
    }
    void pressOn(engine::Node* layer, const std::string& name) {
        ASSERT_NE(layer, nullptr) << name;
        Widget* root = nullptr;
        if (auto* menu = dynamic_cast<VXStart*>(layer)) {
            root = menu->getLayoutRoot();
        } else if (auto* prerun = dynamic_cast<PropScene*>(layer)) {
            root = prerun->getLayoutRoot();
        }
        tapWidget(root, name);
    }
    // From the pre-run scene into a run, through the start button and the heart flight.
    VXGameHud* startRun() {
        pressOn(layerOf<PropScene>(), "btn_start");
        stepSeconds(0.6);
        VXGameScene* run = layerOf<VXGameScene>();
        EXPECT_NE(run, nullptr);
        if (run == nullptr) {
            return nullptr;
        }
        for (engine::Node* child : run->getChildren()) {
            if (auto* hud = dynamic_cast<VXGameHud*>(child)) {
                return hud;
            }
        }
        ADD_FAILURE() << "the run has no HUD";
        return nullptr;
    }

    using Widget = engine::Widget;
    RunaApp app;
};

TEST_F(SceneFlowTest, EveryRouteLeadsWhereTheTableSays) {
    launch();
    // Only the start button leaves the loading scene.
    step(120);
    ASSERT_NE(layerOf<HelloWorld>(), nullptr);

    startFromTheLoadingScene();
    ASSERT_NE(layerOf<VXStart>(), nullptr);

    pressOn(layerOf<VXStart>(), "btn_mode_1");
    ASSERT_NE(layerOf<PropScene>(), nullptr);
    pressOn(layerOf<PropScene>(), "btn_back");
    ASSERT_NE(layerOf<VXStart>(), nullptr);
    pressOn(layerOf<VXStart>(), "btn_mode_1");
    ASSERT_NE(layerOf<PropScene>(), nullptr);

    // Every way out of a run lands on the pre-run scene.
    const struct {
        const char* exit;
        std::function<void(VXGameHud*)> leave;
    } exits[] = {
        {"pause dialog's home button", [](VXGameHud* hud) { hud->homeCallBack(nullptr); }},
        {"game-over confirm",
         [](VXGameHud* hud) {
             hud->newBestDistance = false;
             hud->onMsgOkCallBack(nullptr, engine::TouchEventType::Ended);
         }},
        {"end of the rank follow-up", [](VXGameHud* hud) { hud->backForRank(0.0f); }},
    };
    for (const auto& e : exits) {
        VXGameHud* hud = startRun();
        ASSERT_NE(hud, nullptr) << e.exit;
        e.leave(hud);
        step();
        EXPECT_NE(layerOf<PropScene>(), nullptr) << e.exit;
        EXPECT_EQ(layerOf<VXStart>(), nullptr) << e.exit;
    }
}

TEST_F(SceneFlowTest, TheTutorialRunEndsOnThePreRunSceneAndTheNextRunHasNoGuide) {
    launch();
    // A new player: the first run is the tutorial.
    VXGameSave::updateValue(StoreId::kTutorialStage, 1);
    startFromTheLoadingScene();
    pressOn(layerOf<VXStart>(), "btn_mode_1");
    ASSERT_NE(layerOf<PropScene>(), nullptr);

    VXGameHud* hud = startRun();
    ASSERT_NE(hud, nullptr);
    VXGameScene* run = layerOf<VXGameScene>();
    ASSERT_NE(run, nullptr);
    EXPECT_NE(run->getChildByTag(kGuideLayerTag), nullptr);
    EXPECT_EQ(stored(StoreId::kTutorialStage), 2);
    // The guide sits over everything until the run ends; leaving with it lands on the pre-run
    // scene all the same.
    hud->newBestDistance = false;
    hud->onMsgOkCallBack(nullptr, engine::TouchEventType::Ended);
    step();
    ASSERT_NE(layerOf<PropScene>(), nullptr);

    ASSERT_NE(startRun(), nullptr);
    run = layerOf<VXGameScene>();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->getChildByTag(kGuideLayerTag), nullptr);
}

TEST_F(SceneFlowTest, BackKeyAsksTheHostOncePerPressOnTheMenusAndNothingInARun) {
    launch();
    const struct {
        const char* scene;
        std::function<void()> reach;
        std::size_t callsPerPress;
    } cases[] = {
        {"loading scene", [] {}, 1},
        {"start menu", [this] { startFromTheLoadingScene(); }, 1},
        {"pre-run scene", [this] { pressOn(layerOf<VXStart>(), "btn_mode_1"); }, 1},
        {"run", [this] { startRun(); }, 0},
    };
    for (const auto& c : cases) {
        c.reach();
        host->calls.clear();
        key(engine::kKeyBack);
        EXPECT_EQ(host->calls.size(), c.callsPerPress) << c.scene;
        key(engine::kKeyBack);
        EXPECT_EQ(host->calls.size(), 2 * c.callsPerPress) << c.scene;
        key(engine::kKeyBack + 1);
        EXPECT_EQ(host->calls.size(), 2 * c.callsPerPress) << c.scene << ": another key";
        for (const auto& call : host->calls) {
            EXPECT_EQ(call.className, "com/kavo/game/runa/runa");
            EXPECT_EQ(call.method, "exitGame");
            EXPECT_EQ(call.signature, "()V");
        }
    }
    EXPECT_NE(layerOf<VXGameScene>(), nullptr);
}

TEST_F(SceneFlowTest, ADamagedLayoutLeavesASceneThatStillAnswers) {
    loadAssets();
    seedFirstLaunch();
    const struct {
        const char* layout;
        std::function<engine::Node*()> open;
    } cases[] = {
        {"MainScene.csb", [this] { return show<VXStart>(VXStart::createScene()); }},
        {"PropScene.csb", [this] { return show<PropScene>(PropScene::createScene()); }},
    };
    for (const auto& c : cases) {
        const std::string pack = dataDir + "/pack-" + c.layout;
        testkit::writeFile(pack + "/" + c.layout, "{ this is no layout");
        engine::FileSystem& files = engine::FileSystem::instance();
        files.clearSearchPaths();
        files.addSearchPath(pack);
        files.addSearchPath("res");
        logs->lines.clear();

        engine::Node* layer = c.open();
        ASSERT_NE(layer, nullptr) << c.layout;
        // One line about the file, none about each widget it would have held.
        EXPECT_EQ(logs->count(c.layout), 1u) << c.layout;
        EXPECT_EQ(logs->count("not found"), 0u) << c.layout;
        setLife(3);
        engine::NotificationCenter::instance().post("TAG_BUY_COIN");
        host->calls.clear();
        key(engine::kKeyBack);
        EXPECT_EQ(host->calls.size(), 1u) << c.layout;
        setLife(5);
    }
}

}  // namespace

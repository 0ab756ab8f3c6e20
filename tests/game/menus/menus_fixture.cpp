/*
 * Drives the menu scenes for the tests built on this fixture. Setup resets the armature library
 * after the base setup and puts res on the search path; assets and the first-launch store are
 * loaded only when a test asks for them. A tap goes from widget name to node, then to the node's
 * centre in touch coordinates, while stored values, label texts and played sounds are read back
 * for the checks.
 */
#include "menus_fixture.h"

#include <chrono>
#include <thread>

#include "HelloWorld.h"
#include "VXGameSave.h"
#include "VXGameSound.h"
#include "engine/Armature.h"
#include "engine/FileSystem.h"
#include "engine/Layout.h"
#include "engine/SpriteFrames.h"

namespace menustest {

void MenusTest::SetUp() {
    EngineTest::SetUp();
    engine::ArmatureLibrary::instance().reset();
    engine::FileSystem::instance().addSearchPath("res");
}

void MenusTest::TearDown() {
    // The loader thread reads the search paths: it must be done before they are reset.
    engine::ArmatureLibrary::instance().reset();
    EngineTest::TearDown();
}

void MenusTest::loadAssets() {
    for (const char* sheet : {"box.plist", "effect/effects.plist"}) {
        // A failed assertion here leaves only this helper. The calling test goes on unless it
        // checks for the failure itself.
        ASSERT_TRUE(engine::FrameLibrary::instance().loadSheet(sheet)) << sheet;
    }
    for (const char* name : {"09_nan", "07_nv", "08_nv", "pet1", "pet2", "pet3"}) {
        ASSERT_TRUE(engine::ArmatureLibrary::instance().load(std::string("armature/") + name +
                                                             ".ExportJson"))
            << name;
    }
}

void MenusTest::seedFirstLaunch() {
    // The draw is scripted before the store is written, because that write consumes it.
    random->script({0.5f});
    writeFirstLaunchStore();
}

void MenusTest::markSignedInToday() {
    // The day comes from the test clock, so moving the clock to another date makes the sign-in due
    // again.
    VXGameSave::updateValue(StoreId::kSignLastDay, clock->localDayOfYear());
}

void MenusTest::waitForArmatures() {
    engine::ArmatureLibrary& manager = engine::ArmatureLibrary::instance();
    // Gives up after 5000 frames, so a stuck loader ends in the assertion below instead of a hang.
    // The 1 ms sleep gives the loader thread time between frames; with nothing queued the loop
    // does not run.
    for (int i = 0; i < 5000 && manager.finishedCount() < manager.queuedCount(); ++i) {
        step();
        if (manager.finishedCount() < manager.queuedCount()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ASSERT_EQ(manager.finishedCount(), manager.queuedCount()) << "the loader did not finish";
}

engine::Vec2 MenusTest::touchPointOf(const engine::Node* node) {
    const engine::Size size = node->getContentSize();
    const engine::Vec2 world =
        node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
    // World y grows upwards and touch y downwards, so y is flipped: with a design height of 480,
    // world y 45 becomes touch y 435.
    return {world.x, engine::Stage::instance().designResolution().height - world.y};
}

void MenusTest::tapNode(const engine::Node* node) {
    ASSERT_NE(node, nullptr);
    tap(touchPointOf(node));
}

void MenusTest::tapWidget(engine::Node* root, const std::string& name) {
    engine::Widget* found = widget(root, name);
    ASSERT_NE(found, nullptr) << name;
    tapNode(found);
}

engine::Widget* MenusTest::widget(engine::Node* root, const std::string& name) {
    return engine::findWidget(root, name);
}

std::string MenusTest::textOf(const engine::Label* label) {
    return label == nullptr ? "<none>" : label->getString();
}

int MenusTest::stored(int id) {
    return VXGameSave::getDataById(id);
}

int MenusTest::effectCount(int id) const {
    return audio->timesPlayed(VXGameSound::effectFile(id));
}

}  // namespace menustest

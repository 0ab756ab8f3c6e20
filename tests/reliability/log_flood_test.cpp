// A fault met every frame costs a few lines, not a flood: a map whose sprite sheet lacks the
// road frames fails to make a road in every frame, for as long as it runs.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "GameData.h"
#include "engine/FileSystem.h"
#include "engine/Services.h"
#include "engine/Stage.h"
#include "testkit.h"
#include "world/VXMapLayer.h"

namespace {

class LogFloodTest : public testkit::EngineTest {};

TEST_F(LogFloodTest, AMapWithoutItsRoadFramesLogsItsLinesOncePerSecondNotEveryFrame) {
    engine::setLogRepeatInterval(1000000);
    // The pack without its sheet of road frames: box.png is there, its frames are not.
    engine::FileSystem::instance().addSearchPath("res");
    g_nCurMode = 0;
    BASE_SPEED = 450;
    SUPER_SPEED = 10000;
    engine::Scene* scene = engine::Scene::create();
    VXMapLayer* map = VXMapLayer::create();
    ASSERT_NE(map, nullptr);
    scene->addChild(map);
    engine::Stage::instance().runWithScene(scene);
    logs->lines.clear();

    constexpr int kSeconds = 10;
    for (int frame = 0; frame < kSeconds * 60; ++frame) {
        clock->advanceSeconds(1.0 / 60.0);
        step();
    }
    // By line, whether written as it is or as its count.
    const std::string counted = " \u2026 repeated ";
    std::map<std::string, int> lines;
    int counts = 0;
    for (const testkit::LogLine& line : logs->lines) {
        const std::size_t at = line.message.find(counted);
        counts += at != std::string::npos ? 1 : 0;
        ++lines[line.message.substr(0, at)];
    }
    ASSERT_FALSE(lines.empty()) << "the fault was not met";
    EXPECT_GT(counts, 0) << "nothing was repeated";
    for (const auto& [message, n] : lines) {
        EXPECT_LE(n, kSeconds + 1) << message;
    }
}

}  // namespace

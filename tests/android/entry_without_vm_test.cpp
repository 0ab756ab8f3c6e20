// The JNI glue in a process with no Java VM: the entry point must still create the application
// and the bridge must fail quietly. (The same code inside a real VM is checked by the JVM test.)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AndroidLog.h"
#include "JniEntry.h"
#include "JniHostBridge.h"
#include "RunaApp.h"
#include "engine/Application.h"
#include "testkit.h"

namespace {

struct Written {
    int priority;
    std::string tag, text;
};

// Global because the writer is a plain function pointer with no room for a context; SetUp empties
// it so that entries do not carry over between tests.
std::vector<Written> gWritten;

void record(int priority, const char* tag, const char* text) {
    gWritten.push_back({priority, tag, text});
}

class NoVmTest : public testkit::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        gWritten.clear();
        runa::android::setLogWriter(&record);
    }
    void TearDown() override {
        // Removed before the base teardown, so that nothing logged there reaches record().
        runa::android::setLogWriter(nullptr);
        EngineTest::TearDown();
    }

    // Counts entries, not occurrences: an entry holding the needle twice adds 1.
    std::size_t written(const std::string& needle) const {
        std::size_t n = 0;
        for (const Written& w : gWritten) {
            n += w.text.find(needle) != std::string::npos ? 1 : 0;
        }
        return n;
    }
};

TEST_F(NoVmTest, TheEntryPointWithoutJavaLogsItselfAndStillCreatesTheApplicationOnce) {
    const std::string dataDirBefore = engine::Services::instance().dataDirectory();
    runa_android_init(nullptr, nullptr);

    ASSERT_FALSE(gWritten.empty());
    EXPECT_EQ(gWritten[0].priority, static_cast<int>(runa::android::LogPriority::Debug));
    EXPECT_EQ(gWritten[0].tag, "main");
    // Being entry 0, this line must come before the complaint about the missing Java environment.
    EXPECT_EQ(gWritten[0].text, "runa_android_init");
    EXPECT_EQ(written("no Java environment"), 1u);
    engine::Application* app = engine::Application::getInstance();
    ASSERT_NE(app, nullptr);
    EXPECT_NE(dynamic_cast<RunaApp*>(app), nullptr);
    EXPECT_EQ(runa::android::createdApplication(), app);
    // Nothing that needs Java was touched.
    EXPECT_EQ(engine::Services::instance().dataDirectory(), dataDirBefore);
    // The pointer form of dynamic_cast gives nullptr on a mismatch: without Java, the JNI bridge
    // must not have been installed as the host.
    EXPECT_EQ(dynamic_cast<runa::android::JniHostBridge*>(&engine::Services::instance().host()),
              nullptr);

    // A second call must keep the same object, hence the comparison of addresses.
    runa_android_init(nullptr, nullptr);
    EXPECT_EQ(engine::Application::getInstance(), app);
}

TEST_F(NoVmTest, TheBridgeWithoutAVmFailsAndSaysSoOncePerTarget) {
    runa::android::JniHostBridge bridge;
    // Three failures for one target leave one log line, so a key pressed again and again does not
    // flood the log. The other class below is a new target and brings the total to 2.
    for (int press = 0; press < 3; ++press) {
        EXPECT_FALSE(bridge.callStaticVoidMethod("com/kavo/game/runa/runa", "exitGame", "()V"));
    }
    EXPECT_EQ(logs->count("com/kavo/game/runa/runa.exitGame()V skipped: no Java VM"), 1u);
    EXPECT_FALSE(bridge.callStaticVoidMethod("com/kavo/game/runa/other", "exitGame", "()V"));
    EXPECT_EQ(logs->count("no Java VM"), 2u);
}

TEST_F(NoVmTest, ACallTheBridgeCannotPassIsRefusedBeforeLookingForAVm) {
    runa::android::JniHostBridge bridge;
    EXPECT_FALSE(bridge.callStaticVoidMethod("com/kavo/game/runa/runa", "exitGame", "(I)V"));
    EXPECT_EQ(logs->count("exitGame(I)V refused"), 1u);
    // Zero lines about the VM prove the order: the signature is refused before a VM is looked for.
    EXPECT_EQ(logs->count("no Java VM"), 0u);
}

}  // namespace

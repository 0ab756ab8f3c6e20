// Values that change together reach the file together: every change the menus and the results
// make, played through the game's own handlers, is one write of the file, and what the game
// holds when a handler returns is what the file holds.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "GameData.h"
#include "engine/Services.h"
#include "engine/Settings.h"
#include "file_text.h"
#include "game_children.h"
#include "testkit.h"

namespace {

class TransactionTest : public testkit::EngineTest {};

TEST_F(TransactionTest, EveryChangeIsOneWriteAndOnDiskWhenItsHandlerReturns) {
    constexpr uint64_t kSeed = 41;
    reliability::PlayScript::installServices(kSeed);
    clock = nullptr;  // the script's clock replaced the fixture's
    engine::SettingsStore& store = engine::Services::instance().settings();
    reliability::PlayScript script(kSeed);
    std::map<std::string, int> changes;  // by kind of step
    for (int i = 0; i < 400; ++i) {
        const std::string before = store.serialize();
        const std::size_t written = store.filesWritten();
        const std::string what = script.step();
        SCOPED_TRACE("step " + std::to_string(i) + ": " + what);
        const std::string after = store.serialize();
        if (after == before) {
            EXPECT_EQ(store.filesWritten(), written) << "a write that changed nothing";
            continue;
        }
        ++changes[what];
        ASSERT_EQ(store.filesWritten(), written + 1) << "the change took several writes";
        ASSERT_EQ(reliability::fileText(store.path()), after) << "the file lags the game";
    }
    // Every kind of change was made, so none of them can hide behind a refused press.
    const std::set<std::string> kinds = {"purchase", "upgrade",       "unlock",        "lock again",
                                         "claim",    "claim again",   "results",       "revival",
                                         "sign-in",  "bounty reward", "sign-in reward"};
    for (const std::string& kind : kinds) {
        EXPECT_GT(changes[kind], 0) << kind << " never changed anything";
    }
}

}  // namespace

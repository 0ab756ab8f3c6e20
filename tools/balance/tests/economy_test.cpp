// The economy simulation's player: it spends by its policy through the game's own menus, books
// every change of the gold to what it had just done, and comes back on later days of the
// simulated clock with its data.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Economy.h"
#include "GameData.h"
#include "VXGameSave.h"

namespace {

std::map<std::string, int64_t> bySource(const nlohmann::json& ledger) {
    std::map<std::string, int64_t> out;
    for (const nlohmann::json& e : ledger) {
        out[e["why"].get<std::string>()] += e["gold"].get<int64_t>();
    }
    return out;
}

// Two days of a casual player, three sessions each: the first session claims the five
// achievements that every new player has reached (all heroes and pets are owned), takes the
// first day's sign-in reward, unlocks the fast mode and picks hero 2 with pet 2; the second
// day's first session takes the second day's reward; hearts spent in one session are back in
// the next; the ledger adds up to the gold in the store.
TEST(Economy, APlayersFirstTwoDays) {
    balance::EconomyPlan plan;
    plan.days = 2;
    const balance::Skill* casual = balance::findSkill("casual");
    ASSERT_NE(casual, nullptr);
    const nlohmann::json player = balance::simulatePlayer(*casual, 7, plan);
    ASSERT_FALSE(player.contains("failed")) << player.dump();
    ASSERT_EQ(player["days"].size(), 2u);

    const nlohmann::json& first = player["days"][0]["sessions"][0];
    const auto sources = bySource(first["ledger"]);
    EXPECT_EQ(sources.count("achievement") ? sources.at("achievement") : 0, 5000);
    EXPECT_EQ(sources.count("signIn") ? sources.at("signIn") : 0, 1000);
    EXPECT_EQ(sources.count("unlock") ? sources.at("unlock") : 0, -3000);
    EXPECT_EQ(first["values"][StoreId::kModeUnlockedFirst + 1], 1);
    EXPECT_EQ(first["values"][StoreId::kHeroSelect], 2);
    EXPECT_EQ(first["values"][StoreId::kPetSelect], 2);

    const auto secondDay = bySource(player["days"][1]["sessions"][0]["ledger"]);
    EXPECT_EQ(secondDay.count("signIn") ? secondDay.at("signIn") : 0, 2000);

    // A new player starts with 1000 gold; every change after that is in the ledger.
    int64_t gold = 1000;
    for (const nlohmann::json& day : player["days"]) {
        for (const nlohmann::json& session : day["sessions"]) {
            EXPECT_GE(session["runs"].size(), 5u) << "the hearts came back between sessions";
            for (const auto& [why, change] : bySource(session["ledger"])) {
                gold += change;
            }
            EXPECT_EQ(gold, session["values"][StoreId::kGold].get<int64_t>());
        }
    }
}

}  // namespace

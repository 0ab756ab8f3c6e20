// A death of a played session examined as the report examines it. The replica must die where
// the game's hero died over the recorded inputs (a replica that parted from the game near a
// plane, under a brick that sank more than three times, once made such a death's search answer
// for another run), and the inputs a search finds must pass the piece in the game itself.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Fairness.h"
#include "Play.h"
#include "session_kit.h"

namespace {

TEST(Fairness, AFirstDeathIsDecidedOnAReplicaThatFollowsTheGame) {
    EXPECT_TRUE(balancetest::inChild([] {
        balance::PlayConfig config;
        config.seed = 13;
        config.bot.runs = 1;
        config.bot.mode = 0;
        config.keepRecording = true;
        const nlohmann::json played = balance::playSession(config);
        if (!played.contains("recording") || played["runs"].empty() ||
            played["runs"][0]["deaths"].empty()) {
            std::printf("no run with a death\n");
            return false;
        }
        const nlohmann::json& run = played["runs"][0];
        balance::DeathCase death;
        death.recording = played["recording"].get<std::string>();
        death.deathFrame = run["deaths"][0]["frame"].get<uint64_t>();
        death.runStart = run["startFrame"].get<uint64_t>();
        balance::FairnessLimits limits;
        limits.maxStates = 20000;
        limits.largeStates = 0;
        nlohmann::json v = balance::examineDeath(death, limits);
        const std::string verdict = v.value("verdict", "");
        std::printf("death at frame %llu: %s, replica died at %lld, %s\n",
                    static_cast<unsigned long long>(death.deathFrame), verdict.c_str(),
                    v.value("replicaDeathFrame", -2LL), v.value("why", "").c_str());
        if (!v.value("replicaAgrees", false)) {
            return false;
        }
        if (verdict == "undecided") {
            return !v.value("why", "").empty();
        }
        if (verdict != "avoidable") {
            // Unavoidable by a complete search, or by the proof on hulls, which may follow a
            // search its limit cut.
            return verdict.starts_with("unavoidable") &&
                   (v.value("complete", false) ||
                    (v.contains("proof") && v["proof"].value("proved", false)));
        }
        const nlohmann::json game =
            balance::checkSurvival(v["survivalRecording"].get<std::string>(), death.deathFrame,
                                   limits.pastDeath, limits.after);
        // Boxes the map placed after the checkpoint may differ (coins taken on another path
        // draw other numbers from the random source the track generator shares), so only the
        // passing is asked of the game.
        std::printf("in the game: past the piece %d, the same boxes around it %d\n",
                    game.value("alivePastPiece", false) ? 1 : 0, game["around"] == v["around"]);
        return game.value("alivePastPiece", false);
    }));
}

}  // namespace

// The report examines every death on the session replayed from its recording: a played session
// must hand back a recording that plays the same run again, and one cut short for a designer to
// replay must still read.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Fairness.h"
#include "Play.h"
#include "Recording.h"
#include "Session.h"
#include "session_kit.h"

namespace {

// A session is played with a fixed seed, its recording parsed and cut in half, and the whole
// recording then replayed in a fresh session whose first run must match the played one. Each
// failed step prints its reason and returns false, which fails the expectation around the child.
TEST(PlayedSession, ItsRecordingPlaysTheSameRunAgainAndReadsWhenCut) {
    EXPECT_TRUE(balancetest::inChild([] {
        balance::PlayConfig config;
        config.seed = 11;
        config.bot.runs = 1;
        config.keepRecording = true;
        const nlohmann::json played = balance::playSession(config);
        // The comparison below reads the first played run, so a session without runs has to stop
        // here.
        if (!played.contains("recording") || played["runs"].empty()) {
            std::printf("no recording or no run: %s\n", played.dump().substr(0, 200).c_str());
            return false;
        }
        std::string error;
        const std::optional<desktop::Recording> rec =
            desktop::parseRecording(played["recording"].get<std::string>(), error);
        if (!rec) {
            std::printf("the recording does not read: %s\n", error.c_str());
            return false;
        }
        // The halving is integer division: 1001 frames are cut at 500, and the cut recording must
        // report exactly that count.
        const std::string cut =
            balance::cutRecording(played["recording"].get<std::string>(), rec->frames / 2);
        const std::optional<desktop::Recording> half = desktop::parseRecording(cut, error);
        if (!half || half->frames != rec->frames / 2) {
            std::printf("the recording cut at frame %llu does not read: %s\n",
                        static_cast<unsigned long long>(rec->frames / 2), error.c_str());
            return false;
        }
        const std::string dir = balancetest::makeTempDir();
        desktop::SessionConfig sc;
        // Seed, clock start and frame rate come from the parsed recording, not from the config, so
        // the replay also tests that they were recorded.
        sc.seed = rec->seed;
        sc.clockStartMicros = rec->clockStartMicros;
        sc.fps = rec->fps;
        sc.dataDir = dir;
        sc.resRoot = RUNA_SOURCE_DIR;
        bool same = false;
        {
            // The inner block destroys the session before its data directory is deleted.
            desktop::Session session(std::move(sc));
            session.launch();
            // All events are handed over before the first tick, so none of the earliest frames'
            // input comes late.
            session.schedule(rec->events);
            while (session.frame() < rec->frames) {
                session.tick();
            }
            const auto& runs = session.runWatch().runs();
            const nlohmann::json& first = played["runs"][0];
            std::printf("%zu input events; played %lld m ending at frame %lld, replayed %zu runs",
                        rec->events.size(), first["distance"].get<long long>(),
                        first["endFrame"].get<long long>(), runs.size());
            // With no replayed run, front() would be undefined; same then stays false.
            if (!runs.empty()) {
                std::printf(", the first %d m ending at frame %llu", runs.front().distance,
                            static_cast<unsigned long long>(runs.front().endFrame));
                same = runs.front().distance == first["distance"].get<int>() &&
                       runs.front().endFrame == first["endFrame"].get<uint64_t>() &&
                       runs.front().ended == first["ended"].get<std::string>();
            }
            std::printf("\n");
            session.finish();
        }
        // The error code overload keeps a failed delete from throwing and changing the result.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        // A match without any input events would prove nothing about replaying input.
        return !rec->events.empty() && same;
    }));
}

}  // namespace

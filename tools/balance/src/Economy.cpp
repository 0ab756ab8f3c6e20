#include "Economy.h"

#include "GameData.h"
#include "Jobs.h"
#include "Options.h"
#include "VXGameSave.h"

namespace balance {

namespace {

constexpr int64_t kMicrosPerHour = 3600LL * 1000000LL;
constexpr int64_t kMicrosPerDay = 24 * kMicrosPerHour;
constexpr int kFps = 60;

// A session's seed: every launch draws its own randomness, as on a phone.
uint64_t sessionSeed(uint64_t playerSeed, int day, std::size_t session) {
    return playerSeed * 100000 + static_cast<uint64_t>(day) * 10 + session;
}

}  // namespace

int64_t economyDayZeroMicros() {
    // The midnight before the runner's default clock start.
    return desktop::kDefaultClockStartMicros / kMicrosPerDay * kMicrosPerDay;
}

nlohmann::json simulatePlayer(const Skill& skill, uint64_t seed, const EconomyPlan& plan) {
    const std::string dir = makeTempDir("runa-economy");
    if (dir.empty()) {
        return {{"failed", "no data folder"}};
    }
    nlohmann::json days = nlohmann::json::array();
    for (int day = 0; day < plan.days; ++day) {
        nlohmann::json sessions = nlohmann::json::array();
        for (std::size_t i = 0; i < plan.sessionHours.size(); ++i) {
            PlayConfig config;
            config.seed = sessionSeed(seed, day, i);
            config.clockStartMicros = economyDayZeroMicros() + day * kMicrosPerDay +
                                      plan.sessionHours[i] * kMicrosPerHour;
            config.dataDir = dir;
            applySkill(skill, config.bot);
            config.bot.spend.on = true;
            // One bounty run a day, in the day's first session.
            config.bot.spend.bountyRuns = i == 0 ? 1 : 0;
            config.bot.stopWithoutHearts = true;
            config.bot.lastStartFrame = static_cast<uint64_t>(plan.sessionMinutes) * 60 * kFps;
            // A session that stalls (a menu the bot cannot leave) ends all the same.
            config.maxFrames = config.bot.lastStartFrame * 4;
            // Each launch in a process of its own: the game keeps process-wide state.
            std::vector<nlohmann::json> result =
                runJobs({[config] { return playSession(config); }}, 1);
            nlohmann::json s = std::move(result.front());
            nlohmann::json runs = nlohmann::json::array();
            for (nlohmann::json& run : s.value("runs", nlohmann::json::array())) {
                run.erase("deaths");
                runs.push_back(run);
            }
            sessions.push_back({{"hour", plan.sessionHours[i]},
                                {"seed", config.seed},
                                {"frames", s.value("frames", 0)},
                                {"hearts", s.value("hearts", nlohmann::json())},
                                {"runs", runs},
                                {"ledger", s.value("ledger", nlohmann::json::array())},
                                {"values", s.value("values", nlohmann::json::array())},
                                {"failed", s.value("failed", "")}});
        }
        days.push_back({{"day", day}, {"sessions", sessions}});
    }
    removeTree(dir);
    return {{"skill", skill.name}, {"seed", seed}, {"days", days}};
}

}  // namespace balance

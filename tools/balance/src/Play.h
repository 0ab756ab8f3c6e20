#pragma once
// One headless session of the game played by the bot, as `runa --headless --autoplay` plays
// it (the same Session, the same Bot), with what the tools need of it: every run with its
// deaths, the store at the end, and the recording that replays it. Call it in a process of its
// own (Jobs.h).

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Bot.h"
#include "RunWatch.h"

namespace balance {

struct PlayConfig {
    uint64_t seed = 1;
    int64_t clockStartMicros = 0;
    std::string dataDir;  // kept across sessions of one player; "" a fresh one, removed after
    desktop::BotConfig bot;
    uint64_t maxFrames = 0;  // 0: until the bot is done
    bool keepRecording = false;
    // Stored values written before the first frame (an experiment's setting, say every mode
    // unlocked), as id -> value.
    std::vector<std::pair<int, int>> presetValues;
};

// How well a simulated player plays: the reflex player, or the look ahead with an effort.
struct Skill {
    const char* name;
    bool reflex;
    int planBudget;
    int dyingEffort;
};
// From the weakest to the best bot.
const std::vector<Skill>& skills();
// The skill named `name`; nullptr when there is none.
const Skill* findSkill(const std::string& name);
void applySkill(const Skill& skill, desktop::BotConfig& bot);

// {"frames", "runs": [...], "store": {...}, "recording": "..."?}; every run has the fields of
// the session report plus "deaths" and "revivalOffers".
nlohmann::json playSession(const PlayConfig& config);

// A run record with its deaths, as JSON.
nlohmann::json runJson(const desktop::RunRecord& run);

}  // namespace balance

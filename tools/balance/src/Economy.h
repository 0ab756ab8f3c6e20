#pragma once
// Simulated players over simulated days. Each player keeps one data folder for all its days;
// each of its sessions is a launch of the game on the simulated clock at an hour of a day, so
// the hearts recover between sessions as they do on a phone left alone, the daily sign-in
// counts the days, and the store carries gold, levels and unlocks from one session to the next.
// The bot plays and spends by its stated policy (Bot.h, SpendPolicy); everything measured comes
// from the game's own store and the bot's ledger of what changed the gold.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Play.h"

namespace balance {

struct EconomyPlan {
    int days = 30;
    // Hours of the day (UTC on the simulated clock) at which the player opens the game.
    std::vector<int> sessionHours = {8, 13, 20};
    // A session ends when the hearts are spent or no run is started after this many minutes.
    int sessionMinutes = 30;
};

// Midnight of the first simulated day.
int64_t economyDayZeroMicros();

// All days of one player of `skill`; `seed` makes its sessions' seeds. Each session runs in a
// process of its own. {"skill", "seed", "days": [{...}], "unlockDay": {...}, ...}.
nlohmann::json simulatePlayer(const Skill& skill, uint64_t seed, const EconomyPlan& plan);

}  // namespace balance

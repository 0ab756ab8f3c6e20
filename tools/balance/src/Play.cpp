/*
 * Plays one bot-driven session and gathers its runs, stored values, gold ledger and optional
 * recording into a single JSON object. A row of the skill table, looked up by name, can first be
 * written into the bot settings that the session is given. The loop then alternates the bot's move
 * and the session's tick, and the results are read in a fixed order around finish().
 */
#include "Play.h"

#include "Jobs.h"
#include "Recording.h"
#include "Session.h"
#include "VXGameSave.h"

#ifndef RUNA_SOURCE_DIR
#define RUNA_SOURCE_DIR "."
#endif

namespace balance {

const std::vector<Skill>& skills() {
    // Built once, on the first call, so the pointers findSkill hands out stay valid. The last row
    // copies the default bot settings and follows them when they change.
    static const std::vector<Skill> all = {
        {"reflex", true, 0, 0},
        {"novice", false, 100, 1},
        {"casual", false, 800, 5},
        {"good", false, 1500, 10},
        {"best", false, desktop::BotConfig().planBudget, desktop::BotConfig().dyingEffort},
    };
    return all;
}

const Skill* findSkill(const std::string& name) {
    for (const Skill& s : skills()) {
        if (name == s.name) {
            return &s;
        }
    }
    return nullptr;
}

void applySkill(const Skill& skill, desktop::BotConfig& bot) {
    bot.reflex = skill.reflex;
    // A reflex row leaves the bot's budget and effort as they were, so its two zeros never reach
    // the settings.
    if (!skill.reflex) {
        bot.planBudget = skill.planBudget;
        bot.dyingEffort = skill.dyingEffort;
    }
}

nlohmann::json runJson(const desktop::RunRecord& r) {
    nlohmann::json deaths = nlohmann::json::array();
    for (const desktop::DeathRecord& d : r.deaths) {
        nlohmann::json around = nlohmann::json::array();
        for (const auto& b : d.around) {
            // A box is a bare array, so readers depend on this order of the five numbers.
            around.push_back({b.type, b.x, b.y, b.w, b.h});
        }
        deaths.push_back({{"frame", d.frame},
                          {"distance", d.distance},
                          {"mapLevel", d.mapLevel},
                          {"cause", d.cause},
                          {"boxType", d.boxType},
                          {"heroX", d.heroX},
                          {"heroY", d.heroY},
                          {"around", around}});
    }
    nlohmann::json out = desktop::RunWatch::runJson(r);
    out["revivalOffers"] = r.revivalOffers;
    out["deaths"] = deaths;
    return out;
}

nlohmann::json playSession(const PlayConfig& config) {
    std::string dir = config.dataDir;
    // Remembered now because dir is no longer empty once the temporary path is in it.
    const bool fresh = dir.empty();
    if (fresh) {
        dir = makeTempDir("runa-player");
    }
    desktop::SessionConfig sc;
    sc.seed = config.seed;
    sc.clockStartMicros = config.clockStartMicros;
    sc.dataDir = dir;
    sc.resRoot = RUNA_SOURCE_DIR;
    // Deaths are examined on the session replayed from its recording: the input must be kept.
    sc.recordInput = config.keepRecording;
    nlohmann::json out;
    {
        // The inner block ends the bot and the session before their directory is removed below.
        desktop::Session session(std::move(sc));
        session.launch();
        for (const auto& [id, value] : config.presetValues) {
            VXGameSave::updateValue(id, value);
        }
        desktop::Bot bot(config.bot);
        // The limit is held against the session's own frame counter, not the turns of this loop.
        while (config.maxFrames == 0 || session.frame() < config.maxFrames) {
            if (bot.done(session) || session.exitRequested()) {
                break;
            }
            bot.act(session);
            session.tick();
        }
        // The stored values by id, as the game reads them, before the store closes.
        nlohmann::json values = nlohmann::json::array();
        // The bound is inclusive and no id is skipped, so a value's index equals its id.
        for (int id = 0; id <= StoreId::kRankScore; ++id) {
            values.push_back(VXGameSave::getDataById(id));
        }
        session.finish();
        out["values"] = values;
        nlohmann::json runs = nlohmann::json::array();
        for (const desktop::RunRecord& r : session.runWatch().runs()) {
            runs.push_back(runJson(r));
        }
        out["frames"] = session.frame();
        out["runs"] = runs;
        out["store"] = session.report()["store"];
        out["hearts"] = session.report()["hearts"];
        nlohmann::json ledger = nlohmann::json::array();
        for (const desktop::LedgerEntry& e : bot.ledger()) {
            ledger.push_back({{"frame", e.frame}, {"why", e.why}, {"gold", e.gold}});
        }
        out["ledger"] = ledger;
        out["botPlans"] = bot.plans();
        out["botPlanFrames"] = bot.planFrames();
        // Without a recording the key is absent, not empty, so callers test for it with
        // contains().
        if (config.keepRecording) {
            out["recording"] = desktop::formatRecording(session.recording());
        }
    }
    if (fresh) {
        removeTree(dir);
    }
    return out;
}

}  // namespace balance

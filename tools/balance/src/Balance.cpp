/*
 * Plays bot sessions and simulated players, then gathers the results into one JSON report,
 * balance.json in the output folder. Each table builder fills a list of jobs, hands it to runJobs
 * and matches the results to seeds and cells by position, so job order and result order must
 * agree. The figure, skill and mode builders also append to one shared array of deaths, which main
 * stores last. Deaths of the figure's sessions are examined further, and inputs that would have
 * avoided one are played again in the game. Some options of main answer a single question on
 * standard output instead and return without writing a report.
 */
#include "Balance.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Economy.h"
#include "Fairness.h"
#include "Jobs.h"
#include "Options.h"
#include "Play.h"
#include "TextNumbers.h"
#include "VXGameSave.h"

namespace balance {

namespace {

struct Settings {
    // Folder of the report. Empty means no --out was given, which main refuses before anything is
    // played.
    std::string out;
    // Shrinks every table and the fairness search: fewer players, runs and days, and lower search
    // limits.
    bool quick = false;
    bool figureOnly = false;  // the bot's figure and its deaths, none of the other tables
    // Passed to runJobs with every batch; the command line accepts 1 to 64.
    int jobs = 4;
};

// The bot's figure, as scripts/bot-figure plays it: four new players, seeds 11 to 14, five runs
// each in normal mode.
constexpr int kFigurePlayers = 4;
constexpr int kFigureRuns = 5;
// Players are counted from 1 here, so the first seed is 10 + 1 = 11 and the last 10 + 4 = 14. The
// other bases are added to a count from 0.
constexpr uint64_t kFigureSeedBase = 10;
constexpr int kQuickFigureRuns = 2;
// The other tables' players have seeds of their own.
constexpr uint64_t kSkillSeedBase = 101;
// With at most eight skill players (101 to 108), four mode players (201 to 204) and three economy
// players (301 to 303), the ranges never overlap. Raising a player count past 100 would make them
// meet.
constexpr uint64_t kModeSeedBase = 201;
constexpr uint64_t kEconomySeedBase = 301;

// Progress and errors go to standard error, so standard output carries nothing but the JSON of the
// single-question options.
void say(const std::string& line) {
    std::fprintf(stderr, "runa-balance: %s\n", line.c_str());
}

// Replaces any file at the path and returns whether all of it was written. The stream is closed
// before it is tested, because buffered text may only reach the disk, and fail to, at the close.
bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

// Takes its own copy, since sorting reorders it. An even count gives the mean of the two middle
// values: 300, 500, 700, 900 gives (500 + 700) / 2 = 600. No values give 0, so a figure without
// finished runs still has a number.
double median(std::vector<double> v) {
    if (v.empty()) {
        return 0.0;
    }
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// Every death of the sessions examined for fairness; avoidable ones replayed in the game.
nlohmann::json examineDeaths(const Settings& settings, const std::vector<nlohmann::json>& sessions,
                             const std::vector<uint64_t>& seeds, const std::string& tag) {
    // One death with what is needed to replay it and to report it. The session index leads back to
    // the seed when the files are named.
    struct Case {
        std::size_t session;
        DeathCase death;
        nlohmann::json info;
    };
    std::vector<Case> cases;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const nlohmann::json& s = sessions[i];
        // A session without runs has no deaths to examine, and its recording is not read either.
        // Where there are runs, the recording must be present, so the sessions have to be played
        // with keepRecording set.
        if (!s.contains("runs")) {
            continue;
        }
        int runIndex = 0;
        for (const nlohmann::json& run : s["runs"]) {
            ++runIndex;
            for (const nlohmann::json& d : run["deaths"]) {
                Case c;
                c.session = i;
                c.death.recording = s["recording"].get<std::string>();
                c.death.deathFrame = d["frame"].get<uint64_t>();
                c.death.runStart = run["startFrame"].get<uint64_t>();
                c.info = d;
                // The seed and the run's number, counted from 1, are added to the death's own
                // fields, as the entry no longer sits inside its session. The \"around\" field is
                // dropped here; the verdict may bring its own, which is the one compared with the
                // game's.
                c.info["seed"] = seeds[i];
                c.info["run"] = runIndex;
                c.info.erase("around");
                cases.push_back(std::move(c));
            }
        }
    }
    FairnessLimits limits;
    // The limits have to be settled before the jobs are made, because each job takes a copy of
    // them.
    if (settings.quick) {
        limits.maxStates = 40000;
        limits.largeStates = 0;
        limits.largeHulls = 0;
        limits.examineWhereCut = false;
    }
    std::vector<Job> jobs;
    for (const Case& c : cases) {
        // Captured by value, so a job depends neither on the loop variable nor on later changes to
        // the list.
        jobs.push_back([c, limits] { return examineDeath(c.death, limits); });
    }
    say("examining " + std::to_string(cases.size()) + " deaths (" + tag + ")");
    std::vector<nlohmann::json> verdicts = runJobs(jobs, settings.jobs);
    // The inputs found are played in the game itself.
    std::vector<Job> checks;
    // Position in the verdicts of each check. Only some deaths get one, so the two lists differ in
    // length: if only verdicts 2 and 5 are checked, this holds 2, 5 and the result at 1 belongs to
    // verdict 5.
    std::vector<std::size_t> checked;
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        if (verdicts[i].value("verdict", "") == "avoidable" &&
            verdicts[i].contains("survivalRecording")) {
            // The text is copied into the job, while the verdict keeps its own copy for the file
            // written further down.
            const std::string text = verdicts[i]["survivalRecording"].get<std::string>();
            const uint64_t frame = cases[i].death.deathFrame;
            checks.push_back([text, frame, limits] {
                return checkSurvival(text, frame, limits.pastDeath, limits.after);
            });
            checked.push_back(i);
        }
    }
    std::vector<nlohmann::json> confirmed = runJobs(checks, settings.jobs);
    for (std::size_t j = 0; j < checked.size(); ++j) {
        // A reference, so the results of the check land in the verdict itself and reach the report
        // with its other fields.
        nlohmann::json& v = verdicts[checked[j]];
        // The game itself passes the same piece of track with these inputs (the boxes around
        // the death point as they were), and goes on for five seconds (where later roads may
        // differ, their placing drawing from the random source the coins' bursts share).
        v["sameTrackInGame"] =
            confirmed[j].value("around", nlohmann::json()) == v.value("around", nlohmann::json());
        // A check that reports no such field counts as not passed. Confirmation needs both this
        // and the same track, since surviving among different boxes says nothing about this death.
        v["passedInGame"] = confirmed[j].value("alivePastPiece", false);
        v["confirmedInGame"] = v["passedInGame"].get<bool>() && v["sameTrackInGame"].get<bool>();
        v["aliveAfterInGame"] = confirmed[j].value("aliveAfter", false);
    }
    const std::string recordings = settings.out + "/recordings";
    ::mkdir(recordings.c_str(), 0755);
    nlohmann::json out = nlohmann::json::array();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        nlohmann::json entry = cases[i].info;
        nlohmann::json& v = verdicts[i];
        // Tag, seed and frame make the file name: seed 11 dying at frame 5400 in the figure gives
        // figure-seed11-frame5400.rec, and figure-seed11-frame5400-survives.rec for the inputs
        // that live.
        const std::string name = tag + "-seed" + std::to_string(seeds[cases[i].session]) +
                                 "-frame" + std::to_string(cases[i].death.deathFrame);
        for (const char* key : {"recording", "survivalRecording"}) {
            if (v.contains(key)) {
                const std::string file =
                    name + (std::string(key) == "recording" ? ".rec" : "-survives.rec");
                writeFile(recordings + "/" + file, v[key].get<std::string>());
                // The path is stored relative to the output folder, so the report still finds its
                // recordings when the whole folder is moved.
                entry[std::string(key) == "recording" ? "replay" : "survivalReplay"] =
                    "recordings/" + file;
                // The recording's text is now in its own file; without this the merge below would
                // copy it into the report as well.
                v.erase(key);
            }
        }
        // The verdict is laid over the death's own fields, so where both have the same key the
        // verdict's value stays.
        for (auto it = v.begin(); it != v.end(); ++it) {
            entry[it.key()] = it.value();
        }
        out.push_back(entry);
    }
    return out;
}

// Every death of the sessions' runs, with who died where: the tables of deaths by cause, map
// level and distance are drawn from these.
void collectDeaths(const std::vector<nlohmann::json>& sessions, const std::vector<uint64_t>& seeds,
                   const std::string& skill, nlohmann::json& out) {
    // Sessions and seeds run in parallel, one seed for each session. Rows are appended to what
    // earlier tables left in the array, and a session without runs or a run without deaths adds
    // nothing.
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        int runIndex = 0;
        for (const nlohmann::json& run : sessions[i].value("runs", nlohmann::json::array())) {
            ++runIndex;
            for (const nlohmann::json& d : run.value("deaths", nlohmann::json::array())) {
                out.push_back({{"skill", skill},
                               {"seed", seeds[i]},
                               {"run", runIndex},
                               {"mode", run["mode"]},
                               {"hero", run["hero"]},
                               {"distance", d["distance"]},
                               {"mapLevel", d["mapLevel"]},
                               {"cause", d["cause"]},
                               {"boxType", d["boxType"]},
                               {"heroY", d["heroY"]}});
            }
        }
    }
}

// The runs of sessions without their deaths (they go to the deaths table).
nlohmann::json runsOf(const nlohmann::json& session) {
    // Works on copies, so the session keeps its deaths for collectDeaths, which the callers run on
    // the same sessions.
    nlohmann::json runs = nlohmann::json::array();
    for (const nlohmann::json& run : session.value("runs", nlohmann::json::array())) {
        nlohmann::json r = run;
        r.erase("deaths");
        runs.push_back(r);
    }
    return runs;
}

// Distances by skill: new players of every skill, five runs each in normal mode (the first is
// the tutorial's).
nlohmann::json skillRuns(const Settings& settings, nlohmann::json& deaths) {
    const int players = settings.quick ? 2 : 8;
    const int runs = settings.quick ? 3 : 5;
    nlohmann::json out = nlohmann::json::array();
    std::vector<Job> jobs;
    std::vector<uint64_t> seeds;
    // Jobs are laid out skill by skill with a fixed number of players each; the slicing below
    // relies on that and on skills() giving the same order again.
    for (const Skill& skill : skills()) {
        for (int p = 0; p < players; ++p) {
            PlayConfig config;
            // The seed depends on the player alone, so every skill plays the same seeds and the
            // rows differ by skill rather than by luck of the seed.
            config.seed = kSkillSeedBase + static_cast<uint64_t>(p);
            config.clockStartMicros = desktop::kDefaultClockStartMicros;
            config.bot.runs = runs;
            applySkill(skill, config.bot);
            seeds.push_back(config.seed);
            jobs.push_back([config] { return playSession(config); });
        }
    }
    say("playing the skill levels");
    const std::vector<nlohmann::json> sessions = runJobs(jobs, settings.jobs);
    // Start of the current skill's block. With eight players the first skill takes sessions 0 to
    // 7, the second 8 to 15, the third 16 to 23.
    std::size_t at = 0;
    for (const Skill& skill : skills()) {
        const std::vector<nlohmann::json> mine(sessions.begin() + static_cast<long>(at),
                                               sessions.begin() + static_cast<long>(at) + players);
        const std::vector<uint64_t> mySeeds(seeds.begin() + static_cast<long>(at),
                                            seeds.begin() + static_cast<long>(at) + players);
        at += static_cast<std::size_t>(players);
        nlohmann::json entry;
        entry["skill"] = skill.name;
        entry["reflex"] = skill.reflex;
        entry["planBudget"] = skill.planBudget;
        entry["dyingEffort"] = skill.dyingEffort;
        entry["seeds"] = mySeeds;
        nlohmann::json all = nlohmann::json::array();
        for (const nlohmann::json& s : mine) {
            // Starts again for each session, so number 1 is the first run of every player and not
            // just of the skill.
            int number = 0;
            for (nlohmann::json r : runsOf(s)) {
                r["run"] = ++number;  // the first is the tutorial's
                all.push_back(r);
            }
        }
        entry["runs"] = all;
        collectDeaths(mine, mySeeds, skill.name, deaths);
        out.push_back(entry);
    }
    return out;
}

// Distances by mode and hero: the best bot as a returning player with the mode open and the
// hero chosen, no revivals (one life a run), no pet.
nlohmann::json modeHeroRuns(const Settings& settings, nlohmann::json& deaths) {
    // Three modes by three heroes make nine cells: 36 sessions of three runs in full, nine
    // sessions of one run when quick.
    const int players = settings.quick ? 1 : 4;
    const int runs = settings.quick ? 1 : 3;
    std::vector<Job> jobs;
    std::vector<nlohmann::json> cells;
    std::vector<uint64_t> seeds;
    for (int mode = 0; mode < 3; ++mode) {
        for (int hero = 0; hero < 3; ++hero) {
            for (int p = 0; p < players; ++p) {
                PlayConfig config;
                config.seed = kModeSeedBase + static_cast<uint64_t>(p);
                config.clockStartMicros = desktop::kDefaultClockStartMicros;
                config.bot.runs = runs;
                config.bot.mode = mode;
                config.bot.revivalsPerRun = 0;
                // Values for the store that make a new player a returning one. The hero differs
                // from cell to cell; the others are the same throughout.
                config.presetValues = {
                    {StoreId::kTutorialStage, 2},         {StoreId::kGold, 1000000},
                    {StoreId::kModeUnlockedFirst + 1, 1}, {StoreId::kModeUnlockedFirst + 2, 1},
                    {StoreId::kBountyRulesShown, 1},      {StoreId::kAvatar, 1},
                    {StoreId::kHeroSelect, hero}};
                seeds.push_back(config.seed);
                // Grows in step with the seeds and jobs, so index i names the mode and hero of
                // session i. The same seeds return in every cell, so the seed alone does not
                // identify a row.
                cells.push_back({{"mode", mode}, {"hero", hero}});
                jobs.push_back([config] { return playSession(config); });
            }
        }
    }
    say("playing every mode with every hero");
    const std::vector<nlohmann::json> sessions = runJobs(jobs, settings.jobs);
    nlohmann::json out = nlohmann::json::array();
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        nlohmann::json cell = cells[i];
        cell["seed"] = seeds[i];
        cell["runs"] = runsOf(sessions[i]);
        out.push_back(cell);
    }
    // The label keeps these deaths apart from the figure's, which are filed under \"best\".
    collectDeaths(sessions, seeds, "best (modes)", deaths);
    return out;
}

// Simulated players over simulated days, for every skill.
nlohmann::json economy(const Settings& settings) {
    // The plan is copied into each job, so its days must be set before the loop. Deaths in these
    // simulations do not enter the shared table.
    EconomyPlan plan;
    plan.days = settings.quick ? 3 : 30;
    const int players = settings.quick ? 1 : 3;
    std::vector<Job> jobs;
    for (const Skill& skill : skills()) {
        for (int p = 0; p < players; ++p) {
            const uint64_t seed = kEconomySeedBase + static_cast<uint64_t>(p);
            jobs.push_back([skill, seed, plan] { return simulatePlayer(skill, seed, plan); });
        }
    }
    say("simulating " + std::to_string(jobs.size()) + " players over " + std::to_string(plan.days) +
        " days");
    nlohmann::json out;
    out["days"] = plan.days;
    out["sessionHours"] = plan.sessionHours;
    out["sessionMinutes"] = plan.sessionMinutes;
    // Microseconds to whole seconds.
    out["dayZero"] = economyDayZeroMicros() / 1000000;
    out["players"] = runJobs(jobs, settings.jobs);
    return out;
}

// Plays the figure's sessions, takes the median distance of their finished runs and has each death
// examined. Its deaths go out twice: with verdicts under the figure itself, and as plain rows in
// the shared array.
nlohmann::json botFigure(const Settings& settings, nlohmann::json& deaths) {
    std::vector<Job> jobs;
    std::vector<uint64_t> seeds;
    for (int p = 1; p <= kFigurePlayers; ++p) {
        PlayConfig config;
        config.seed = kFigureSeedBase + static_cast<uint64_t>(p);
        config.clockStartMicros = desktop::kDefaultClockStartMicros;
        config.bot.runs = settings.quick ? kQuickFigureRuns : kFigureRuns;
        config.bot.mode = 0;
        // examineDeaths replays from the recording, so the sessions have to keep it; the other
        // tables leave this setting alone.
        config.keepRecording = true;
        seeds.push_back(config.seed);
        jobs.push_back([config] { return playSession(config); });
    }
    say("playing the bot's figure");
    std::vector<nlohmann::json> sessions = runJobs(jobs, settings.jobs);
    std::vector<double> distances;
    nlohmann::json players = nlohmann::json::array();
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        nlohmann::json runs = nlohmann::json::array();
        for (const nlohmann::json& run : sessions[i].value("runs", nlohmann::json::array())) {
            // A run cut off before its end has no final distance and would pull the median down.
            // It is left out of the median but still listed among the player's runs.
            if (run["ended"] != "unfinished") {
                distances.push_back(run["distance"].get<double>());
            }
            nlohmann::json r = run;
            r.erase("deaths");
            runs.push_back(r);
        }
        players.push_back({{"seed", seeds[i]},
                           {"runs", runs},
                           {"frames", sessions[i].value("frames", 0)},
                           {"botPlans", sessions[i].value("botPlans", 0)},
                           {"botPlanFrames", sessions[i].value("botPlanFrames", 0)}});
    }
    nlohmann::json out;
    out["seeds"] = seeds;
    out["players"] = players;
    out["median"] = median(distances);
    out["deaths"] = examineDeaths(settings, sessions, seeds, "figure");
    collectDeaths(sessions, seeds, "best", deaths);
    return out;
}

}  // namespace

// Options are read from left to right. The single-question options return from inside the loop, so
// they need no --out; given too few arguments, they fall through to the general usage message.
// Returns 0 when done, 2 for a bad command line and 1 when the report cannot be written.
int main(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // One death looked at alone: runa-balance --examine RECORDING DEATH_FRAME RUN_START
        // [STATES]; the verdict as JSON on standard output.
        if (arg == "--examine" && i + 3 < argc) {
            std::ifstream in(argv[i + 1]);
            std::stringstream text;
            text << in.rdbuf();
            DeathCase death;
            death.recording = text.str();
            uint64_t frame = 0;
            uint64_t start = 0;
            // The default of the fairness search, kept when the optional fourth argument is
            // absent.
            uint64_t states = FairnessLimits().maxStates;
            if (!in || !desktop::parseUnsigned(argv[i + 2], 1ull << 40, frame) ||
                !desktop::parseUnsigned(argv[i + 3], 1ull << 40, start) ||
                (i + 4 < argc && !desktop::parseUnsigned(argv[i + 4], 1ull << 30, states))) {
                say("usage: runa-balance --examine RECORDING DEATH_FRAME RUN_START [STATES]");
                return 2;
            }
            death.deathFrame = frame;
            death.runStart = start;
            FairnessLimits limits;
            // Parsed below 2^30, so it fits a 32-bit size_t too.
            limits.maxStates = static_cast<std::size_t>(states);
            nlohmann::json verdict = examineDeath(death, limits);
            // The verdict can carry whole recordings as text, which would swamp the printed
            // answer.
            verdict.erase("recording");
            verdict.erase("survivalRecording");
            std::printf("%s\n", verdict.dump(1).c_str());
            return 0;
        }
        // A recording's survival at a frame: runa-balance --survives RECORDING DEATH_FRAME.
        if (arg == "--survives" && i + 2 < argc) {
            std::ifstream in(argv[i + 1]);
            std::stringstream text;
            text << in.rdbuf();
            uint64_t frame = 0;
            if (!in || !desktop::parseUnsigned(argv[i + 2], 1ull << 40, frame)) {
                say("usage: runa-balance --survives RECORDING DEATH_FRAME");
                return 2;
            }
            const FairnessLimits limits;
            std::printf(
                "%s\n",
                checkSurvival(text.str(), frame, limits.pastDeath, limits.after).dump(1).c_str());
            return 0;
        }
        // One bot session of a new player: runa-balance --play SEED RUNS; its runs and the look
        // ahead's effort as JSON.
        if (arg == "--play" && i + 2 < argc) {
            uint64_t seed = 0;
            uint64_t runs = 0;
            // The skill is optional and falls back to \"best\"; an unknown name gives null and
            // ends in the usage message.
            const Skill* skill = findSkill(i + 3 < argc ? argv[i + 3] : "best");
            if (!desktop::parseUnsigned(argv[i + 1], 1ull << 31, seed) ||
                !desktop::parseUnsigned(argv[i + 2], 1000, runs) || skill == nullptr) {
                say("usage: runa-balance --play SEED RUNS [SKILL]");
                return 2;
            }
            PlayConfig config;
            applySkill(*skill, config.bot);
            config.seed = seed;
            config.clockStartMicros = desktop::kDefaultClockStartMicros;
            config.bot.runs = static_cast<int>(runs);
            nlohmann::json result = playSession(config);
            result.erase("store");
            std::printf("%s\n", result.dump().c_str());
            return 0;
        }
        // One simulated player: runa-balance --economy SKILL SEED DAYS; its days as JSON.
        if (arg == "--economy" && i + 3 < argc) {
            const Skill* skill = findSkill(argv[i + 1]);
            uint64_t seed = 0;
            uint64_t days = 0;
            if (skill == nullptr || !desktop::parseUnsigned(argv[i + 2], 1ull << 31, seed) ||
                !desktop::parseUnsigned(argv[i + 3], 3650, days)) {
                say("usage: runa-balance --economy SKILL SEED DAYS");
                return 2;
            }
            EconomyPlan plan;
            plan.days = static_cast<int>(days);
            std::printf("%s\n", simulatePlayer(*skill, seed, plan).dump().c_str());
            return 0;
        }
        if (arg == "--quick") {
            settings.quick = true;
        } else if (arg == "--figure-only") {
            settings.figureOnly = true;
        } else if (arg == "--out" && i + 1 < argc) {
            // Steps past the value, so the loop does not read the folder as an option of its own.
            settings.out = argv[++i];
        } else if (arg == "--jobs" && i + 1 < argc) {
            uint64_t n = 0;
            // Zero parses as a number but would leave no job running, hence the separate lower
            // bound.
            if (!desktop::parseUnsigned(argv[++i], 64, n) || n < 1) {
                say("--jobs takes a number from 1 to 64");
                return 2;
            }
            settings.jobs = static_cast<int>(n);
        } else {
            say("usage: runa-balance --out DIR [--quick] [--figure-only] [--jobs N]");
            return 2;
        }
    }
    if (settings.out.empty()) {
        say("usage: runa-balance --out DIR [--quick] [--figure-only] [--jobs N]");
        return 2;
    }
    ::mkdir(settings.out.c_str(), 0755);
    // Recordings of an earlier run of the report would stand beside this one's.
    removeTree(settings.out + "/recordings");
    nlohmann::json report;
    report["quick"] = settings.quick;
    // Filled by the builders as they run, the figure's rows first, then those of skills and modes.
    // With --figure-only it holds the figure's alone.
    nlohmann::json deaths = nlohmann::json::array();
    report["botFigure"] = botFigure(settings, deaths);
    if (!settings.figureOnly) {
        report["skills"] = skillRuns(settings, deaths);
        report["modesAndHeroes"] = modeHeroRuns(settings, deaths);
        report["economy"] = economy(settings);
    }
    // Has to come after every builder: the assignment copies the array, and rows added later would
    // be missing from the report.
    report["deaths"] = deaths;
    if (!writeFile(settings.out + "/balance.json", report.dump(1) + "\n")) {
        say("cannot write " + settings.out + "/balance.json");
        return 1;
    }
    return 0;
}

}  // namespace balance

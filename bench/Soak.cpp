#include "Soak.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "AllocCounter.h"
#include "GameBench.h"
#include "RunWatch.h"
#include "VXGameSave.h"
#include "engine/Stage.h"
#include "world/VXMapLayer.h"

namespace bench {

namespace {

constexpr int kFps = 60;
constexpr uint64_t kFramesPerMinute = 60 * kFps;
// Node counts are a walk of the whole tree: every simulated second is enough.
constexpr uint64_t kNodeSampleEvery = kFps;
// Gold kept for the bounty's entry fee and revivals, topped up every simulated minute.
constexpr int kGoldFloor = 100000;

void raise(SoakPeaks& peaks, std::size_t boxes, std::size_t freeBoxes) {
    peaks.boxes = std::max(peaks.boxes, boxes);
    peaks.freeBoxes = std::max(peaks.freeBoxes, freeBoxes);
}

// A late peak may exceed the early one by a little (a gold area piles its decorations up to the
// right, a banner or dialog adds its nodes), never by the growth of a leak, which would be many
// times the early figure within minutes and far more after hours.
bool bounded(double early, double late) {
    return late <= early * 2.0 + 128.0;
}

}  // namespace

SoakResult runSoak(const SoakOptions& options) {
    SoakResult result;
    const auto wallStart = std::chrono::steady_clock::now();
    const uint64_t totalFrames = static_cast<uint64_t>(
        std::llround(options.minutes * static_cast<double>(kFramesPerMinute)));
    // Peaks are compared like for like: only frames inside a run count, from the first run on
    // (the loading scene and the menus before it have no map and fewer nodes).
    uint64_t earlyEnd = 0;
    const uint64_t lateStart = totalFrames - totalFrames / 4;
    bool runSeen = false;

    std::vector<uint64_t> checkpointFrames;
    for (double minute : options.checkpoints) {
        checkpointFrames.push_back(
            static_cast<uint64_t>(std::llround(minute * static_cast<double>(kFramesPerMinute))));
    }

    GameOptions gameOptions;
    gameOptions.seed = options.seed;
    gameOptions.mode = options.mode;
    gameOptions.richStore = true;
    Game game(gameOptions);

    for (uint64_t frame = 0; frame < totalFrames; ++frame) {
        // Bounty runs take their entry fee and the first launch writes its own store: a player
        // who keeps playing them keeps earning enough to unlock and enter the mode.
        if (VXGameSave::getDataById(StoreId::kGold) < kGoldFloor) {
            VXGameSave::updateValue(StoreId::kGold, kGoldFloor);
        }
        game.tick();

        VXMapLayer* map = Game::map();
        if (map != nullptr && !runSeen) {
            runSeen = true;
            earlyEnd = frame + (totalFrames - frame) / 4;
        }
        const bool early = runSeen && frame < earlyEnd;
        const bool late = frame >= lateStart && !early;
        if (map != nullptr && (early || late)) {
            SoakPeaks& peaks = early ? result.early : result.late;
            raise(peaks, map->getBoxArray()->size(), map->getBoxFreeArray()->size());
            if (frame % kNodeSampleEvery == 0) {
                peaks.nodes = std::max(peaks.nodes, Game::nodeCount());
                peaks.timers =
                    std::max(peaks.timers, engine::Stage::instance().scheduler().entryCount());
                peaks.liveBlocks = std::max(peaks.liveBlocks, allocCounts().live());
            }
        }
        if (std::find(checkpointFrames.begin(), checkpointFrames.end(), frame + 1) !=
            checkpointFrames.end()) {
            SoakSample sample;
            sample.minute = static_cast<double>(frame + 1) / kFramesPerMinute;
            sample.residentBytes = residentBytes();
            sample.liveBlocks = allocCounts().live();
            sample.frames = frame + 1;
            sample.runsFinished = game.session().runWatch().runs().size();
            result.checkpoints.push_back(sample);
            if (options.verbose) {
                std::fprintf(stderr, "soak: minute %.1f: resident %.1f MiB, %llu live blocks\n",
                             sample.minute, static_cast<double>(sample.residentBytes) / 1048576.0,
                             static_cast<unsigned long long>(sample.liveBlocks));
            }
        }
        if (game.session().exitRequested()) {
            result.faults.push_back("the game asked to exit at frame " + std::to_string(frame));
            break;
        }
        ++result.frames;
    }

    for (const desktop::RunRecord& run : game.session().runWatch().runs()) {
        if (run.ended != "unfinished" && run.mode == options.mode) {
            ++result.finishedRuns;
        }
    }
    game.session().finish();
    result.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    if (result.finishedRuns == 0) {
        result.faults.push_back("no run of mode " + std::to_string(options.mode) + " finished");
    }
    const auto check = [&](const char* what, double early, double late) {
        if (early == 0.0) {
            result.faults.push_back(std::string("nothing sampled early for ") + what);
        } else if (!bounded(early, late)) {
            char line[160];
            std::snprintf(line, sizeof line, "%s grew from %.0f early to %.0f late", what, early,
                          late);
            result.faults.push_back(line);
        }
    };
    check("the box array", static_cast<double>(result.early.boxes),
          static_cast<double>(result.late.boxes));
    check("the nodes under the running scene", static_cast<double>(result.early.nodes),
          static_cast<double>(result.late.nodes));
    check("the scheduler's steps and timers", static_cast<double>(result.early.timers),
          static_cast<double>(result.late.timers));
    check("the live heap blocks", static_cast<double>(result.early.liveBlocks),
          static_cast<double>(result.late.liveBlocks));
    // Coins come back to the free array; it may be empty early, so it gets an absolute bound
    // too: more than a screen's worth of waiting coins means recycling lost track of them.
    if (!bounded(static_cast<double>(std::max<std::size_t>(result.early.freeBoxes, 64)),
                 static_cast<double>(result.late.freeBoxes))) {
        result.faults.push_back("the free array grew from " +
                                std::to_string(result.early.freeBoxes) + " early to " +
                                std::to_string(result.late.freeBoxes) + " late");
    }
    return result;
}

std::string soakReport(const SoakOptions& options, const SoakResult& result) {
    const auto peaks = [](const SoakPeaks& p) {
        return nlohmann::json{{"boxes", p.boxes},
                              {"freeBoxes", p.freeBoxes},
                              {"nodes", p.nodes},
                              {"timers", p.timers},
                              {"liveBlocks", p.liveBlocks}};
    };
    nlohmann::json report;
    report["simulatedMinutes"] = static_cast<double>(result.frames) / kFramesPerMinute;
    report["frames"] = result.frames;
    report["seed"] = options.seed;
    report["mode"] = options.mode;
    report["finishedRuns"] = result.finishedRuns;
    report["earlyPeaks"] = peaks(result.early);
    report["latePeaks"] = peaks(result.late);
    nlohmann::json checkpoints = nlohmann::json::array();
    for (const SoakSample& s : result.checkpoints) {
        checkpoints.push_back({{"minute", s.minute},
                               {"residentMiB", static_cast<double>(s.residentBytes) / 1048576.0},
                               {"liveBlocks", s.liveBlocks},
                               {"runs", s.runsFinished}});
    }
    report["checkpoints"] = checkpoints;
    report["wallSeconds"] = result.wallSeconds;
    report["faults"] = result.faults;
    report["passed"] = result.faults.empty();
    return report.dump(2);
}

}  // namespace bench

#include "Fairness.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "Bot.h"
#include "BotPlanner.h"
#include "ButtonMap.h"
#include "Display.h"
#include "GameData.h"
#include "HeroSim.h"
#include "Jobs.h"
#include "Recording.h"
#include "Session.h"
#include "TrackSearch.h"
#include "engine/Stage.h"
#include "hud/VXMiniMap.h"
#include "player/VXActor.h"
#include "run/VXControlLayer.h"
#include "world/VXBox.h"
#include "world/VXMapLayer.h"

#ifndef RUNA_SOURCE_DIR
#define RUNA_SOURCE_DIR "."
#endif

namespace balance {

namespace {

using desktop::InputEvent;
using desktop::PlanStep;
using desktop::PlanTrack;
using desktop::TrackRun;
namespace sim = desktop::sim;

// A spring's boost lasts half a second; a power bar this full may start super mode on the way.
constexpr int kPlanChunk = 60;  // frames a plan of the second stage looks ahead
constexpr int kPlanTake = 30;   // of which it plays this many before planning again
// The third stage's windows of the complete search, and the survivors it carries on from.
constexpr int kWindow = 60;
constexpr std::size_t kWays = 4;
// The last stage's grids, in pixels (speeds ten times as many pixels a second).
constexpr float kCoarseGrids[] = {1.0f, 4.0f};

std::unique_ptr<desktop::Session> sessionFor(const desktop::Recording& rec,
                                             const std::string& dataDir) {
    desktop::SessionConfig sc;
    sc.seed = rec.seed;
    sc.clockStartMicros = rec.clockStartMicros;
    sc.fps = rec.fps;
    sc.dataDir = dataDir;
    sc.resRoot = RUNA_SOURCE_DIR;
    return std::make_unique<desktop::Session>(std::move(sc));
}

bool isFinger(const InputEvent& e, int id) {
    return e.kind == InputEvent::Kind::Touch && e.id == id;
}

// The bot's fingers held before frame `frame`.
void fingersBefore(const desktop::Recording& rec, uint64_t frame, bool& jump, bool& slide) {
    jump = false;
    slide = false;
    for (const InputEvent& e : rec.events) {
        if (e.frame >= frame) {
            break;
        }
        const bool down = e.phase == engine::TouchPhase::Began;
        if (isFinger(e, desktop::kBotJumpFinger)) {
            jump = down;
        } else if (isFinger(e, desktop::kBotSlideFinger)) {
            slide = down;
        }
    }
}

// The recorded finger changes of frames [from, to) as replica inputs, by frame.
std::vector<PlanStep> recordedInputs(const desktop::Recording& rec, uint64_t from, uint64_t to) {
    std::vector<PlanStep> out;
    for (const InputEvent& e : rec.events) {
        if (e.frame < from || e.frame >= to || e.kind != InputEvent::Kind::Touch) {
            continue;
        }
        const bool down = e.phase == engine::TouchPhase::Began;
        sim::Input input = sim::Input::None;
        if (e.id == desktop::kBotJumpFinger) {
            input = down ? sim::Input::JumpDown : sim::Input::JumpUp;
        } else if (e.id == desktop::kBotSlideFinger) {
            input = down ? sim::Input::SlideDown : sim::Input::SlideUp;
        }
        if (input != sim::Input::None) {
            out.push_back({static_cast<int>(e.frame - from), input, false});
        }
    }
    return out;
}

// Plays `steps` over the track, more than one change a frame allowed (the bot lifts a tap's
// finger and presses again in one frame); the frame the hero died in, or -1.
int playRecorded(const PlanTrack& track, TrackRun run, int to, const std::vector<PlanStep>& steps,
                 std::vector<sim::Hero>* heroes, int keepAt = -1, TrackRun* kept = nullptr) {
    std::vector<sim::Box> near;
    std::size_t next = 0;
    for (int k = 0; k < to; ++k) {
        if (k == keepAt && kept != nullptr) {
            *kept = run;
        }
        sim::Input last = sim::Input::None;
        while (next < steps.size() && steps[next].frame <= k) {
            if (last != sim::Input::None) {
                sim::applyInput(run.hero, last);
            }
            last = steps[next].input;
            ++next;
        }
        sim::StepEvents events;
        bool trouble = false;
        const bool alive = desktop::advance(track, run, k, last, events, near, trouble);
        if (heroes != nullptr) {
            heroes->push_back(run.hero);
        }
        if (!alive) {
            return k;
        }
    }
    return -1;
}

InputEvent touch(uint64_t frame, int id, const desktop::ButtonSpot& spot, bool down) {
    InputEvent e;
    e.frame = frame;
    e.kind = InputEvent::Kind::Touch;
    e.phase = down ? engine::TouchPhase::Began : engine::TouchPhase::Ended;
    e.id = id;
    e.x = down ? spot.x : 0.0f;
    e.y = down ? spot.y : 0.0f;
    return e;
}

// The replica's inputs from the checkpoint as the bot's finger events of the game. A jump press
// is a tap (lifted a frame later) unless it starts hero 2's glide, so the run is played along to
// tell which.
std::vector<InputEvent> asEvents(const PlanTrack& track, TrackRun run, int from, int frames,
                                 const std::vector<PlanStep>& steps, uint64_t checkpoint) {
    std::vector<InputEvent> out;
    std::vector<sim::Box> near;
    std::size_t next = 0;
    for (int k = from; k < frames && next < steps.size(); ++k) {
        sim::Input input = sim::Input::None;
        const uint64_t at = checkpoint + static_cast<uint64_t>(k);
        if (run.jumpReleaseAt == k) {
            out.push_back(touch(at, desktop::kBotJumpFinger, desktop::kJumpButton, false));
        }
        for (; next < steps.size() && steps[next].frame <= k; ++next) {
            const PlanStep& s = steps[next];
            switch (s.input) {
                case sim::Input::JumpDown:
                    out.push_back(touch(at, desktop::kBotJumpFinger, desktop::kJumpButton, true));
                    break;
                case sim::Input::JumpUp:
                    out.push_back(touch(at, desktop::kBotJumpFinger, desktop::kJumpButton, false));
                    break;
                case sim::Input::SlideDown:
                    out.push_back(touch(at, desktop::kBotSlideFinger, desktop::kSlideButton, true));
                    break;
                case sim::Input::SlideUp:
                    out.push_back(
                        touch(at, desktop::kBotSlideFinger, desktop::kSlideButton, false));
                    break;
                case sim::Input::None:
                    break;
            }
            if (s.idleLift) {
                sim::applyInput(run.hero, s.input);
            } else {
                input = s.input;
            }
        }
        sim::StepEvents events;
        bool trouble = false;
        if (!desktop::advance(track, run, k, input, events, near, trouble) || run.flies) {
            break;
        }
    }
    if (run.jumpReleaseAt >= 0) {
        out.push_back(touch(checkpoint + static_cast<uint64_t>(run.jumpReleaseAt),
                            desktop::kBotJumpFinger, desktop::kJumpButton, false));
    }
    // In one frame a lift comes before a press, as the replica takes them.
    std::stable_sort(out.begin(), out.end(), [](const InputEvent& a, const InputEvent& b) {
        if (a.frame != b.frame) {
            return a.frame < b.frame;
        }
        return a.phase == engine::TouchPhase::Ended && b.phase == engine::TouchPhase::Began;
    });
    return out;
}

nlohmann::json boxesJson(VXMapLayer& map) {
    nlohmann::json out = nlohmann::json::array();
    for (VXBox* box : *map.getBoxArray()) {
        if (box == nullptr || box->getIsPervious() || box->getIsRemove()) {
            continue;
        }
        const engine::Rect r = box->getBoxRect();
        if (r.maxX() < -50.0f || r.minX() > 700.0f) {
            continue;
        }
        out.push_back({box->getType(), r.origin.x, r.origin.y, r.size.width, r.size.height});
    }
    return out;
}

// Drops the state checks of frame `frame` and later: a recording cut there, or whose input differs
// from there, would fail them (a replay refuses checks past its last frame, and stops where the
// game goes another way than the one they were taken on).
void dropChecksFrom(desktop::Recording& rec, uint64_t frame) {
    rec.checks.erase(std::remove_if(rec.checks.begin(), rec.checks.end(),
                                    [&](const desktop::StateCheck& c) { return c.frame >= frame; }),
                     rec.checks.end());
}

// The proof that no input from the checkpoint lives to frame `to` (TrackSearch.h: hulls). Its
// figures go to `out["proof"]`.
desktop::HullSearchResult proveOnHulls(const PlanTrack& track, const TrackRun& start, int to,
                                       const FairnessLimits& limits, nlohmann::json& out) {
    desktop::HullSearchResult proof;
    nlohmann::json tries = nlohmann::json::array();
    // Once with the usual room; where the hulls outgrew it, once more with the second try's.
    desktop::HullSearchLimits rooms[2];
    rooms[0].grid = limits.hullGrid;
    rooms[0].maxHulls = limits.maxHulls;
    rooms[1].grid = limits.hullGrid;
    rooms[1].maxHulls = limits.largeHulls;
    rooms[1].coarsestGrid = limits.largeHullGrid;
    for (int r = 0; r < 2; ++r) {
        if (r == 1 && (!proof.outgrown || limits.largeHulls <= limits.maxHulls)) {
            break;
        }
        const uint64_t before = proof.framesSimulated;
        proof = desktop::proveNoSurvivor(track, start, 0, to, rooms[r]);
        proof.framesSimulated += before;
        tries.push_back({{"maxHulls", rooms[r].maxHulls},
                         {"proved", proof.proved},
                         {"mostHulls", proof.mostHulls},
                         {"coarsestGrid", proof.coarsestGrid},
                         {"aliveTo", proof.aliveTo},
                         {"flies", proof.flies},
                         {"outgrown", proof.outgrown},
                         {"followed", proof.followed}});
    }
    out["proof"] = {
        {"proved", proof.proved}, {"framesSimulated", proof.framesSimulated}, {"tries", tries}};
    return proof;
}

}  // namespace

std::string cutRecording(const std::string& text, uint64_t frames) {
    std::string error;
    std::optional<desktop::Recording> rec = desktop::parseRecording(text, error);
    if (!rec) {
        return text;
    }
    rec->frames = std::min(rec->frames, frames);
    rec->events.erase(std::remove_if(rec->events.begin(), rec->events.end(),
                                     [&](const InputEvent& e) { return e.frame >= frames; }),
                      rec->events.end());
    dropChecksFrom(*rec, rec->frames);
    return desktop::formatRecording(*rec);
}

nlohmann::json examineDeath(const DeathCase& death, const FairnessLimits& limits) {
    nlohmann::json out;
    std::string error;
    std::optional<desktop::Recording> rec = desktop::parseRecording(death.recording, error);
    if (!rec) {
        return {{"verdict", "undecided"}, {"why", "the recording does not read: " + error}};
    }
    const uint64_t deathFrame = death.deathFrame;
    uint64_t checkpoint =
        deathFrame > static_cast<uint64_t>(limits.before) ? deathFrame - limits.before : 0;
    // The run's world is built a few frames after its scene came.
    checkpoint = std::max(checkpoint, death.runStart + 30);
    out["deathFrame"] = deathFrame;
    out["checkpoint"] = checkpoint;
    if (checkpoint >= deathFrame) {
        out["verdict"] = "undecided";
        out["why"] = "the death came before the run's world was built";
        return out;
    }
    const std::string dir = makeTempDir("runa-fairness");
    std::unique_ptr<desktop::Session> session = sessionFor(*rec, dir);
    session->launch();
    std::vector<InputEvent> before;
    for (const InputEvent& e : rec->events) {
        if (e.frame < deathFrame) {
            before.push_back(e);
        }
    }
    session->schedule(before);
    sim::PowerClock power;
    uint64_t boostFrame = 0;
    float lastSpeed = 0.0f;
    const auto watch = [&] {
        VXControlLayer* control = session->runWatch().control();
        if (control == nullptr || control->getActor() == nullptr ||
            control->getMapLayer() == nullptr) {
            return;
        }
        power.observe(*control->getActor(), session->frame());
        const float speed = control->getMapLayer()->getSpeed();
        if (speed > lastSpeed + 1000.0f) {
            boostFrame = session->frame() - 1;
        } else if (speed <= static_cast<float>(BASE_SPEED)) {
            boostFrame = 0;
        }
        lastSpeed = speed;
    };
    // Where each brick stood a frame ago: one already sinking at the checkpoint sinks on.
    std::map<const VXBox*, float> brickBefore;
    const auto step = [&] {
        brickBefore.clear();
        if (VXControlLayer* c = session->runWatch().control(); c != nullptr && c->getMapLayer()) {
            for (VXBox* box : *c->getMapLayer()->getBoxArray()) {
                if (box != nullptr && box->getType() == world::kBoxBrick) {
                    brickBefore[box] = box->getPositionY();
                }
            }
        }
        session->tick();
        watch();
    };
    while (session->frame() < checkpoint) {
        step();
    }
    // A flight takes no input (the control layer refuses touches while the hero flies) and
    // lands the hero the same whatever was pressed: the search begins where it ends.
    const auto flying = [&] {
        VXControlLayer* c = session->runWatch().control();
        return c != nullptr && c->getActor() != nullptr && c->getActor()->getIsFlying();
    };
    while (flying() && session->frame() + 1 < deathFrame) {
        step();
    }
    if (session->frame() != checkpoint) {
        out["flightBefore"] = session->frame() - checkpoint;
        checkpoint = session->frame();
        out["checkpoint"] = checkpoint;
    }
    VXControlLayer* control = session->runWatch().control();
    VXActor* actor = control != nullptr ? control->getActor() : nullptr;
    VXMapLayer* map = control != nullptr ? control->getMapLayer() : nullptr;
    if (actor == nullptr || map == nullptr || control->isDead || control->isPaused ||
        actor->getIsFlying() || map->getIsMapStop()) {
        session->finish();
        removeTree(dir);
        out["verdict"] = "undecided";
        out["why"] = "the hero flies, waits or is not in a run at the checkpoint";
        return out;
    }

    // The hero and the track at the checkpoint.
    sim::Hero hero = sim::snapshotHero(*actor, control);
    fingersBefore(*rec, checkpoint, hero.jumpHeld, hero.slideHeld);
    hero.hugeFrames = power.hugeFramesLeft(checkpoint);
    TrackRun start;
    start.hero = hero;
    // A tap pressed in the frame before the checkpoint is lifted in its first frame.
    for (const InputEvent& e : rec->events) {
        if (e.frame == checkpoint && isFinger(e, desktop::kBotJumpFinger) &&
            e.phase == engine::TouchPhase::Ended && hero.jumpHeld && hero.type != kGliderHero) {
            start.jumpReleaseAt = 0;
        }
    }
    std::vector<sim::Box> boxes;
    std::vector<std::pair<std::size_t, float>> sinking;
    std::map<const VXBox*, float> known;  // boxes seen, with their last x
    uint32_t nextId = 0;
    for (VXBox* box : *map->getBoxArray()) {
        if (box == nullptr || box->getIsRemove() || box->getIsFlyToDie() ||
            !sim::changesTheWay(box->getType(), box->getIsPervious())) {
            continue;
        }
        auto was = brickBefore.find(box);
        if (was != brickBefore.end() && was->second > box->getPositionY()) {
            sinking.emplace_back(boxes.size(), was->second - box->getPositionY());
        }
        boxes.push_back(sim::snapshotBox(*box, nextId++));
        known[box] = box->getPositionX();
    }
    const float dt = static_cast<float>(engine::Stage::instance().getAnimationInterval());
    sim::Motion motion = sim::mapMotion(map->getSpeed(), g_nCurMode, boostFrame, checkpoint, dt);
    const float power0 =
        control->getMiniMap() != nullptr ? control->getMiniMap()->getPercentOfPowerBar() : 0.0f;
    const float distance0 = map->runDistance;
    out["distance"] = control->distance;

    // The recorded run to the frame before the death, then the world going on with the hero
    // out of play: what the game places, frame by frame.
    std::vector<PlanTrack::Arrival> arrivals;
    std::vector<float> realSpeed;     // the map's speed of each frame from the checkpoint
    std::vector<float> realDistance;  // and its distance run after it
    std::vector<sim::Hero> realHero;  // the hero after each recorded frame
    const int window = static_cast<int>(deathFrame - checkpoint);
    const int total = window + limits.after + 1;
    nlohmann::json aroundDeath;
    for (int k = 0; k < total; ++k) {
        if (k == window) {
            // The frame of the death: the hero is taken out, the world goes on.
            aroundDeath = boxesJson(*map);
            actor->unscheduleUpdate();
        }
        realSpeed.push_back(map->getSpeed());
        session->tick();
        if (session->runWatch().control() != control) {
            break;  // the run ended after all (nothing holds the scene)
        }
        realDistance.push_back(map->runDistance - distance0);
        if (k < window) {
            realHero.push_back(sim::snapshotHero(*actor, control));
        }
        for (VXBox* box : *map->getBoxArray()) {
            if (box == nullptr || box->getIsRemove() ||
                !sim::changesTheWay(box->getType(), box->getIsPervious())) {
                continue;
            }
            const float x = box->getPositionX();
            auto it = known.find(box);
            // A box never seen, or one at a recycled box's address (it stands further right).
            if (it == known.end() || x > it->second + 1.0f) {
                PlanTrack::Arrival a;
                a.box = sim::snapshotBox(*box, nextId++);
                a.born = k;
                a.afterStep = true;
                arrivals.push_back(a);
            }
            known[box] = x;
        }
    }
    session->finish();
    session.reset();
    removeTree(dir);

    // The table moves the world as the recorded session moved it (the bot's springs
    // included), so what the map placed stands where the game had it; a path that goes
    // otherwise is moved by its own difference.
    PlanTrack track;
    const int frames = static_cast<int>(realDistance.size());
    realSpeed.resize(static_cast<std::size_t>(frames) + 1,
                     realSpeed.empty() ? 0.0f : realSpeed.back());
    std::vector<float> speedBefore(realSpeed.begin(), realSpeed.begin() + frames);
    // A boost that runs out does so in the frame's actions, before the map's step: that step
    // moves at the base speed although the speed before the frame was the boost's.
    for (std::size_t k = 0; k + 1 < realSpeed.size(); ++k) {
        if (realSpeed[k + 1] + 100.0f < realSpeed[k] &&
            realSpeed[k + 1] <= static_cast<float>(BASE_SPEED) + 1.0f) {
            realSpeed[k] = static_cast<float>(BASE_SPEED);
        }
    }
    realSpeed.resize(static_cast<std::size_t>(frames));
    track.build(hero, boxes, arrivals, motion, realSpeed, speedBefore, 1.0e9f, dt,
                kDesignSize.width);
    for (const auto& [index, rate] : sinking) {
        track.setSinking(index, rate);
    }
    start.motion = motion;
    // The replica over the recorded inputs must die where the game's hero died.
    std::vector<sim::Hero> replicaHero;
    // The run one second before the death, as the recorded inputs leave it.
    const int lateStart = std::max(0, window - limits.before / 2);
    TrackRun late = start;
    const int replicaDeath =
        playRecorded(track, start, window + 1, recordedInputs(*rec, checkpoint, deathFrame),
                     &replicaHero, lateStart, &late);
    int matching = 0;
    for (std::size_t i = 0; i < realHero.size() && i < replicaHero.size(); ++i) {
        const bool same = std::fabs(realHero[i].pos.x - replicaHero[i].pos.x) < 0.01f &&
                          std::fabs(realHero[i].pos.y - replicaHero[i].pos.y) < 0.01f;
        if (!same) {
            break;
        }
        ++matching;
    }
    out["replicaDeathFrame"] =
        replicaDeath < 0 ? -1 : static_cast<int64_t>(checkpoint) + replicaDeath;
    out["replicaAgrees"] = replicaDeath == window;
    out["replicaMatchingFrames"] = matching;
    out["around"] = aroundDeath;
    // Coins are left out of the replica; a bar this full could start super mode on a path that
    // takes more of them, and a flying hero cannot die.
    out["powerBar"] = power0;

    // Stage one: every input sequence, to a little past the death: from one second before it
    // first (the replica following the game that far), from two when nothing lives.
    desktop::TrackSearchLimits searchLimits;
    searchLimits.maxStates = limits.maxStates;
    searchLimits.grid = limits.grid;
    searchLimits.paths = 8;
    const int through = std::min(frames, window + limits.pastDeath);
    desktop::TrackSearchResult first;
    int from = 0;
    if (lateStart > 0 && matching >= lateStart) {
        first = desktop::searchAllInputs(track, late, lateStart, through, searchLimits);
        from = lateStart;
        out["searchedFromOneSecond"] = true;
    }
    uint64_t simulated = first.framesSimulated;
    if (!first.found) {
        first = desktop::searchAllInputs(track, start, 0, through, searchLimits);
        simulated += first.framesSimulated;
        from = 0;
    }
    // Cut with nothing found: once more with room for many more states.
    if (!first.found && !first.complete && limits.largeStates > limits.maxStates) {
        desktop::TrackSearchLimits large = searchLimits;
        large.maxStates = limits.largeStates;
        first = desktop::searchAllInputs(track, start, 0, through, large);
        simulated += first.framesSimulated;
        out["stateLimit"] = limits.largeStates;
    }
    // Merging states that only nearly agree may lose the one way out: a piece is called
    // unavoidable only by the proof on hulls, which loses no state, or by the search that
    // merges states equal in every field.
    bool gridOnly = false;
    bool proved = false;
    int provedDeath = -1;
    if (!first.found && limits.grid > 0.0f && (first.complete || limits.examineWhereCut)) {
        // The proof on hulls first: where every hull dies, no state the grid merged away (or the
        // search's limit dropped) could have lived, and the exact search is not needed.
        const desktop::HullSearchResult proof = proveOnHulls(track, start, through, limits, out);
        simulated += proof.framesSimulated;
        proved = proof.proved;
        provedDeath = proof.latestDeath;
    }
    if (!first.found && first.complete && limits.grid > 0.0f && !proved) {
        // Not with the second try's room: the exact states of a piece that needed it outgrow
        // even that (one such search was still cut at 1500000 states after six minutes and
        // 5 GB), and a report would spend those minutes on every such piece.
        desktop::TrackSearchLimits exact = searchLimits;
        exact.grid = 0.0f;
        desktop::TrackSearchResult exactResult =
            desktop::searchAllInputs(track, start, 0, through, exact);
        simulated += exactResult.framesSimulated;
        out["exactComplete"] = exactResult.complete;
        if (exactResult.found || exactResult.complete) {
            first = std::move(exactResult);
        } else {
            gridOnly = true;  // the exact search was cut: the grid's answer stands, unproven
        }
    }
    const TrackRun* searchStart = from == 0 ? &start : &late;
    out["searchFrom"] = checkpoint + static_cast<uint64_t>(from);
    out["complete"] = first.complete;
    out["mostStates"] = first.mostStates;
    out["framesSimulated"] = simulated;
    // A way past the piece and on for five seconds: the inputs, and the session to where the
    // search began followed by them, which the game replays.
    const auto passWith = [&](const std::vector<PlanStep>& steps, bool flies, int stage) {
        out["verdict"] = "avoidable";
        out["stage"] = stage;
        out["byFlight"] = flies;
        out["framesSimulated"] = simulated;
        nlohmann::json inputs = nlohmann::json::array();
        for (const PlanStep& s : steps) {
            inputs.push_back({checkpoint + static_cast<uint64_t>(s.frame),
                              static_cast<int>(s.input), s.idleLift});
        }
        out["inputs"] = inputs;
        out["searchFrom"] = checkpoint + static_cast<uint64_t>(from);
        const uint64_t begin = checkpoint + static_cast<uint64_t>(from);
        desktop::Recording survival = *rec;
        survival.events.erase(std::remove_if(survival.events.begin(), survival.events.end(),
                                             [&](const InputEvent& e) { return e.frame >= begin; }),
                              survival.events.end());
        for (const InputEvent& e : asEvents(track, *searchStart, from, frames, steps, checkpoint)) {
            survival.events.push_back(e);
        }
        survival.frames = checkpoint + static_cast<uint64_t>(frames);
        dropChecksFrom(survival, begin);
        out["survivalRecording"] = desktop::formatRecording(survival);
    };
    // A search's survivors count once one of them lives when played exactly from where the
    // search began; the first that does passes the piece.
    const auto passByAPathThatLives = [&](const desktop::TrackSearchResult& r,
                                          const TrackRun* origin, int begin, int stage) {
        for (const std::vector<PlanStep>& path : r.paths) {
            int died = -1;
            const TrackRun run = desktop::playPath(track, *origin, begin, frames, path, died);
            if (died < 0) {
                from = begin;
                searchStart = origin;
                passWith(path, r.byFlight || run.flies, stage);
                return true;
            }
        }
        return false;
    };
    // Stage five's search: every input to five seconds past the death with states merged on the
    // coarse grids, from each of the first `count` frames of `begins`; true once a way found
    // lived when played exactly (the piece is then passed). `latest` takes the frame the last
    // hero alive died in.
    const auto passOnCoarseGrids = [&](const int* begins, int count, int& latest) {
        for (const float coarse : kCoarseGrids) {
            desktop::TrackSearchLimits wide = searchLimits;
            wide.grid = coarse;
            for (int b = 0; b < count; ++b) {
                const int begin = begins[b];
                const TrackRun* origin = begin == 0 ? &start : &late;
                const desktop::TrackSearchResult r =
                    desktop::searchAllInputs(track, *origin, begin, frames, wide);
                simulated += r.framesSimulated;
                latest = std::max(latest, r.latestDeath);
                if (passByAPathThatLives(r, origin, begin, 5)) {
                    out["coarseGrid"] = coarse;
                    return true;
                }
            }
        }
        out["coarseGrids"] = kCoarseGrids;
        return false;
    };
    if (!first.found) {
        out["verdict"] = !first.complete ? "undecided"
                         : gridOnly      ? "unavoidableOnGrid"
                                         : "unavoidable";
        if (!first.complete) {
            out["why"] = "the search was cut at its limit of " +
                         std::to_string(out.value("stateLimit", limits.maxStates)) + " states" +
                         (limits.examineWhereCut
                              ? "; on grids of 1 and 4 pixels no way lived when played exactly"
                              : "");
        } else if (gridOnly) {
            out["why"] =
                "no survivor with states merged on the grid; the exact search was cut at " +
                std::to_string(limits.maxStates) + " states";
        }
        out["latestDeathFrame"] =
            static_cast<int64_t>(checkpoint) + (proved ? provedDeath : first.latestDeath);
        if (proved) {
            out["verdict"] = "unavoidable";
            out["why"] = "proved on hulls: no input lives to 30 frames past the death";
        }
        if (!first.complete && !proved && limits.examineWhereCut) {
            // Cut with nothing found and not proved: a way looked for on the coarse grids, as
            // stage five looks, from the checkpoint to five seconds past the death.
            const int fromCheckpoint[1] = {0};
            int latest = -1;
            const bool passed = passOnCoarseGrids(fromCheckpoint, 1, latest);
            out["framesSimulated"] = simulated;
            if (passed) {
                return out;
            }
        }
        out["recording"] = cutRecording(death.recording, deathFrame + 120);
        return out;
    }
    // Stage two: from the survivors, the bot's look ahead with a large budget on to five
    // seconds past the death.
    desktop::Planner planner;
    for (const std::vector<PlanStep>& path : first.paths) {
        int died = -1;
        TrackRun run = desktop::playPath(track, *searchStart, from, through, path, died);
        if (died >= 0) {
            continue;
        }
        std::vector<PlanStep> steps = path;
        int k = through;
        bool alive = true;
        while (alive && k < frames && !run.flies) {
            const desktop::Plan plan =
                planner.plan(run, track, k, std::min(frames, k + kPlanChunk), limits.planBudget);
            if (!plan.alive) {
                alive = false;
                break;
            }
            const int take = std::min(plan.length, plan.end() >= frames ? plan.length : kPlanTake);
            if (take <= 0) {
                break;
            }
            for (const PlanStep& s : plan.steps) {
                if (s.frame < k + take) {
                    steps.push_back(s);
                }
            }
            run = plan.runs[static_cast<std::size_t>(take - 1)];
            k += take;
        }
        if (!alive) {
            continue;
        }
        // A flight taken in the first stage's search needs no look ahead after it.
        passWith(steps, first.byFlight || run.flies, k == through ? 1 : 2);
        return out;
    }
    // Stage three, where the look ahead found no way on: the search over every input again,
    // a second at a time, from the healthiest survivors of the second before.
    struct Way {
        TrackRun run;
        std::vector<PlanStep> steps;
    };
    std::vector<Way> ways;
    for (const std::vector<PlanStep>& path : first.paths) {
        int died = -1;
        TrackRun run = desktop::playPath(track, *searchStart, from, through, path, died);
        if (died < 0 && ways.size() < kWays) {
            ways.push_back({run, path});
        }
    }
    desktop::TrackSearchLimits windowLimits = searchLimits;
    windowLimits.paths = kWays;
    for (int k = through; k < frames && !ways.empty() && !ways.front().run.flies;) {
        const int next = std::min(frames, k + kWindow);
        std::vector<Way> further;
        for (const Way& way : ways) {
            const desktop::TrackSearchResult r =
                desktop::searchAllInputs(track, way.run, k, next, windowLimits);
            simulated += r.framesSimulated;
            for (const std::vector<PlanStep>& path : r.paths) {
                int died = -1;
                TrackRun run = desktop::playPath(track, way.run, k, next, path, died);
                if (died < 0 && further.size() < kWays) {
                    std::vector<PlanStep> steps = way.steps;
                    steps.insert(steps.end(), path.begin(), path.end());
                    further.push_back({run, std::move(steps)});
                }
            }
            if (further.size() >= kWays) {
                break;
            }
        }
        ways = std::move(further);
        k = next;
    }
    out["framesSimulated"] = simulated;
    if (!ways.empty()) {
        passWith(ways.front().steps, first.byFlight || ways.front().run.flies, 3);
        return out;
    }
    // Stage four, the answer: the complete search to five seconds past the death, from where
    // the piece was passed and, when nothing lives from there, from the checkpoint.
    const desktop::TrackSearchLimits& whole = searchLimits;
    bool wholeComplete = true;
    bool gridSurvivorsDied = false;  // survivors on the grid, none of them when played exactly
    std::size_t wholeStates = 0;
    const int begins[2] = {from, 0};
    for (int b = 0; b < (from == 0 ? 1 : 2); ++b) {
        const int begin = begins[b];
        const TrackRun* origin = begin == 0 ? &start : &late;
        const desktop::TrackSearchResult r =
            desktop::searchAllInputs(track, *origin, begin, frames, whole);
        simulated += r.framesSimulated;
        wholeStates = std::max(wholeStates, r.mostStates);
        out["fullSearchStates"] = wholeStates;
        if (passByAPathThatLives(r, origin, begin, 4)) {
            return out;
        }
        wholeComplete = r.complete && !r.found;
        gridSurvivorsDied = r.found;
    }
    // Stage five, where the search to five seconds was cut or its survivors died when played
    // exactly: the same search on coarser grids. Taking states a pixel or more apart as one
    // spends the limit on ways that differ, not on near-copies of one way; a coarse grid may
    // merge away the way out, so it only looks for one, and what it finds counts once it has
    // lived when played exactly.
    if (!wholeComplete) {
        int coarseLatest = -1;  // the frame the last hero alive died in, when none lived
        if (passOnCoarseGrids(begins, from == 0 ? 1 : 2, coarseLatest)) {
            return out;
        }
        if (coarseLatest >= 0) {
            out["coarseLatestDeathFrame"] = static_cast<int64_t>(checkpoint) + coarseLatest;
        }
        // Where no coarse way lived past a frame, the search on the fine grid to just that
        // frame, with the second try's room: nothing alive there is nothing alive five seconds
        // past the death, and the shorter search may finish where the long one was cut.
        if (coarseLatest >= 0 && coarseLatest + 1 < frames &&
            limits.largeStates > limits.maxStates) {
            desktop::TrackSearchLimits large = whole;
            large.maxStates = limits.largeStates;
            const desktop::TrackSearchResult r =
                desktop::searchAllInputs(track, start, 0, coarseLatest + 1, large);
            simulated += r.framesSimulated;
            out["shortSearchTo"] = static_cast<int64_t>(checkpoint) + coarseLatest + 1;
            out["shortSearchComplete"] = r.complete;
            out["shortSearchStates"] = r.mostStates;
            if (!r.found && r.complete) {
                wholeComplete = true;
                out["latestDeathFrame"] = static_cast<int64_t>(checkpoint) + r.latestDeath;
            }
        }
    }
    out["framesSimulated"] = simulated;
    out["recording"] = cutRecording(death.recording, deathFrame + 120);
    if (wholeComplete) {
        // Nothing lives five seconds past the death, whatever the input from the checkpoint on.
        out["verdict"] = "unavoidableOnGrid";
        out["why"] = out.contains("shortSearchTo")
                         ? "past the piece, no input lives to frame " +
                               std::to_string(out["shortSearchTo"].get<int64_t>()) +
                               " (states merged on the grid)"
                         : "past the piece, no input lives five seconds (states merged on the "
                           "grid)";
        return out;
    }
    out["verdict"] = "undecided";
    out["why"] =
        std::string(gridSurvivorsDied ? "the survivors of the search on the grid die when played "
                                        "exactly"
                                      : "the piece was passed; the search to five seconds past it "
                                        "was cut at its limit of " +
                                            std::to_string(whole.maxStates) + " states") +
        "; on grids of 1 and 4 pixels no way lived when played exactly";
    return out;
}

nlohmann::json checkSurvival(const std::string& text, uint64_t deathFrame, int pastDeath,
                             int after) {
    std::string error;
    std::optional<desktop::Recording> rec = desktop::parseRecording(text, error);
    if (!rec) {
        return {{"alivePastPiece", false}, {"aliveAfter", false}, {"why", error}};
    }
    const std::string dir = makeTempDir("runa-survival");
    std::unique_ptr<desktop::Session> session = sessionFor(*rec, dir);
    session->launch();
    session->schedule(rec->events);
    nlohmann::json around;
    bool pastPiece = false;
    const auto alive = [&] {
        VXControlLayer* control = session->runWatch().control();
        const desktop::RunRecord* run = session->runWatch().current();
        return control != nullptr && run != nullptr && !control->isDead &&
               std::none_of(
                   run->deaths.begin(), run->deaths.end(),
                   [&](const desktop::DeathRecord& d) { return d.frame + 120 >= deathFrame; });
    };
    const uint64_t end = deathFrame + static_cast<uint64_t>(after);
    while (session->frame() < end && !session->exitRequested()) {
        if (session->frame() == deathFrame) {
            if (VXControlLayer* control = session->runWatch().control();
                control != nullptr && control->getMapLayer() != nullptr) {
                around = boxesJson(*control->getMapLayer());
            }
        }
        if (session->frame() == deathFrame + static_cast<uint64_t>(pastDeath)) {
            pastPiece = alive();
        }
        session->tick();
    }
    const bool aliveAfter = alive();
    session->finish();
    session.reset();
    removeTree(dir);
    return {{"alivePastPiece", pastPiece}, {"aliveAfter", aliveAfter}, {"around", around}};
}

}  // namespace balance

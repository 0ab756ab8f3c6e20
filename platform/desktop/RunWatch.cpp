/*
 * Follows the game from outside and keeps a record of each run it sees. observe() is meant to be
 * called frame by frame: it finds the run's control layer when the scene changes, opens a record,
 * updates it and closes it once that layer is gone. Deaths are noted as they begin, using what
 * watchHold() last remembered about the box holding the hero. finish() closes a run still open at
 * the end, and toJson() reports the records.
 */
#include "RunWatch.h"

#include <algorithm>

#include "GameData.h"
#include "VXGameSave.h"
#include "engine/Stage.h"
#include "hud/VXGameHud.h"
#include "player/VXActor.h"
#include "run/VXControlLayer.h"
#include "world/VXBox.h"
#include "world/VXMapLayer.h"

namespace desktop {

namespace {
// Shared by all RunWatch objects; it counts searches of the scene tree.
uint64_t walks = 0;
}  // namespace

uint64_t RunWatch::sceneWalks() {
    return walks;
}

// Looks at the scene's children and grandchildren, no deeper. The search is counted even when no
// scene is running.
VXControlLayer* RunWatch::runningControlLayer() {
    ++walks;
    engine::Scene* scene = engine::Stage::instance().getRunningScene();
    if (scene == nullptr) {
        return nullptr;
    }
    // The control layer sits in the run's layer, one below the scene.
    for (engine::Node* layer : scene->getChildren()) {
        if (auto* control = dynamic_cast<VXControlLayer*>(layer)) {
            return control;
        }
        for (engine::Node* child : layer->getChildren()) {
            if (auto* control = dynamic_cast<VXControlLayer*>(child)) {
                return control;
            }
        }
    }
    return nullptr;
}

// The order matters: an old run is closed before control_ changes and before a new one opens, so
// going straight from one run to another gives two records in a single call.
void RunWatch::observe(uint64_t frame) {
    // Kept as a bare address because it is only compared, never followed.
    const void* scene = engine::Stage::instance().getRunningScene();
    VXControlLayer* control = control_;
    // The tree is searched only when the scene changes; in other frames the remembered layer is
    // used.
    if (scene != scene_) {
        scene_ = scene;
        control = runningControlLayer();
        // A run scene whose world could not be built is no run: the pre-run scene takes it back.
        if (control != nullptr &&
            (control->getActor() == nullptr || control->getMapLayer() == nullptr)) {
            control = nullptr;
        }
    }
    if (control != control_ && active_) {
        close(frame, died_ ? "results" : "home");
    }
    control_ = control;
    if (control == nullptr) {
        return;
    }
    // Notes the starting gold before the run can change it. The hero from the save is only a first
    // value; the actor's own type replaces it below.
    if (!active_) {
        RunRecord run;
        run.mode = g_nCurMode;
        run.startFrame = frame;
        run.goldStart = VXGameSave::getDataById(StoreId::kGold);
        run.pet = VXGameSave::getHeroPet();
        run.hero = VXGameSave::getHeroSelect();
        runs_.push_back(run);
        active_ = true;
        wasDead_ = false;
        heroWasDead_ = false;
        died_ = false;
    }
    RunRecord& run = runs_.back();
    run.endFrame = frame;
    // The maximum keeps the furthest point should the layer's distance ever drop.
    run.distance = std::max(run.distance, control->distance);
    if (VXActor* actor = control->getActor()) {
        run.hero = actor->getType();
        run.score = actor->getScore();
    }
    // Until the HUD has settled a score above 0, both result fields keep their earlier values.
    if (VXGameHud* hud = control->getGameHud(); hud != nullptr && hud->settledFinalScore > 0) {
        run.finalScore = hud->settledFinalScore;
        run.goldEarned = hud->settledGold;
    }
    if (VXMapLayer* map = control->getMapLayer()) {
        run.mapLevel = std::max(run.mapLevel, map->getMapLevel());
        // Once set, the flag stays for the rest of the run.
        run.goldArea = run.goldArea || map->getSuperMode();
    }
    if (control->getGuideOver()) {
        run.ended = "tutorial";
    }
    // A revived hero's step runs after the control layer's, which then sees the death a frame
    // later: the hero's own state tells the frame it died in.
    VXActor* hero = control->getActor();
    const bool heroDead = hero != nullptr && hero->getActorState() == kHeroDead;
    // Acts on the change from alive to dead, so a death lasting many frames is recorded once.
    if ((control->isDead || heroDead) && !heroWasDead_) {
        recordDeath(*control, frame);
    }
    heroWasDead_ = control->isDead || heroDead;
    if (control->isDead) {
        died_ = true;
    } else if (wasDead_) {
        // The offer closed and the run goes on: the hero was revived.
        if (VXActor* actor = control->getActor();
            actor != nullptr && actor->getActorState() != kHeroDead) {
            ++run.revivals;
        }
    }
    wasDead_ = control->isDead;
    // Stops at death, so holdType_ still names the last box when the death is recorded.
    if (!control->isDead) {
        watchHold(*control);
    }
}

// Remembers in holdType_ which box blocks the hero. Standing on land unblocked clears it to -1; in
// the air the last value stays.
void RunWatch::watchHold(VXControlLayer& control) {
    VXActor* actor = control.getActor();
    VXMapLayer* map = control.getMapLayer();
    if (actor == nullptr || map == nullptr || !actor->getIsOnBlock()) {
        if (actor != nullptr && actor->getIsOnLand() && !actor->getIsOnBlock()) {
            holdType_ = -1;
        }
        return;
    }
    // The box at the hero's right side holds it back (a bar over it, for a hero under bars).
    engine::Rect reach = actor->getBoundingBox();
    // Widened so that a box just short of the hero overlaps: with the right edge at 100, the reach
    // ends at 102 and meets a box starting at 101.
    reach.size.width += 2.0f;
    // Types above kBoxGoldRoad are preferred; the second loop accepts any solid box when none of
    // those is in reach.
    for (VXBox* box : *map->getBoxArray()) {
        if (box != nullptr && !box->getIsPervious() && box->getType() > world::kBoxGoldRoad &&
            box->getBoxRect().intersectsRect(reach)) {
            holdType_ = box->getType();
            return;
        }
    }
    for (VXBox* box : *map->getBoxArray()) {
        if (box != nullptr && !box->getIsPervious() && box->getBoxRect().intersectsRect(reach)) {
            holdType_ = box->getType();
            return;
        }
    }
}

void RunWatch::recordDeath(VXControlLayer& control, uint64_t frame) {
    RunRecord& run = runs_.back();
    ++run.revivalOffers;
    DeathRecord death;
    // The death is dated to the frame before the one observed, so 300 gives 299. Frame 0 stays 0,
    // as the unsigned subtraction would wrap.
    death.frame = frame == 0 ? 0 : frame - 1;
    death.distance = control.distance;
    VXActor* actor = control.getActor();
    VXMapLayer* map = control.getMapLayer();
    if (map != nullptr) {
        death.mapLevel = map->getMapLevel();
    }
    if (actor != nullptr) {
        const engine::Vec2 at = actor->getPosition();
        death.heroX = at.x;
        death.heroY = at.y;
        const engine::Rect body = actor->getBoundingBox();
        // Off the screen's left edge the hero is parked high up (x -100, y 420); fallen, low.
        if (body.maxY() <= 0.0f) {
            // Tested before the left edge, so a hero that is both below the screen and left of it
            // counts as fallen.
            death.cause = "gap";
        } else if (at.x < 0.0f) {
            death.cause = "pushed";
            death.boxType = holdType_;
        } else {
            death.cause = "hit";
        }
        if (map != nullptr) {
            for (VXBox* box : *map->getBoxArray()) {
                if (box == nullptr || box->getIsPervious() || box->getType() == world::kBoxCoin) {
                    continue;
                }
                const engine::Rect r = box->getBoxRect();
                // Keeps boxes that reach into x -50 to 700: one spanning 690 to 760 stays, one
                // starting at 701 is dropped.
                if (r.maxX() < -50.0f || r.minX() > 700.0f) {
                    continue;
                }
                death.around.push_back(
                    {box->getType(), r.origin.x, r.origin.y, r.size.width, r.size.height});
                // What hit it is the spike or the plane touching it (a plane is gone after).
                if (death.cause == "hit" &&
                    (box->getType() == world::kBoxObstacle3 ||
                     box->getType() == world::kBoxPlane) &&
                    r.intersectsRect(body)) {
                    death.boxType = box->getType();
                }
            }
        }
        if (death.cause == "hit" && death.boxType < 0) {
            death.boxType = 7;  // a plane bursts on the hit; nothing else hurts
        }
    }
    run.deaths.push_back(std::move(death));
}

void RunWatch::close(uint64_t frame, const std::string& how) {
    RunRecord& run = runs_.back();
    run.endFrame = frame;
    run.goldEnd = VXGameSave::getDataById(StoreId::kGold);
    // A finished tutorial keeps its own ending when the player leaves for home, but not when
    // results follow.
    if (run.ended != "tutorial" || how == "results") {
        run.ended = how;
    }
    active_ = false;
}

// Does nothing when no run is open. Call it after the last observe(), which would otherwise open a
// new record for a layer still running.
void RunWatch::finish(uint64_t frame) {
    if (active_) {
        runs_.back().endFrame = frame;
        runs_.back().goldEnd = VXGameSave::getDataById(StoreId::kGold);
        runs_.back().ended = "unfinished";
        active_ = false;
    }
}

nlohmann::json RunWatch::toJson() const {
    nlohmann::json out = nlohmann::json::array();
    for (const RunRecord& r : runs_) {
        out.push_back(runJson(r));
    }
    return out;
}

nlohmann::json RunWatch::runJson(const RunRecord& r) {
    return {{"mode", r.mode},
            {"hero", r.hero},
            {"pet", r.pet},
            {"startFrame", r.startFrame},
            {"endFrame", r.endFrame},
            {"distance", r.distance},
            {"score", r.score},
            {"finalScore", r.finalScore},
            {"goldStart", r.goldStart},
            {"goldEnd", r.goldEnd},
            {"goldEarned", r.goldEarned},
            {"revivals", r.revivals},
            {"mapLevel", r.mapLevel},
            {"goldArea", r.goldArea},
            {"ended", r.ended}};
}

}  // namespace desktop

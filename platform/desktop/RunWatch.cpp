#include "RunWatch.h"

#include <algorithm>

#include "GameData.h"
#include "VXGameSave.h"
#include "engine/Stage.h"
#include "hud/VXGameHud.h"
#include "player/VXActor.h"
#include "run/VXControlLayer.h"
#include "world/VXMapLayer.h"

namespace desktop {

VXControlLayer* RunWatch::runningControlLayer() {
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

void RunWatch::observe(uint64_t frame) {
    const void* scene = engine::Stage::instance().getRunningScene();
    VXControlLayer* control = control_;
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
        died_ = false;
    }
    RunRecord& run = runs_.back();
    run.endFrame = frame;
    run.distance = std::max(run.distance, control->distance);
    if (VXActor* actor = control->getActor()) {
        run.hero = actor->getType();
        run.score = actor->getScore();
    }
    if (VXGameHud* hud = control->getGameHud(); hud != nullptr && hud->settledFinalScore > 0) {
        run.finalScore = hud->settledFinalScore;
        run.goldEarned = hud->settledGold;
    }
    if (VXMapLayer* map = control->getMapLayer()) {
        run.mapLevel = std::max(run.mapLevel, map->getMapLevel());
        run.goldArea = run.goldArea || map->getSuperMode();
    }
    if (control->getGuideOver()) {
        run.ended = "tutorial";
    }
    if (control->isDead) {
        died_ = true;
    } else if (wasDead_) {
        // The offer closed and the run goes on: the hero was revived.
        if (VXActor* actor = control->getActor(); actor != nullptr && actor->getActorState() != 8) {
            ++run.revivals;
        }
    }
    wasDead_ = control->isDead;
}

void RunWatch::close(uint64_t frame, const std::string& how) {
    RunRecord& run = runs_.back();
    run.endFrame = frame;
    run.goldEnd = VXGameSave::getDataById(StoreId::kGold);
    if (run.ended != "tutorial" || how == "results") {
        run.ended = how;
    }
    active_ = false;
}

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
        out.push_back({{"mode", r.mode},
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
                       {"ended", r.ended}});
    }
    return out;
}

}  // namespace desktop

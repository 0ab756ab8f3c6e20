#include "Bot.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "GameData.h"
#include "LifeCD.h"
#include "RunWatch.h"
#include "Session.h"
#include "VXGameSave.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "engine/Texture.h"
#include "engine/Widgets.h"
#include "hud/VXGameHud.h"
#include "player/VXActor.h"
#include "run/VXControlLayer.h"
#include "world/VXBox.h"
#include "world/VXMapLayer.h"

namespace desktop {

namespace {

// Touch ids of the bot's fingers: one for taps on screens, one each for the held run buttons.
constexpr int kTapFinger = 2001;
constexpr int kJumpFinger = 2002;
constexpr int kSlideFinger = 2003;

// Frames a new screen is left alone before the bot taps it (its slide-ins and fades run).
constexpr uint64_t kSettleFrames = 45;

constexpr float kScreenHeight = 480.0f;

bool shownOnScreen(engine::Node* node) {
    for (; node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    return true;
}

std::string spritePicture(engine::Node* node) {
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    if (sprite == nullptr) {
        return "";
    }
    if (!sprite->currentFrameName().empty()) {
        return sprite->currentFrameName();
    }
    return sprite->getTexture() != nullptr ? sprite->getTexture()->path() : std::string();
}

// The picture a tappable node shows, or its name; "" for nodes that take no taps.
bool tappable(engine::Node* node, std::string& picture) {
    if (auto* widget = dynamic_cast<engine::Widget*>(node)) {
        if (!widget->isTouchEnabled() || !widget->isEnabled()) {
            return false;
        }
        picture.clear();
        if (auto* button = dynamic_cast<engine::Button*>(widget)) {
            picture = button->normalPicture().name();
        }
        return true;
    }
    if (auto* item = dynamic_cast<engine::MenuItem*>(node)) {
        if (!item->isEnabled()) {
            return false;
        }
        auto* menu = dynamic_cast<engine::Menu*>(item->getParent());
        if (menu != nullptr && !menu->isEnabled()) {
            return false;
        }
        picture.clear();
        if (auto* sprites = dynamic_cast<engine::SpriteMenuItem*>(item)) {
            picture = spritePicture(sprites->getNormalImage());
        }
        return true;
    }
    return false;
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The last-drawn shown, tappable node under `root` named `key` or showing a picture ending in
// `key`.
engine::Node* findTappable(engine::Node* root, const std::string& key) {
    engine::Node* found = nullptr;
    std::function<void(engine::Node*)> walk = [&](engine::Node* node) {
        if (!node->isVisible()) {
            return;
        }
        std::string picture;
        if (tappable(node, picture) &&
            (node->getName() == key || (!picture.empty() && endsWith(picture, key)))) {
            found = node;
        }
        for (engine::Node* child : node->getChildren()) {
            walk(child);
        }
    };
    if (root != nullptr) {
        walk(root);
    }
    return found;
}

engine::Vec2 touchPointOf(engine::Node* node) {
    const engine::Size size = node->getContentSize();
    const engine::Vec2 world = node->convertToWorldSpace({size.width / 2.0f, size.height / 2.0f});
    return {world.x, kScreenHeight - world.y};
}

bool isRoad(int type) {
    return type >= 0 && type <= 3;
}

}  // namespace

bool Bot::done(const Session& session) const {
    if (config_.runs <= 0) {
        return false;
    }
    int finished = 0;
    for (const RunRecord& run : session.runWatch().runs()) {
        if (run.ended != "unfinished") {
            ++finished;
        }
    }
    // A run counts once its results are confirmed and the pre-run scene is back.
    return finished >= config_.runs && session.runWatch().current() == nullptr;
}

void Bot::press(Session& session, int id, float x, float y) {
    InputEvent e;
    e.kind = InputEvent::Kind::Touch;
    e.phase = engine::TouchPhase::Began;
    e.id = id;
    e.x = x;
    e.y = y;
    session.queue(e);
}

void Bot::release(Session& session, int id) {
    InputEvent e;
    e.kind = InputEvent::Kind::Touch;
    e.phase = engine::TouchPhase::Ended;
    e.id = id;
    e.x = id == kTapFinger ? tapX_ : 0.0f;
    e.y = id == kTapFinger ? tapY_ : 0.0f;
    session.queue(e);
}

bool Bot::tapNode(Session& session, engine::Node* node) {
    if (node == nullptr || tapUpId_ >= 0) {
        return false;
    }
    const engine::Vec2 at = touchPointOf(node);
    tapX_ = at.x;
    tapY_ = at.y;
    press(session, kTapFinger, at.x, at.y);
    tapUpId_ = kTapFinger;
    quietUntil_ = session.frame() + kSettleFrames;
    return true;
}

void Bot::releaseAll(Session& session) {
    if (jumpHeld_) {
        jumpHeld_ = false;
        release(session, kJumpFinger);
    }
    if (slideHeld_) {
        slideHeld_ = false;
        release(session, kSlideFinger);
    }
}

void Bot::act(Session& session) {
    if (tapUpId_ >= 0) {
        release(session, tapUpId_);
        tapUpId_ = -1;
        return;
    }
    engine::Scene* scene = engine::Stage::instance().getRunningScene();
    if (scene != lastScreen_) {
        lastScreen_ = scene;
        quietUntil_ = session.frame() + kSettleFrames;
    }
    VXControlLayer* control = RunWatch::runningControlLayer();
    if (control != nullptr) {
        if (control != currentRun_) {
            currentRun_ = control;
            revivalsThisRun_ = 0;
            deadSince_ = 0;
        }
        playRun(session, control);
        return;
    }
    releaseAll(session);
    useMenus(session);
}

// Dialogs over any screen: the ones that only need closing or confirming.
bool Bot::tapDialogs(Session& session) {
    engine::Scene* scene = engine::Stage::instance().getRunningScene();
    // The tutorial's copies of the taught buttons close its tips (the guide then acts itself).
    for (const char* key :
         {"btn_close", "share_button/btn_ok.png", "count/count_an.png", "game/game_ty.png",
          "game/game_hx.png", "new/new_tools_1.png", "new/new_tools_2.png"}) {
        if (tapNode(session, findTappable(scene, key))) {
            return true;
        }
    }
    return false;
}

void Bot::useMenus(Session& session) {
    if (session.frame() < quietUntil_ || done(session)) {
        return;
    }
    engine::Scene* scene = engine::Stage::instance().getRunningScene();
    if (scene == nullptr) {
        return;
    }
    // A claimable daily reward is taken before the sign-in dialog is closed.
    if (tapNode(session, findTappable(scene, "btn_buy"))) {
        return;
    }
    if (tapDialogs(session)) {
        return;
    }
    // Loading scene: its start button.
    if (tapNode(session, findTappable(scene, "brevola/btn_home_start.png"))) {
        return;
    }
    // Pre-run scene: start when a heart is there to spend (otherwise wait for one).
    if (engine::Node* start = findTappable(scene, "btn_start")) {
        if (LIFE > 0) {
            tapNode(session, start);
        }
        return;
    }
    // Start menu: the chosen mode's button.
    const std::string mode = "btn_mode_" + std::to_string(std::clamp(config_.mode, 0, 2) + 1);
    tapNode(session, findTappable(scene, mode));
}

void Bot::playRun(Session& session, VXControlLayer* control) {
    VXActor* actor = control->getActor();
    VXMapLayer* map = control->getMapLayer();
    engine::Scene* scene = engine::Stage::instance().getRunningScene();
    const uint64_t frame = session.frame();

    // Revival offer, results panel and bounty dialogs: they pause the run.
    if (control->isDead || actor == nullptr || actor->getActorState() == 8) {
        releaseAll(session);
        if (deadSince_ == 0) {
            deadSince_ = frame;
        }
        if (frame < deadSince_ + kSettleFrames) {
            return;
        }
        const bool revive = revivalsThisRun_ < config_.revivalsPerRun &&
                            VXGameSave::getDataById(StoreId::kGold) >= 2000;
        engine::Node* ok = findTappable(scene, "share_button/btn_ok.png");
        engine::Node* cancel = findTappable(scene, "share_button/btn_cancel.png");
        if (ok != nullptr && cancel != nullptr) {
            if (revive) {
                ++revivalsThisRun_;
            }
            tapNode(session, revive ? ok : cancel);
            deadSince_ = 0;
            return;
        }
        tapNode(session, findTappable(scene, "count/count_an.png"));
        return;
    }
    deadSince_ = 0;
    if (frame >= quietUntil_ && tapDialogs(session)) {
        releaseAll(session);
        return;
    }
    if (map == nullptr || control->jumpButton == nullptr || control->slideButton == nullptr) {
        return;
    }
    // The tutorial performs its own jumps and slides; a finger of the bot's would undo them.
    if (control->getGuideOver()) {
        releaseAll(session);
        return;
    }

    const engine::Rect hero = actor->getBoundingBox();
    const float heroLeft = hero.origin.x;
    const float heroRight = hero.origin.x + hero.size.width;
    const float feet = hero.origin.y;
    // Sliding halves the body; bars are judged against the standing height, or the bot would
    // stand up under the bar it is sliding beneath.
    if (actor->getActorState() != 6 || standHeight_ <= 0.0f) {
        standHeight_ = hero.size.height;
    }
    const float head = hero.origin.y + standHeight_;
    const float speed = std::max(map->getSpeed(), 1.0f);

    bool gapAhead = true;      // no road under the hero a little ahead
    bool wallAhead = false;    // something to jump over
    bool barAhead = false;     // something to slide under
    bool barOverhead = false;  // a bar above the hero or just ahead: a slide under way goes on
    bool groundBelow = false;  // a road under the hero's landing spot
    bool hazardBelow = false;  // a spike where the hero would land
    const float probe = heroRight + speed * 0.12f;
    const float landing = heroLeft + hero.size.width * 0.5f + speed * 0.25f;
    for (VXBox* box : *map->getBoxArray()) {
        if (box == nullptr || box->getIsRemove() || box->getIsPervious()) {
            continue;
        }
        const engine::Rect r = box->getBoxRect();
        const float left = r.origin.x;
        const float right = r.origin.x + r.size.width;
        const float bottom = r.origin.y;
        const float top = r.origin.y + r.size.height;
        const int type = box->getType();
        if (isRoad(type)) {
            if (left <= probe && right >= probe && top <= feet + 8.0f) {
                gapAhead = false;
            }
            if (left <= landing && right >= landing) {
                groundBelow = true;
            }
            // A higher road ahead is a step up: jump onto it.
            if (left > heroRight - 4.0f && left < heroRight + speed * 0.22f && top > feet + 8.0f) {
                wallAhead = true;
            }
            continue;
        }
        const bool plane = type == 7;
        if (right < heroLeft || left > heroRight + speed * (plane ? 0.6f : 0.3f)) {
            continue;
        }
        // A spike under the landing spot: an air jump carries the hero over it.
        if (type == 6 && left <= landing + 20.0f && right >= landing - 20.0f && top <= feet) {
            hazardBelow = true;
        }
        if (plane) {
            // Planes fly at the hero: slide under one at head height, jump one at the feet.
            if (bottom < head && top > feet) {
                if (bottom > feet + standHeight_ * 0.5f) {
                    barAhead = true;
                } else {
                    wallAhead = true;
                }
            }
            continue;
        }
        const bool overlapsHeight = bottom < head && top > feet;
        if ((type == 9 || type == 10) && left < heroRight + speed * 0.15f &&
            right > heroLeft - 5.0f) {
            barOverhead = true;
        }
        if (type == 9 || type == 10) {
            // A bar at head height is slid under; one at the feet is jumped.
            if (bottom > feet + standHeight_ * 0.45f && bottom < head) {
                barAhead = true;
            } else if (overlapsHeight && left < heroRight + speed * 0.2f) {
                wallAhead = true;
            }
        } else if (overlapsHeight && left < heroRight + speed * 0.22f) {
            wallAhead = true;
        }
    }

    const engine::Vec2 jumpAt = touchPointOf(control->jumpButton);
    const engine::Vec2 slideAt = touchPointOf(control->slideButton);
    if (jumpHeld_) {
        jumpHeld_ = false;
        release(session, kJumpFinger);
    }
    const bool onLand = actor->getIsOnLand();
    // Starting a slide shrinks the body, which can lose the ground for a frame: keep holding.
    const bool sliding = actor->getActorState() == 6;
    if ((barAhead && (onLand || sliding) && !wallAhead) || (slideHeld_ && barOverhead)) {
        if (!slideHeld_) {
            slideHeld_ = true;
            press(session, kSlideFinger, slideAt.x, slideAt.y);
        }
        return;
    }
    if (slideHeld_) {
        slideHeld_ = false;
        release(session, kSlideFinger);
        return;
    }
    bool jump = false;
    if (onLand) {
        jump = gapAhead || wallAhead;
    } else if (actor->getSpeed() < 0.0f && (!groundBelow || hazardBelow) &&
               frame > lastJumpFrame_ + 14) {
        jump = true;  // falling towards a gap: an air jump
    }
    if (jump && frame > lastJumpFrame_ + 6) {
        jumpHeld_ = true;
        lastJumpFrame_ = frame;
        press(session, kJumpFinger, jumpAt.x, jumpAt.y);
        return;
    }

    // Props: the magnet and the giant form now and then, the fly prop when it is offered.
    if (frame > lastPropFrame_ + 60 * 20) {
        const bool magnet = (frame / (60 * 20)) % 2 == 0;
        engine::Sprite* prop = magnet ? control->prop1Button : control->prop2Button;
        // Only props it owns: a tap with none buys one on the spot, and gold is kept for revivals.
        const int owned =
            VXGameSave::getDataById(magnet ? StoreId::kMagnetProps : StoreId::kGiantProps);
        const bool free = magnet ? control->freeProp1 : control->freeProp2;
        if (prop != nullptr && shownOnScreen(prop) && (owned > 0 || free)) {
            lastPropFrame_ = frame;
            const engine::Vec2 at = touchPointOf(prop);
            tapX_ = at.x;
            tapY_ = at.y;
            press(session, kTapFinger, at.x, at.y);
            tapUpId_ = kTapFinger;
        }
    }
}

}  // namespace desktop

#include "Bot.h"

#include <algorithm>
#include <cmath>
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

constexpr float kScreenHeight = kDesignSize.height;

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

// Whether `node` takes taps now; `picture` becomes the picture it shows ("" when it has none).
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

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

engine::Vec2 touchPointOf(engine::Node* node) {
    const engine::Size size = node->getContentSize();
    const engine::Vec2 world = node->convertToWorldSpace({size.width / 2.0f, size.height / 2.0f});
    return {world.x, kScreenHeight - world.y};
}

bool isRoad(int type) {
    return type >= 0 && type <= 3;
}

using Solid = BotSolid;

enum class Outcome { Lands, Dies, Airborne };

// A look ahead along the hero's path: the hero keeps its x and the world moves left at `speed`;
// roads and boxes stand still in the world. Planes and bars are left to the slide rules.
struct Planner {
    explicit Planner(const std::vector<Solid>& boxes) : solids(boxes) {}
    const std::vector<Solid>& solids;
    float heroLeft = 0.0f;
    float heroWidth = 0.0f;
    float heroHeight = 0.0f;
    float speed = 0.0f;
    float gravity = 3500.0f;
    float jumpSpeed = 900.0f;  // the hero's own jump; springs and obstacles launch relative to it
    bool huge = false;
    static constexpr float kStep = 1.0f / 60.0f;

    // Flies from `feet` with upward speed `vy`; `airJumpAt` frames in (0: none) an air jump of
    // `airJumpSpeed`. Ends when the hero lands on something it may stand on, dies, or is still
    // in the air after `frames`.
    Outcome fly(float feet, float vy, int airJumpAt, float airJumpSpeed, int frames) const {
        int bounces = 0;
        for (int i = 1; i <= frames; ++i) {
            if (i == airJumpAt) {
                vy = airJumpSpeed;
            }
            const float before = feet;
            feet += vy * kStep - gravity * 0.5f * kStep * kStep;
            vy -= gravity * kStep;
            if (feet + heroHeight < 0.0f) {
                return Outcome::Dies;
            }
            const float shift = speed * kStep * static_cast<float>(i);
            for (const Solid& o : solids) {
                const float left = o.left - shift * o.speedScale;
                const float right = o.right - shift * o.speedScale;
                if (right < heroLeft || left > heroLeft + heroWidth) {
                    continue;
                }
                if (feet >= o.top || feet + heroHeight <= o.bottom) {
                    continue;
                }
                if (o.type == 7) {
                    if (huge) {
                        continue;
                    }
                    return Outcome::Dies;
                }
                const bool fromAbove = vy <= 0.0f && before >= o.top - 3.0f;
                if (isRoad(o.type)) {
                    if (fromAbove) {
                        return Outcome::Lands;
                    }
                    if (vy > 0.0f && before < o.top) {
                        continue;  // rising through a road from below
                    }
                    return Outcome::Dies;  // its side: blocked and carried off
                }
                if (o.type == 6 && !huge) {
                    return Outcome::Dies;
                }
                if (huge && o.type != 8) {
                    continue;  // smashed
                }
                if (fromAbove && o.type != 9 && o.type != 10) {
                    if (bounces >= 3) {
                        return Outcome::Lands;
                    }
                    // Springs launch, obstacles bounce: the flight goes on from the top.
                    ++bounces;
                    feet = o.top;
                    vy = jumpSpeed * (o.type == 8 ? 1.3f : 0.8f);
                    airJumpAt = 0;
                    break;
                }
                return Outcome::Dies;
            }
        }
        return Outcome::Airborne;
    }

    // Frames the hero can keep running on the ground at `feet` with a body `height` tall (half
    // of it while sliding) before something goes wrong; `frames` when nothing does.
    int runSafely(float feet, float height, int frames) const {
        for (int i = 1; i <= frames; ++i) {
            const float shift = speed * kStep * static_cast<float>(i);
            bool supported = false;
            for (const Solid& o : solids) {
                const float left = o.left - shift * o.speedScale;
                const float right = o.right - shift * o.speedScale;
                if (right < heroLeft || left > heroLeft + heroWidth) {
                    continue;
                }
                if (isRoad(o.type) && std::fabs(o.top - feet) < 6.0f) {
                    supported = true;
                    continue;
                }
                const bool overlaps = o.bottom < feet + height - 2.0f && o.top > feet + 2.0f;
                // A giant smashes what stands in its way, but not springs or steps up.
                if (overlaps && !(huge && o.type != 8 && !isRoad(o.type))) {
                    return i;
                }
            }
            if (!supported) {
                // Off the end of a road: what follows is a fall.
                return fly(feet, 0.0f, 0, 0.0f, 90) == Outcome::Lands ? frames : i;
            }
        }
        return frames;
    }
};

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

void Bot::gatherTapTargets(engine::Node* node) {
    if (!node->isVisible()) {
        return;
    }
    if (tapTargetCount_ == tapTargets_.size()) {
        tapTargets_.emplace_back();
    }
    TapTarget& target = tapTargets_[tapTargetCount_];
    if (tappable(node, target.picture)) {
        target.node = node;
        ++tapTargetCount_;
    }
    for (engine::Node* child : node->getChildren()) {
        gatherTapTargets(child);
    }
}

engine::Node* Bot::findTappable(std::string_view key) {
    if (!tapTargetsGathered_) {
        tapTargetsGathered_ = true;
        tapTargetCount_ = 0;
        if (engine::Scene* scene = engine::Stage::instance().getRunningScene()) {
            gatherTapTargets(scene);
        }
    }
    // The last drawn of the matches: the one on top.
    for (std::size_t i = tapTargetCount_; i-- > 0;) {
        const TapTarget& target = tapTargets_[i];
        if (target.node->getName() == key ||
            (!target.picture.empty() && endsWith(target.picture, key))) {
            return target.node;
        }
    }
    return nullptr;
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
    // Every look sees the screen afresh: the last frame may have changed it.
    tapTargetsGathered_ = false;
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
    // The next run is a new one even where its layer reuses this one's memory.
    currentRun_ = nullptr;
    releaseAll(session);
    useMenus(session);
}

// Dialogs over any screen: the ones that only need closing or confirming.
bool Bot::tapDialogs(Session& session) {
    // The tutorial's copies of the taught buttons close its tips (the guide then acts itself).
    for (const char* key :
         {"btn_close", "share_button/btn_ok.png", "count/count_an.png", "game/game_ty.png",
          "game/game_hx.png", "new/new_tools_1.png", "new/new_tools_2.png"}) {
        if (tapNode(session, findTappable(key))) {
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
    if (tapNode(session, findTappable("btn_buy"))) {
        return;
    }
    if (tapDialogs(session)) {
        return;
    }
    // Loading scene: its start button.
    if (tapNode(session, findTappable("brevola/btn_home_start.png"))) {
        return;
    }
    const int gold = VXGameSave::getDataById(StoreId::kGold);
    // Pre-run scene: start when a heart is there to spend (otherwise wait for one); a bounty
    // run it cannot pay for goes back to choose another mode.
    if (engine::Node* start = findTappable("btn_start")) {
        if (g_nCurMode == 2 && gold < kBountyEntryFee) {
            tapNode(session, findTappable("btn_back"));
        } else if (LIFE > 0) {
            tapNode(session, start);
        }
        return;
    }
    // Start menu: the chosen mode's button, once it is unlocked or can be; normal mode else.
    int mode = std::clamp(config_.mode, 0, 2);
    if (mode > 0) {
        const bool unlocked = VXGameSave::getDataById(StoreId::kModeUnlockedFirst + mode) == 1;
        const int price = mode == 1 ? 3000 : 5000;
        const int fee = mode == 2 ? kBountyEntryFee : 0;
        if ((!unlocked && gold < price) || (unlocked && gold < fee)) {
            mode = 0;
        }
    }
    tapNode(session, findTappable("btn_mode_" + std::to_string(mode + 1)));
}

void Bot::playRun(Session& session, VXControlLayer* control) {
    VXActor* actor = control->getActor();
    VXMapLayer* map = control->getMapLayer();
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
        engine::Node* ok = findTappable("share_button/btn_ok.png");
        engine::Node* cancel = findTappable("share_button/btn_cancel.png");
        if (ok != nullptr && cancel != nullptr) {
            if (revive) {
                ++revivalsThisRun_;
            }
            tapNode(session, revive ? ok : cancel);
            deadSince_ = 0;
            return;
        }
        tapNode(session, findTappable("count/count_an.png"));
        return;
    }
    deadSince_ = 0;
    // Dialogs in a run (tutorial tips, bounty rules and rewards) pause it; only then is the
    // scene worth searching for their buttons.
    if (control->isPaused) {
        releaseAll(session);
        if (frame >= quietUntil_) {
            tapDialogs(session);
        }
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
    const float speed = std::max(map->getSpeed(), 1.0f);

    const engine::Vec2 jumpAt = touchPointOf(control->jumpButton);
    const engine::Vec2 slideAt = touchPointOf(control->slideButton);
    if (jumpHeld_) {
        jumpHeld_ = false;
        release(session, kJumpFinger);
    }
    const bool onLand = actor->getIsOnLand();
    const bool sliding = actor->getActorState() == 6;
    // Sliding shrinks the body and can lose the ground for a frame; judge from where it stood.
    if (onLand && !sliding) {
        groundFeet_ = feet;
    }
    // The bot's own buffer, so looking ahead allocates nothing once it has grown.
    solids_.clear();
    Planner plan(solids_);
    plan.heroLeft = heroLeft;
    plan.heroWidth = hero.size.width;
    plan.heroHeight = standHeight_;
    plan.speed = speed;
    plan.gravity = std::max(actor->getActorGravity(), 1.0f);
    plan.huge = actor->getIsHuge();
    plan.jumpSpeed = static_cast<float>(actor->getBaseJumpHigh());
    for (VXBox* box : *map->getBoxArray()) {
        if (box == nullptr || box->getIsRemove() || box->getIsPervious()) {
            continue;
        }
        const engine::Rect r = box->getBoxRect();
        const float scale = box->getType() == 7 ? std::max(box->getSpeedScale(), 1.0f) : 1.0f;
        if (r.origin.x > heroRight + speed * scale * 1.6f ||
            r.origin.x + r.size.width < heroLeft - 10.0f) {
            continue;
        }
        solids_.push_back({r.origin.x, r.origin.x + r.size.width, r.origin.y,
                           r.origin.y + r.size.height, box->getType(), scale});
    }
    const float base = static_cast<float>(actor->getBaseJumpHigh());
    const int jumpsUsed = actor->getJumpCount();
    const int jumpsLeft = actor->getMaxJumpTimes() - jumpsUsed;
    // Whether a jump now (then perhaps one air jump) ends on something to stand on.
    const auto jumpWorks = [&](float startSpeed, int airJumpsLeft) {
        if (plan.fly(feet, startSpeed, 0, 0.0f, 90) == Outcome::Lands) {
            return true;
        }
        if (airJumpsLeft <= 0) {
            return false;
        }
        const float second = startSpeed - 50.0f;
        for (int at = 8; at <= 40; at += 4) {
            if (plan.fly(feet, startSpeed, at, second, 100) == Outcome::Lands) {
                return true;
            }
        }
        return false;
    };
    const float ground = sliding ? groundFeet_ : feet;
    constexpr int kHorizon = 45;
    bool jump = false;
    bool slide = false;
    if (onLand || sliding) {
        const int standing = plan.runSafely(ground, standHeight_, kHorizon);
        if (standing < kHorizon) {
            const int low = plan.runSafely(ground, standHeight_ * 0.5f, kHorizon);
            // Under a bar or a plane a slide goes on as long as standing would hit it.
            if (low > standing && (low == kHorizon || low > 20 || sliding)) {
                slide = true;
            } else {
                // Trouble ahead: jump once a jump gets over it, or at the last moment anyway.
                jump = jumpWorks(base - 50.0f * static_cast<float>(jumpsUsed), jumpsLeft - 1) ||
                       standing <= 3;
            }
        }
    } else if (jumpsLeft > 0 && frame > lastJumpFrame_ + 8) {
        const float vy = actor->getSpeed();
        const Outcome ahead = plan.fly(feet, vy, 0, 0.0f, 90);
        if (ahead == Outcome::Dies) {
            const float air = base - 50.0f * static_cast<float>(jumpsUsed);
            // An air jump now if it saves the hero; otherwise wait while falling is still safe.
            jump = plan.fly(feet, air, 0, 0.0f, 90) != Outcome::Dies || vy < -600.0f;
        }
    }
    if (slide) {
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
        if (prop != nullptr && prop->isShownAllTheWayUp() && (owned > 0 || free)) {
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

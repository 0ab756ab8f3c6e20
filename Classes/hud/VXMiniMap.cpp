/*
 * Builds a frame picture, a progress bar and a percentage label, and keeps bar and label in step
 * with one float, powerPercent. Creation runs initValues before initUI, because the bar and the
 * label take their first state from that value. Later changes come in through updatePowerBar,
 * which clamps the value, moves the bar and rewrites the text when the whole percent differs.
 */
#include "VXMiniMap.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/Finite.h"
#include "engine/Services.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"

namespace {
// The character map of the read-out: cells of 19 × 21 starting at the full stop.
constexpr float kGlyphWidth = 19.0f;
constexpr float kGlyphHeight = 21.0f;
constexpr uint32_t kFirstGlyph = 46;

std::string percentText(float percent) {
    // The fraction is dropped, so 57.9 gives "57/". The slash is code 47, the cell right after the
    // full stop, and the digits follow it in the map.
    return std::to_string(engine::saturatingInt(percent)) + "/";
}
}  // namespace

VXMiniMap* VXMiniMap::create() {
    return engine::createAutoreleased<VXMiniMap>();
}

bool VXMiniMap::init() {
    if (!engine::Layer::init()) {
        return false;
    }
    initValues();
    initUI();
    return true;
}

void VXMiniMap::initValues() {
    powerPercent = 0.0f;
}

void VXMiniMap::initUI() {
    const float h = engine::Stage::instance().getVisibleSize().height;

    if (auto* frame = engine::Sprite::create("game/game_jdt.png")) {
        frame->setPosition(394.0f, h - 431.0f);
        addChild(frame, 0);
    }
    powerBar = engine::ProgressBar::create(engine::Sprite::create("game/game_jdt1.png"));
    if (powerBar != nullptr) {
        powerBar->setMidpoint(engine::Vec2(0.0f, 0.0f));
        powerBar->setBarChangeRate(engine::Vec2(1.0f, 0.0f));
        powerBar->setPercentage(powerPercent);
        powerBar->setPosition(420.0f, h - 438.0f);
        addChild(powerBar, 0);
    }
    shownPercent_ = engine::saturatingInt(powerPercent);
    powerLabel = engine::CharMapLabel::create(percentText(powerPercent), "game/hero.png",
                                              kGlyphWidth, kGlyphHeight, kFirstGlyph);
    if (powerLabel != nullptr) {
        powerLabel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        powerLabel->setPosition(410.0f, h - 438.0f);
        addChild(powerLabel, 0);
    }
}

void VXMiniMap::updatePowerBar(float delta) {
    // Comparisons with NaN are false, so it would slip past both limits below and stay in the sum
    // for good.
    if (!std::isfinite(delta)) {
        engine::log("power bar: change %f ignored", static_cast<double>(delta));
        return;
    }
    powerPercent += delta;
    // At 95 a change of 10 is held at 100, and a following change of -10 gives 90: the excess is
    // not remembered.
    if (powerPercent < 0.0f) {
        powerPercent = 0.0f;
    } else if (powerPercent > 100.0f) {
        powerPercent = 100.0f;
    }
    if (powerBar != nullptr) {
        powerBar->setPercentage(powerPercent);
    }
    const int percent = engine::saturatingInt(powerPercent);
    // Going from 41.2 to 41.9 moves the bar but leaves the label alone.
    if (powerLabel != nullptr && percent != shownPercent_) {
        shownPercent_ = percent;
        powerLabel->setString(percentText(powerPercent));
    }
}

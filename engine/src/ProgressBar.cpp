/*
 * Shows part of a sprite's picture according to a percentage, and supplies two timed actions that
 * change that percentage. visibleRect() works out the shown share of the content rectangle; draw()
 * intersects it with the area the picture covers and issues one quad with the matching cut of the
 * texture. The actions look up their bar when they start and write through setPercentage(), which
 * keeps the value within 0 to 100.
 */
#include "engine/ProgressBar.h"

#include <algorithm>
#include <cmath>

#include "engine/PortableMath.h"
#include "engine/Render.h"
#include "engine/Services.h"

namespace engine {

namespace {

constexpr const char* kTag = "progress";

// NaN needs its own test because std::clamp would hand it back unchanged.
float unit(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

float percent(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 100.0f);
}

// Rectangles that merely touch or lie apart give a size of zero, not a negative one; draw() then
// skips the quad.
Rect intersection(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.minX(), b.minX());
    const float y0 = std::max(a.minY(), b.minY());
    const float x1 = std::min(a.maxX(), b.maxX());
    const float y1 = std::min(a.maxY(), b.maxY());
    if (x1 <= x0 || y1 <= y0) {
        return Rect(x0, y0, 0.0f, 0.0f);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

ProgressBar* barOf(Node* target, const char* action) {
    auto* bar = nodeCast<ProgressBar>(target);
    if (target != nullptr && bar == nullptr) {
        logWith(LogLevel::Warning, kTag, "%s runs on a node that is no progress bar", action);
    }
    return bar;
}

}  // namespace

// ---- ProgressBar ------------------------------------------------------------------------------

ProgressBar* ProgressBar::create(Sprite* sprite) {
    if (sprite == nullptr) {
        logWith(LogLevel::Error, kTag, "progress bar not made: no sprite");
        return nullptr;
    }
    return createAutoreleased<ProgressBar>(sprite);
}

bool ProgressBar::init(Sprite* sprite) {
    if (sprite == nullptr) {
        return false;
    }
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setSprite(sprite);
    return true;
}

// The bar takes over the sprite's size at this moment; a later change of the sprite's size is not
// followed until a sprite is set again.
void ProgressBar::setSprite(Sprite* sprite) {
    if (sprite == nullptr) {
        logWith(LogLevel::Warning, kTag, "progress bar: a null sprite was ignored");
        return;
    }
    sprite_ = sprite;
    setContentSize(sprite->getContentSize());
}

void ProgressBar::setPercentage(float percentage) {
    percentage_ = percent(percentage);
}

void ProgressBar::setMidpoint(const Vec2& midpoint) {
    midpoint_ = Vec2(unit(midpoint.x), unit(midpoint.y));
}

void ProgressBar::setBarChangeRate(const Vec2& rate) {
    rate_ = Vec2(unit(rate.x), unit(rate.y));
}

// A rate of 0 keeps an axis at full size and 1 lets it follow the percentage. At 25 percent, 200
// wide with rate (1, 0), the strip is 50 wide and full height; midpoint x 0 puts it at 0, 0.5 at
// 75 and 1 at 150.
Rect ProgressBar::visibleRect() const {
    const float p = percentage_ / 100.0f;
    const float shareX = p * rate_.x + (1.0f - rate_.x);
    const float shareY = p * rate_.y + (1.0f - rate_.y);
    const Size size = getContentSize();
    return Rect(midpoint_.x * (1.0f - shareX) * size.width,
                midpoint_.y * (1.0f - shareY) * size.height, shareX * size.width,
                shareY * size.height);
}

void ProgressBar::draw(DrawList& list, const Transform& transform, float opacity) {
    if (!sprite_ || sprite_->getTexture() == nullptr) {
        return;
    }
    const Sprite& sprite = *sprite_;
    const Rect rect = sprite.getTextureRect();
    bool rotated = false;
    Vec2 trim;
    // The frame's rotation and offset apply only while the sprite still shows that frame's
    // rectangle; with another texture rectangle they would misplace the picture.
    if (const SpriteFrame* frame = sprite.getSpriteFrame();
        frame != nullptr && frame->rect() == rect) {
        rotated = frame->isRotated();
        trim = frame->offset();
    }
    // Where the sprite would draw its (possibly trimmed) picture inside the content rectangle.
    const Size content = getContentSize();
    const Rect drawn((content.width - rect.size.width) / 2.0f + trim.x,
                     (content.height - rect.size.height) / 2.0f + trim.y, rect.size.width,
                     rect.size.height);
    const Rect shown = intersection(visibleRect(), drawn);
    if (shown.size.width <= 0.0f || shown.size.height <= 0.0f) {
        return;
    }
    // The same part of the upright picture, measured from its top left corner.
    const float left = shown.minX() - drawn.minX();
    const float top = drawn.maxY() - shown.maxY();
    Rect cut;
    // For a rotated picture rect holds the upright size. With an upright height of 30, the top 10
    // rows give an x offset of 30 - 0 - 10 = 20, the right end of the stored area.
    if (rotated) {
        // Stored a quarter turn clockwise: upright rows run across from the right, columns down.
        cut = Rect(rect.origin.x + (rect.size.height - top - shown.size.height),
                   rect.origin.y + left, shown.size.width, shown.size.height);
    } else {
        cut = Rect(rect.origin.x + left, rect.origin.y + top, shown.size.width, shown.size.height);
    }

    DrawCommand& cmd = list.next();
    cmd.kind = DrawCommand::Kind::Quad;
    cmd.transform = transform * Transform::translation(shown.minX(), shown.minY());
    cmd.size = shown.size;
    const Color3& c = sprite.getColor();
    const float alpha = opacity * static_cast<float>(sprite.getOpacity()) / 255.0f;
    cmd.color =
        Color4{c.r, c.g, c.b, static_cast<uint8_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f)};
    cmd.texture = sprite.getTexture()->path();
    cmd.textureRect = cut;
    cmd.rotated = rotated;
}

// ---- actions ----------------------------------------------------------------------------------

bool ProgressTo::init(float duration, float percentage) {
    // Not limited to 100 here; setPercentage() clamps at each update, so a run from 0 to 150
    // stands at 100 from t = 2/3 on.
    to_ = std::isnan(percentage) ? 0.0f : percentage;
    return initWithDuration(duration);
}

void ProgressTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    bar_ = barOf(target, "ProgressTo");
    // Read at the start, not at init, so the action continues from whatever the bar shows by then.
    // On a node that is no bar, update() has no effect.
    from_ = bar_ != nullptr ? bar_->getPercentage() : 0.0f;
}

void ProgressTo::update(float t) {
    if (target_ != nullptr && bar_ != nullptr) {
        bar_->setPercentage(portable::lerp(from_, to_, t));
    }
}

bool ProgressFromTo::init(float duration, float from, float to) {
    from_ = std::isnan(from) ? 0.0f : from;
    to_ = std::isnan(to) ? 0.0f : to;
    return initWithDuration(duration);
}

// Leaves from_ as init set it, so the bar's current percentage is ignored.
void ProgressFromTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    bar_ = barOf(target, "ProgressFromTo");
}

void ProgressFromTo::update(float t) {
    if (target_ != nullptr && bar_ != nullptr) {
        bar_->setPercentage(portable::lerp(from_, to_, t));
    }
}

}  // namespace engine

/*
 * Builds sprites from an image file, a texture, a frame object or a frame name, and turns each
 * into one textured quad when drawn. The factories that take a picture run an init method and hand
 * back an autoreleased sprite, or null when the picture cannot be had, so a caller that keeps the
 * sprite must retain it. Both kinds of source end in the same state: a texture, a rectangle inside
 * it, a rotation flag, a trim offset and the content size. That state is what draw reads, and a
 * sprite without a texture adds nothing to the draw list.
 */
#include "engine/Sprite.h"

#include "engine/Render.h"
#include "engine/Services.h"

namespace engine {

Sprite* Sprite::create() {
    return createAutoreleased<Sprite>();
}

Sprite* Sprite::create(const std::string& file) {
    Sprite* s = new (std::nothrow) Sprite();
    if (s == nullptr) {
        return nullptr;
    }
    if (!s->initWithFile(file)) {
        // The sprite still holds its creation reference here, since autorelease has not run, so it
        // must be given up by hand.
        s->release();
        return nullptr;
    }
    s->autorelease();
    return s;
}

Sprite* Sprite::create(const std::string& file, const Rect& rect) {
    Sprite* s = new (std::nothrow) Sprite();
    if (s == nullptr) {
        return nullptr;
    }
    if (!s->initWithFile(file, rect)) {
        s->release();
        return nullptr;
    }
    s->autorelease();
    return s;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    SpriteFrame* frame = FrameLibrary::instance().frame(frameName);
    if (frame == nullptr) {
        return nullptr;
    }
    Sprite* s = createWithSpriteFrame(frame);
    if (s != nullptr) {
        // Initialisation sees only the frame object, so the name has to be recorded separately.
        s->frameName_ = frameName;
    }
    return s;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    if (frame == nullptr) {
        return nullptr;
    }
    Sprite* s = new (std::nothrow) Sprite();
    if (s == nullptr) {
        return nullptr;
    }
    s->initWithSpriteFrame(frame);
    s->autorelease();
    return s;
}

Sprite* Sprite::createWithTexture(Texture* texture) {
    if (texture == nullptr) {
        return nullptr;
    }
    Sprite* s = new (std::nothrow) Sprite();
    if (s == nullptr) {
        return nullptr;
    }
    s->initWithTexture(texture);
    s->autorelease();
    return s;
}

bool Sprite::init() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

bool Sprite::initWithFile(const std::string& file) {
    init();
    Texture* texture = TextureLibrary::instance().load(file);
    if (texture == nullptr) {
        return false;
    }
    return initWithTexture(texture);
}

bool Sprite::initWithFile(const std::string& file, const Rect& rect) {
    if (!initWithFile(file)) {
        return false;
    }
    // The call above selected the whole texture; this narrows it and resizes the sprite to match.
    setTextureRect(rect);
    return true;
}

// Drops everything left from an earlier sprite frame. The texture must not be null, because its
// size is read here; callers check first.
bool Sprite::initWithTexture(Texture* texture) {
    init();
    texture_ = texture;
    frame_.reset();
    frameName_.clear();
    rotated_ = false;
    trimOffset_ = {};
    setTextureRect(Rect(Vec2(0, 0), texture->contentSize()));
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    init();
    setSpriteFrame(frame);
    return frame != nullptr;
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (frame == nullptr) {
        return;
    }
    frame_ = frame;
    texture_ = frame->texture();
    rect_ = frame->rect();
    rotated_ = frame->isRotated();
    trimOffset_ = frame->offset();
    // Content size is that of the untrimmed picture, so frames trimmed differently still line up
    // in an animation.
    setContentSize(frame->originalSize());
}

void Sprite::setSpriteFrame(const std::string& frameName) {
    // An unknown name leaves both the current picture and its name as they were.
    if (SpriteFrame* frame = FrameLibrary::instance().frame(frameName)) {
        setSpriteFrame(frame);
        frameName_ = frameName;
    }
}

void Sprite::showFrame(const std::string& frameName) {
    setSpriteFrame(frameName);
}

bool Sprite::setTexture(const std::string& file) {
    return setTexture(TextureLibrary::instance().load(file));
}

bool Sprite::setTexture(Texture* texture) {
    if (texture == nullptr) {
        return false;
    }
    // initWithTexture runs init, which centres the anchor again, so the caller's anchor is saved
    // and put back.
    const Vec2 anchor = getAnchorPoint();
    initWithTexture(texture);
    setAnchorPoint(anchor);
    return true;
}

void Sprite::setTextureRect(const Rect& rect) {
    rect_ = rect;
    trimOffset_ = {};
    setContentSize(rect.size);
}

void Sprite::draw(DrawList& list, const Transform& transform, float opacity) {
    if (!texture_ || rect_.size.width <= 0.0f || rect_.size.height <= 0.0f) {
        return;
    }
    const Size content = getContentSize();
    // A trimmed frame covers only its part of the untrimmed picture.
    const float x = (content.width - rect_.size.width) / 2.0f + trimOffset_.x;
    // With content 100 by 80, a rectangle of 60 by 40 and a trim offset of (5, -3), the quad
    // starts at x = 20 + 5 = 25 and y = 20 - 3 = 17.
    const float y = (content.height - rect_.size.height) / 2.0f + trimOffset_.y;
    Transform t = transform;
    if (flippedX_ || flippedY_) {
        // Scaling by -1 mirrors about the origin, so the translation brings the picture back over
        // its own area. At content width 100, a quad from 25 to 85 lands at 15 to 75, which
        // mirrors the trim offset too.
        t = t *
            Transform::translation(flippedX_ ? content.width : 0.0f,
                                   flippedY_ ? content.height : 0.0f) *
            Transform::scaling(flippedX_ ? -1.0f : 1.0f, flippedY_ ? -1.0f : 1.0f);
    }
    DrawCommand& cmd = list.next();
    cmd.kind = DrawCommand::Kind::Quad;
    cmd.transform = t * Transform::translation(x, y);
    cmd.size = rect_.size;
    const Color3& c = getColor();
    // Adding 0.5 rounds to nearest: opacity 0.5 gives 128, and 1.0 gives 255.5, cut to 255.
    cmd.color = Color4{c.r, c.g, c.b, static_cast<uint8_t>(opacity * 255.0f + 0.5f)};
    cmd.texture = texture_->path();
    cmd.textureRect = rect_;
    cmd.rotated = rotated_;
    cmd.additive = additive_;
}

}  // namespace engine

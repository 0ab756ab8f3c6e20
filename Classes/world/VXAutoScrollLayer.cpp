#include "world/VXAutoScrollLayer.h"

#include <new>

#include "engine/Finite.h"
#include "engine/Services.h"
#include "engine/SpriteFrames.h"
#include "engine/Texture.h"

VXAutoScrollLayer* VXAutoScrollLayer::create(const std::string& fileName,
                                             const engine::Vec2& picturePos) {
    auto* strip = new (std::nothrow) VXAutoScrollLayer();
    if (strip == nullptr) {
        return nullptr;
    }
    strip->setFileName(fileName);
    strip->setPicturePos(picturePos);
    if (!strip->initStrip()) {
        strip->release();
        return nullptr;
    }
    strip->autorelease();
    return strip;
}

bool VXAutoScrollLayer::initStrip() {
    if (!engine::Layer::init()) {
        return false;
    }
    moveDirection_ = -1;
    speed_ = 2.0f;
    aimPos_ = engine::Vec2();
    backPos_ = engine::Vec2();
    picture_ = engine::Sprite::create(fileName_);
    if (picture_ == nullptr) {
        return false;
    }
    picture_->setPosition(picturePos_);
    addChild(picture_);
    scheduleUpdate();
    return true;
}

void VXAutoScrollLayer::update(float dt) {
    // A step that is no number would leave the strip where no wrap finds it, and its band gone
    // for the run; a place that is none already starts over from the back position.
    const float move = engine::finiteOr(speed_ * engine::usableSeconds(dt), 0.0f);
    const float x = engine::finiteOr(getPositionX() + move, backPos_.x);
    setPositionX(x);
    // Keeping the overshoot keeps the band seamless whatever the frame time.
    const float overshoot = x - aimPos_.x;
    if (overshoot <= 0.0f) {
        setPosition(backPos_ + engine::Vec2(overshoot, 0.0f));
    }
}

void VXAutoScrollLayer::changeView(const std::string& fileName) {
    if (picture_ == nullptr) {
        return;
    }
    engine::Texture* texture = engine::TextureLibrary::instance().load(fileName);
    if (texture == nullptr) {
        return;  // the texture library has logged the missing file; the old picture stays
    }
    const engine::Size size = picture_->getContentSize();
    engine::SpriteFrame* frame =
        engine::SpriteFrame::create(texture, engine::Rect(0.0f, 0.0f, size.width, size.height));
    if (frame == nullptr) {
        engine::log("VXAutoScrollLayer: %s is smaller than the strip's picture; kept the old one",
                    fileName.c_str());
        return;
    }
    picture_->setSpriteFrame(frame);
}

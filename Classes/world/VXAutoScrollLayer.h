#pragma once
// One parallax strip: a layer showing one picture that moves itself sideways at a constant speed
// and jumps back by a fixed distance whenever it has passed its aim, keeping the overshoot so a
// pair of strips one screen apart makes a seamless band.

#include <string>

#include "engine/Node.h"
#include "engine/Sprite.h"

class VXAutoScrollLayer : public engine::Layer {
  public:
    // A strip showing the picture file `fileName` at `picturePos`; nullptr when the picture
    // cannot be loaded.
    static VXAutoScrollLayer* create(const std::string& fileName, const engine::Vec2& picturePos);
    using engine::Layer::init;
    bool initStrip();

    // ---- properties, in their fixed order -------------------------------------------------
    virtual const std::string& getFileName() const { return fileName_; }
    virtual void setFileName(const std::string& name) { fileName_ = name; }
    virtual float getSpeed() const { return speed_; }
    virtual void setSpeed(float speed) { speed_ = speed; }
    virtual int getMoveDirection() const { return moveDirection_; }
    virtual void setMoveDirection(int direction) { moveDirection_ = direction; }
    virtual const engine::Vec2& getPicturePos() const { return picturePos_; }
    virtual void setPicturePos(const engine::Vec2& pos) { picturePos_ = pos; }
    virtual const engine::Vec2& getAimPos() const { return aimPos_; }
    virtual void setAimPos(const engine::Vec2& pos) { aimPos_ = pos; }
    virtual const engine::Vec2& getBackPos() const { return backPos_; }
    virtual void setBackPos(const engine::Vec2& pos) { backPos_ = pos; }

    void update(float dt) override;
    // Shows another picture file in the same size and place; the file name kept is unchanged.
    void changeView(const std::string& fileName);

    engine::Sprite* getPicture() const { return picture_; }

    VXAutoScrollLayer() = default;

  protected:
    ~VXAutoScrollLayer() override = default;

  private:
    engine::Sprite* picture_ = nullptr;
    std::string fileName_;
    float speed_ = 2.0f;
    int moveDirection_ = -1;
    engine::Vec2 picturePos_;
    engine::Vec2 aimPos_;
    engine::Vec2 backPos_;
};

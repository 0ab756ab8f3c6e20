#pragma once
// A picture on screen: a whole texture, a part of one, or a sprite frame from a sheet.
// Its content size is the picture's size (the untrimmed size for trimmed frames) and its anchor
// is the centre.

#include <string>

#include "engine/Actions.h"
#include "engine/Node.h"
#include "engine/SpriteFrames.h"
#include "engine/Texture.h"

namespace engine {

class Sprite : public Node, public FrameDisplay {
  public:
    // An empty sprite: no picture, size 0 (useful as a holder or before a frame is set).
    static Sprite* create();
    // From a picture file found through the search paths; nullptr (logged) when it is missing.
    static Sprite* create(const std::string& file);
    // A part of a picture file, in texture pixels (origin top left).
    static Sprite* create(const std::string& file, const Rect& rect);
    // From a frame of a loaded sheet; nullptr when the frame library does not know the name (the
    // library logs "Invalid spriteFrameName: NAME").
    static Sprite* createWithSpriteFrameName(const std::string& frameName);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithTexture(Texture* texture);

    bool init() override;
    bool initWithFile(const std::string& file);
    bool initWithFile(const std::string& file, const Rect& rect);
    bool initWithSpriteFrame(SpriteFrame* frame);
    bool initWithTexture(Texture* texture);

    // Shows another frame; the content size follows it. A null frame is ignored.
    void setSpriteFrame(SpriteFrame* frame);
    // Looks the frame up in the frame library; an unknown name leaves the sprite as it was.
    void setSpriteFrame(const std::string& frameName);
    SpriteFrame* getSpriteFrame() const { return frame_.get(); }
    Texture* getTexture() const { return texture_.get(); }
    // Replaces the picture with a whole texture file; a missing file leaves the sprite as it was.
    bool setTexture(const std::string& file);
    // The same with a texture already loaded; null leaves the sprite as it was.
    bool setTexture(Texture* texture);

    // The part of the texture shown, in texture pixels; the content size becomes its size.
    void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const { return rect_; }

    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }

    // Draws its colours added onto what is below (glows).
    void setAdditive(bool additive) { additive_ = additive; }

    // FrameDisplay: frame animations show frames by name.
    void showFrame(const std::string& frameName) override;
    std::string currentFrameName() const override { return frameName_; }

    void draw(DrawList& list, const Transform& transform, float opacity) override;

    static constexpr NodeKind kKind = NodeKind::Sprite;
    Sprite() { addKind(kKind); }

  protected:
    ~Sprite() override = default;

  private:
    RefPtr<Texture> texture_;
    RefPtr<SpriteFrame> frame_;
    std::string frameName_;  // "" unless shown from a named frame
    Rect rect_;              // texture pixels shown; {0,0,0,0} for an empty sprite
    bool rotated_ = false;   // the shown part is stored turned a quarter clockwise
    Vec2 trimOffset_;        // centre of the trimmed part relative to the untrimmed centre
    bool flippedX_ = false;
    bool flippedY_ = false;
    bool additive_ = false;
};

}  // namespace engine

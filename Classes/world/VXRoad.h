#pragma once
// One platform of the track: a left cap, a number of middle tiles and a right cap at one of three
// heights. A road is a box of type 1 (normal), 3 (gold area) or 2 (the invisible marker the map
// uses for the width and place of a gap; it is never built, shown or put on the track).
//
// The road node is a fully transparent sprite; only its tiles, its children, are seen. Opacity
// passes down the tree, so the road hands its parent's opacity to the tiles instead of its own.
// Its content size is the tile row but 15 px lower, so the top of the tile art stands above the
// surface the hero walks on.

#include "world/VXBox.h"

class VXRoad : public VXBox {
  public:
    // A road of `type` on the frame "TileMap_0_0.png"; nullptr (logged) when the frame is
    // missing.
    static VXRoad* createRoad(int type);
    static VXRoad* createWithSpriteFrame(engine::SpriteFrame* frame, int type);

    // ---- properties, in their fixed order, after the box's --------------------------------
    virtual int getRoadLength() const { return roadLength_; }
    virtual void setRoadLength(int length) { roadLength_ = length; }
    virtual int getHight() const { return hight_; }
    virtual void setHight(int hight) { hight_ = hight; }
    virtual int getLengthLine() const { return lengthLine_; }
    virtual void setLengthLine(int length) { lengthLine_ = length; }
    virtual int getHightLine() const { return hightLine_; }
    virtual void setHightLine(int line) { hightLine_ = line; }
    virtual bool getIsCanStand() const { return isCanStand_; }
    virtual void setIsCanStand(bool on) { isCanStand_ = on; }

    // Builds a visible road of `roadLength` middle tiles at height index `hight` (0..2); the
    // caller then places it with its top edge on getHightLine().
    void initRoad(int type, int roadLength, int hight);
    // The tile row of the current type and length.
    void initRoad();
    // The tile prefix of a road type, or nullptr.
    static const char* getTypeName(int type);

    // (x - width / 2, y) and (x + width / 2, y): the ends at the centre height.
    engine::Vec2 getLeftPos() const;
    using VXBox::getRightPos;

    // Draws nothing of its own; the tiles draw at the opacity the road was given.
    void visit(engine::DrawList& list, const engine::Transform& parentTransform,
               float parentOpacity) override;

    VXRoad() = default;

  protected:
    ~VXRoad() override = default;

  private:
    int roadLength_ = 0;
    int hight_ = 0;
    int lengthLine_ = 0;
    int hightLine_ = 0;
    bool isCanStand_ = false;
};

#pragma once
// Where the game's picture (the 800 x 480 design area) sits in a window, and where a point of the
// window lands in touch space. The phone stretches the picture over its whole screen (exact
// fit, as the game is laid out); the desktop window keeps the picture's shape, with bars at the
// sides or at the top and bottom, and maps the mouse and fingers through the same fit.

#include "engine/Types.h"

namespace front {

struct PictureFit {
    // The picture's rectangle in window pixels (y down).
    int x = 0;
    int y = 0;
    int width = 800;
    int height = 480;

    // The whole window.
    static PictureFit stretched(int windowWidth, int windowHeight);
    // As large as the window allows with the picture's shape kept, centred.
    static PictureFit shapeKept(int windowWidth, int windowHeight, int pictureWidth,
                                int pictureHeight);

    // A window pixel (y down) in touch space (design points, y down). Points on the bars land
    // outside the design area, where nothing of the game is.
    engine::Vec2 toTouchSpace(float windowX, float windowY, engine::Size design) const;
};

}  // namespace front

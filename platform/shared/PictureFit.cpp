/*
 * Computes the rectangle a picture fills in a window and maps window points back through it. Both
 * fits keep width and height at 1 or more, so toTouchSpace() can divide by them.
 */
#include "PictureFit.h"

#include <algorithm>
#include <cmath>

namespace front {

PictureFit PictureFit::stretched(int windowWidth, int windowHeight) {
    return {0, 0, std::max(1, windowWidth), std::max(1, windowHeight)};
}

PictureFit PictureFit::shapeKept(int windowWidth, int windowHeight, int pictureWidth,
                                 int pictureHeight) {
    const int w = std::max(1, windowWidth);
    const int h = std::max(1, windowHeight);
    const int pw = std::max(1, pictureWidth);
    const int ph = std::max(1, pictureHeight);
    PictureFit fit;
    // Compared in whole numbers, so a window of the picture's own shape has no bar at all.
    if (static_cast<long long>(w) * ph <= static_cast<long long>(h) * pw) {
        // Width is the limit here. Adding half the divisor rounds to nearest: 800 x 480 in a 1000
        // x 700 window gives (480000 + 400) / 800 = 600, and y becomes 50.
        fit.width = w;
        fit.height = std::max(1, static_cast<int>((static_cast<long long>(w) * ph + pw / 2) / pw));
    } else {
        fit.height = h;
        fit.width = std::max(1, static_cast<int>((static_cast<long long>(h) * pw + ph / 2) / ph));
    }
    fit.x = (w - fit.width) / 2;
    fit.y = (h - fit.height) / 2;
    return fit;
}

// With that fit, window y 50 maps to 0 and y 20, on the bar, to -24.
engine::Vec2 PictureFit::toTouchSpace(float windowX, float windowY, engine::Size design) const {
    return {(windowX - static_cast<float>(x)) * design.width / static_cast<float>(width),
            (windowY - static_cast<float>(y)) * design.height / static_cast<float>(height)};
}

}  // namespace front

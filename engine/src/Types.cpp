/*
 * Builds, inverts and applies 2D affine transforms, in which a point maps to (a*x + c*y + tx, b*x
 * + d*y + ty).
 */
#include "engine/Types.h"

#include <algorithm>
#include <numbers>

#include "engine/PortableMath.h"

namespace engine {

// The angle is negated: 90 degrees gives r = -pi/2, so (1, 0) maps to about (0, -1).
Transform Transform::rotation(float degrees) {
    const float r = -degrees * std::numbers::pi_v<float> / 180.0f;
    const float cs = portable::cos(r);
    const float sn = portable::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
}

Transform Transform::inverse() const {
    const float det = a * d - b * c;
    if (det == 0.0f) {
        // A node scaled to zero has no inverse; map everything to its origin instead of NaN.
        return {0, 0, 0, 0, 0, 0};
    }
    const float ia = d / det;
    const float ib = -b / det;
    const float ic = -c / det;
    const float id = a / det;
    // The offset is undone in the inverted axes: a scale of 2 with tx = 10 gives ia = 0.5 and a
    // new tx of -5.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

// Any corner can become an extreme once turned or mirrored, so all four are mapped and their
// bounding box is returned.
Rect Transform::applyToRect(const Rect& r) const {
    const Vec2 p[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}),
                       apply({r.minX(), r.maxY()}), apply({r.maxX(), r.maxY()})};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Vec2& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace engine

#pragma once
// Small value types of the engine: plain data with free operators.

#include <cmath>
#include <cstdint>

namespace engine {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float px, float py) : x(px), y(py) {}

    float length() const { return std::sqrt(x * x + y * y); }
    float distance(const Vec2& o) const { return Vec2(x - o.x, y - o.y).length(); }
};

constexpr Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
constexpr Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
constexpr Vec2 operator-(Vec2 a) {
    return {-a.x, -a.y};
}
constexpr Vec2 operator*(Vec2 a, float s) {
    return {a.x * s, a.y * s};
}
constexpr Vec2 operator*(float s, Vec2 a) {
    return {a.x * s, a.y * s};
}
constexpr Vec2 operator/(Vec2 a, float s) {
    return {a.x / s, a.y / s};
}
constexpr Vec2& operator+=(Vec2& a, Vec2 b) {
    return a = a + b;
}
constexpr Vec2& operator-=(Vec2& a, Vec2 b) {
    return a = a - b;
}
constexpr bool operator==(Vec2 a, Vec2 b) {
    return a.x == b.x && a.y == b.y;
}

struct Size {
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
};

constexpr bool operator==(Size a, Size b) {
    return a.width == b.width && a.height == b.height;
}
constexpr Size operator*(Size a, float s) {
    return {a.width * s, a.height * s};
}

struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}

    constexpr float minX() const { return origin.x; }
    constexpr float maxX() const { return origin.x + size.width; }
    constexpr float midX() const { return origin.x + size.width / 2.0f; }
    constexpr float minY() const { return origin.y; }
    constexpr float maxY() const { return origin.y + size.height; }
    constexpr float midY() const { return origin.y + size.height / 2.0f; }

    // Edges count as inside, so a touch on the border of a button still hits it.
    constexpr bool containsPoint(Vec2 p) const {
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
    // Rectangles that only share an edge do not intersect.
    constexpr bool intersectsRect(const Rect& r) const {
        return !(maxX() < r.minX() || r.maxX() < minX() || maxY() < r.minY() || r.maxY() < minY());
    }
};

constexpr bool operator==(const Rect& a, const Rect& b) {
    return a.origin == b.origin && a.size == b.size;
}

struct Color3 {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
};
constexpr bool operator==(Color3 a, Color3 b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

struct Color4 {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
    uint8_t a = 255;
};
constexpr bool operator==(Color4 a, Color4 b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

namespace colors {
inline constexpr Color3 white{255, 255, 255};
inline constexpr Color3 black{0, 0, 0};
inline constexpr Color3 yellow{255, 255, 0};
inline constexpr Color3 red{255, 0, 0};
inline constexpr Color3 green{0, 255, 0};
}  // namespace colors

// A 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Transform {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;

    static constexpr Transform identity() { return {}; }
    static Transform translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Transform scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Positive degrees turn clockwise on screen, as a player expects of "rotate by 90".
    static Transform rotation(float degrees);

    constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Rect applyToRect(const Rect& r) const;
    Transform inverse() const;
};

// (m * n).apply(p) == m.apply(n.apply(p)). Inline: every node of every frame's walk pays one.
constexpr Transform operator*(const Transform& m, const Transform& n) {
    return {m.a * n.a + m.c * n.b, m.b * n.a + m.d * n.b,          m.a * n.c + m.c * n.d,
            m.b * n.c + m.d * n.d, m.a * n.tx + m.c * n.ty + m.tx, m.b * n.tx + m.d * n.ty + m.ty};
}

}  // namespace engine

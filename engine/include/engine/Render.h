#pragma once
// Drawing: visiting the running scene produces an ordered list of draw commands that a render
// backend (the desktop window, the headless offscreen renderer) turns into pixels. Nothing here
// needs a GPU.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/Types.h"

namespace engine {

// Bitmap-font text, particles and progress bars all arrive as quads; only system-font text needs
// a font rasteriser in the backend.
// A field added here is also reset in `DrawList::next`, which reuses earlier frames' commands.
struct DrawCommand {
    enum class Kind { Quad, Text, Rect };
    Kind kind = Kind::Rect;
    // Maps the unit content rectangle (0, 0)-(width, height) of the node to world space.
    Transform transform;
    Size size;             // the node's content size
    Color4 color;          // tint and final opacity (a)
    std::string texture;   // full path of the texture, for quads and bitmap text
    Rect textureRect;      // pixels in the texture, for quads
    bool rotated = false;  // the frame is stored turned 90 degrees in its sheet
    std::string text;      // for text: UTF-8
    std::string font;      // for text: system font name ("arial" and the like)
    float fontSize = 0.0f;
    // For text: where the line sits in the content rectangle (0 left, 1 centre, 2 right).
    int horizontalAlign = 0;
    // Particles glow: their colours add to what is below instead of covering it.
    bool additive = false;
};

// The list keeps the commands of earlier frames as spare slots, strings and all, so a frame of
// the same scene fills it without touching the heap.
class DrawList {
  public:
    // A fresh command at the end of the list, every field at its default. Fill it before asking
    // for the next one: a later call may move the commands.
    DrawCommand& next();
    void add(DrawCommand command) { next() = std::move(command); }
    std::span<const DrawCommand> commands() const { return {slots_.data(), size_}; }
    // Empties the list; the slots stay for the next frame.
    void clear() { size_ = 0; }
    std::size_t size() const { return size_; }

  private:
    // The first `size_` are this frame's commands, the rest are spare.
    std::vector<DrawCommand> slots_;
    std::size_t size_ = 0;
};

// Implemented by front ends; the stage hands it every frame's list that it wants.
class RenderBackend {
  public:
    virtual ~RenderBackend() = default;
    virtual void render(const DrawList& list) = 0;
    // Asked before every frame's drawing. A backend that will throw the coming frame away (the
    // headless runner between its screenshots) says no, and the stage then builds no draw list
    // for it: walking the scene for commands nobody sees is most of a headless frame.
    virtual bool wantsFrame() const { return true; }
};

}  // namespace engine

#include "engine/Render.h"

namespace engine {

DrawCommand& DrawList::next() {
    if (size_ == slots_.size()) {
        slots_.emplace_back();
        return slots_[size_++];
    }
    // Back to the defaults field by field, so the strings keep what they had reserved.
    DrawCommand& slot = slots_[size_++];
    slot.kind = DrawCommand::Kind::Rect;
    slot.transform = Transform{};
    slot.size = Size{};
    slot.color = Color4{};
    slot.texture.clear();
    slot.textureRect = Rect{};
    slot.rotated = false;
    slot.text.clear();
    slot.font.clear();
    slot.fontSize = 0.0f;
    slot.horizontalAlign = 0;
    slot.additive = false;
    return slot;
}

}  // namespace engine

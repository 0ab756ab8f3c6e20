#include "engine/Render.h"

#include <utility>

namespace engine {

DrawCommand& DrawList::next() {
    if (spare_.empty()) {
        return commands_.emplace_back();
    }
    DrawCommand& slot = commands_.emplace_back(std::move(spare_.back()));
    spare_.pop_back();
    // Back to the defaults, keeping what the strings had reserved.
    std::string texture = std::move(slot.texture);
    std::string text = std::move(slot.text);
    std::string font = std::move(slot.font);
    slot = DrawCommand{};
    texture.clear();
    text.clear();
    font.clear();
    slot.texture = std::move(texture);
    slot.text = std::move(text);
    slot.font = std::move(font);
    return slot;
}

void DrawList::clear() {
    for (DrawCommand& command : commands_) {
        spare_.push_back(std::move(command));
    }
    commands_.clear();
}

}  // namespace engine

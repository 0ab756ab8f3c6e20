/*
 * Makes a node bound to one texture and checks added children against it. A child that is no
 * sprite, or whose texture has another path, is only logged; nothing here rejects it. Creation
 * yields null when there is no texture, so the later code can use texture_ unchecked.
 */
#include "engine/SpriteBatch.h"

#include <algorithm>

#include "engine/Services.h"
#include "engine/Sprite.h"

namespace engine {

namespace {
constexpr const char* kTag = "batch";
}  // namespace

SpriteBatch* SpriteBatch::create(const std::string& textureFile, std::size_t capacity) {
    Texture* texture = TextureLibrary::instance().load(textureFile);
    if (texture == nullptr) {
        return nullptr;
    }
    return createWithTexture(texture, capacity);
}

SpriteBatch* SpriteBatch::createWithTexture(Texture* texture, std::size_t capacity) {
    if (texture == nullptr) {
        logWith(LogLevel::Error, kTag, "sprite batch not made: no texture");
        return nullptr;
    }
    return createAutoreleased<SpriteBatch>(texture, capacity);
}

bool SpriteBatch::init(Texture* texture, std::size_t capacity) {
    if (texture == nullptr) {
        return false;
    }
    texture_ = texture;
    capacity_ = std::max<std::size_t>(capacity, 1);
    return true;
}

void SpriteBatch::onChildAdded(Node* child) {
    if (getChildrenCount() > capacity_) {
        // Doubles, or jumps straight to the count if that is larger: a capacity of 4 with five
        // children becomes 8.
        capacity_ = std::max(capacity_ * 2, getChildrenCount());
    }
    const auto* sprite = nodeCast<Sprite>(child);
    if (sprite == nullptr) {
        logWith(LogLevel::Warning, kTag, "sprite batch of %s: a child that is no sprite was added",
                texture_->path().c_str());
        return;
    }
    const Texture* own = sprite->getTexture();
    // Paths are compared, not pointers, so two texture objects for the same file count as a match.
    if (own != nullptr && own->path() != texture_->path()) {
        logWith(LogLevel::Warning, kTag, "sprite batch of %s: a sprite of %s was added",
                texture_->path().c_str(), own->path().c_str());
    }
}

}  // namespace engine

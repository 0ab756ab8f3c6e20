/*
 * Folds the running scene, the settings and a few counters into one 64-bit value. The typed
 * writers reduce their values to bytes and hand them to bytes(), the one place where the state
 * changes, so the order of the calls is part of the result. Adding, dropping or moving a field
 * here makes digests in existing recordings stop matching.
 */
#include "StateHash.h"

#include <bit>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "LifeCD.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Services.h"
#include "engine/Settings.h"
#include "engine/Stage.h"

namespace desktop {

void StateHasher::bytes(std::string_view data) {
    for (const char c : data) {
        // Without the cast, a byte from 0x80 up would be sign-extended where char is signed and
        // flip the upper bits too.
        state_ ^= static_cast<unsigned char>(c);
        state_ *= 0x100000001b3ull;
    }
}

void StateHasher::number(uint64_t value) {
    char little[8];
    for (char& b : little) {
        // Shifting makes the order independent of the machine: 0x0102 gives 02, 01, then six
        // zeros.
        b = static_cast<char>(value & 0xFFu);
        value >>= 8;
    }
    bytes(std::string_view(little, sizeof little));
}

void StateHasher::decimal(float value) {
    if (value == 0.0f) {
        // Negative zero compares equal to zero but has its top bit set; this drops it.
        value = 0.0f;
    } else if (std::isnan(value)) {
        value = std::numeric_limits<float>::quiet_NaN();
    }
    number(static_cast<uint64_t>(std::bit_cast<uint32_t>(value)));
}

void StateHasher::text(std::string_view value) {
    number(static_cast<uint64_t>(value.size()));
    bytes(value);
}

void StateHasher::tree(engine::Node& node) {
    // The mangled name: the same for one class under every compiler of the Itanium ABI.
    text(typeid(node).name());
    number(node.getTag());
    text(node.getName());
    number(node.getLocalZOrder());
    decimal(node.getPositionX());
    decimal(node.getPositionY());
    decimal(node.getContentSize().width);
    decimal(node.getContentSize().height);
    decimal(node.getScaleX());
    decimal(node.getScaleY());
    decimal(node.getRotation());
    number(node.isVisible() ? 1 : 0);
    number(static_cast<int>(node.getOpacity()));
    const engine::Color3& colour = node.getColor();
    number(static_cast<int>(colour.r) << 16 | static_cast<int>(colour.g) << 8 |
           static_cast<int>(colour.b));
    if (const auto* label = dynamic_cast<const engine::Label*>(&node)) {
        text(label->getString());
    }
    // The count marks where a node's children end, so a child and a grandchild hash differently
    // from two children.
    number(static_cast<uint64_t>(node.getChildrenCount()));
    // Sorting the children, as every drawn frame does, changes nothing of the game.
    for (engine::Node* child : node.getChildren()) {
        tree(*child);
    }
}

uint64_t gameStateHash(uint64_t randomDraws) {
    StateHasher h;
    if (engine::Node* scene = engine::Stage::instance().getRunningScene()) {
        h.tree(*scene);
    } else {
        h.text("no scene");
    }
    h.text(engine::Services::instance().settings().serialize());
    h.number(LIFE);
    h.number(static_cast<int64_t>(LIFE_RECOVER_START));
    h.number(randomDraws);
    return h.digest();
}

}  // namespace desktop

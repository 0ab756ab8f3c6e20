#pragma once
// A node that holds sprites of one texture, so that a front end can draw them together.
//
// The batch draws like any node: its children in drawing order (z, then insertion), each with
// its own transform, colour and opacity. Adding a child that is not a sprite of the batch's
// texture is logged (one line per such add) and the child is still added and drawn, so a wrong
// picture shows up on screen instead of crashing the game. Sprites without a picture (holders)
// are welcome. Children may be added and removed at any time, also from per-frame steps, timers
// and handlers that are walking a copy of the children.

#include <cstddef>
#include <string>

#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Texture.h"

namespace engine {

class SpriteBatch : public Node {
  public:
    static constexpr std::size_t kDefaultCapacity = 16;

    // From a picture file found through the search paths; nullptr when it is missing (the
    // texture library logs it).
    static SpriteBatch* create(const std::string& textureFile,
                               std::size_t capacity = kDefaultCapacity);
    // From a loaded texture (for example a sheet frame's texture()); nullptr (logged) for null.
    static SpriteBatch* createWithTexture(Texture* texture,
                                          std::size_t capacity = kDefaultCapacity);
    using Node::init;
    bool init(Texture* texture, std::size_t capacity);

    Texture* getTexture() const { return texture_.get(); }
    // How many children the batch is prepared for; it doubles (at least) whenever more are added,
    // and never shrinks. A capacity of 0 is taken as 1.
    std::size_t getCapacity() const { return capacity_; }

    SpriteBatch() = default;

  protected:
    ~SpriteBatch() override = default;
    void onChildAdded(Node* child) override;

  private:
    RefPtr<Texture> texture_;  // never null after init
    std::size_t capacity_ = 0;
};

}  // namespace engine

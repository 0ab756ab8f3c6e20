#pragma once
// A digest of the game's state at the end of a frame, written into recordings once a simulated
// second and checked by replays: the running scene's whole node tree (kind, tag, name, order,
// place, size, scale, rotation, visibility, opacity, colour, the text of labels), the store, the
// hearts and how many random numbers the game has drawn. Two sessions with the same digest at a
// frame are, as far as anything the player sees or keeps goes, the same game there; where a
// replay's digest first differs from the recording's, the game went another way.
//
// Floats go in by their bits, so the digest is as strict as the picture; a zero of either sign
// counts as one zero, and every NaN as one NaN.

#include <cstdint>
#include <string_view>

namespace engine {
class Node;
}

namespace desktop {

// FNV-1a over 64 bits: the same bytes give the same digest on every machine.
class StateHasher {
  public:
    void bytes(std::string_view data);
    void number(uint64_t value);  // as eight bytes, lowest first
    void number(int64_t value) { number(static_cast<uint64_t>(value)); }
    void number(int value) { number(static_cast<int64_t>(value)); }
    void decimal(float value);
    // A text with its length first, so that ("ab", "c") and ("a", "bc") differ.
    void text(std::string_view value);
    // `node` and every node under it, parents before children in their drawing order.
    void tree(engine::Node& node);
    uint64_t digest() const { return state_; }

  private:
    uint64_t state_ = 0xcbf29ce484222325ull;
};

// The digest of the running game: the running scene (none counts too), the store's entries, the
// hearts and `randomDraws`.
uint64_t gameStateHash(uint64_t randomDraws);

}  // namespace desktop

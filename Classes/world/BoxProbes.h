#pragma once
// What the hero's collision pass reads of every box for its first look, kept beside the track in
// flat arrays, in the track's order.
//
// The first look decides, box by box, whether a box could touch the hero or be pulled in by the
// magnet; nearly all boxes fail it. Read from the boxes, every test waits on a box of its own and
// the outcome jumps from box to box. Read from here, the tests of all boxes run without a jump and
// hand out only the boxes that pass, in the track's order, so the pass acts on exactly the boxes
// and in exactly the order of a walk over every box.
//
// The mirror must never be stale. Every box of the track is registered with it: a box tells it of
// every change of its place, anchor, size, scale, rotation, type and flags (VXBox's setters do),
// and a box being destroyed takes itself out. The map's scroll writes the new x straight in.
// sync() then compares the track with the boxes it mirrors: boxes that left are let go, boxes
// that arrived are read afresh (the usual edits, boxes dropped anywhere and added at the end, keep
// all others' entries), and the changed boxes are read again.

#include <cstdint>
#include <vector>

#include "engine/Types.h"

class VXBox;

namespace world {

class BoxProbes {
  public:
    // Where the hero stands for one collision pass, as its first look measures it.
    struct Hero {
        // The hero's rectangle's centre, and half its size widened by the pass's margin.
        engine::Vec2 centre;
        engine::Vec2 reach;
        // The hero's place, and how far (strictly less, on both axes) the magnet pulls from it.
        engine::Vec2 start;
        float magnetRange = 0.0f;
    };
    // What the first look found of one box.
    enum Mark : uint8_t {
        kNear = 1,    // near enough to touch the hero (or turned, or at no finite place)
        kPulled = 2,  // a coin waiting for the magnet within its range
    };
    // A box that passed, at its place in the track.
    struct Pick {
        uint32_t index = 0;
        uint8_t marks = 0;
    };

    // Room for a track as long as they come, so that a frame of play does not allocate.
    BoxProbes();
    BoxProbes(const BoxProbes&) = delete;
    BoxProbes& operator=(const BoxProbes&) = delete;
    // Lets go of every box still registered.
    ~BoxProbes();

    // The first look of one box, read from the box itself: the rule that the mirror's look
    // follows to the bit.
    static uint8_t lookAt(const VXBox& box, const Hero& hero);

    // Brings the mirror up to date with `track`; the entries end at the track's first nullptr.
    void sync(const std::vector<VXBox*>& track);
    // The number of entries after the last sync.
    std::size_t size() const { return boxes_.size(); }
    // False when the last sync found a box twice in the track: one entry cannot follow two
    // places, so the caller must look at the boxes themselves.
    bool usable() const { return usable_; }

    // After a sync: every entry whose look gives a mark, in the track's order, into `picks`.
    void look(const Hero& hero, std::vector<Pick>& picks) const;

    // Whether a box at an index above `index` changed (or left) since watchFrom(index). The
    // collision pass asks after acting on a box: what it did may have reached other boxes.
    void watchFrom(std::size_t index) {
        watchIndex_ = index;
        changedAhead_ = false;
    }
    bool changedAhead() const { return changedAhead_; }

    // ---- told by the boxes and the map ------------------------------------------------------
    // Something the look reads of the box at `slot` changed.
    void changed(uint32_t slot);
    // The box at `slot` moved to x, and nothing else of it changed.
    void movedTo(uint32_t slot, float x) {
        xs_[slot] = x;
        if (slot > watchIndex_) {
            changedAhead_ = true;
        }
    }
    // The box at `slot` is being destroyed.
    void forget(uint32_t slot);

  private:
    void resize(std::size_t n);
    void read(std::size_t slot);
    void moveEntry(std::size_t from, std::size_t to);
    void letGo(VXBox* box);
    void take(VXBox* box, std::size_t slot);

    // The boxes mirrored, in the track's order; nullptr where one was destroyed.
    std::vector<VXBox*> boxes_;
    // Place, and what the look adds to it: the offset of the frame's centre and its half size.
    // These arrays run on past the entries to a whole number of groups (kGroup), the rest
    // holding a box far off that the look never picks, so the look takes whole groups.
    std::vector<float> xs_;
    std::vector<float> ys_;
    std::vector<float> centreDx_;
    std::vector<float> centreDy_;
    std::vector<float> halfWidth_;
    std::vector<float> halfHeight_;
    // All bits set: turned (always near), a coin waiting for the magnet.
    std::vector<int32_t> turned_;
    std::vector<int32_t> waits_;
    // Read again at the next sync.
    std::vector<uint8_t> dirty_;
    std::size_t dirtyCount_ = 0;
    bool usable_ = true;
    std::size_t watchIndex_ = SIZE_MAX;
    bool changedAhead_ = false;
};

}  // namespace world

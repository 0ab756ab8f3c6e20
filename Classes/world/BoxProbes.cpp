#include "world/BoxProbes.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "world/VXBox.h"

namespace world {

namespace {

// Slack for the rounding of the bounding box's own arithmetic, proportional to a coordinate.
constexpr float kRoundingShare = 1e-5f;

// Whether two centres `d` apart are too far apart for halves reaching `reach` to meet. A distance
// that is no finite number is never apart: such a box is always looked at.
inline bool apart(float d, float reach) {
    return d > reach && d <= FLT_MAX;
}

// The look takes four entries at a time, with the same operations as one at a time lane by lane.
constexpr std::size_t kGroup = 4;
using Floats = float __attribute__((vector_size(16)));
using Masks = int32_t __attribute__((vector_size(16)));
static_assert(sizeof(Floats) == kGroup * sizeof(float));

inline Floats loadFloats(const float* p) {
    Floats v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline Masks loadMasks(const int32_t* p) {
    Masks v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline Floats absolute(Floats v) {
    Masks bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits &= 0x7fffffff;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Where the entries past the last one stand: far enough off on both axes that no hero reaches
// them and no magnet pulls them, and still finite.
constexpr float kNowhere = 1e30f;

inline std::size_t wholeGroups(std::size_t n) {
    return (n + kGroup - 1) / kGroup * kGroup;
}

}  // namespace

uint8_t BoxProbes::lookAt(const VXBox& box, const Hero& hero) {
    // Distances from the hero's centre to the centre of the box's frame, against how far apart
    // the two may be and still touch. The hero's reach comes widened by the most any inset
    // reaches past a frame and by a margin far above the rounding of the bounding box's own
    // arithmetic, so a box found apart here could not have touched. Places that are no finite
    // number, and turned boxes, are always near.
    const engine::Vec2 pos = box.getPosition();
    const engine::Size size = box.getContentSize();
    const engine::Vec2 anchor = box.getAnchorPoint();
    const float width = size.width * box.getScaleX();
    const float height = size.height * box.getScaleY();
    const float dx = std::fabs(pos.x + (0.5f - anchor.x) * width - hero.centre.x);
    const float dy = std::fabs(pos.y + (0.5f - anchor.y) * height - hero.centre.y);
    const float reachX = hero.reach.x + std::fabs(width) * 0.5f + std::fabs(pos.x) * kRoundingShare;
    const float reachY =
        hero.reach.y + std::fabs(height) * 0.5f + std::fabs(pos.y) * kRoundingShare;
    uint8_t marks = 0;
    if (!(apart(dx, reachX) || apart(dy, reachY)) || box.getRotation() != 0.0f) {
        marks |= kNear;
    }
    if (std::fabs(pos.x - hero.start.x) < hero.magnetRange &&
        std::fabs(pos.y - hero.start.y) < hero.magnetRange && box.waitsForMagnet()) {
        marks |= kPulled;
    }
    return marks;
}

BoxProbes::BoxProbes() {
    // The gold area's track, the longest, holds under 200 boxes.
    constexpr std::size_t kRoom = 256;
    boxes_.reserve(kRoom);
    dirty_.reserve(kRoom);
    for (std::vector<float>* floats :
         {&xs_, &ys_, &centreDx_, &centreDy_, &halfWidth_, &halfHeight_}) {
        floats->reserve(kRoom);
    }
    turned_.reserve(kRoom);
    waits_.reserve(kRoom);
}

BoxProbes::~BoxProbes() {
    for (VXBox* box : boxes_) {
        if (box != nullptr) {
            letGo(box);
        }
    }
}

void BoxProbes::resize(std::size_t n) {
    boxes_.resize(n);
    dirty_.resize(n);
    const std::size_t padded = wholeGroups(n);
    xs_.resize(padded);
    ys_.resize(padded);
    centreDx_.resize(padded);
    centreDy_.resize(padded);
    halfWidth_.resize(padded);
    halfHeight_.resize(padded);
    turned_.resize(padded);
    waits_.resize(padded);
    for (std::size_t i = n; i < padded; ++i) {
        xs_[i] = kNowhere;
        ys_[i] = kNowhere;
        centreDx_[i] = 0.0f;
        centreDy_[i] = 0.0f;
        halfWidth_[i] = 0.0f;
        halfHeight_[i] = 0.0f;
        turned_[i] = 0;
        waits_[i] = 0;
    }
}

void BoxProbes::read(std::size_t slot) {
    // The same products, in the same order, as lookAt: the look's outcome is the same to the bit.
    const VXBox& box = *boxes_[slot];
    const engine::Vec2 pos = box.getPosition();
    const engine::Size size = box.getContentSize();
    const engine::Vec2 anchor = box.getAnchorPoint();
    const float width = size.width * box.getScaleX();
    const float height = size.height * box.getScaleY();
    xs_[slot] = pos.x;
    ys_[slot] = pos.y;
    centreDx_[slot] = (0.5f - anchor.x) * width;
    centreDy_[slot] = (0.5f - anchor.y) * height;
    halfWidth_[slot] = std::fabs(width) * 0.5f;
    halfHeight_[slot] = std::fabs(height) * 0.5f;
    turned_[slot] = box.getRotation() != 0.0f ? -1 : 0;
    waits_[slot] = box.waitsForMagnet() ? -1 : 0;
    dirty_[slot] = 0;
}

void BoxProbes::moveEntry(std::size_t from, std::size_t to) {
    boxes_[to] = boxes_[from];
    xs_[to] = xs_[from];
    ys_[to] = ys_[from];
    centreDx_[to] = centreDx_[from];
    centreDy_[to] = centreDy_[from];
    halfWidth_[to] = halfWidth_[from];
    halfHeight_[to] = halfHeight_[from];
    turned_[to] = turned_[from];
    waits_[to] = waits_[from];
    dirty_[to] = dirty_[from];
    boxes_[to]->probeSlot_ = static_cast<uint32_t>(to);
}

void BoxProbes::letGo(VXBox* box) {
    if (box->probes_ == this) {
        box->probes_ = nullptr;
    }
}

void BoxProbes::take(VXBox* box, std::size_t slot) {
    // A box on two tracks at once follows the last that took it; the other reads it afresh.
    if (box->probes_ != nullptr && box->probes_ != this) {
        box->probes_->forget(box->probeSlot_);
    }
    box->probes_ = this;
    box->probeSlot_ = static_cast<uint32_t>(slot);
    boxes_[slot] = box;
    read(slot);
}

void BoxProbes::sync(const std::vector<VXBox*>& track) {
    // The usual case first: the track as mirrored (the mirror holds no nullptr while it matches,
    // so the track's entries end where the mirror's do).
    const std::size_t had = boxes_.size();
    const bool same =
        usable_ && had <= track.size() && (had == track.size() || track[had] == nullptr) &&
        (had == 0 || std::memcmp(track.data(), boxes_.data(), had * sizeof(VXBox*)) == 0);
    std::size_t n = had;
    if (!same) {
        n = 0;
        while (n < track.size() && track[n] != nullptr) {
            ++n;
        }
        // Entries move down as boxes before them leave; arrivals are read afresh.
        const std::size_t old = boxes_.size();
        std::size_t j = 0;
        bool twice = false;
        for (std::size_t i = 0; i < n; ++i) {
            VXBox* box = track[i];
            while (j < old && boxes_[j] != box) {
                if (boxes_[j] != nullptr) {
                    letGo(boxes_[j]);
                    boxes_[j] = nullptr;
                }
                ++j;
            }
            if (j < old) {
                if (i != j) {
                    moveEntry(j, i);
                    boxes_[j] = nullptr;
                }
                ++j;
                continue;
            }
            if (box->probes_ == this && box->probeSlot_ < i && boxes_[box->probeSlot_] == box) {
                twice = true;
                continue;
            }
            if (i >= boxes_.size()) {
                resize(i + 1);
            }
            take(box, i);
        }
        for (; j < old; ++j) {
            if (boxes_[j] != nullptr) {
                letGo(boxes_[j]);
                boxes_[j] = nullptr;
            }
        }
        if (twice) {
            // Every box registered stays so; the next sync starts from nothing.
            for (VXBox* box : boxes_) {
                if (box != nullptr) {
                    letGo(box);
                }
            }
            boxes_.clear();
            resize(0);
            dirtyCount_ = 0;
            usable_ = false;
            return;
        }
        resize(n);
        usable_ = true;
    }
    if (dirtyCount_ > 0) {
        for (std::size_t i = 0; i < n; ++i) {
            if (dirty_[i] != 0) {
                read(i);
            }
        }
        dirtyCount_ = 0;
    }
}

void BoxProbes::look(const Hero& hero, std::vector<Pick>& picks) const {
    picks.clear();
    const std::size_t groups = wholeGroups(boxes_.size());
    const Floats centreX = {hero.centre.x, hero.centre.x, hero.centre.x, hero.centre.x};
    const Floats centreY = {hero.centre.y, hero.centre.y, hero.centre.y, hero.centre.y};
    const Floats reachX = {hero.reach.x, hero.reach.x, hero.reach.x, hero.reach.x};
    const Floats reachY = {hero.reach.y, hero.reach.y, hero.reach.y, hero.reach.y};
    const Floats startX = {hero.start.x, hero.start.x, hero.start.x, hero.start.x};
    const Floats startY = {hero.start.y, hero.start.y, hero.start.y, hero.start.y};
    const Floats range = {hero.magnetRange, hero.magnetRange, hero.magnetRange, hero.magnetRange};
    const Floats share = {kRoundingShare, kRoundingShare, kRoundingShare, kRoundingShare};
    const Floats largest = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    // The tests of lookAt, lane by lane; most groups pick nothing and cost no jump but one.
    for (std::size_t i = 0; i < groups; i += kGroup) {
        const Floats x = loadFloats(&xs_[i]);
        const Floats y = loadFloats(&ys_[i]);
        const Floats dx = absolute(x + loadFloats(&centreDx_[i]) - centreX);
        const Floats dy = absolute(y + loadFloats(&centreDy_[i]) - centreY);
        const Floats farX = reachX + loadFloats(&halfWidth_[i]) + absolute(x) * share;
        const Floats farY = reachY + loadFloats(&halfHeight_[i]) + absolute(y) * share;
        const Masks apartX = (dx > farX) & (dx <= largest);
        const Masks apartY = (dy > farY) & (dy <= largest);
        const Masks near = ~(apartX | apartY) | loadMasks(&turned_[i]);
        const Masks pulled =
            (absolute(x - startX) < range) & (absolute(y - startY) < range) & loadMasks(&waits_[i]);
        const Masks marks =
            (near & static_cast<int32_t>(kNear)) | (pulled & static_cast<int32_t>(kPulled));
        uint64_t halves[2];
        std::memcpy(halves, &marks, sizeof halves);
        if ((halves[0] | halves[1]) == 0) {
            continue;
        }
        for (std::size_t lane = 0; lane < kGroup; ++lane) {
            if (marks[lane] != 0) {
                picks.push_back(
                    Pick{static_cast<uint32_t>(i + lane), static_cast<uint8_t>(marks[lane])});
            }
        }
    }
}

void BoxProbes::changed(uint32_t slot) {
    if (slot >= dirty_.size()) {
        return;
    }
    if (dirty_[slot] == 0) {
        dirty_[slot] = 1;
        ++dirtyCount_;
    }
    if (slot > watchIndex_) {
        changedAhead_ = true;
    }
}

void BoxProbes::forget(uint32_t slot) {
    if (slot < boxes_.size()) {
        // The track no longer matches the mirror, so the next sync puts the entry right.
        boxes_[slot] = nullptr;
    }
    if (slot > watchIndex_) {
        changedAhead_ = true;
    }
}

}  // namespace world

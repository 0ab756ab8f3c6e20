#include "TrackSearch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/Finite.h"
#include "player/VXActorData.h"
#include "world/BoxTypes.h"
#include "world/VXWorldTables.h"

namespace desktop {

namespace {

// Everything of a run that decides its future, laid out plainly so that two states compare and
// hash as bytes. What only counts trouble (frames held back) is left out: the search asks for
// survival.
struct StateKey {
    float x, y, w, h, speed, gravity, armatureScale, mapSpeed, extraShift;
    int32_t jumpCount, state, hp, hugeFrames, boostFrames, releaseDue, removedCount, sinkCount;
    uint32_t removed[16];
    int32_t sinks[2 * std::size(TrackRun{}.sinks)];
    uint32_t flags;
};

// `v` on a grid of `step` (0: as it is).
float snap(float v, float step) {
    return step > 0.0f ? std::round(v / step) * step : v;
}

StateKey keyOf(const TrackRun& run, int k, float grid) {
    StateKey key;
    std::memset(&key, 0, sizeof key);
    const sim::Hero& h = run.hero;
    key.x = snap(h.pos.x, grid);
    key.y = snap(h.pos.y, grid);
    key.w = h.size.width;
    key.h = h.size.height;
    key.speed = snap(h.speed, grid * 10.0f);
    key.gravity = h.gravity;
    key.armatureScale = h.armatureScale;
    key.mapSpeed = run.motion.speed;
    key.extraShift = snap(run.extraShift, grid);
    key.jumpCount = h.jumpCount;
    key.state = h.state;
    key.hp = h.hp;
    key.hugeFrames = h.hugeFrames;
    key.boostFrames = run.motion.boostFrames;
    key.releaseDue = run.jumpReleaseAt > k ? run.jumpReleaseAt - k : 0;
    key.removedCount = run.removedCount;
    std::copy(run.removed, run.removed + run.removedCount, key.removed);
    std::sort(key.removed, key.removed + run.removedCount);
    key.sinkCount = run.sinkCount;
    for (int i = 0; i < run.sinkCount; ++i) {
        key.sinks[2 * i] = static_cast<int32_t>(run.sinks[i].box);
        key.sinks[2 * i + 1] = run.sinks[i].start;
    }
    key.flags = (h.onLand ? 1u : 0u) | (h.onBlock ? 2u : 0u) | (h.ignoreGravity ? 4u : 0u) |
                (h.flying ? 8u : 0u) | (h.huge ? 16u : 0u) | (h.shield ? 32u : 0u) |
                (h.dead ? 64u : 0u) | (h.hugeScaled ? 128u : 0u) | (h.jumpHeld ? 256u : 0u) |
                (h.slideHeld ? 512u : 0u) | (h.pendingSlide ? 1024u : 0u) |
                (run.flies ? 2048u : 0u);
    return key;
}

uint64_t hashOf(const StateKey& key) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&key);
    uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < sizeof key; ++i) {
        h = (h ^ bytes[i]) * 1099511628211ull;
    }
    return h;
}

// One frame's states, merged.
class Frontier {
  public:
    void clear(std::size_t expected) {
        runs.clear();
        keys.clear();
        parent.clear();
        input.clear();
        std::size_t size = 1024;
        while (size < expected * 2) {
            size *= 2;
        }
        slots_.assign(size, kEmpty);
        hashes_.assign(size, 0);
    }
    // False when an equal state is there already.
    bool add(const TrackRun& run, const StateKey& key, uint32_t from, sim::Input how) {
        if (runs.size() * 2 >= slots_.size()) {
            grow();
        }
        const uint64_t h = hashOf(key);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == kEmpty) {
                slots_[i] = static_cast<uint32_t>(runs.size());
                hashes_[i] = h;
                runs.push_back(run);
                keys.push_back(key);
                parent.push_back(from);
                input.push_back(how);
                return true;
            }
            if (hashes_[i] == h && std::memcmp(&keys[slots_[i]], &key, sizeof key) == 0) {
                return false;
            }
        }
    }

    std::vector<TrackRun> runs;
    std::vector<StateKey> keys;
    std::vector<uint32_t> parent;
    std::vector<sim::Input> input;

  private:
    static constexpr uint32_t kEmpty = 0xffffffffu;
    void grow() {
        std::vector<uint32_t> slots(slots_.size() * 2, kEmpty);
        std::vector<uint64_t> hashes(slots.size(), 0);
        const std::size_t mask = slots.size() - 1;
        for (std::size_t j = 0; j < slots_.size(); ++j) {
            if (slots_[j] == kEmpty) {
                continue;
            }
            std::size_t i = static_cast<std::size_t>(hashes_[j]) & mask;
            while (slots[i] != kEmpty) {
                i = (i + 1) & mask;
            }
            slots[i] = slots_[j];
            hashes[i] = hashes_[j];
        }
        slots_ = std::move(slots);
        hashes_ = std::move(hashes);
    }
    std::vector<uint32_t> slots_;
    std::vector<uint64_t> hashes_;
};

// A finger held down that no longer does anything (the slide finger once the slide is over, hero
// 2's jump finger once the glide is) is taken as lifted: a player lifts it whenever it pleases,
// with no effect, so the state with it lifted can do all the other can, and sooner.
void liftIdleFingers(sim::Hero& hero) {
    const bool gliding = hero.type == kGliderHero && hero.gravity == kHeroGlideGravity;
    if (hero.slideHeld && hero.state != kHeroSliding && !gliding) {
        hero.slideHeld = false;
    }
    if (hero.jumpHeld && hero.type == kGliderHero && !gliding && hero.state != kHeroSliding) {
        hero.jumpHeld = false;
    }
}

// How well placed a hero is to go on: flying, on the ground, free, at its running place.
float health(const TrackRun& run) {
    const sim::Hero& h = run.hero;
    float score = 0.0f;
    score += run.flies ? 4000.0f : 0.0f;
    score += h.onLand ? 1000.0f : 0.0f;
    score -= h.onBlock ? 500.0f : 0.0f;
    score -= std::fabs(h.pos.x - h.maxLeftX);
    return score;
}

// The indices of the `count` healthiest runs, healthiest first (ties: the earlier found).
std::vector<std::size_t> healthiest(const std::vector<TrackRun>& runs, std::size_t count) {
    std::vector<std::size_t> order(runs.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    count = std::min(count, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count),
                      order.end(), [&](std::size_t a, std::size_t b) {
                          const float ha = health(runs[a]);
                          const float hb = health(runs[b]);
                          return ha != hb ? ha > hb : a < b;
                      });
    order.resize(count);
    return order;
}

// The finger changes worth trying from `hero` in one frame (nothing first).
int inputsFrom(const sim::Hero& hero, sim::Input* out) {
    int n = 0;
    out[n++] = sim::Input::None;
    if (hero.dead) {
        return n;
    }
    if (!hero.jumpHeld) {
        out[n++] = sim::Input::JumpDown;
    } else if (hero.type == kGliderHero) {
        out[n++] = sim::Input::JumpUp;
    }
    out[n++] = hero.slideHeld ? sim::Input::SlideUp : sim::Input::SlideDown;
    return n;
}

// The inputs of a path with the lifts of idle fingers written in, where the search took them.
std::vector<PlanStep> withIdleLifts(const PlanTrack& track, const TrackRun& start, int from, int to,
                                    const std::vector<PlanStep>& inputs) {
    std::vector<PlanStep> out;
    TrackRun run = start;
    std::vector<sim::Box> near;
    std::size_t next = 0;
    for (int k = from; k < to; ++k) {
        sim::Input input = sim::Input::None;
        while (next < inputs.size() && inputs[next].frame == k) {
            input = inputs[next].input;
            out.push_back(inputs[next]);
            ++next;
        }
        sim::StepEvents events;
        bool trouble = false;
        if (!advance(track, run, k, input, events, near, trouble)) {
            break;
        }
        const bool jump = run.hero.jumpHeld;
        const bool slide = run.hero.slideHeld;
        liftIdleFingers(run.hero);
        if (slide && !run.hero.slideHeld) {
            out.push_back({k + 1, sim::Input::SlideUp, true});
        }
        if (jump && !run.hero.jumpHeld) {
            out.push_back({k + 1, sim::Input::JumpUp, true});
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const PlanStep& a, const PlanStep& b) {
        if (a.frame != b.frame) {
            return a.frame < b.frame;
        }
        return a.idleLift && !b.idleLift;
    });
    return out;
}

}  // namespace

TrackRun playPath(const PlanTrack& track, const TrackRun& start, int from, int to,
                  const std::vector<PlanStep>& steps, int& diedAt) {
    TrackRun run = start;
    diedAt = -1;
    std::vector<sim::Box> near;
    std::size_t next = 0;
    for (int k = from; k < to; ++k) {
        sim::Input input = sim::Input::None;
        while (next < steps.size() && steps[next].frame <= k) {
            if (steps[next].idleLift) {
                sim::applyInput(run.hero, steps[next].input);
            } else {
                input = steps[next].input;
            }
            ++next;
        }
        sim::StepEvents events;
        bool trouble = false;
        if (!advance(track, run, k, input, events, near, trouble)) {
            diedAt = k;
            return run;
        }
        if (run.flies) {
            return run;
        }
    }
    return run;
}

TrackSearchResult searchAllInputs(const PlanTrack& track, const TrackRun& start, int from, int to,
                                  const TrackSearchLimits& limits) {
    TrackSearchResult result;
    to = std::min(to, track.horizon);
    if (to <= from) {
        result.found = !start.hero.dead;
        return result;
    }
    // Per frame, how each state came about: its parent in the frame before and the input.
    std::vector<std::vector<uint32_t>> parents;
    std::vector<std::vector<sim::Input>> inputs_;
    // For a frame cut down to its best states, each kept state's place in the full frame.
    std::vector<std::vector<uint32_t>> remap;
    Frontier current;
    Frontier next;
    current.clear(1);
    current.add(start, keyOf(start, from, limits.grid), 0, sim::Input::None);
    std::vector<sim::Box> near;
    sim::Input options[4];
    for (int k = from; k < to; ++k) {
        next.clear(current.runs.size() * 2);
        for (std::size_t i = 0; i < current.runs.size(); ++i) {
            const int count = inputsFrom(current.runs[i].hero, options);
            for (int o = 0; o < count; ++o) {
                TrackRun run = current.runs[i];
                sim::StepEvents events;
                bool trouble = false;
                ++result.framesSimulated;
                if (!advance(track, run, k, options[o], events, near, trouble) ||
                    (limits.clean && trouble)) {
                    continue;
                }
                liftIdleFingers(run.hero);
                next.add(run, keyOf(run, k + 1, limits.grid), static_cast<uint32_t>(i), options[o]);
            }
        }
        result.mostStates = std::max(result.mostStates, next.runs.size());
        parents.push_back(next.parent);
        inputs_.push_back(next.input);
        if (next.runs.empty()) {
            result.latestDeath = k;
            return result;
        }
        // A flight taken is the way out: the hero cannot be hurt through the rest of it.
        bool flew = false;
        std::size_t winner = 0;
        for (std::size_t i = 0; i < next.runs.size() && !flew; ++i) {
            if (next.runs[i].flies) {
                flew = true;
                winner = i;
            }
        }
        if (!flew && next.runs.size() > limits.maxStates) {
            // Too many to follow: the best placed are kept, and the search is no longer
            // complete.
            result.complete = false;
            std::vector<std::size_t> keep = healthiest(next.runs, limits.maxStates);
            std::sort(keep.begin(), keep.end());
            Frontier kept;
            kept.runs.reserve(keep.size());
            for (std::size_t i : keep) {
                kept.runs.push_back(next.runs[i]);
                kept.keys.push_back(next.keys[i]);
                kept.parent.push_back(static_cast<uint32_t>(i));
            }
            // The kept states point back through their place in the full frame.
            next.runs = std::move(kept.runs);
            next.keys = std::move(kept.keys);
            remap.push_back(std::move(kept.parent));
        } else {
            remap.emplace_back();
        }
        std::swap(current, next);
        if (flew || k + 1 == to) {
            result.found = true;
            result.byFlight = flew;
            // Back through the frames for the inputs that led to each of the first states.
            std::vector<std::size_t> finals;
            if (flew) {
                finals.push_back(winner);
            } else {
                finals = healthiest(current.runs, limits.paths);
            }
            for (std::size_t at : finals) {
                std::vector<PlanStep> inputs;
                for (int j = static_cast<int>(parents.size()) - 1; j >= 0; --j) {
                    // A frame cut down to its best states numbers them anew.
                    if (!remap[static_cast<std::size_t>(j)].empty()) {
                        at = remap[static_cast<std::size_t>(j)][at];
                    }
                    const sim::Input how = inputs_[static_cast<std::size_t>(j)][at];
                    if (how != sim::Input::None) {
                        inputs.push_back({from + j, how, false});
                    }
                    at = parents[static_cast<std::size_t>(j)][at];
                }
                std::reverse(inputs.begin(), inputs.end());
                result.paths.push_back(withIdleLifts(track, start, from, k + 1, inputs));
            }
            result.steps = result.paths.front();
            return result;
        }
    }
    return result;
}

// ---- hulls --------------------------------------------------------------------------------------
//
// Why a hull's step is sound. A frame is played on a point (a state with the hull's fields and
// one x, y and speed), and every branch it takes on x, y or the speed is written down as a turn:
// which of the three it turned on and how it went. The frame's code is such that, with the turns
// before it fixed, each turn depends on one of the three alone, and monotonically: it compares
// (or truncates to an integer) a float the frame got from that quantity by float additions,
// subtractions, products with constants and fabs on a side already fixed by an earlier turn, and
// IEEE rounding never reverses an order. Two points that differ only in that quantity, with the
// same turns before, take this turn the same way if every point between does... and by
// monotonicity every point between takes it the same way when the two ends do. So when a part's
// least and greatest corners write down the same turns, every state in it writes down those turns
// (by induction over the turns), takes the same path through the frame, and ends with the same
// fields but x, y and speed; each of those is then a monotone function of its own quantity alone
// (the same path adds the same constants), so the results lie between the corners' results:
// exact bounds, with no widening needed, as the bounds come out of the same float operations.
//
// Where the corners part, the first turn that differs names a quantity, and halving over the
// floats between the corners (with the others at the least corner: the turns before are the
// same everywhere in the part) finds where that turn turns; the part is split there and each
// half played again.
//
// One float is not monotone to the last bit: the far edge of the hero's box, computed as
// Node::getBoundingBox computes it (left + (right - left), rounding twice). It lies within a few
// units in the last place of `right`, which is monotone; a comparison with it is written down as
// a guard on `right` (below, in, or above a band of that width around the compared value). In
// the band the comparison may go either way in no order, so the band, a few floats wide, is
// played float by float.
//
// The frame is played in two halves: up to gravity, and from the contact pass on. Gravity's new
// height depends on both the height and the speed, so the second half starts from the box of
// the first half's results (which holds them all) and splits that box on its own turns.
//
// The frame is the replica's own: the hero step's pieces (HeroSim.h) played with a watcher that
// writes the turns down, and advance()'s start and end (BotPlanner.h). Only what the halves and
// the box list need is written here.
//
// The contact pass is given every box of the frame that can reach the hull's x range, not the
// short list advance() takes: the look ahead's tests hold advance() to the pass over every box,
// and a box that meets no point of the hull changes nothing.

namespace {

enum HullVar : uint8_t { kVarX = sim::kTurnX, kVarY = sim::kTurnY, kVarV = sim::kTurnV };

struct Turn {
    uint8_t var = 0;
    bool band = false;  // a guard in its band: the comparison can go either way here
    int32_t value = 0;
    bool operator==(const Turn& o) const { return var == o.var && value == o.value; }
};

// The far edge of the hero's box as the frame computes it, and how far it may be from the
// monotone `right` (a generous bound of the two roundings).
struct FarEdge {
    float value;
    double monotone;
    double slack;
};

FarEdge farEdge(float pos, float size) {
    const float left = -0.5f * size + pos;
    const float right = size + left;
    const float width = right - left;
    return {left + width, static_cast<double>(right),
            (static_cast<double>(std::fabs(size)) + std::fabs(static_cast<double>(right)) + 1.0) *
                0x1p-21};
}

// The watcher of the hero step's pieces (HeroSim.h) that writes every turn down.
struct Turns {
    static constexpr bool kEveryTurn = true;
    std::vector<Turn> list;
    bool is(uint8_t v, bool value) {
        list.push_back({v, false, value ? 1 : 0});
        return value;
    }
    int count(uint8_t v, int value) {
        list.push_back({v, false, value});
        return value;
    }
    // The far edge of a box centred at `pos` with `size` is about to be compared with `c`.
    void guard(uint8_t v, float pos, float size, float c) {
        const FarEdge e = farEdge(pos, size);
        const double at = static_cast<double>(c);
        const int g = e.monotone < at - e.slack ? -1 : e.monotone > at + e.slack ? 1 : 0;
        list.push_back({v, g == 0, g});
    }
};

// What the first half of a frame leaves for the second.
struct HalfFrame {
    bool alive = false;      // the hero's step runs (it was not dead before it)
    bool offScreen = false;  // the box before the step was off the screen's side: parked
    bool fellOff = false;    // or past its left or bottom edge: dead
};

// advance() up to the hero's gravity, with the turns written down.
void frameStart(const PlanTrack& t, TrackRun& run, int k, sim::Input input, Turns& turns,
                HalfFrame& half) {
    sim::Hero& hero = run.hero;
    // A press jumps only from a speed of nought or with an air jump left (sim::jump).
    turns.is(kVarV, hero.speed < 0.0f);
    turns.is(kVarV, hero.speed > 0.0f);
    frameActions(t, run, k, input);
    half.alive = !hero.dead;
    if (!half.alive) {
        return;
    }
    const sim::EdgesBefore edges = sim::edgesBefore(hero, t.screenWidth, turns);
    half.offScreen = edges.offScreen;
    half.fellOff = edges.fellOff;
    // Gravity's height and speed grow with the height and speed they start from.
    float dt = t.dt;
    if (!std::isfinite(dt) || dt < 0.0f) {
        dt = 0.0f;
    }
    sim::gravityStep(hero, dt);
}

// The rest of advance() from the contact pass on, over the boxes `reach` (track indices in array
// order); false when the hero died.
bool frameEnd(const PlanTrack& t, TrackRun& run, int k, const HalfFrame& half,
              const std::vector<uint16_t>& reach, std::vector<sim::Box>& near, Turns& turns) {
    sim::Hero& hero = run.hero;
    sim::StepEvents events;
    if (half.alive) {
        const auto frames = static_cast<std::size_t>(t.frames);
        const auto frame = static_cast<std::size_t>(k);
        const float shift = run.extraShift;
        near.clear();
        for (const uint16_t i : reach) {
            const sim::Box& box = t.boxes[i];
            const float at = t.x[i * frames + frame];
            near.push_back(box);
            near.back().pos.x = shift == 0.0f ? at : at - shift * box.speedScale;
            if (t.sinkRate[i] != 0.0f || run.sinkCount > 0) {
                near.back().pos.y = sunkY(t, run, i, k, box.pos.y);
            }
        }
        float dt = t.dt;
        if (!std::isfinite(dt) || dt < 0.0f) {
            dt = 0.0f;
        }
        const sim::BoxView view{near.data(), near.size(), run.removed, run.removedCount};
        sim::contactPass(hero, view, run.motion, dt, events, turns);
        sim::endStep(hero, {half.offScreen, half.fellOff}, t.screenWidth);
    }
    frameClose(run, k, events);
    return !hero.dead;
}

// Floats in their order as unsigned numbers, and back: the floats between two are the numbers
// between.
uint32_t floatOrder(float f) {
    const auto u = std::bit_cast<uint32_t>(f);
    return (u & 0x80000000u) != 0 ? ~u : (u | 0x80000000u);
}

float orderFloat(uint32_t o) {
    return std::bit_cast<float>((o & 0x80000000u) != 0 ? (o & 0x7fffffffu) : ~o);
}

void setPoint(TrackRun& run, const float* point) {
    run.hero.pos.x = point[kVarX];
    run.hero.pos.y = point[kVarY];
    run.hero.speed = point[kVarV];
}

void readPoint(const TrackRun& run, float* point) {
    point[kVarX] = run.hero.pos.x;
    point[kVarY] = run.hero.pos.y;
    point[kVarV] = run.hero.speed;
}

struct Part {
    float lo[3];
    float hi[3];
};

// A part whose points all take the same turns, with its corners' results.
struct Played {
    TrackRun low;
    TrackRun high;
    int tag;  // what the half gave (the same for every point of the part)
};

// Floats played one by one in a guard's band at most; a band is a few floats wide.
constexpr uint32_t kMostSingles = 4096;

// Splits `whole` into parts whose points take the same turns under `play(point, turns, run)`
// (which returns the half's tag) and gives each with its corners' results. False when a band
// was too wide to play float by float.
template <class Play>
bool splitByTurns(const Part& whole, const Play& play, std::vector<Played>& done, uint64_t& steps) {
    std::vector<Part> todo{whole};
    Turns a;
    Turns b;
    Turns c;
    TrackRun probe;
    while (!todo.empty()) {
        const Part part = todo.back();
        todo.pop_back();
        a.list.clear();
        b.list.clear();
        Played out;
        out.tag = play(part.lo, a, out.low);
        play(part.hi, b, out.high);
        steps += 2;
        const std::size_t n = std::min(a.list.size(), b.list.size());
        std::size_t j = 0;
        while (j < n && a.list[j] == b.list[j] &&
               !(a.list[j].band &&
                 floatOrder(part.lo[a.list[j].var]) != floatOrder(part.hi[a.list[j].var]))) {
            ++j;
        }
        if (j == n) {
            if (a.list.size() != b.list.size()) {
                return false;  // the same turns took two paths: the frame's code changed
            }
            done.push_back(out);
            continue;
        }
        const int var = a.list[j].var;
        const uint32_t from = floatOrder(part.lo[var]);
        const uint32_t to = floatOrder(part.hi[var]);
        if (a.list[j] == b.list[j]) {
            // The whole part lies in a guard's band in `var`: every float of it on its own.
            if (to - from >= kMostSingles) {
                return false;
            }
            for (uint32_t o = from;; ++o) {
                Part single = part;
                single.lo[var] = single.hi[var] = orderFloat(o);
                todo.push_back(single);
                if (o == to) {
                    break;
                }
            }
            continue;
        }
        // The turn goes a's way at `lo` and another way at `hi`: halve to where it turns.
        uint32_t lo = from;
        uint32_t hi = to;
        while (hi - lo > 1) {
            const uint32_t mid = lo + (hi - lo) / 2;
            float point[3] = {part.lo[0], part.lo[1], part.lo[2]};
            point[var] = orderFloat(mid);
            c.list.clear();
            play(point, c, probe);
            ++steps;
            if (c.list.size() > j && c.list[j] == a.list[j]) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
        Part below = part;
        Part upper = part;
        below.hi[var] = orderFloat(lo);
        upper.lo[var] = orderFloat(hi);
        todo.push_back(below);
        todo.push_back(upper);
    }
    return true;
}

// The fields a hull's states share, as a key: x, y and speed left out, and whether a box held
// the hero back in the last frame, which the next contact pass writes before anything reads it
// (only the trouble counters, which decide nothing here, follow it).
StateKey sharedKey(const TrackRun& run, int k) {
    StateKey key = keyOf(run, k, 0.0f);
    key.x = 0.0f;
    key.y = 0.0f;
    key.speed = 0.0f;
    key.flags &= ~2u;
    return key;
}

// Hulls per frame, joined by cell: the key of the hull's fields with x, y and speed replaced by
// the cell of its least corner.
class HullCells {
  public:
    void clear(float grid) {
        grid_ = grid;
        hulls.clear();
        keys_.clear();
        slots_.assign(1024, kEmpty);
        hashes_.assign(1024, 0);
    }
    void add(const Hull& hull, int k) {
        StateKey key = sharedKey(hull.run, k);
        key.x = std::floor(hull.lo[kVarX] / grid_);
        key.y = std::floor(hull.lo[kVarY] / grid_);
        key.speed = std::floor(hull.lo[kVarV] / (grid_ * 10.0f));
        if (hulls.size() * 2 >= slots_.size()) {
            grow();
        }
        const uint64_t h = hashOf(key);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == kEmpty) {
                slots_[i] = static_cast<uint32_t>(hulls.size());
                hashes_[i] = h;
                hulls.push_back(hull);
                keys_.push_back(key);
                return;
            }
            if (hashes_[i] == h && std::memcmp(&keys_[slots_[i]], &key, sizeof key) == 0) {
                Hull& into = hulls[slots_[i]];
                for (int v = 0; v < 3; ++v) {
                    into.lo[v] = std::min(into.lo[v], hull.lo[v]);
                    into.hi[v] = std::max(into.hi[v], hull.hi[v]);
                }
                return;
            }
        }
    }
    std::vector<Hull> hulls;

  private:
    static constexpr uint32_t kEmpty = 0xffffffffu;
    void grow() {
        std::vector<uint32_t> slots(slots_.size() * 2, kEmpty);
        std::vector<uint64_t> hashes(slots.size(), 0);
        const std::size_t mask = slots.size() - 1;
        for (std::size_t j = 0; j < slots_.size(); ++j) {
            if (slots_[j] == kEmpty) {
                continue;
            }
            std::size_t i = static_cast<std::size_t>(hashes_[j]) & mask;
            while (slots[i] != kEmpty) {
                i = (i + 1) & mask;
            }
            slots[i] = slots_[j];
            hashes[i] = hashes_[j];
        }
        slots_ = std::move(slots);
        hashes_ = std::move(hashes);
    }
    float grid_ = 1.0f;
    std::vector<StateKey> keys_;
    std::vector<uint32_t> slots_;
    std::vector<uint64_t> hashes_;
};

}  // namespace

Hull pointHull(const TrackRun& run) {
    Hull hull;
    hull.run = run;
    readPoint(run, hull.lo);
    readPoint(run, hull.hi);
    return hull;
}

bool hullHolds(const Hull& hull, const TrackRun& run) {
    const StateKey a = sharedKey(run, 0);
    const StateKey b = sharedKey(hull.run, 0);
    if (std::memcmp(&a, &b, sizeof a) != 0) {
        return false;
    }
    float point[3];
    readPoint(run, point);
    for (int v = 0; v < 3; ++v) {
        if (!(hull.lo[v] <= point[v] && point[v] <= hull.hi[v])) {
            return false;
        }
    }
    return true;
}

bool stepHull(const PlanTrack& track, const Hull& hull, int k, sim::Input input,
              std::vector<Hull>& out, uint64_t& steps) {
    const Part whole{{hull.lo[0], hull.lo[1], hull.lo[2]}, {hull.hi[0], hull.hi[1], hull.hi[2]}};
    std::vector<Played> starts;
    const auto playStart = [&](const float* point, Turns& turns, TrackRun& run) {
        run = hull.run;
        setPoint(run, point);
        HalfFrame half;
        frameStart(track, run, k, input, turns, half);
        return (half.alive ? 1 : 0) | (half.offScreen ? 2 : 0) | (half.fellOff ? 4 : 0);
    };
    if (!splitByTurns(whole, playStart, starts, steps)) {
        return false;
    }
    std::vector<Played> ends;
    std::vector<uint16_t> reach;
    std::vector<sim::Box> near;
    for (const Played& s : starts) {
        HalfFrame half;
        half.alive = (s.tag & 1) != 0;
        half.offScreen = (s.tag & 2) != 0;
        half.fellOff = (s.tag & 4) != 0;
        if (!half.alive) {
            continue;  // dead before its step: advance() gives false
        }
        Part mid;
        float a[3];
        float b[3];
        readPoint(s.low, a);
        readPoint(s.high, b);
        for (int v = 0; v < 3; ++v) {
            mid.lo[v] = std::min(a[v], b[v]);
            mid.hi[v] = std::max(a[v], b[v]);
        }
        // Every box born by now whose picture, widened by the most a collision rectangle reaches
        // past it, can meet the hero's box anywhere in the part's x range.
        const auto frames = static_cast<std::size_t>(track.frames);
        const float heroHalf = s.low.hero.size.width / 2.0f + 2.0f;
        const float left = mid.lo[kVarX] - heroHalf;
        const float right = mid.hi[kVarX] + heroHalf;
        const float shift = s.low.extraShift;
        reach.clear();
        for (std::size_t i = 0; i < track.boxes.size(); ++i) {
            if (track.born[i] > k) {
                continue;
            }
            const sim::Box& box = track.boxes[i];
            const float at = track.x[i * frames + static_cast<std::size_t>(k)];
            const float bx = shift == 0.0f ? at : at - shift * box.speedScale;
            const float boxHalf = box.size.width / 2.0f + world::kBoxInsetReach + 2.0f;
            if (bx + boxHalf >= left && bx - boxHalf <= right) {
                reach.push_back(static_cast<uint16_t>(i));
            }
        }
        ends.clear();
        const auto playEnd = [&](const float* point, Turns& turns, TrackRun& run) {
            run = s.low;
            setPoint(run, point);
            return frameEnd(track, run, k, half, reach, near, turns) ? 1 : 0;
        };
        if (!splitByTurns(mid, playEnd, ends, steps)) {
            return false;
        }
        for (const Played& e : ends) {
            if (e.tag == 0) {
                continue;
            }
            Hull h;
            h.run = e.low;
            readPoint(e.low, a);
            readPoint(e.high, b);
            for (int v = 0; v < 3; ++v) {
                h.lo[v] = std::min(a[v], b[v]);
                h.hi[v] = std::max(a[v], b[v]);
            }
            out.push_back(h);
        }
    }
    return true;
}

HullSearchResult proveNoSurvivor(const PlanTrack& track, const TrackRun& start, int from, int to,
                                 const HullSearchLimits& limits) {
    HullSearchResult result;
    to = std::min(to, track.horizon);
    float grid = limits.grid;
    result.coarsestGrid = grid;
    if (to <= from) {
        result.proved = start.hero.dead;
        return result;
    }
    std::vector<Hull> current{pointHull(start)};
    HullCells cells;
    std::vector<Hull> pieces;
    sim::Input options[4];
    for (int k = from; k < to; ++k) {
        cells.clear(grid);
        for (const Hull& hull : current) {
            const int count = inputsFrom(hull.run.hero, options);
            for (int o = 0; o < count; ++o) {
                pieces.clear();
                if (!stepHull(track, hull, k, options[o], pieces, result.framesSimulated)) {
                    result.followed = false;
                    return result;
                }
                for (const Hull& piece : pieces) {
                    if (piece.run.flies) {
                        result.flies = true;
                        return result;
                    }
                    cells.add(piece, k + 1);
                }
            }
        }
        result.mostHulls = std::max(result.mostHulls, cells.hulls.size());
        if (cells.hulls.empty()) {
            result.proved = true;
            result.latestDeath = k;
            return result;
        }
        // Too many: larger cells join more of them (every state stays in some hull), up to
        // cells so large that the hulls would hold too much that is not there to prove anything.
        while (cells.hulls.size() > limits.maxHulls) {
            if (grid * 2.0f > limits.coarsestGrid) {
                result.outgrown = true;
                return result;
            }
            grid *= 2.0f;
            result.coarsestGrid = grid;
            std::vector<Hull> all = std::move(cells.hulls);
            cells.clear(grid);
            for (const Hull& hull : all) {
                cells.add(hull, k + 1);
            }
        }
        current = std::move(cells.hulls);
        result.aliveTo = k;
    }
    return result;
}

}  // namespace desktop

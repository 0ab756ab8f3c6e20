#include "TrackSearch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

}  // namespace desktop

#include "BotPlanner.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Scheduler.h"
#include "world/VXWorldTables.h"

namespace desktop {

namespace {

// Frames before trouble that a move may come in; a jump or a slide starts well within this.
constexpr int kDecisionWindow = 60;
// Moves are tried at every kStride-th frame first: most moves work over a few frames in a row.
constexpr int kStride = 5;
// A try in trouble is followed this many frames past it, enough to see a hold become a fall off
// the screen's edge.
constexpr int kPastTrouble = 20;
// Moves in a row the search tries (a jump, an air jump, a slide after landing).
constexpr int kMaxDepth = 3;
// The hero's box is widened by this much when boxes are sorted out for a frame's contact test.
constexpr float kNearMargin = 4.0f;
// Where the hero's box is while it runs unhindered (it drifts back to x 250 to 260), and where
// it can be at all while it lives, for the table's two lists of boxes near it.
constexpr float kHeroZoneLeft = 150.0f;
constexpr float kHeroZoneRight = 360.0f;
constexpr float kWideZoneLeft = -40.0f;
constexpr float kWideZoneRight = 400.0f;
// How often a try asks whether it has met an earlier one, in frames.
constexpr int kMeetEvery = 4;
// Frames in a row a box may hold the hero back before the plan counts it as trouble.
constexpr int kHoldTrouble = 4;

bool inJump(int state) {
    return state == kHeroJump || state == kHeroJumpThird || state == kHeroJumpSecond;
}

// The moves worth trying from `hero`, in the order they are tried.
int movesFrom(const sim::Hero& hero, sim::Input* out) {
    int n = 0;
    if (hero.dead || hero.flying) {
        return 0;
    }
    if (!hero.jumpHeld &&
        (pressGlides(hero) || hero.speed == 0.0f || hero.jumpCount < hero.maxJumps)) {
        out[n++] = sim::Input::JumpDown;
    }
    if (!hero.slideHeld && hero.state != kHeroSliding &&
        !(inJump(hero.state) && hero.pendingSlide)) {
        out[n++] = sim::Input::SlideDown;
    }
    if (hero.slideHeld) {
        out[n++] = sim::Input::SlideUp;
    }
    if (hero.jumpHeld) {
        out[n++] = sim::Input::JumpUp;
    }
    return n;
}

}  // namespace

float sunkY(const PlanTrack& t, const TrackRun& run, std::size_t i, int k, float y) {
    const float half = t.boxes[i].size.height / 2.0f;
    if (t.sinkRate[i] != 0.0f) {
        // Sinking before the track was taken: on, straight down, until its top is at 0.
        y = std::max(y - t.sinkRate[i] * static_cast<float>(k + 1), -half);
    }
    for (int s = 0; s < run.sinkCount; ++s) {
        const Sink& sink = run.sinks[s];
        if (sink.box != t.boxes[i].id || k < sink.start) {
            continue;
        }
        // The move-by's progress, its elapsed time summed frame by frame as the engine sums it.
        const auto seconds =
            static_cast<double>(static_cast<float>(sink.top / world::kBrickSinkSpeed));
        double elapsed = 0.0;
        for (int f = sink.start; f <= k; ++f) {
            elapsed += static_cast<double>(t.dt);
        }
        double progress = seconds > 0.0 ? elapsed / seconds : 1.0;
        if (progress >= 1.0 - engine::kTimeEndSlack) {
            progress = 1.0;
        }
        y += static_cast<float>(-sink.top) * static_cast<float>(progress);
    }
    return y;
}

bool pressGlides(const sim::Hero& hero) {
    return hero.type == kGliderHero && hero.jumpCount == 2 && hero.gravity != kHeroGlideGravity;
}

void PlanTrack::build(const sim::Hero& hero, const std::vector<sim::Box>& now,
                      const std::vector<Arrival>& arrivals, const sim::Motion& start,
                      float trackEnd, int count, float frameTime, float width) {
    // The map's own ramp, frame by frame, with the boost running out.
    const auto n = static_cast<std::size_t>(std::max(count, 0));
    std::vector<float> speeds(n);
    std::vector<float> speedsBefore(n);
    sim::Motion m = start;
    for (std::size_t k = 0; k < n; ++k) {
        speedsBefore[k] = m.speed;
        if (m.boostFrames > 0 && --m.boostFrames == 0) {
            m.speed = m.baseSpeed;
        }
        speeds[k] = m.speed;
        sim::rampSpeed(m);
    }
    build(hero, now, arrivals, start, speeds, speedsBefore, trackEnd, frameTime, width);
}

void PlanTrack::build(const sim::Hero& hero, const std::vector<sim::Box>& now,
                      const std::vector<Arrival>& arrivals, const sim::Motion& start,
                      const std::vector<float>& speeds, const std::vector<float>& speedsBefore,
                      float trackEnd, float frameTime, float width) {
    dt = frameTime;
    screenWidth = width;
    motion = start;
    frames = static_cast<int>(speeds.size());
    boxes.clear();
    born.clear();
    sinkRate.clear();
    x.clear();
    const auto n = static_cast<std::size_t>(frames);
    scroll.assign(n, 0.0f);
    speed = speeds;
    before = speedsBefore;
    before.resize(n, 0.0f);
    narrow.assign(n * kNarrowSlots, 0);
    narrowCount.assign(n, 0);
    wide.assign(n * kWideSlots, 0);
    wideCount.assign(n, 0);
    const float step = dt >= 0.0f ? std::min(dt, world::kMaxFrameTime) : 0.0f;
    for (std::size_t k = 0; k < n; ++k) {
        scroll[k] = speed[k] * step;
    }
    int firstNear = frames;
    for (const sim::Box& box : now) {
        addBox(box, 0, false, firstNear);
    }
    for (const Arrival& a : arrivals) {
        addBox(a.box, std::max(a.born, 0), a.afterStep, firstNear);
    }
    setTrackEnd(hero, trackEnd, 0);
    scrollAfter.assign(n, 0.0f);
    for (std::size_t k = n; k-- > 1;) {
        scrollAfter[k - 1] = scrollAfter[k] + scroll[k];
    }
    order();
}

void PlanTrack::order() {
    ordered.clear();
    movers.clear();
    if (frames <= 0) {
        return;
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        (boxes[i].speedScale == 1.0f ? ordered : movers).push_back(static_cast<uint16_t>(i));
    }
    const auto lastLeft = [this](uint16_t i) {
        return xAt(i, frames - 1) - boxes[i].size.width / 2.0f;
    };
    std::sort(ordered.begin(), ordered.end(), [&](uint16_t a, uint16_t b) {
        return lastLeft(a) < lastLeft(b) || (lastLeft(a) == lastLeft(b) && a < b);
    });
    orderedLeft.resize(ordered.size());
    orderedReach.resize(ordered.size());
    float reach = -std::numeric_limits<float>::infinity();
    for (std::size_t j = 0; j < ordered.size(); ++j) {
        const uint16_t i = ordered[j];
        orderedLeft[j] = lastLeft(i);
        reach = std::max(reach, xAt(i, frames - 1) + boxes[i].size.width / 2.0f);
        orderedReach[j] = reach;
    }
}

int PlanTrack::append(const sim::Hero& hero, const std::vector<Arrival>& arrivals, float trackEnd,
                      int k) {
    int firstNear = frames;
    for (const Arrival& a : arrivals) {
        addBox(a.box, std::max(a.born, k), a.afterStep, firstNear);
    }
    setTrackEnd(hero, trackEnd, k);
    if (!arrivals.empty()) {
        order();
    }
    return firstNear;
}

void PlanTrack::addBox(const sim::Box& box, int first, bool afterStep, int& firstNear) {
    const auto i = static_cast<uint16_t>(boxes.size());
    boxes.push_back(box);
    born.push_back(first);
    sinkRate.push_back(0.0f);
    const auto n = static_cast<std::size_t>(frames);
    x.resize(x.size() + n);
    float* column = x.data() + static_cast<std::size_t>(i) * n;
    const float half = box.size.width / 2.0f;
    float at = box.pos.x;
    for (int k = 0; k < frames; ++k) {
        if (k > first || (k == first && !afterStep)) {
            at = at - scroll[static_cast<std::size_t>(k)] * box.speedScale;
        }
        column[k] = at;
        if (k < first || at + half < kWideZoneLeft || at - half > kWideZoneRight) {
            continue;
        }
        firstNear = std::min(firstNear, k);
        const auto frame = static_cast<std::size_t>(k);
        // A list too full says so with a count past its slots: that frame asks every box.
        if (wideCount[frame] < kWideSlots) {
            wide[frame * kWideSlots + wideCount[frame]] = i;
        }
        wideCount[frame] = static_cast<uint8_t>(std::min(wideCount[frame] + 1, kWideSlots + 1));
        if (at + half >= kHeroZoneLeft && at - half <= kHeroZoneRight) {
            if (narrowCount[frame] < kNarrowSlots) {
                narrow[frame * kNarrowSlots + narrowCount[frame]] = i;
            }
            narrowCount[frame] =
                static_cast<uint8_t>(std::min(narrowCount[frame] + 1, kNarrowSlots + 1));
        }
    }
}

void PlanTrack::setTrackEnd(const sim::Hero& hero, float trackEnd, int k) {
    // Past the placed track nothing is known: a plan there would guess.
    const float heroRight = hero.pos.x + hero.size.width / 2.0f;
    float end = trackEnd;
    horizon = frames;
    for (int f = std::max(k, 0); f < frames; ++f) {
        end -= scroll[static_cast<std::size_t>(f)];
        if (end <= heroRight) {
            horizon = f + 1;
            return;
        }
    }
}

void frameActions(const PlanTrack& t, TrackRun& run, int k, sim::Input input) {
    sim::Hero& hero = run.hero;
    if (run.jumpReleaseAt == k) {
        run.jumpReleaseAt = -1;
        sim::applyInput(hero, sim::Input::JumpUp);
    }
    if (input == sim::Input::JumpDown && !hero.jumpHeld && !pressGlides(hero)) {
        run.jumpReleaseAt = k + 1;
    }
    if (input != sim::Input::None) {
        sim::applyInput(hero, input);
    }
    sim::actionStep(hero, run.motion);
    const float step = t.dt >= 0.0f ? std::min(t.dt, world::kMaxFrameTime) : 0.0f;
    const float d = run.motion.speed * step;
    run.extraShift += d - t.scroll[static_cast<std::size_t>(k)];
    sim::rampSpeed(run.motion);
}

void frameClose(TrackRun& run, int k, const sim::StepEvents& events) {
    sim::Hero& hero = run.hero;
    sim::controlStep(hero);
    for (int i = 0; i < events.removedCount; ++i) {
        if (run.removedCount < static_cast<int>(std::size(run.removed))) {
            run.removed[run.removedCount++] = events.removed[i];
        }
    }
    if (events.sinkBox >= 0 && run.sinkCount < static_cast<int>(std::size(run.sinks))) {
        run.sinks[run.sinkCount++] = {static_cast<uint32_t>(events.sinkBox), k + 1, events.sinkTop};
    }
    if (hero.onBlock) {
        ++run.blockedFrames;
    }
    if (hero.flying) {
        run.flies = true;
    }
    // A box touched on the way down holds the hero a frame or two for nothing: a hold counts
    // as trouble from its third frame.
    run.heldFrames = hero.onBlock ? run.heldFrames + 1 : 0;
}

bool advance(const PlanTrack& t, TrackRun& run, int k, sim::Input input, sim::StepEvents& events,
             std::vector<sim::Box>& near, bool& trouble) {
    frameActions(t, run, k, input);
    sim::Hero& hero = run.hero;
    const std::size_t n = t.boxes.size();
    const auto frames = static_cast<std::size_t>(t.frames);
    const auto frame = static_cast<std::size_t>(k);
    const float left = hero.pos.x - hero.size.width / 2.0f - kNearMargin;
    const float right = hero.pos.x + hero.size.width / 2.0f + kNearMargin;
    near.clear();
    const float shift = run.extraShift;
    const auto consider = [&](std::size_t i) {
        const sim::Box& box = t.boxes[i];
        const float at = t.x[i * frames + frame];
        const float bx = shift == 0.0f ? at : at - shift * box.speedScale;
        const float half = box.size.width / 2.0f;
        if (bx + half < left || bx - half > right) {
            return;
        }
        near.push_back(box);
        near.back().pos.x = bx;
        if (t.sinkRate[i] != 0.0f || run.sinkCount > 0) {
            near.back().pos.y = sunkY(t, run, i, k, box.pos.y);
        }
    };
    const bool narrowZone = left >= kHeroZoneLeft && right <= kHeroZoneRight;
    const bool wideZone = left >= kWideZoneLeft && right <= kWideZoneRight;
    const int count = narrowZone ? t.narrowCount[frame] : t.wideCount[frame];
    const int slots = narrowZone ? PlanTrack::kNarrowSlots : PlanTrack::kWideSlots;
    if (shift == 0.0f && wideZone && count <= slots) {
        const uint16_t* list = narrowZone ? &t.narrow[frame * PlanTrack::kNarrowSlots]
                                          : &t.wide[frame * PlanTrack::kWideSlots];
        for (int a = 0; a < count; ++a) {
            consider(list[a]);
        }
    } else {
        // A boost moved the world beyond the table's lists, or a list overflowed: the boxes
        // near the hero are a run of the ordered track, from the first that reaches its left
        // to the first past its right; the planes are asked one by one. The frame's boxes go
        // to the step in array order, as the game's collision pass meets them.
        const float offset = t.scrollAfter[frame] - shift;  // this frame's x minus the last's
        constexpr float kSlack = 1.0f;                      // rounding between the table's columns
        auto j = static_cast<std::size_t>(
            std::lower_bound(t.orderedReach.begin(), t.orderedReach.end(), left - offset - kSlack) -
            t.orderedReach.begin());
        uint16_t found[64];
        std::size_t nFound = 0;
        bool overflow = false;
        const auto take = [&](uint16_t i) {
            if (t.born[i] > k) {
                return;
            }
            overflow = overflow || nFound == std::size(found);
            if (!overflow) {
                found[nFound++] = i;
            }
        };
        for (; j < t.ordered.size() && t.orderedLeft[j] + offset <= right + kSlack; ++j) {
            take(t.ordered[j]);
        }
        for (const uint16_t i : t.movers) {
            take(i);
        }
        if (overflow) {
            for (std::size_t i = 0; i < n; ++i) {
                if (t.born[i] <= k) {
                    consider(i);
                }
            }
        } else {
            std::sort(found, found + nFound);
            for (std::size_t a = 0; a < nFound; ++a) {
                consider(found[a]);
            }
        }
    }
    const sim::BoxView view{near.data(), near.size(), run.removed, run.removedCount};
    sim::heroStep(hero, view, run.motion, t.dt, t.screenWidth, events);
    frameClose(run, k, events);
    trouble = hero.dead || events.hit || run.heldFrames >= kHoldTrouble;
    return !hero.dead;
}

Planner::Outcome Planner::rollout(int depth, const Node& from, int k0, sim::Input first) {
    std::vector<Node>& trail = trail_[static_cast<std::size_t>(depth)];
    Outcome out;
    out.end = to_;
    out.trouble = to_;
    out.merged = to_;
    // The first level's try plays the kept moves, every other try none after its first: two
    // tries of a level past `first` in the same state go the same way from there on.
    const int id = depth > 0 && meetings_ ? static_cast<int>(tries_.size()) : -1;
    if (id >= 0) {
        tries_.emplace_back();
    }
    const auto finish = [&]() {
        if (out.merged == to_) {
            const bool survives = out.end >= to_ || out.cut;
            const int end = out.cut ? out.end : survives ? to_ : out.end + 1;
            const Node& last = trail[static_cast<std::size_t>(end)];
            out.lands = survives && (last.flies || last.hero.onLand);
            out.blocked = last.blockedFrames;
        }
        if (id >= 0) {
            tries_[static_cast<std::size_t>(id)] = out;
        }
        return out;
    };
    Node node = from;
    for (int k = k0; k < to_; ++k) {
        trail[static_cast<std::size_t>(k)] = node;
        ++cost_;
        sim::StepEvents events;
        bool trouble = false;
        // The kept moves lie before every decision: only the first level's path meets them.
        const sim::Input input =
            k == k0 && first != sim::Input::None
                ? first
                : (depth == 0 ? keptInput_[static_cast<std::size_t>(k)] : sim::Input::None);
        const bool alive = advance(*track_, node, k, input, events, near_, trouble);
        if (out.trouble == to_ && trouble) {
            // A hold is trouble from where it began.
            out.trouble =
                node.heldFrames >= kHoldTrouble ? std::max(k0, k - (node.heldFrames - 1)) : k;
            const int by = events.hit ? events.hitBy : events.blockedBy;
            // Bars and planes are slid under; everything else is jumped.
            out.slideFirst =
                by == world::kBoxPlane || by == world::kBoxBar1 || by == world::kBoxBar2;
        }
        if (!alive || node.flies) {
            trail[static_cast<std::size_t>(k) + 1] = node;
            if (alive) {
                // A flight is as good as the rest of the look ahead.
                out.end = to_;
                out.trouble = to_;
                for (int j = k + 2; j <= to_; ++j) {
                    trail[static_cast<std::size_t>(j)] = node;
                }
            } else {
                out.end = k;
            }
            return finish();
        }
        // Well past its trouble a try has told what it can: whether the trouble is survived.
        if (out.trouble < to_ && k >= out.trouble + kPastTrouble) {
            trail[static_cast<std::size_t>(k) + 1] = node;
            out.end = k + 1;
            out.cut = true;
            return finish();
        }
        // Met with an earlier try's state before either got into trouble: it goes on as that
        // one went, and the search has been there already.
        int theirBlocked = 0;
        // Once met, two tries stay together: asking every kMeetEvery-th frame finds the
        // meeting a few frames late at a fraction of the asking.
        const int other = out.trouble == to_ && id >= 0 && (k + 1) % kMeetEvery == 0
                              ? metBefore(depth, k + 1, node, id, node.blockedFrames, theirBlocked)
                              : -1;
        if (other >= 0) {
            const Outcome& o = tries_[static_cast<std::size_t>(other)];
            trail[static_cast<std::size_t>(k) + 1] = node;
            out.end = o.end;
            out.trouble = std::max(k0, o.trouble);
            out.slideFirst = o.slideFirst;
            out.cut = o.cut;
            out.merged = k + 1;
            out.lands = o.lands;
            out.blocked = node.blockedFrames + o.blocked - theirBlocked;
            return finish();
        }
    }
    trail[static_cast<std::size_t>(to_)] = node;
    return finish();
}

void Planner::keep(int depth, const Outcome& outcome) {
    // A try cut short after its trouble is taken to live on (it had lived through it so far).
    const bool survives = outcome.end >= to_ || outcome.cut;
    const int end = outcome.cut ? outcome.end : survives ? to_ : outcome.end + 1;
    const bool lands = outcome.lands;
    const bool clean = outcome.trouble >= to_;
    // Alive first, then free of trouble, then trouble as late as may be, landed, least held back.
    bool better = !haveBest_;
    if (!better) {
        const bool bestSurvives = bestOutcome_.end >= to_ || bestOutcome_.cut;
        const bool bestClean = bestOutcome_.trouble >= to_;
        if (survives != bestSurvives) {
            better = survives;
        } else if (clean != bestClean) {
            better = clean;
        } else if (!survives && outcome.end != bestOutcome_.end) {
            better = outcome.end > bestOutcome_.end;
        } else if (outcome.trouble != bestOutcome_.trouble) {
            better = outcome.trouble > bestOutcome_.trouble;
        } else if (lands != bestLands_) {
            better = lands;
        } else {
            better = outcome.blocked < bestBlocked_;
        }
    }
    if (!better) {
        return;
    }
    haveBest_ = true;
    bestLives_ = outcome.end >= to_;
    bestOutcome_ = outcome;
    bestLands_ = lands;
    bestBlocked_ = outcome.blocked;
    bestDepth_ = depth;
    // Only the moves are kept; the plan is played out once the search is over.
    bestSteps_ = kept_;
    bestSteps_.insert(bestSteps_.end(), branch_.begin(), branch_.begin() + depth);
    bestEnd_ = end;
}

namespace {

uint64_t mix(uint64_t a, int64_t b) {
    a ^= static_cast<uint64_t>(b) + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2);
    return a;
}

// A state of a try as a hash, close enough to behave the same over a look ahead: a quarter
// pixel, a few pixels a second.
uint64_t stateKey(int depth, int k, const TrackRun& node) {
    const sim::Hero& h = node.hero;
    uint64_t key = 1469598103934665603ull;
    key = mix(key, depth);
    key = mix(key, k);
    key = mix(key, static_cast<int64_t>(h.pos.y * 4.0f));
    key = mix(key, static_cast<int64_t>(h.pos.x * 2.0f));
    key = mix(key, static_cast<int64_t>(h.speed * 0.25f));
    key = mix(key, static_cast<int64_t>(h.gravity));
    key = mix(key, h.jumpCount * 16 + h.state);
    key = mix(key, (h.jumpHeld ? 1 : 0) | (h.slideHeld ? 2 : 0) | (h.pendingSlide ? 4 : 0) |
                       (h.onLand ? 8 : 0) | (h.shield ? 16 : 0) | (h.huge ? 32 : 0) |
                       (node.jumpReleaseAt > k ? 64 : 0));
    key = mix(key, node.removedCount);
    key = mix(key, static_cast<int64_t>(node.extraShift));
    return key;
}

}  // namespace

bool Planner::seenBefore(int depth, int k, const Node& node) {
    // The slot's pass number rides in the low bits, so a new pass needs no clearing.
    const uint64_t key = (stateKey(depth, k, node) & ~uint64_t{0xffff}) | pass_;
    for (std::size_t i = static_cast<std::size_t>(key >> 16) & seenMask_, probes = 0; probes < 16;
         i = (i + 1) & seenMask_, ++probes) {
        if (seen_[i] == key) {
            return true;
        }
        if ((seen_[i] & 0xffff) != pass_) {
            seen_[i] = key;
            if (++seenCount_ > seenMask_ / 2 && seenMask_ < seenMaxMask_) {
                growSeen();
            }
            return false;
        }
    }
    return false;  // a crowded neighbourhood: try it rather than lose it
}

void Planner::growSeen() {
    std::vector<uint64_t> kept;
    kept.reserve(seenCount_);
    for (std::size_t i = 0; i <= seenMask_; ++i) {
        if ((seen_[i] & 0xffff) == pass_) {
            kept.push_back(seen_[i]);
        }
        seen_[i] = 0;
    }
    seenMask_ = seenMask_ * 2 + 1;
    seenCount_ = 0;
    for (const uint64_t key : kept) {
        for (std::size_t i = static_cast<std::size_t>(key >> 16) & seenMask_, probes = 0;
             probes < 16; i = (i + 1) & seenMask_, ++probes) {
            if ((seen_[i] & 0xffff) != pass_) {
                seen_[i] = key;
                ++seenCount_;
                break;
            }
        }
    }
}

void Planner::growMet() {
    std::vector<Met> kept;
    kept.reserve(metCount_);
    for (std::size_t i = 0; i <= metMask_; ++i) {
        if ((met_[i].key & 0xffff) == pass_) {
            kept.push_back(met_[i]);
        }
        met_[i] = Met{};
    }
    metMask_ = metMask_ * 2 + 1;
    metCount_ = 0;
    for (const Met& m : kept) {
        for (std::size_t i = static_cast<std::size_t>(m.key >> 16) & metMask_, probes = 0;
             probes < 16; i = (i + 1) & metMask_, ++probes) {
            if ((met_[i].key & 0xffff) != pass_) {
                met_[i] = m;
                ++metCount_;
                break;
            }
        }
    }
}

int Planner::metBefore(int depth, int k, const Node& node, int id, int blocked, int& theirBlocked) {
    // Two tries go the same way only when everything that tells the rest apart is the same,
    // the frames of a hold and the bricks set sinking included; as close as seenBefore counts
    // close. This runs every few frames of every try, so the fields are packed into a few
    // words and mixed once.
    const sim::Hero& h = node.hero;
    const auto bits = [](auto v) { return static_cast<uint64_t>(static_cast<uint32_t>(v)); };
    const uint64_t flags = (h.jumpHeld ? 1u : 0u) | (h.slideHeld ? 2u : 0u) |
                           (h.pendingSlide ? 4u : 0u) | (h.onLand ? 8u : 0u) |
                           (h.shield ? 16u : 0u) | (h.huge ? 32u : 0u) |
                           (node.jumpReleaseAt > k ? 64u : 0u);
    const uint64_t w0 = bits(static_cast<int32_t>(h.pos.y * 4.0f)) |
                        bits(static_cast<int32_t>(h.pos.x * 2.0f)) << 32;
    const uint64_t w1 =
        bits(static_cast<int32_t>(h.speed * 0.25f)) | bits(static_cast<int32_t>(h.gravity)) << 32;
    const uint64_t w2 = (bits(k) & 0xffff) | (bits(depth) & 0xf) << 16 | flags << 20 |
                        (bits(h.state) & 0xff) << 28 | (bits(h.jumpCount) & 0xf) << 36 |
                        (bits(node.removedCount) & 0xff) << 40 |
                        (bits(node.heldFrames) & 0xff) << 48 | (bits(node.sinkCount) & 0xff) << 56;
    const uint64_t w3 =
        bits(static_cast<int32_t>(node.extraShift)) | bits(h.hp * 1024 + h.hugeFrames) << 32;
    const uint64_t w4 = bits(static_cast<int32_t>(h.maxLeftX * 2.0f));
    const auto rotl = [](uint64_t v, int r) { return (v << r) | (v >> (64 - r)); };
    uint64_t key = w0 * 0x9e3779b97f4a7c15ull ^ rotl(w1 * 0xc2b2ae3d27d4eb4full, 17) ^
                   rotl(w2 * 0x165667b19e3779f9ull, 31) ^ rotl(w3 * 0xd6e8feb86659fd93ull, 47) ^
                   w4 * 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    key *= 0xc4ceb9fe1a85ec53ull;
    key ^= key >> 29;
    key = (key & ~uint64_t{0xffff}) | pass_;
    for (std::size_t i = static_cast<std::size_t>(key >> 16) & metMask_, probes = 0; probes < 16;
         i = (i + 1) & metMask_, ++probes) {
        Met& slot = met_[i];
        if (slot.key == key) {
            theirBlocked = slot.blocked;
            return slot.id;
        }
        if ((slot.key & 0xffff) != pass_) {
            slot = {key, id, blocked};
            if (++metCount_ > metMask_ / 2 && metMask_ < metMaxMask_) {
                growMet();
            }
            return -1;
        }
    }
    return -1;
}

bool Planner::search(int depth, const Node& from, int k0, sim::Input first) {
    // The first level's try is the same in every pass and nothing else writes its trail: it
    // is played in the first pass only.
    if (depth == 0 && maxDepth_ == 0) {
        root_ = rollout(depth, from, k0, first);
    }
    const Outcome out = depth == 0 ? root_ : rollout(depth, from, k0, first);
    keep(depth, out);
    if (out.trouble >= to_) {
        return true;
    }
    if (depth >= maxDepth_ || spent()) {
        return false;
    }

    const int low = std::max({depth == 0 ? k0 : k0 + 1, firstFree_, out.trouble - kDecisionWindow});
    // Moves from where it met an earlier try are that try's, tried already.
    const int top = std::min(out.trouble, out.merged - 1);
    sim::Input moves[5];
    // Latest first, every kStride-th frame first: most moves work over a few frames in a row,
    // so the first pass finds most ways out at a third of the cost.
    const int perPass = (top - low + kStride) / kStride;
    for (int n = 0; n < perPass * kStride; ++n) {
        const int k = top - n / perPass - (n % perPass) * kStride;
        if (k < low) {
            continue;
        }
        const Node start = trail_[static_cast<std::size_t>(depth)][static_cast<std::size_t>(k)];
        if (seenBefore(depth, k, start)) {
            continue;
        }
        const int count = movesFrom(start.hero, moves);
        if (out.slideFirst) {
            std::stable_partition(moves, moves + count,
                                  [](sim::Input m) { return m == sim::Input::SlideDown; });
        }
        for (int i = 0; i < count; ++i) {
            branch_[static_cast<std::size_t>(depth)] = {k, moves[i]};
            if (search(depth + 1, start, k, moves[i])) {
                return true;
            }
            if (spent()) {
                return false;
            }
        }
    }
    return false;
}

void Planner::setKept(const std::vector<PlanStep>& steps) {
    std::fill(keptInput_.begin(), keptInput_.end(), sim::Input::None);
    kept_.clear();
    firstFree_ = from_;
    for (const PlanStep& step : steps) {
        if (step.frame >= from_ && step.frame < to_) {
            kept_.push_back(step);
            keptInput_[static_cast<std::size_t>(step.frame)] = step.input;
            firstFree_ = std::max(firstFree_, step.frame + 1);
        }
    }
}

Plan Planner::plan(const TrackRun& start, const PlanTrack& track, int from, int to, int budget,
                   const std::vector<PlanStep>& kept, const std::vector<PlanStep>* rival,
                   int livingBudget) {
    track_ = &track;
    budget_ = budget;
    livingBudget_ = livingBudget > 0 ? livingBudget : budget;
    cost_ = 0;
    haveBest_ = false;
    bestLives_ = false;
    bestSteps_.clear();
    bestEnd_ = from;
    bestLands_ = false;
    bestBlocked_ = 0;
    from_ = std::max(from, 0);
    to_ = std::min(to, track.horizon);
    const auto frames = static_cast<std::size_t>(track.horizon) + 2;
    trail_.resize(kMaxDepth + 1);
    for (std::vector<Node>& trail : trail_) {
        if (trail.size() < frames) {
            trail.resize(frames);
        }
    }
    branch_.assign(kMaxDepth + 1, PlanStep());
    keptInput_.assign(frames, sim::Input::None);
    // Room for twice the states a pass can ask about, and no more: the tables are asked at
    // random places, and ones the size of the largest search's would miss the cache on nearly
    // every ask of the common small ones. A search that may go past its living budget starts
    // at that budget's size and grows as it fills (most of a dying plan's searches end early).
    // Meetings are asked every few frames of a try...
    const auto slotsFor = [](std::size_t wanted, std::size_t least, std::size_t most) {
        std::size_t slots = least;
        while (slots < wanted && slots < most) {
            slots *= 2;
        }
        return slots;
    };
    const auto most = static_cast<std::size_t>(budget);
    const auto first = static_cast<std::size_t>(std::min(budget, livingBudget_));
    std::size_t slots = slotsFor(2 * most / kMeetEvery, 1024, 1u << 16);
    if (met_.size() < slots) {
        met_.resize(slots);
    }
    metMaxMask_ = slots - 1;
    metMask_ = slotsFor(2 * first / kMeetEvery, 1024, 1u << 16) - 1;
    // ... and the states moves are tried from at most once a frame of the budget.
    slots = slotsFor(2 * most, 4096, 1u << 15);
    if (seen_.size() < slots) {
        seen_.resize(slots);
    }
    seenMaxMask_ = slots - 1;
    seenMask_ = slotsFor(2 * first, 4096, 1u << 15) - 1;
    if (to_ <= from_) {
        Plan none;
        none.from = from_;
        none.start = start;
        none.last = start;
        none.alive = true;
        track_ = nullptr;
        return none;
    }
    if (rival != nullptr) {
        // The rival is the first best; the search's tries must beat it to replace it.
        setKept(*rival);
        keep(0, rollout(0, start, from_, sim::Input::None));
    }
    setKept(kept);
    bool cleared = rival != nullptr && bestOutcome_.trouble >= to_;
    // Fewest moves first: most stretches need none or one.
    for (maxDepth_ = 0; !cleared && maxDepth_ <= kMaxDepth && !spent(); ++maxDepth_) {
        if (++pass_ > 0xffff) {
            std::fill(seen_.begin(), seen_.end(), 0);
            std::fill(met_.begin(), met_.end(), Met{});
            pass_ = 1;
        }
        seenCount_ = 0;
        metCount_ = 0;
        tries_.clear();
        cleared = search(0, start, from_, sim::Input::None);
    }
    // A way through is the path the search was on when it stopped, still in the trails; any
    // other best may have been overwritten since, and is played out again.
    Plan out =
        cleared ? bestFromTrails(start) : replay(start, track, from_, bestEnd_, bestSteps_, true);
    out.trouble = bestOutcome_.trouble < to_ ? bestOutcome_.trouble : -1;
    out.alive = out.alive && (bestOutcome_.end >= to_ || bestOutcome_.cut);
    track_ = nullptr;
    return out;
}

Plan Planner::bestFromTrails(const TrackRun& start) const {
    Plan out;
    out.from = from_;
    out.steps = bestSteps_;
    out.start = start;
    out.last = start;
    out.alive = true;
    out.runs.reserve(static_cast<std::size_t>(std::max(bestEnd_ - from_, 0)));
    // Level d of the path holds the frames from its decision (level 0: from the start) on.
    int depth = 0;
    for (int k = from_ + 1; k <= bestEnd_ && out.alive && !out.flies; ++k) {
        while (depth < bestDepth_ && branch_[static_cast<std::size_t>(depth)].frame <= k) {
            ++depth;
        }
        out.runs.push_back(trail_[static_cast<std::size_t>(depth)][static_cast<std::size_t>(k)]);
        ++out.length;
        out.alive = !out.runs.back().hero.dead;
        out.flies = out.runs.back().flies;
    }
    // The last run once, not a copy a frame.
    if (!out.runs.empty()) {
        out.last = out.runs.back();
    }
    return out;
}

Plan Planner::replay(const TrackRun& start, const PlanTrack& track, int from, int to,
                     const std::vector<PlanStep>& steps, bool throughTrouble) {
    Plan out;
    out.from = std::max(from, 0);
    out.steps = steps;
    out.start = start;
    out.last = start;
    out.alive = true;
    const int stop = std::min(to, track.horizon);
    out.runs.reserve(static_cast<std::size_t>(std::max(stop - out.from, 0)));
    while (out.end() < stop && extend(out, track, throughTrouble)) {
    }
    return out;
}

bool Planner::extend(Plan& plan, const PlanTrack& track, bool throughTrouble) {
    const int k = plan.end();
    if (!plan.alive || k >= track.horizon || plan.flies) {
        return false;
    }
    sim::Input input = sim::Input::None;
    for (const PlanStep& s : plan.steps) {
        if (s.frame == k) {
            input = s.input;
        }
    }
    sim::StepEvents events;
    bool trouble = false;
    plan.alive = advance(track, plan.last, k, input, events, near_, trouble);
    plan.runs.push_back(plan.last);
    ++plan.length;
    plan.flies = plan.last.flies;
    if (trouble && plan.trouble < 0) {
        plan.trouble = std::max(plan.from, k - std::max(plan.last.heldFrames - 1, 0));
    }
    return plan.alive && (throughTrouble || !trouble);
}

void Plan::truncate(int k) {
    if (k >= end()) {
        return;
    }
    length = std::max(k - from, 0);
    runs.resize(static_cast<std::size_t>(length));
    last = runs.empty() ? start : runs.back();
    alive = !last.hero.dead;
    flies = last.flies;
    if (trouble >= k) {
        trouble = -1;
    }
}

}  // namespace desktop

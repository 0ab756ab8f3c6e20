// The track's mirror for the hero's collision pass: after any change to the boxes or to the
// track, the boxes it picks, and what it marks them with, are those of a walk that looks at every
// box itself, in the same order.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/Ref.h"
#include "world/BoxProbes.h"
#include "world_fixture.h"

namespace worldtest {
namespace {

using world::BoxProbes;
using Picks = std::vector<std::pair<uint32_t, uint8_t>>;

// A standing hero as the pass measures one: its centre, half its size and the pass's margin, and
// the magnet's reach.
const BoxProbes::Hero kHero{{150.0f, 120.0f}, {40.0f, 50.0f}, {150.0f, 120.0f}, 400.0f};

// The reference result. It stops at the first nullptr, because a nullptr ends the track, and lists
// only boxes with marks, by their index on the track. Indices therefore rise through the result,
// and comparing two results also compares their order.
Picks plainWalk(const std::vector<VXBox*>& track, const BoxProbes::Hero& hero) {
    Picks out;
    for (std::size_t i = 0; i < track.size() && track[i] != nullptr; ++i) {
        if (const uint8_t marks = BoxProbes::lookAt(*track[i], hero); marks != 0) {
            out.emplace_back(static_cast<uint32_t>(i), marks);
        }
    }
    return out;
}

// Syncs before it looks, so the picks belong to the track as it is now, and turns them into the
// pairs plainWalk() returns so that the two lists compare directly.
Picks mirrored(BoxProbes& probes, const std::vector<VXBox*>& track, const BoxProbes::Hero& hero) {
    probes.sync(track);
    std::vector<BoxProbes::Pick> picks;
    probes.look(hero, picks);
    Picks out;
    for (const BoxProbes::Pick& pick : picks) {
        out.emplace_back(pick.index, pick.marks);
    }
    return out;
}

// Each test starts with a real map and an empty track. The map is needed because some edits go
// through it: its step, its box array, and itself as the aim of a flight.
class BoxProbesTest : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        ASSERT_NE(makeMap(), nullptr);
        clearTrack();
    }

    // The array's own vector, not a copy: what is written here changes the track. Such writes move
    // no reference counts, so an edit that overwrites a pointer must settle the box's reference
    // itself.
    std::vector<VXBox*>& track() { return map->getBoxArray()->raw(); }

    // The mirror against the plain walk, for a hero standing still and for one moved away. A
    // mirror that gives up must have a reason: a box that is on the track twice.
    void expectSameAsPlainWalk(BoxProbes& probes, const std::string& what) {
        // usable() speaks of the track as last synced, so the sync has to come first.
        probes.sync(track());
        if (!probes.usable()) {
            // Sorting a copy brings equal pointers side by side for adjacent_find. The track
            // itself must keep its order, since the picks are indices into it.
            std::vector<VXBox*> sorted(track().begin(), track().end());
            std::sort(sorted.begin(), sorted.end());
            EXPECT_NE(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << what;
            return;
        }
        // The second hero asks the same mirror from another place with no box changed in between,
        // so the answer has to depend on the hero handed in and not on what was found for the
        // first one.
        for (const BoxProbes::Hero& hero :
             {kHero, BoxProbes::Hero{{600.0f, 300.0f}, {30.0f, 30.0f}, {600.0f, 300.0f}, 400.0f}}) {
            const Picks plain = plainWalk(track(), hero);
            EXPECT_EQ(mirrored(probes, track(), hero), plain) << what;
        }
    }
};

// Track shapes: which boxes stand where before anything changes.
struct Shape {
    const char* name;
    // Type and place of each box, added in this order, so a box's position in the list is its
    // index on the track.
    std::vector<std::pair<int, engine::Vec2>> boxes;
};

const std::vector<Shape>& shapes() {
    // The coin crowd straddles the reach of 400 around (150, 120): x = 549 is 399 away and x = 551
    // is 401, y = 519 is 399 above and x = -240 is 390 to the left. Its seven coins are one full
    // group of four and three left over.
    static const std::vector<Shape> table = {
        {"no box", {}},
        {"one coin on the hero", {{world::kBoxCoin, {150.0f, 120.0f}}}},
        {"a coin crowd, near and far, one short of a group of four",
         {{world::kBoxCoin, {120.0f, 120.0f}},
          {world::kBoxCoin, {300.0f, 160.0f}},
          {world::kBoxCoin, {549.0f, 120.0f}},
          {world::kBoxCoin, {551.0f, 120.0f}},
          {world::kBoxCoin, {150.0f, 519.0f}},
          {world::kBoxCoin, {900.0f, 100.0f}},
          {world::kBoxCoin, {-240.0f, 120.0f}}}},
        {"roads and hazards past the screen, a whole group of four",
         {{world::kBoxObstacle1, {180.0f, 100.0f}},
          {world::kBoxSpring, {700.0f, 100.0f}},
          {world::kBoxPlane, {1000.0f, 200.0f}},
          {world::kBoxBar1, {200.0f, 190.0f}}}},
        {"props among coins",
         {{world::kBoxMagnetProp, {160.0f, 130.0f}},
          {world::kBoxCoin, {350.0f, 140.0f}},
          {world::kBoxGem, {360.0f, 140.0f}},
          {world::kBoxShieldProp, {2000.0f, 140.0f}},
          {world::kBoxCoin, {380.0f, 140.0f}}}},
    };
    return table;
}

// What an edit may change: the map (its array is the track) and its boxes; `held` keeps boxes
// alive that an edit takes off the track.
struct EditTarget {
    VXMapLayer& map;
    // The same vector that map.getBoxArray() wraps, so a change made through either one shows in
    // the other, its size included.
    std::vector<VXBox*>& boxes;
    std::vector<engine::RefPtr<VXBox>>& held;
};

// Changes to the boxes or to the track after the mirror last looked.
struct Edit {
    const char* name;
    std::function<void(EditTarget&)> apply;
};

// For changes to the boxes alone. `change` must not add or drop boxes, as that would invalidate
// the loop over the track.
void forEach(EditTarget& at, const std::function<void(VXBox*)>& change) {
    for (VXBox* box : at.boxes) {
        change(box);
    }
}

// A coin of its own, placed but on no track, for the edits that add boxes.
VXBox* looseCoin(engine::Vec2 at) {
    // Placed before it joins a track, so a mirror meets it first at its final place and not
    // through a later move.
    VXBox* coin = VXBox::createBox(world::kBoxCoin);
    if (coin != nullptr) {
        coin->setPosition(at);
    }
    return coin;
}

// The entries keep no state between calls and take all they work on from the EditTarget, so one
// table serves every shape. Each must also cope with the empty track of the first shape.
const std::vector<Edit>& edits() {
    static const std::vector<Edit> table = {
        {"nothing", [](EditTarget&) {}},
        {"the map's scroll",
         [](EditTarget& at) {
             // Brings boxes into reach as well as out of it: the coin at x = 551 lands on 291, now
             // 141 from the hero's centre, while the one at 900 lands on 640 and is still 490
             // away.
             std::vector<VXBox*>& boxes = at.boxes;
             for (VXBox* box : boxes) {
                 box->scrollTo(box->getPositionX() - 260.0f);
             }
         }},
        {"every box moved onto the hero",
         [](EditTarget& at) {
             // Boxes last seen far off now stand 5 above the hero's centre. A mirror that kept
             // their old places would leave them out.
             std::vector<VXBox*>& boxes = at.boxes;
             for (VXBox* box : boxes) {
                 box->setPosition(150.0f, 125.0f);
             }
         }},
        {"every box to a place that is no number",
         [](EditTarget& at) {
             // Comparisons with NaN are false, so "not less than" and "greater or equal" give
             // different answers here. The mirror has to decide such a box exactly as lookAt()
             // does.
             std::vector<VXBox*>& boxes = at.boxes;
             for (VXBox* box : boxes) {
                 box->setPositionX(std::numeric_limits<float>::quiet_NaN());
             }
         }},
        // One change at a time: a look read again for one change would hide another not told.
        {"scaled up", [](EditTarget& at) { forEach(at, [](VXBox* box) { box->setScale(9.0f); }); }},
        {"widened alone",
         [](EditTarget& at) { forEach(at, [](VXBox* box) { box->setScaleX(20.0f); }); }},
        {"mirrored by a negative width",
         [](EditTarget& at) { forEach(at, [](VXBox* box) { box->setScaleX(-1.0f); }); }},
        {"stretched up alone",
         [](EditTarget& at) { forEach(at, [](VXBox* box) { box->setScaleY(12.0f); }); }},
        {"anchored at a corner",
         [](EditTarget& at) {
             // An anchor this far outside 0 to 1 shifts the content by several box sizes while the
             // position stays as it was, so watching positions alone would miss it.
             forEach(at, [](VXBox* box) { box->setAnchorPoint({-4.0f, 5.0f}); });
         }},
        {"a larger content",
         [](EditTarget& at) {
             forEach(at, [](VXBox* box) { box->setContentSize({600.0f, 400.0f}); });
         }},
        {"turned",
         [](EditTarget& at) { forEach(at, [](VXBox* box) { box->setRotation(30.0f); }); }},
        {"taken", [](EditTarget& at) { forEach(at, [](VXBox* box) { box->remove(); }); }},
        {"flagged taken",
         [](EditTarget& at) { forEach(at, [](VXBox* box) { box->setIsRemove(true); }); }},
        {"sent flying to the hero",
         [](EditTarget& at) { forEach(at, [&at](VXBox* box) { box->flyToAim(&at.map); }); }},
        {"flagged flying",
         [](EditTarget& at) { forEach(at, [](VXBox* box) { box->setIsFlyToDie(true); }); }},
        {"made coins",
         [](EditTarget& at) { forEach(at, [](VXBox* box) { box->setType(world::kBoxCoin); }); }},
        {"made coins afresh",
         [](EditTarget& at) { forEach(at, [](VXBox* box) { box->initData(world::kBoxCoin); }); }},
        {"taken coins put back for reuse",
         [](EditTarget& at) {
             // Nothing syncs between the two loops, so the mirror sees only what is left after
             // both and has to read the boxes' state then, not count the changes.
             std::vector<VXBox*>& boxes = at.boxes;
             for (VXBox* box : boxes) {
                 box->setIsRemove(true);
             }
             for (VXBox* box : boxes) {
                 box->reset();
             }
         }},
        {"the map's step: boxes scrolled, recycled, none added",
         [](EditTarget& at) {
             // A speed of 6000 over 1/60 s asks for 100 of scroll in a single step, so boxes near
             // the left edge leave the track in the same step that moves the others.
             at.map.setSpeed(6000.0f);
             at.map.update(1.0f / 60.0f);
         }},
        {"every second box dropped, two added at the end",
         [](EditTarget& at) {
             std::vector<VXBox*>& boxes = at.boxes;
             engine::RefVector<VXBox>& array = *at.map.getBoxArray();
             // Walks from the back so that an erase shifts only places already visited. With five
             // boxes, indices 4, 2 and 0 go and the old 1 and 3 remain, now at 0 and 1.
             for (std::size_t i = boxes.size(); i-- > 0;) {
                 if (i % 2 == 0) {
                     array.erase(i);
                 }
             }
             // One new box on the hero and one far beyond his reach: the first has to be picked
             // up, the second left out.
             array.pushBack(looseCoin({150.0f, 120.0f}));
             array.pushBack(looseCoin({5000.0f, 120.0f}));
         }},
        {"a coin put in first, the last two swapped",
         [](EditTarget& at) {
             std::vector<VXBox*>& boxes = at.boxes;
             engine::RefVector<VXBox>& array = *at.map.getBoxArray();
             // Every later box moves up one index although nothing about the box itself has
             // changed, and the picks must carry the new indices.
             array.insert(0, looseCoin({140.0f, 110.0f}));
             // On the empty shape the inserted coin is alone and there is nothing to swap. The
             // swap leaves both pointers in the array, so no reference count changes.
             if (boxes.size() >= 2) {
                 std::swap(boxes[boxes.size() - 1], boxes[boxes.size() - 2]);
             }
         }},
        {"a box on the track twice",
         [](EditTarget& at) {
             std::vector<VXBox*>& boxes = at.boxes;
             // front() of an empty vector is undefined, so on the empty shape this edit leaves the
             // track alone.
             if (!boxes.empty()) {
                 at.map.getBoxArray()->pushBack(boxes.front());
             }
         }},
        {"a nullptr ends the track halfway",
         [](EditTarget& at) {
             std::vector<VXBox*>& boxes = at.boxes;
             // The array's reference of the box that the nullptr replaces stays with the box.
             if (!boxes.empty()) {
                 // With seven boxes the nullptr lands at index 3 and the four boxes from there on
                 // drop out of the walk. With a single box it lands at index 0 and the whole track
                 // ends at once.
                 VXBox* middle = boxes[boxes.size() / 2];
                 boxes[boxes.size() / 2] = nullptr;
                 // `held` takes its reference before the array's is given up, so the count cannot
                 // reach zero in between.
                 at.held.emplace_back(middle);
                 middle->release();
             }
         }},
        {"every box destroyed, the track emptied",
         [](EditTarget& at) {
             // The parent's reference goes first, then the array's, then any still waiting in the
             // autorelease pool. Only after all three can the boxes be destroyed, while the mirror
             // has last seen them alive.
             for (VXBox* box : *at.map.getBoxArray()) {
                 box->removeFromParent();
             }
             at.map.getBoxArray()->clear();
             engine::AutoreleasePool::instance().drain();
         }},
    };
    return table;
}

// Runs every edit on every shape, each pair with a new mirror and a rebuilt track, so a failure
// belongs to the one pair named in its message.
TEST_F(BoxProbesTest, PicksWhatAPlainWalkPicksAfterEveryChange) {
    for (const Shape& shape : shapes()) {
        for (const Edit& edit : edits()) {
            const std::string what = std::string(shape.name) + ", then " + edit.name;
            clearTrack();
            for (const auto& [type, at] : shape.boxes) {
                addBox(type, at);
            }
            std::vector<engine::RefPtr<VXBox>> held;
            BoxProbes probes;
            // This comparison also makes the mirror read the boxes. Without it the edit would come
            // before the first look, and a mirror that misses changes would still pass.
            expectSameAsPlainWalk(probes, what + " (before)");
            EditTarget target{*map, track(), held};
            edit.apply(target);
            expectSameAsPlainWalk(probes, what);
            // And once more with nothing changed in between.
            expectSameAsPlainWalk(probes, what + " (again)");
            // Takes out the nullptr one of the edits leaves, before clearTrack() or the teardown
            // meets it. It stands for no reference, so erasing it from the raw vector leaves the
            // counts right.
            std::erase(track(), nullptr);
        }
    }
}

// Pins down the one case in which expectSameAsPlainWalk() lets the mirror give up, and that giving
// up is not for good: once the second place is gone the next sync makes it usable again.
TEST_F(BoxProbesTest, ABoxOnTheTrackTwiceLeavesTheLookToTheBoxes) {
    VXBox* coin = addBox(world::kBoxCoin, {150.0f, 120.0f});
    ASSERT_NE(coin, nullptr);
    BoxProbes probes;
    probes.sync(track());
    EXPECT_TRUE(probes.usable());
    map->getBoxArray()->pushBack(coin);
    probes.sync(track());
    EXPECT_FALSE(probes.usable());
    map->getBoxArray()->erase(1);
    // Moved while the mirror was unusable. On recovery it must read the coin afresh and not fall
    // back on the 150 it knew before.
    coin->setPositionX(900.0f);
    expectSameAsPlainWalk(probes, "the second place dropped");
    EXPECT_TRUE(probes.usable());
}

// Both mirrors follow the same coin, so a change has to reach each of them, and one mirror's sync
// must not use up what the other has yet to hear.
TEST_F(BoxProbesTest, TwoTracksSharingABoxBothFollowIt) {
    VXBox* coin = addBox(world::kBoxCoin, {150.0f, 120.0f});
    ASSERT_NE(coin, nullptr);
    BoxProbes first;
    BoxProbes second;
    expectSameAsPlainWalk(first, "the first track");
    expectSameAsPlainWalk(second, "the second track");
    coin->setPositionX(2000.0f);
    expectSameAsPlainWalk(first, "the first track after the move");
    // The second mirror has not synced since the coin stood at 150, so it sees no net move, while
    // the first last saw 2000 and has to bring the coin back.
    coin->setPositionX(150.0f);
    expectSameAsPlainWalk(second, "the second track after the move back");
    expectSameAsPlainWalk(first, "the first track after the move back");
}

TEST_F(BoxProbesTest, ABoxOutlivingItsMirrorTellsItNothing) {
    VXBox* coin = addBox(world::kBoxCoin, {150.0f, 120.0f});
    ASSERT_NE(coin, nullptr);
    {
        BoxProbes probes;
        probes.sync(track());
    }
    // A word to the destroyed mirror would be a use after free (the sanitizers catch it); the
    // next mirror takes the box as a new one.
    coin->setPositionX(300.0f);
    BoxProbes next;
    expectSameAsPlainWalk(next, "a new mirror");
    coin->remove();
    expectSameAsPlainWalk(next, "the coin taken");
}

// watchFrom() names the index the pass is acting on, and changedAhead() then tells whether a box
// at a higher index has changed since. Changes at that index or below it do not count.
TEST_F(BoxProbesTest, TellsThePassOfChangesAheadOfTheBoxItActsOn) {
    std::vector<VXBox*> coins;
    for (float x : {100.0f, 200.0f, 300.0f}) {
        coins.push_back(addBox(world::kBoxCoin, {x, 120.0f}));
        ASSERT_NE(coins.back(), nullptr);
    }
    BoxProbes& probes = map->getBoxProbes();
    probes.sync(track());
    struct Case {
        const char* name;
        std::size_t acting;
        std::function<void()> change;
        bool ahead;
    };
    // The cases run in order on the same three coins and nothing is undone: coin 1 stays taken and
    // coin 0 stays at 500 for the later ones. Each case looks only at its own change.
    const Case cases[] = {
        {"the box acted on itself", 1, [&] { coins[1]->remove(); }, false},
        {"a box before it", 1, [&] { coins[0]->setPositionX(500.0f); }, false},
        {"a box after it", 1, [&] { coins[2]->setIsFlyToDie(true); }, true},
        {"a box after it scrolled", 0, [&] { coins[2]->scrollTo(10.0f); }, true},
        {"nothing", 0, [] {}, false},
    };
    for (const Case& c : cases) {
        probes.watchFrom(c.acting);
        c.change();
        EXPECT_EQ(probes.changedAhead(), c.ahead) << c.name;
        // No index lies beyond SIZE_MAX, so this ends the watch. The sync then takes in the case's
        // change, and the next case starts with nothing pending.
        probes.watchFrom(SIZE_MAX);
        probes.sync(track());
    }
    // Outside a pass nothing is ahead.
    coins[2]->setPositionX(50.0f);
    EXPECT_FALSE(probes.changedAhead());
}

}  // namespace
}  // namespace worldtest

// The magnet and giant buttons: free first uses, owned props, buying on the spot, the refresh
// of the buttons, and the fly prop's flight.

#include <string>

#include "GameData.h"
#include "VXGameSave.h"
#include "run_fixture.h"

namespace runtest {
namespace {

using testkit::PrintTo;

class PropsTest : public RunTest {
  protected:
    void startStill(int tutorialStage = 2) {
        seedStore(tutorialStage);
        startRun();
        freezeWorld();
        landHero();
        stepSeconds(3.0);
    }
    // Props go by number in these tests: 1 is the magnet, which shows as automatic coin
    // collecting, and anything else is treated as 2, the giant. The button and label helpers below
    // split the same way.
    bool propRunning(int prop) const {
        return prop == 1 ? hero->getIsAutoCoin() : hero->getIsHuge();
    }
    engine::Sprite* button(int prop) const {
        return prop == 1 ? control->prop1Button : control->prop2Button;
    }
    std::string countText(int prop) const {
        return (prop == 1 ? control->prop1CountLabel : control->prop2CountLabel)->getString();
    }
};

TEST_F(PropsTest, FirstRunUsesOfEachPropAreFreeAndLaterOnesSpend) {
    startStill(1);
    // Owned props and gold are both stocked, so a free use that spent either one would show. Using
    // a prop clears its own free flag, which makes the next use a paid one.
    VXGameSave::updateValue(StoreId::kMagnetProps, 2);
    VXGameSave::updateValue(StoreId::kGiantProps, 2);
    VXGameSave::updateValue(StoreId::kGold, 5000);
    control->prop1CallBack(nullptr);
    control->prop2CallBack(nullptr);
    EXPECT_TRUE(hero->getIsAutoCoin());
    EXPECT_TRUE(hero->getIsHuge());
    EXPECT_FALSE(control->freeProp1);
    EXPECT_FALSE(control->freeProp2);
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kMagnetProps), 2);
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kGiantProps), 2);
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kGold), 5000);

    // Once both have run out, the next uses spend an owned prop each.
    stepSeconds(7.0);
    ASSERT_FALSE(hero->getIsAutoCoin());
    ASSERT_FALSE(hero->getIsHuge());
    // With props and gold both at hand, the owned prop is spent first: the counts go from 2 to 1
    // while the gold stays at 5000.
    control->prop1CallBack(nullptr);
    control->prop2CallBack(nullptr);
    EXPECT_TRUE(hero->getIsAutoCoin());
    EXPECT_TRUE(hero->getIsHuge());
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kMagnetProps), 1);
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kGiantProps), 1);
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kGold), 5000);
}

class PropKindTest : public PropsTest, public ::testing::WithParamInterface<int> {};

TEST_P(PropKindTest, PressWhileThePropRunsOnlyPlaysTheSound) {
    const int prop = GetParam();
    startStill();
    // kPropStoreId starts at index 0 while props start at 1, hence the minus one. Of the 3 owned,
    // the first tap spends one; the second tap finds the prop running and must leave the count at
    // 2.
    VXGameSave::updateValue(kPropStoreId[prop - 1], 3);
    tap(touchPoint(button(prop)));
    ASSERT_TRUE(propRunning(prop));
    EXPECT_EQ(countText(prop), "2");
    // The label is cleared by hand to see that no refresh happens.
    (prop == 1 ? control->prop1CountLabel : control->prop2CountLabel)->setString("x");
    clearSounds();
    tap(touchPoint(button(prop)));
    EXPECT_EQ(soundCount(5), 1);
    EXPECT_EQ(VXGameSave::getDataById(kPropStoreId[prop - 1]), 2);
    EXPECT_EQ(countText(prop), "x");
}

INSTANTIATE_TEST_SUITE_P(MagnetAndGiant, PropKindTest, ::testing::Values(1, 2));

// One press with its starting stock and the expected result. ownedAfter and goldAfter are the
// stored values after the press; greyed describes the button as refreshed for the next press.
struct BuyCase {
    const char* name;
    int prop;
    int owned;
    int gold;
    bool starts;
    int ownedAfter;
    int goldAfter;
    bool greyed;  // the button shows the sold-out picture with an empty count
};

// A prop costs 800. The button greys when none is owned and the gold left is below 800, so 801
// leaves 1 and greys, while 1600 leaves 800 and keeps the normal picture with a count of 0. An
// owned prop is used before gold is touched, so MagnetLastOwnedWithoutGold keeps its 100. In the
// damaged store the purchase leaves the count at -3 and takes the gold from 1000 to 200.
const BuyCase kBuyCases[] = {
    {"MagnetExactlyThePrice", 1, 0, 800, true, 0, 0, true},
    {"MagnetOneOverThePrice", 1, 0, 801, true, 0, 1, true},
    {"MagnetOneShort", 1, 0, 799, false, 0, 799, true},
    {"MagnetEnoughForTwo", 1, 0, 1600, true, 0, 800, false},
    {"MagnetOwned", 1, 2, 0, true, 1, 0, false},
    {"MagnetLastOwnedWithoutGold", 1, 1, 100, true, 0, 100, true},
    {"GiantExactlyThePrice", 2, 0, 800, true, 0, 0, true},
    {"GiantOneShort", 2, 0, 799, false, 0, 799, true},
    {"GiantOwned", 2, 3, 10000, true, 2, 10000, false},
    // A damaged store: a negative count is none, so gold buys.
    {"MagnetNegativeCountBuys", 1, -3, 1000, true, -3, 200, true},
};

class BuyTest : public PropsTest, public ::testing::WithParamInterface<BuyCase> {};

TEST_P(BuyTest, PressBuysUsesOrRefusesAndRefreshesTheButton) {
    const BuyCase& c = GetParam();
    startStill();
    const int storeId = kPropStoreId[c.prop - 1];
    // The store is changed after the run was built, so the press has to read the current values,
    // and the button's picture and count checked below come from the refresh that follows the
    // press.
    VXGameSave::updateValue(storeId, c.owned);
    VXGameSave::updateValue(StoreId::kGold, c.gold);
    clearSounds();

    tap(touchPoint(button(c.prop)));
    // The sound belongs to the press and not to its success: refused cases, such as 799 gold,
    // expect it too.
    EXPECT_EQ(soundCount(5), 1);
    EXPECT_EQ(propRunning(c.prop), c.starts);
    EXPECT_EQ(VXGameSave::getDataById(storeId), c.ownedAfter);
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kGold), c.goldAfter);
    const std::string soldOut = c.prop == 1 ? "new/new_tools_no_1.png" : "new/new_tools_no_2.png";
    const std::string normal = c.prop == 1 ? "new/new_tools_1.png" : "new/new_tools_2.png";
    if (c.greyed) {
        EXPECT_TRUE(pictureOf(button(c.prop)).ends_with(soldOut)) << pictureOf(button(c.prop));
        EXPECT_EQ(countText(c.prop), "");
    } else {
        EXPECT_TRUE(pictureOf(button(c.prop)).ends_with(normal)) << pictureOf(button(c.prop));
        EXPECT_EQ(countText(c.prop), std::to_string(c.ownedAfter));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BuyTest, ::testing::ValuesIn(kBuyCases), testkit::CaseName());

TEST_F(PropsTest, NothingHappensAfterDeath) {
    startStill();
    VXGameSave::updateValue(StoreId::kMagnetProps, 2);
    hero->death();
    // The control layer notices the death in its frame step, so isDead is set after this step and
    // not by death() itself.
    step();
    ASSERT_TRUE(control->isDead);
    clearSounds();
    // Called directly and not through a tap, so the refusal has to come from the callback and not
    // from the touch handling in front of it.
    control->prop1CallBack(nullptr);
    EXPECT_EQ(soundCount(5), 0);
    EXPECT_FALSE(hero->getIsAutoCoin());
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kMagnetProps), 2);
}

TEST_F(PropsTest, StartFlySpendsOneFlyPropAndFliesForEightSeconds) {
    startStill();
    VXGameSave::updateValue(StoreId::kFlyProps, 2);
    // Called without a button press. It takes one of the two stored fly props and puts the hero
    // into state 5 at once, with no frame in between.
    control->startFly();
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kFlyProps), 1);
    EXPECT_TRUE(hero->getIsFlying());
    EXPECT_EQ(hero->getActorState(), 5);
    EXPECT_FLOAT_EQ(hero->getFlyDuration(), 8.0f);
    // Half a second short of the full eight, so the flight must still be on; the moment of its end
    // is not checked here.
    stepSeconds(7.5);
    EXPECT_TRUE(hero->getIsFlying());
}

}  // namespace
}  // namespace runtest

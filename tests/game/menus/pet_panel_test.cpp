// The pet panel: selecting, deselecting and switching pets, and upgrades to the top level.

#include <string>

#include "menus/Pet.h"
#include "panels_fixture.h"

namespace panels {
namespace {

// Opens the panel over the fixture's scene and reads its cards by index. Store values a test wants
// shown from the start must be written before openPet.
class PetPanelTest : public PanelsTest {
  protected:
    Pet* openPet() {
        Pet* pet = Pet::create();
        open(pet);
        return pet;
    }
    // The format must hold one %d for the card index: "tbf_lv_%d" with 2 reads the widget
    // tbf_lv_2.
    std::string card(Pet* pet, const char* format, int i) {
        return textOf(widget<engine::Widget>(pet, dialogkit::format(format, i)));
    }
    // Passing -1 matches none of the indices 0 to 2, so it checks that no pet is selected.
    void expectOnlySelected(Pet* pet, int selected) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(pet->checkBoxes[i]->isSelected(), i == selected) << "box " << i;
            EXPECT_EQ(pet->selectMarks[i]->isVisible(), i == selected) << "mark " << i;
        }
    }
};

TEST_F(PetPanelTest, TappingAPetSelectsItAndTappingItAgainLeavesNoPet) {
    freshInstall();
    Pet* pet = openPet();
    expectOnlySelected(pet, -1);
    // Created after the panel is open, so only posts caused by the taps are counted.
    PostCounter selectPosts("TAG_SELECT_PET");
    clearSounds();

    tapNode(pet->checkBoxes[1]);
    EXPECT_EQ(stored(15), 1);
    expectOnlySelected(pet, 1);
    EXPECT_EQ(selectPosts.count(), 1);

    tapNode(pet->checkBoxes[1]);
    EXPECT_EQ(stored(15), -1);
    expectOnlySelected(pet, -1);
    EXPECT_EQ(selectPosts.count(), 2);
    EXPECT_EQ(soundCount(10), 2);
}

TEST_F(PetPanelTest, SelectingAnotherPetUnselectsTheFirst) {
    freshInstall();
    // Stored before the panel is built, so the first check covers the selection it opens with.
    store(15, 0);
    Pet* pet = openPet();
    expectOnlySelected(pet, 0);

    tapNode(pet->checkBoxes[2]);
    EXPECT_EQ(stored(15), 2);
    expectOnlySelected(pet, 2);
}

TEST_F(PetPanelTest, CardsShowThePetRowsOfTheTable) {
    // The last two rows fit a gain of 2 points a level for pet 2: 78 levels above the first, 30 +
    // 156 gives 186% and 40 + 156 gives 196%.
    const struct {
        int pet;
        int level;
        const char* gold;
        const char* score;
        const char* price;
    } cases[] = {
        {0, 1, "10%", "10%", "1000"},
        {1, 1, "20%", "20%", "1000"},
        {2, 1, "30%", "40%", "1000"},
        {2, 79, "186%", "196%", "40000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pet " << c.pet << " level " << c.level);
        freshInstall();
        // Replaces one level of the fresh store; pet 2 is id 21.
        store(19 + c.pet, c.level);
        Pet* pet = openPet();
        EXPECT_EQ(card(pet, "tbf_lv_%d", c.pet), std::to_string(c.level));
        EXPECT_EQ(card(pet, "tbf_coin_%d", c.pet), c.gold);
        EXPECT_EQ(card(pet, "tbf_score_%d", c.pet), c.score);
        EXPECT_EQ(card(pet, "tbf_upgrade_%d", c.pet), c.price);
        // Takes this panel off the scene before the next case opens its own.
        pet->removeFromParent();
    }
}

TEST_F(PetPanelTest, PetTwoReachesLevelEightyForFortyThousandGold) {
    freshInstall();
    store(21, 79);
    // Exactly the price of the last upgrade, so the gold must end at 0.
    store(7, 40000);
    Pet* pet = openPet();
    PostCounter goldPosts("TAG_BUY_COIN");

    tapNode(pet->upgradeButtons[2]);
    EXPECT_EQ(stored(7), 0);
    EXPECT_EQ(stored(21), 80);
    EXPECT_EQ(card(pet, "tbf_lv_%d", 2), "80");
    EXPECT_EQ(card(pet, "tbf_coin_%d", 2), "188%");
    EXPECT_EQ(card(pet, "tbf_score_%d", 2), "198%");
    EXPECT_FLOAT_EQ(pet->levelBars[2]->getPercent(), 100.0f);
    EXPECT_EQ(goldPosts.count(), 1);

    // With plenty of gold, an unchanged store after the second tap shows that the top level stops
    // the purchase, not a lack of money.
    store(7, 100000);
    tapNode(pet->upgradeButtons[2]);
    EXPECT_FALSE(pet->upgradeButtons[2]->isVisible());
    EXPECT_EQ(stored(7), 100000);
    EXPECT_EQ(stored(21), 80);
}

}  // namespace
}  // namespace panels

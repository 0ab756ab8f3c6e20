// The hero panel: the cards from the data table, selection, upgrades and the maximum level.

#include <string>

#include "menus/Hero.h"
#include "panels_fixture.h"

namespace panels {
namespace {

// Value 7 is the gold, 14 the selected hero, and 16 plus the hero's index its level. The maximum
// levels are 30, 40 and 60 for heroes 0, 1 and 2.
class HeroPanelTest : public PanelsTest {
  protected:
    Hero* openHero() {
        Hero* hero = Hero::create();
        open(hero);
        return hero;
    }
    // Fills the index into the widget name, so "tbf_lv_%d" with 1 reads "tbf_lv_1". The text is
    // read from the widget at each call, which lets a test compare a card before and after an
    // upgrade.
    std::string card(Hero* hero, const char* format, int i) {
        return textOf(widget<engine::Widget>(hero, dialogkit::format(format, i)));
    }
};

// An upgrade costs 500 + 500 * level. Level 1 costs 1000, exactly the fresh store's gold, so this
// also shows that a price equal to the balance is accepted. The card then shows the next price,
// 500 + 500 * 2 = 1500.
TEST_F(HeroPanelTest, FreshInstallUpgradeOfHeroZeroSpendsAllGoldAndShowsLevelTwo) {
    freshInstall();
    Hero* hero = openHero();
    PostCounter goldPosts("TAG_BUY_COIN");
    clearSounds();

    tapNode(hero->upgradeButtons[0]);

    EXPECT_EQ(stored(7), 0);
    EXPECT_EQ(stored(16), 2);
    EXPECT_EQ(card(hero, "tbf_lv_%d", 0), "2");
    EXPECT_EQ(card(hero, "tbf_coin_%d", 0), "2%");
    EXPECT_EQ(card(hero, "tbf_score_%d", 0), "2%");
    EXPECT_EQ(card(hero, "tbf_upgrade_%d", 0), "1500");
    // The bar is the level's share of this hero's maximum of 30, so level 2 fills about 6.67
    // percent.
    EXPECT_FLOAT_EQ(hero->levelBars[0]->getPercent(), 2.0f * 100.0f / 30.0f);
    EXPECT_EQ(goldPosts.count(), 1);
    EXPECT_EQ(soundCount(10), 1);
    // The other heroes are untouched.
    EXPECT_EQ(stored(17), 1);
    EXPECT_EQ(card(hero, "tbf_lv_%d", 1), "1");
}

TEST_F(HeroPanelTest, UpgradeWithTooLittleGoldIsRefusedSilently) {
    freshInstall();
    // One gold short of the 1000 that level 1 costs.
    store(7, 999);
    Hero* hero = openHero();
    PostCounter goldPosts("TAG_BUY_COIN");

    tapNode(hero->upgradeButtons[0]);

    EXPECT_EQ(stored(7), 999);
    EXPECT_EQ(stored(16), 1);
    EXPECT_EQ(card(hero, "tbf_lv_%d", 0), "1");
    EXPECT_EQ(goldPosts.count(), 0);
    EXPECT_TRUE(hero->upgradeButtons[0]->isVisible());
}

// The bonus starts at 0, 10 or 20 percent by hero and grows by 2 points a level: hero 1 at level
// 25 has 10 + 24 * 2 = 58. A hero at its maximum still shows a price, as in the last row, where
// level 60 gives 500 + 500 * 60 = 30500.
TEST_F(HeroPanelTest, CardsShowTheTableFiguresOfTheStoredLevels) {
    const struct {
        int hero;
        int level;
        const char* bonus;
        const char* price;
        float barPercent;
    } cases[] = {
        {0, 1, "0%", "1000", 100.0f / 30.0f},  {1, 1, "10%", "1000", 100.0f / 40.0f},
        {2, 1, "20%", "1000", 100.0f / 60.0f}, {1, 25, "58%", "13000", 2500.0f / 40.0f},
        {2, 60, "138%", "30500", 100.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hero " << c.hero << " level " << c.level);
        freshInstall();
        store(16 + c.hero, c.level);
        Hero* hero = openHero();
        EXPECT_EQ(card(hero, "tbf_lv_%d", c.hero), std::to_string(c.level));
        EXPECT_EQ(card(hero, "tbf_coin_%d", c.hero), c.bonus);
        EXPECT_EQ(card(hero, "tbf_score_%d", c.hero), c.bonus);
        EXPECT_EQ(card(hero, "tbf_upgrade_%d", c.hero), c.price);
        EXPECT_FLOAT_EQ(hero->levelBars[c.hero]->getPercent(), c.barPercent);
        // Removes this round's panel so that the next one opens alone over a fresh store.
        hero->removeFromParent();
    }
}

TEST_F(HeroPanelTest, TheLastUpgradeKeepsTheButtonAndThePressAfterItHidesIt) {
    const struct {
        int hero;
        int maxLevel;
    } cases[] = {{0, 30}, {1, 40}, {2, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hero " << c.hero);
        freshInstall();
        store(16 + c.hero, c.maxLevel - 1);
        store(7, 100000);
        Hero* hero = openHero();
        engine::Button* button = hero->upgradeButtons[c.hero];

        tapNode(button);
        // For hero 0 the step from 29 to 30 costs 500 + 500 * 29 = 15000 and leaves 85000. That
        // would pay for another upgrade, so the second press is refused for the level and not for
        // lack of gold.
        const int goldAtMax = 100000 - (500 + 500 * (c.maxLevel - 1));
        EXPECT_EQ(stored(16 + c.hero), c.maxLevel);
        EXPECT_EQ(stored(7), goldAtMax);
        EXPECT_TRUE(button->isVisible());

        tapNode(button);
        EXPECT_FALSE(button->isVisible());
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(stored(16 + c.hero), c.maxLevel);
        EXPECT_EQ(stored(7), goldAtMax);
        hero->removeFromParent();
    }
}

TEST_F(HeroPanelTest, ALevelBeyondTheMaximumInADamagedStoreNeitherUpgradesNorCrashes) {
    freshInstall();
    // The largest int: the price formula applied to it would overflow. The panel has to limit the
    // level to the hero's maximum before computing anything from it.
    store(16, 2147483647);
    store(7, 5000);
    Hero* hero = openHero();
    EXPECT_EQ(card(hero, "tbf_lv_%d", 0), "30");
    EXPECT_EQ(logs->count("stored value 16 holds level 2147483647"), 1u);

    tapNode(hero->upgradeButtons[0]);
    EXPECT_EQ(stored(7), 5000);
    // The limited level counts as the maximum, so the first press already hides the button and
    // takes no gold.
    EXPECT_FALSE(hero->upgradeButtons[0]->isVisible());
}

TEST_F(HeroPanelTest, SelectingAHeroStoresItAndShowsOnlyItsMark) {
    freshInstall();
    Hero* hero = openHero();
    EXPECT_TRUE(hero->checkBoxes[0]->isSelected());
    EXPECT_TRUE(hero->selectMarks[0]->isVisible());
    PostCounter selectPosts("TAG_SELECT_HERO");
    clearSounds();

    // Exactly one hero may be selected, so choosing hero 1 has to clear the box and the mark of
    // hero 0 as well.
    tapNode(hero->checkBoxes[1]);
    EXPECT_EQ(stored(14), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(hero->checkBoxes[i]->isSelected(), i == 1) << i;
        EXPECT_EQ(hero->selectMarks[i]->isVisible(), i == 1) << i;
    }
    EXPECT_EQ(selectPosts.count(), 1);
    EXPECT_EQ(soundCount(10), 1);

    // A tap on the selected hero keeps it selected.
    tapNode(hero->checkBoxes[1]);
    EXPECT_EQ(stored(14), 1);
    EXPECT_TRUE(hero->checkBoxes[1]->isSelected());
    EXPECT_TRUE(hero->selectMarks[1]->isVisible());
    // Tapping the selected hero posts again, so a listener must cope with a selection that did not
    // change.
    EXPECT_EQ(selectPosts.count(), 2);
}

TEST_F(HeroPanelTest, OpensWithTheStoredHeroSelected) {
    freshInstall();
    // Stored before the panel is built, because the opening selection is taken from the store.
    store(14, 2);
    Hero* hero = openHero();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(hero->checkBoxes[i]->isSelected(), i == 2) << i;
        EXPECT_EQ(hero->selectMarks[i]->isVisible(), i == 2) << i;
    }
}

TEST_F(HeroPanelTest, SlidesInFromAboveSwallowsTouchesAndClosesItself) {
    freshInstall();
    engine::Button* below = addButtonBelow();

    Hero* hero = Hero::create();
    scene->addChild(hero, kDialogZOrder);
    // The slide is started by hand here, without openHero(), so that its start and middle can be
    // observed. It runs from 600 down to 0 and is over within the 0.25 s stepped below.
    hero->bornOnScene();
    EXPECT_FLOAT_EQ(hero->getPositionY(), 600.0f);
    stepSeconds(0.1);
    EXPECT_GT(hero->getPositionY(), 0.0f);
    EXPECT_LT(hero->getPositionY(), 600.0f);
    stepSeconds(0.15);
    EXPECT_FLOAT_EQ(hero->getPositionY(), 0.0f);

    tapNode(below);
    EXPECT_EQ(pressesBelow, 0);

    engine::RefPtr<Hero> keep(hero);
    tapNode(widget<engine::Button>(hero, "btn_close"));
    // The tap only starts the slide out. The panel stays in the tree until that ends, and the
    // reference above keeps the pointer usable once it has left.
    EXPECT_TRUE(isInTree(scene, hero));
    stepSeconds(0.25);
    EXPECT_FALSE(isInTree(scene, hero));

    tapNode(below);
    EXPECT_EQ(pressesBelow, 1);
}

}  // namespace
}  // namespace panels

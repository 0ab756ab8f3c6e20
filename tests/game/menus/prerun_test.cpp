// The pre-run scene: its views and prop rows, buying props, the hero and pet on show, starting
// a run with the heart flight and the bounty fee, and the daily sign-in offer.

#include <gtest/gtest.h>

#include <string>

#include "GameData.h"
#include "LifeCD.h"
#include "VXGameSave.h"
#include "engine/Armature.h"
#include "engine/Label.h"
#include "engine/Notifications.h"
#include "engine/Ref.h"
#include "engine/Sprite.h"
#include "menus/Hero.h"
#include "menus/Pet.h"
#include "menus/PropScene.h"
#include "menus/VXSign.h"
#include "menus/VXStart.h"
#include "menus_fixture.h"
#include "run/VXGameScene.h"

namespace {

using menustest::MenusTest;

// Each test starts from a first-launch store with the assets loaded and today's sign-in counted,
// so no dialog covers the scene unless the test asks for one. Most tests change the store, call
// open, press named widgets and compare the labels with the store.
class PreRunTest : public MenusTest {
  protected:
    void SetUp() override {
        MenusTest::SetUp();
        loadAssets();
        seedFirstLaunch();
        // Comes after the seeding, so that the first-launch write cannot overwrite it.
        markSignedInToday();
        // These are globals that tests may change, as the bounty cases below do with the mode, so
        // each test sets them afresh.
        g_nCurMode = 0;
        BASE_SPEED = 450;
        SUPER_SPEED = 10000;
    }

    // The scene once its rows have slid into place.
    PropScene* open() {
        PropScene* scene = show<PropScene>(PropScene::createScene());
        // A fatal assertion cannot be used in a function that returns a value, so a null scene is
        // reported here and still handed back to the caller.
        EXPECT_NE(scene, nullptr);
        // Longer than the slide of the rows, which the slide test below finds finished within 0.85
        // seconds.
        stepSeconds(1.0);
        return scene;
    }
    void press(PropScene* scene, const std::string& name) {
        tapWidget(scene->getLayoutRoot(), name);
    }
    // Looks only at the first child of the running scene, so it turns true once the run scene has
    // really replaced the pre-run scene.
    bool onRunScene() { return layerOf<VXGameScene>() != nullptr; }
    // Children of the scene at the dialog height.
    engine::Node* dialogOn(PropScene* scene) {
        // Returns the first match, and null when no dialog is open; several tests use that null to
        // prove that nothing opened.
        for (engine::Node* child : scene->getChildren()) {
            if (child->getLocalZOrder() == PropScene::kDialogZOrder) {
                return child;
            }
        }
        return nullptr;
    }
    int childrenTagged(PropScene* scene, int tag) {
        int n = 0;
        for (engine::Node* child : scene->getChildren()) {
            n += child->getTag() == tag ? 1 : 0;
        }
        return n;
    }
};

TEST_F(PreRunTest, ShowsGoldHeartsBestDistancePropCountsAndTheHero) {
    VXGameSave::updateValue(StoreId::kBestDistance, 1234);
    VXGameSave::updateValue(StoreId::kFlyProps, 3);
    PropScene* scene = open();
    ASSERT_NE(scene, nullptr);
    // Opening the scene must log nothing. Each line found is reported as its own failure, so the
    // output shows what was logged.
    for (const auto& line : logs->lines) {
        ADD_FAILURE() << line.tag << ": " << line.message;
    }
    EXPECT_EQ(textOf(scene->getGoldLabel()), "1000");
    EXPECT_EQ(textOf(scene->getHeartLabel()), "5");
    EXPECT_EQ(textOf(scene->getBestDistanceLabel()), "1234");
    // With all five hearts there is no recovery to count down, so the text is empty rather than a
    // zero time.
    EXPECT_EQ(textOf(scene->getCountdownLabel()), "");
    EXPECT_FALSE(scene->getHeartFlying());

    // The row centres lie 85 apart and each count sits 13 above its row, so row 0 has its label at
    // y 368 and row 3 at y 113.
    const float rowY[4] = {355, 270, 185, 100};
    for (int i = 0; i < PropScene::kPropCount; ++i) {
        engine::BitmapFontLabel* count = scene->getPropCountLabel(i);
        ASSERT_NE(count, nullptr) << i;
        // Row 2 holds the fly props, set to 3 above; the other rows keep the zero of a fresh
        // store.
        EXPECT_EQ(count->getString(), i == 2 ? "3" : "0") << i;
        EXPECT_EQ(count->getParent(), scene);
        EXPECT_EQ(count->getTag(), i);
        EXPECT_EQ(count->getPosition(), engine::Vec2(270, rowY[i] + 13)) << i;
    }
    EXPECT_EQ(scene->getStartButtonPos(), engine::Vec2(700, 45));

    engine::Armature* hero = scene->getHeroArmature();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->getArmatureName(), "09_nan");
    EXPECT_EQ(hero->getTag(), PropScene::kHeroTag);
    EXPECT_EQ(hero->getPosition(), engine::Vec2(580, 160));
    EXPECT_EQ(hero->getAnimation()->getCurrentMovementID(), "runfast");
    // A fresh store has no pet.
    EXPECT_EQ(scene->getPetArmature(), nullptr);
    EXPECT_EQ(childrenTagged(scene, PropScene::kPetTag), 0);
}

TEST_F(PreRunTest, PropRowsSlideInFromAlternateSides) {
    // Uses show instead of open, because open steps a whole second and the slide would be over
    // before the first check.
    PropScene* scene = show<PropScene>(PropScene::createScene());
    ASSERT_NE(scene, nullptr);
    for (int n = 1; n <= 4; ++n) {
        const float x =
            widget(scene->getLayoutRoot(), "Image_bg_" + std::to_string(n))->getPositionX();
        // Rows 1 and 3 come from the right, 2 and 4 from the left; one frame in, they are still
        // far out.
        if (n % 2 == 1) {
            EXPECT_GT(x, 400.0f) << n;
        } else {
            EXPECT_LT(x, 0.0f) << n;
        }
    }
    stepSeconds(0.85);
    for (int n = 1; n <= 4; ++n) {
        // Row 4 must rest at 355 - 85 * 3 = 100, the same height the prop count test expects for
        // it.
        EXPECT_EQ(widget(scene->getLayoutRoot(), "Image_bg_" + std::to_string(n))->getPosition(),
                  engine::Vec2(200, static_cast<float>(355 - 85 * (n - 1))))
            << n;
    }
}

TEST_F(PreRunTest, BuyingNeedsThePrice) {
    // Each prop is tried with enough gold and with too little. For props 0 and 2 the pair differs
    // by a single coin, so a price off by one or a strict comparison would show.
    const struct {
        int prop;
        int gold;
        bool buys;
    } cases[] = {
        {0, 800, true},  {0, 799, false}, {1, 800, true},  {1, 0, false},
        {2, 1000, true}, {2, 999, false}, {3, 1500, true}, {3, 1000, false},
    };
    for (const auto& c : cases) {
        // Relies on the four prop ids following one another in row order from kMagnetProps.
        const int storeId = StoreId::kMagnetProps + c.prop;
        VXGameSave::updateValue(StoreId::kGold, c.gold);
        // Starts at 2 rather than 0, so a purchase that sets the count to 1 instead of adding one
        // would fail.
        VXGameSave::updateValue(storeId, 2);
        PropScene* scene = open();
        clearSounds();
        press(scene, "btn_buy_" + std::to_string(c.prop + 1));
        SCOPED_TRACE(testing::Message() << "prop " << c.prop << " with " << c.gold);
        EXPECT_EQ(effectCount(10), 1);
        // The prices are written out again here, so the test does not take them from the code it
        // checks. Prop 0 with 800 gold ends at 0, and with 799 it keeps all 799.
        const int price = c.prop == 3 ? 1500 : c.prop == 2 ? 1000 : 800;
        const int gold = c.buys ? c.gold - price : c.gold;
        EXPECT_EQ(stored(StoreId::kGold), gold);
        EXPECT_EQ(textOf(scene->getGoldLabel()), std::to_string(gold));
        EXPECT_EQ(stored(storeId), c.buys ? 3 : 2);
        EXPECT_EQ(textOf(scene->getPropCountLabel(c.prop)), c.buys ? "3" : "2");
    }
}

TEST_F(PreRunTest, FreshInstallBuysOneMagnetAndNoShield) {
    PropScene* scene = open();
    // The fresh store's 1000 gold is below the shield's 1500, so nothing is bought. One magnet at
    // 800 then leaves 200.
    press(scene, "btn_buy_4");
    EXPECT_EQ(stored(StoreId::kShieldProps), 0);
    press(scene, "btn_buy_1");
    EXPECT_EQ(stored(StoreId::kGold), 200);
    EXPECT_EQ(stored(StoreId::kMagnetProps), 1);
    // No upper limit but the gold.
    VXGameSave::updateValue(StoreId::kGold, 8000);
    // Five more magnets cost 4000 of the 8000 gold, so money never stops a purchase, and 1 + 5
    // gives the 6 expected below.
    for (int i = 0; i < 5; ++i) {
        press(scene, "btn_buy_1");
    }
    EXPECT_EQ(stored(StoreId::kMagnetProps), 6);
    EXPECT_EQ(textOf(scene->getPropCountLabel(0)), "6");
}

TEST_F(PreRunTest, StartSpendsAHeartAndOpensTheRunAfterTheHeartFlight) {
    PropScene* scene = open();
    clearSounds();
    press(scene, "btn_start");
    // Start has its own sound, 7; the ordinary button sound, 10, must not play as well.
    EXPECT_EQ(effectCount(7), 1);
    EXPECT_EQ(effectCount(10), 0);
    EXPECT_EQ(LIFE, 4);
    EXPECT_EQ(textOf(scene->getHeartLabel()), "4");
    EXPECT_TRUE(scene->getHeartFlying());
    EXPECT_TRUE(LifeCD::getInstance()->isActive());

    // The heart flies from the top centre to the start button.
    engine::Sprite* heart = nullptr;
    // The scene offers no accessor for the flying heart, so it is picked out by its z-order and
    // texture path together. The texture is checked for null before its path is read.
    for (engine::Node* child : scene->getChildren()) {
        auto* sprite = dynamic_cast<engine::Sprite*>(child);
        if (sprite != nullptr && child->getLocalZOrder() == 3 && sprite->getTexture() != nullptr &&
            sprite->getTexture()->path().find("start/start_x.png") != std::string::npos) {
            heart = sprite;
        }
    }
    ASSERT_NE(heart, nullptr);
    // It set off from the top centre in the frame of the tap.
    EXPECT_LT(heart->getPosition().distance(engine::Vec2(400, 460)), 15.0f);
    // Halfway along the curve through (500, 460) and (790, 53) to the button (a straight flight
    // would pass (550, 252)).
    stepSeconds(0.25 - kFrame);
    // A cubic curve at its midpoint weighs its four points 1, 3, 3, 1 over 8. For x that is (400 +
    // 1500 + 2370 + 700) / 8 = 621.25, and for y (460 + 1380 + 159 + 45) / 8 = 255.5.
    EXPECT_NEAR(heart->getPositionX(), 621.25f, 20.0f);
    EXPECT_NEAR(heart->getPositionY(), 255.5f, 20.0f);

    // A second tap while it flies spends nothing.
    press(scene, "btn_start");
    EXPECT_EQ(LIFE, 4);

    // Brackets the end of the flight: about 0.35 seconds after the tap the run must not be open
    // yet, and after another 0.2 seconds it must be.
    stepSeconds(0.1);
    EXPECT_FALSE(onRunScene());
    stepSeconds(0.2);
    EXPECT_TRUE(onRunScene());
    // Checked again on the run scene, because entering the run must not take a second heart.
    EXPECT_EQ(LIFE, 4);
}

TEST_F(PreRunTest, StartNeedsAHeartAndInBountyModeTheFee) {
    // Mode 2 charges a fee of 3000: 2999 is refused and 3000 leaves 0. Modes 0 and 1 leave the
    // gold alone, so a start works even with 0 gold. A case without hearts is refused whatever the
    // gold, and then no fee is taken.
    const struct {
        int mode;
        int life;
        int gold;
        bool starts;
        int goldAfter;
    } cases[] = {
        {0, 0, 1000, false, 1000}, {0, 1, 0, true, 0},        {2, 5, 2999, false, 2999},
        {2, 5, 3000, true, 0},     {2, 0, 9000, false, 9000}, {1, 5, 100, true, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << ", " << c.life << " hearts, " << c.gold << " gold");
        // Mode, hearts and gold are all set before the scene opens, so its labels start from this
        // case's values.
        g_nCurMode = c.mode;
        setLife(c.life);
        VXGameSave::updateValue(StoreId::kGold, c.gold);
        PropScene* scene = open();
        clearSounds();
        press(scene, "btn_start");
        // The heart sound plays even for a refused start.
        EXPECT_EQ(effectCount(7), 1);
        EXPECT_EQ(LIFE, c.starts ? c.life - 1 : c.life);
        EXPECT_EQ(stored(StoreId::kGold), c.goldAfter);
        EXPECT_EQ(textOf(scene->getGoldLabel()), std::to_string(c.goldAfter));
        EXPECT_EQ(scene->getHeartFlying(), c.starts);
        // Long enough for the heart flight to end, so a refused start is also shown not to open
        // the run late.
        stepSeconds(0.6);
        EXPECT_EQ(onRunScene(), c.starts);
        // An empty scene ends the case, so the next one does not begin on a run scene left over
        // from this one.
        engine::Stage::instance().replaceScene(engine::Scene::create());
        step();
    }
}

TEST_F(PreRunTest, ARunThatCannotStartGivesTheHeartAndTheFeeBack) {
    const struct {
        int mode;
        int life;
        int gold;
    } cases[] = {{0, 5, 1000}, {0, 3, 1000}, {2, 2, 3500}};
    // No hero can be made: the run scene comes up without its world.
    engine::ArmatureLibrary::instance().reset();
    // The cases cover full hearts, hearts already recovering, and bounty mode, where the 3000 fee
    // must come back too: 3500 drops to 500 and must read 3500 again.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.life << " hearts");
        g_nCurMode = c.mode;
        setLife(c.life);
        // Noted before the tap, since spending a heart can start the recovery. Giving the heart
        // back must restore this state, not simply stop the timer.
        const bool recovering = LifeCD::getInstance()->isActive();
        VXGameSave::updateValue(StoreId::kGold, c.gold);
        PropScene* scene = open();
        // Kept alive, so that a new pre-run scene cannot take its memory and pass for it.
        const engine::RefPtr<PropScene> first(scene);
        press(scene, "btn_start");
        ASSERT_EQ(LIFE, c.life - 1);
        // Cleared after the tap, so the count of exactly one below belongs to this start alone.
        logs->lines.clear();
        stepSeconds(0.6);

        PropScene* back = layerOf<PropScene>();
        ASSERT_NE(back, nullptr) << "back on the pre-run scene";
        // The return builds a new scene, so the labels are read from back and not from the scene
        // that was left.
        EXPECT_NE(back, scene);
        EXPECT_EQ(LIFE, c.life);
        EXPECT_EQ(LifeCD::getInstance()->isActive(), recovering);
        EXPECT_EQ(textOf(back->getHeartLabel()), std::to_string(c.life));
        EXPECT_EQ(stored(StoreId::kGold), c.gold);
        EXPECT_EQ(textOf(back->getGoldLabel()), std::to_string(c.gold));
        EXPECT_EQ(logs->count(
                      "pre-run scene: the run's world could not be built; the run does not start"),
                  1u);
        engine::Stage::instance().replaceScene(engine::Scene::create());
        step();
    }
}

TEST_F(PreRunTest, PetShownFromTheSelection) {
    // Both -1 and 7 lie outside the three pets, and both must show no pet rather than fail.
    const struct {
        int pet;
        const char* armature;
    } cases[] = {{-1, nullptr}, {0, "pet1"}, {1, "pet2"}, {2, "pet3"}, {7, nullptr}};
    for (const auto& c : cases) {
        VXGameSave::updateHeroPet(c.pet);
        PropScene* scene = open();
        engine::Armature* pet = scene->getPetArmature();
        if (c.armature == nullptr) {
            EXPECT_EQ(pet, nullptr) << c.pet;
            EXPECT_EQ(childrenTagged(scene, PropScene::kPetTag), 0) << c.pet;
            // Nothing further can be checked without a pet, and the lines below would use a null
            // pointer.
            continue;
        }
        ASSERT_NE(pet, nullptr) << c.pet;
        EXPECT_EQ(pet->getArmatureName(), c.armature);
        EXPECT_EQ(pet->getPosition(), engine::Vec2(680, 340));
        EXPECT_EQ(pet->getAnimation()->getCurrentMovementID(), "fly");
        EXPECT_EQ(scene->getChildByTag(PropScene::kPetTag), pet);
    }
}

TEST_F(PreRunTest, SelectionBroadcastsRedrawTheHeroAndPetAtOnce) {
    const char* heroes[] = {"09_nan", "07_nv", "08_nv"};
    PropScene* scene = open();
    // A fresh store shows hero 0, so starting with 2 and ending with 0 makes each post change the
    // hero on show.
    for (int type : {2, 1, 0}) {
        VXGameSave::updateHeroSelect(type);
        // The store is written first, because the post carries no hero and the scene has to read
        // the new choice when it arrives.
        engine::NotificationCenter::instance().post("TAG_SELECT_HERO");
        ASSERT_NE(scene->getHeroArmature(), nullptr);
        EXPECT_EQ(scene->getHeroArmature()->getArmatureName(), heroes[type]);
        // A count of one shows that the old armature was removed and not just covered by the new
        // one.
        EXPECT_EQ(childrenTagged(scene, PropScene::kHeroTag), 1);
    }
    VXGameSave::updateHeroPet(1);
    engine::NotificationCenter::instance().post("TAG_SELECT_PET");
    ASSERT_NE(scene->getPetArmature(), nullptr);
    EXPECT_EQ(scene->getPetArmature()->getArmatureName(), "pet2");
    // Going back to no pet must take the shown one away, not only skip adding another.
    VXGameSave::updateHeroPet(-1);
    engine::NotificationCenter::instance().post("TAG_SELECT_PET");
    EXPECT_EQ(scene->getPetArmature(), nullptr);
    EXPECT_EQ(childrenTagged(scene, PropScene::kPetTag), 0);
}

TEST_F(PreRunTest, ChoosingAHeroInItsPanelRedrawsTheHeroBehindIt) {
    PropScene* scene = open();
    press(scene, "btn_hero");
    // Lets the panel finish sliding in, since the tap is aimed at where the box is drawn at that
    // moment.
    stepSeconds(0.3);
    auto* panel = dynamic_cast<Hero*>(dialogOn(scene));
    ASSERT_NE(panel, nullptr);
    tapNode(panel->checkBoxes[2]);
    // The test posts nothing itself: the tap alone must both store the choice and get the scene
    // behind the panel redrawn.
    EXPECT_EQ(VXGameSave::getHeroSelect(), 2);
    ASSERT_NE(scene->getHeroArmature(), nullptr);
    EXPECT_EQ(scene->getHeroArmature()->getArmatureName(), "08_nv");
    EXPECT_EQ(childrenTagged(scene, PropScene::kHeroTag), 1);
}

TEST_F(PreRunTest, HeartsCountdownAndGoldFollowTheBroadcasts) {
    PropScene* scene = open();
    setLife(3);
    // Read straight after setLife, with no frame stepped and no post by the test, so the label
    // must follow at once.
    EXPECT_EQ(textOf(scene->getHeartLabel()), "3");
    clock->advanceSeconds(60.0);
    // The clock jump is followed by just over a second of frames, in which the scene can refresh
    // its countdown.
    stepSeconds(1.1);
    EXPECT_EQ(textOf(scene->getCountdownLabel()), "00:07:00");
    VXGameSave::updateValue(StoreId::kGold, 31);
    // Writing the gold to the store is followed by an explicit post, and the label is expected to
    // pick up 31 from that.
    engine::NotificationCenter::instance().post("TAG_BUY_COIN");
    EXPECT_EQ(textOf(scene->getGoldLabel()), "31");
    setLife(5);
    EXPECT_EQ(textOf(scene->getHeartLabel()), "5");
    EXPECT_EQ(textOf(scene->getCountdownLabel()), "");
}

TEST_F(PreRunTest, HeroAndPetButtonsOpenTheirPanels) {
    for (const char* name : {"btn_hero", "btn_pet"}) {
        PropScene* scene = open();
        clearSounds();
        press(scene, name);
        EXPECT_EQ(effectCount(10), 1) << name;
        engine::Node* panel = dialogOn(scene);
        ASSERT_NE(panel, nullptr) << name;
        // Converted to a string because comparing two char pointers would compare addresses, not
        // text.
        if (std::string(name) == "btn_hero") {
            EXPECT_NE(dynamic_cast<Hero*>(panel), nullptr);
        } else {
            EXPECT_NE(dynamic_cast<Pet*>(panel), nullptr);
        }
        // The panel type is checked at once, but its place only after the slide, which must end at
        // the origin.
        stepSeconds(0.3);
        EXPECT_EQ(panel->getPosition(), engine::Vec2(0, 0)) << name;
    }
}

TEST_F(PreRunTest, SignInIsOfferedOnTheFirstVisitOfADay) {
    // Undoes the mark from SetUp, so the sign-in is due again with no streak behind it.
    VXGameSave::updateValue(StoreId::kSignLastDay, 0);
    VXGameSave::updateValue(StoreId::kSignStreak, 0);
    clock->setDate(2026, 3, 10);

    PropScene* scene = open();
    auto* sign = dynamic_cast<VXSign*>(dialogOn(scene));
    ASSERT_NE(sign, nullptr);
    // Days count from 0, so the first day of a streak is 0 and the next one is 1.
    EXPECT_EQ(sign->getSelectDay(), 0);
    EXPECT_EQ(stored(StoreId::kSignOffered), 0);
    EXPECT_EQ(sign->getPosition(), engine::Vec2(0, 0));

    // Claiming pays the first day's 1000 gold, which the scene shows at once.
    tapWidget(sign, "btn_buy");
    EXPECT_EQ(stored(StoreId::kGold), 2000);
    EXPECT_EQ(textOf(scene->getGoldLabel()), "2000");

    // The same day again: no offer.
    scene = open();
    EXPECT_EQ(dialogOn(scene), nullptr);

    // The next day continues the streak.
    clock->setDate(2026, 3, 11);
    scene = open();
    sign = dynamic_cast<VXSign*>(dialogOn(scene));
    ASSERT_NE(sign, nullptr);
    // The streak goes on only because the first day was claimed above and the clock moved by
    // exactly one day.
    EXPECT_EQ(sign->getSelectDay(), 1);
    EXPECT_EQ(stored(StoreId::kSignOffered), 1);
}

TEST_F(PreRunTest, BackDuringTheHeartFlightDoesNotLoseTheHeart) {
    PropScene* scene = open();
    press(scene, "btn_start");
    ASSERT_EQ(LIFE, 4);
    // Both buttons are pressed while the heart is in the air and must do nothing. No dialog
    // appears for the hero button, and the run opening at the end shows that back did not leave
    // the scene after the heart was spent.
    press(scene, "btn_back");
    press(scene, "btn_hero");
    EXPECT_EQ(dialogOn(scene), nullptr);
    stepSeconds(0.6);
    EXPECT_TRUE(onRunScene());
}

}  // namespace

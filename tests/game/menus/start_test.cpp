// The start menu: its views, the locked modes and their unlock dialogs, the modes and speeds it
// hands to the run, the hearts and countdown through the broadcasts, and its three dialogs.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "GameData.h"
#include "LifeCD.h"
#include "VXGameSave.h"
#include "VXMessageBox.h"
#include "engine/Label.h"
#include "engine/Notifications.h"
#include "engine/Services.h"
#include "menus/AchievementScene.h"
#include "menus/PropScene.h"
#include "menus/VXRank.h"
#include "menus/VXSet.h"
#include "menus/VXSign.h"
#include "menus/VXStart.h"
#include "menus_fixture.h"

namespace {

using menustest::MenusTest;

// Shows the real menu on the stage and works it by touches. Tests write the store, open the menu,
// tap, then check the labels, the stored values, the run's globals and the layer on screen. Each
// test starts from the values of a first launch.
class StartMenuTest : public MenusTest {
  protected:
    void SetUp() override {
        // The base fixture comes first, as loading the pack and seeding the store build on what it
        // sets up.
        MenusTest::SetUp();
        loadAssets();
        seedFirstLaunch();
    }

    // Makes a new menu scene each time. The menu reads the store while it is built, so values a
    // test wants to see have to be written before this call.
    VXStart* open() {
        VXStart* menu = show<VXStart>(VXStart::createScene());
        EXPECT_NE(menu, nullptr);
        return menu;
    }
    void pressMode(VXStart* menu, int n) {
        tapWidget(menu->getLayoutRoot(), "btn_mode_" + std::to_string(n));
    }
    // Null when no unlock dialog is open, which the tests also use to check that it has closed.
    engine::Node* dialog(VXStart* menu) { return menu->getChildByTag(VXStart::kUnlockDialogTag); }
    // The button of the unlock dialog at dx from the centre (-80 cancel, +80 OK).
    engine::Node* dialogButton(VXStart* menu, float dx) {
        engine::Node* box = dialog(menu);
        if (box == nullptr) {
            return nullptr;
        }
        // The box's buttons are told apart by place: cancel is at (320, 160) and OK at (480, 160).
        // Moving them in the dialog means changing this search too.
        for (engine::Node* child : box->getChildren()) {
            if (dynamic_cast<engine::Button*>(child) != nullptr &&
                child->getPosition() == engine::Vec2(400 + dx, 160)) {
                return child;
            }
        }
        return nullptr;
    }
    // The bracketed texts take the place of a missing dialog or label, so a comparison fails with
    // a readable message and not with a null pointer.
    std::string dialogText(VXStart* menu) {
        engine::Node* box = dialog(menu);
        if (box == nullptr) {
            return "<no dialog>";
        }
        for (engine::Node* child : box->getChildren()) {
            if (auto* label = dynamic_cast<engine::BitmapFontLabel*>(child)) {
                return label->getString();
            }
        }
        return "<no label>";
    }
    // The "新模式已解锁" notice on the menu, or null.
    engine::BitmapFontLabel* notice(VXStart* menu) {
        // The notice has no tag or name to search by, so it is found by its exact text.
        for (engine::Node* child : menu->getChildren()) {
            auto* label = dynamic_cast<engine::BitmapFontLabel*>(child);
            if (label != nullptr && label->getString() == "新模式已解锁") {
                return label;
            }
        }
        return nullptr;
    }
    bool onPreRunScene() { return layerOf<PropScene>() != nullptr; }
};

TEST_F(StartMenuTest, FreshInstallShowsGoldHeartsBestDistanceAndBoard) {
    VXGameSave::updateValue(StoreId::kBestDistance, 777);
    VXStart* menu = open();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(textOf(menu->getGoldLabel()), "1000");
    EXPECT_EQ(textOf(menu->getHeartLabel()), "5");
    EXPECT_EQ(textOf(menu->getBestDistanceLabel()), "777");
    EXPECT_EQ(textOf(menu->getCountdownLabel()), "");
    EXPECT_EQ(menu->getCountdownLabel()->getPosition(), engine::Vec2(455, 450));
    EXPECT_EQ(menu->getCountdownLabel()->getLocalZOrder(), 3);
    // Mode 1 is the value before any locked mode has been pressed.
    EXPECT_EQ(menu->getUnlockMode(), 1);
    EXPECT_TRUE(startMenuShown);
    // Every widget, frame, font and picture the menu names is in the pack.
    for (const auto& line : logs->lines) {
        ADD_FAILURE() << line.tag << ": " << line.message;
    }

    // The gold label sits on the coin view, the heart label on the heart view.
    engine::Node* root = menu->getLayoutRoot();
    EXPECT_EQ(menu->getGoldLabel()->getParent(), widget(root, "btn_coin"));
    EXPECT_EQ(menu->getGoldLabel()->getPosition(),
              engine::Vec2(widget(root, "btn_coin")->getContentSize().width / 2, 25));
    EXPECT_EQ(menu->getHeartLabel()->getParent(), widget(root, "btn_life"));
    EXPECT_EQ(menu->getBestDistanceLabel()->getPosition(), engine::Vec2(130, 25));

    VXRank* board = nullptr;
    // Keeps the first VXRank found under the layout root and looks no further once it has one.
    for (engine::Node* child : root->getChildren()) {
        board = board != nullptr ? board : dynamic_cast<VXRank*>(child);
    }
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->getPosition(), engine::Vec2(200, 260));

    // The light turns 30 degrees every 2 seconds.
    const float before = widget(root, "Image_light")->getRotation();
    stepSeconds(2.0);
    // The tolerance of 0.6 degrees is 0.04 s of turning at 15 degrees a second, room for the steps
    // not adding up to exactly 2 s.
    EXPECT_NEAR(widget(root, "Image_light")->getRotation() - before, 30.0f, 0.6f);
}

TEST_F(StartMenuTest, ASettingsFileThatCannotBeUsedIsToldOnceOnTheMenu) {
    const auto notice = [](VXStart* menu) {
        return menu->getChildByName(VXStart::kSavingOffNoticeName);
    };
    // This first menu also shows that a working store does not use up the one notice.
    EXPECT_EQ(notice(open()), nullptr) << "a store that saves shows nothing";

    // A folder where the file should be: the game plays on without saving.
    engine::Services::instance().closeSettingsWithoutFlush();
    // The store has to be closed before its file is swapped for a folder of the same name. The
    // entry x inside keeps that folder from being empty, so a plain remove cannot clear it away.
    std::filesystem::remove(dataDir + "/settings.txt");
    std::filesystem::create_directories(dataDir + "/settings.txt/x");
    // Opens the settings again from the same place, which now fails.
    engine::Services::instance().setDataDirectory(dataDir);
    VXStart* menu = open();
    engine::Node* shown = notice(menu);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    // On screen, in the pack's font, below the menu's dialogs.
    const engine::Rect box = shown->getBoundingBox();
    EXPECT_GE(box.minX(), 0.0f);
    EXPECT_LE(box.maxX(), 800.0f);
    EXPECT_GE(box.minY(), 0.0f);
    EXPECT_LT(shown->getLocalZOrder(), VXStart::kDialogZOrder);
    bool hasText = false;
    for (engine::Node* child : shown->getChildren()) {
        if (auto* label = dynamic_cast<engine::BitmapFontLabel*>(child)) {
            hasText = label->getString().find("not being saved") != std::string::npos;
        }
    }
    EXPECT_TRUE(hasText);

    EXPECT_EQ(notice(open()), nullptr) << "once a process";
}

TEST_F(StartMenuTest, LocksFollowTheStoredUnlocks) {
    const struct {
        int mode1, mode2;
        bool lock2Shown, lock3Shown;
    } cases[] = {
        {0, 0, true, true}, {1, 0, false, true}, {0, 1, true, false}, {1, 1, false, false}};
    for (const auto& c : cases) {
        // The slot for button n is kModeUnlockedFirst + n - 1, so + 1 belongs to mode 2 and + 2 to
        // mode 3.
        VXGameSave::updateValue(StoreId::kModeUnlockedFirst + 1, c.mode1);
        VXGameSave::updateValue(StoreId::kModeUnlockedFirst + 2, c.mode2);
        VXStart* menu = open();
        ASSERT_NE(menu->getLockImage2(), nullptr);
        ASSERT_NE(menu->getLockImage3(), nullptr);
        EXPECT_EQ(menu->getLockImage2()->isVisible(), c.lock2Shown) << c.mode1 << c.mode2;
        EXPECT_EQ(menu->getLockImage3()->isVisible(), c.lock3Shown) << c.mode1 << c.mode2;
    }
}

TEST_F(StartMenuTest, ALockedModeOpensItsUnlockDialogAndCancelChangesNothing) {
    const struct {
        int button;
        const char* text;
    } cases[] = {{2, "3000金币解锁"}, {3, "5000金币解锁"}};
    for (const auto& c : cases) {
        VXStart* menu = open();
        // Forgets what opening the menu played, so the count below is the press alone.
        clearSounds();
        pressMode(menu, c.button);
        EXPECT_EQ(effectCount(10), 1);
        ASSERT_NE(dialog(menu), nullptr) << c.button;
        EXPECT_NE(dynamic_cast<VXMessageBox*>(dialog(menu)), nullptr);
        EXPECT_EQ(dialog(menu)->getLocalZOrder(), 10000);
        // The menu remembers which mode the dialog is about, as the same dialog serves both.
        EXPECT_EQ(menu->getUnlockMode(), c.button);
        EXPECT_EQ(dialogText(menu), c.text);
        EXPECT_FALSE(onPreRunScene());

        // The dialog is modal: mode 1 below it cannot be pressed.
        pressMode(menu, 1);
        EXPECT_FALSE(onPreRunScene());

        tapNode(dialogButton(menu, -80));
        // Cancel closes the dialog, keeps the 1000 gold and the lock, and leaves the same menu on
        // screen.
        EXPECT_EQ(dialog(menu), nullptr);
        EXPECT_EQ(stored(StoreId::kGold), 1000);
        EXPECT_EQ(stored(StoreId::kModeUnlockedFirst + c.button - 1), 0);
        EXPECT_EQ(layerOf<VXStart>(), menu);
    }
}

TEST_F(StartMenuTest, UnlockingNeedsTheWholePrice) {
    // Pairs on each side of both prices: 2999 fails and 3000 unlocks, 4999 fails and 5000 unlocks.
    // 8000 shows that the price is taken off and not the whole purse.
    const struct {
        int button;
        int gold;
        bool unlocks;
        float noticeY;
    } cases[] = {
        {2, 1000, false, 0}, {2, 2999, false, 0},  {2, 3000, true, 345},
        {3, 4999, false, 0}, {3, 5000, true, 245}, {3, 8000, true, 245},
    };
    for (const auto& c : cases) {
        VXGameSave::updateValue(StoreId::kGold, c.gold);
        // Locks both modes again, since an earlier case may have opened one and its button would
        // then start the run.
        VXGameSave::updateValue(StoreId::kModeUnlockedFirst + 1, 0);
        VXGameSave::updateValue(StoreId::kModeUnlockedFirst + 2, 0);
        VXStart* menu = open();
        pressMode(menu, c.button);
        tapNode(dialogButton(menu, 80));
        SCOPED_TRACE(testing::Message() << "button " << c.button << " with " << c.gold);

        EXPECT_EQ(dialog(menu), nullptr);
        // Paying only opens the mode. The player stays on the menu and has to press the button
        // again to go on.
        EXPECT_FALSE(onPreRunScene());
        // With 8000 gold, mode 3 leaves 3000. When the gold is short nothing is taken.
        const int left = c.unlocks ? c.gold - (c.button == 2 ? 3000 : 5000) : c.gold;
        EXPECT_EQ(stored(StoreId::kGold), left);
        EXPECT_EQ(textOf(menu->getGoldLabel()), std::to_string(left));
        EXPECT_EQ(stored(StoreId::kModeUnlockedFirst + c.button - 1), c.unlocks ? 1 : 0);
        engine::Widget* lock = c.button == 2 ? menu->getLockImage2() : menu->getLockImage3();
        EXPECT_EQ(lock->isVisible(), !c.unlocks);
        engine::BitmapFontLabel* shown = notice(menu);
        // The notice appears exactly when the unlock succeeds, next to the mode it belongs to.
        ASSERT_EQ(shown != nullptr, c.unlocks);
        if (shown != nullptr) {
            EXPECT_EQ(shown->getPosition(), engine::Vec2(500, c.noticeY));
            // The notice is still there after 1 s and gone after 2.1 s in all.
            stepSeconds(1.0);
            EXPECT_NE(notice(menu), nullptr);
            stepSeconds(1.1);
            EXPECT_EQ(notice(menu), nullptr);
        }
    }
    // Unlocks are flushed at once: a new process finds them.
    reopenStore();
    // The last case unlocked mode 3 and had locked mode 2 again at its start, so this slot is the
    // one to look at.
    EXPECT_EQ(stored(StoreId::kModeUnlockedFirst + 2), 1);
}

TEST_F(StartMenuTest, OpenModesSetTheRunAndGoOnToThePreRunScene) {
    VXGameSave::updateValue(StoreId::kModeUnlockedFirst + 1, 1);
    VXGameSave::updateValue(StoreId::kModeUnlockedFirst + 2, 1);
    const struct {
        // The mode is the button's number less one. Mode 2 runs at its own speeds, and modes 1 and
        // 3 share theirs.
        int button, mode, base, super;
    } cases[] = {{1, 0, 450, 10000}, {2, 1, 600, 15000}, {3, 2, 450, 10000}};
    for (const auto& c : cases) {
        // Values no mode uses, so a press that forgets to set one of them cannot pass on what the
        // case before left behind.
        g_nCurMode = -1;
        BASE_SPEED = SUPER_SPEED = -1;
        VXStart* menu = open();
        pressMode(menu, c.button);
        EXPECT_TRUE(onPreRunScene()) << c.button;
        EXPECT_EQ(g_nCurMode, c.mode) << c.button;
        EXPECT_EQ(BASE_SPEED, c.base) << c.button;
        EXPECT_EQ(SUPER_SPEED, c.super) << c.button;
    }
}

TEST_F(StartMenuTest, TwoModesReleasedInOneFrameKeepTheFirstAndTheSignInOffer) {
    // Mode 2 has to be open, or its release would ask for the unlock dialog and not compete with
    // mode 1.
    VXGameSave::updateValue(StoreId::kModeUnlockedFirst + 1, 1);
    VXStart* menu = open();
    const engine::Vec2 mode1 = touchPointOf(widget(menu->getLayoutRoot(), "btn_mode_1"));
    const engine::Vec2 mode2 = touchPointOf(widget(menu->getLayoutRoot(), "btn_mode_2"));
    engine::Stage& stage = engine::Stage::instance();
    // Two fingers, ids 0 and 1, go down in one frame and up together in the next, so both buttons
    // get their release in the same step.
    stage.queueTouch(engine::TouchPhase::Began, 0, mode1);
    stage.queueTouch(engine::TouchPhase::Began, 1, mode2);
    step();
    stage.queueTouch(engine::TouchPhase::Ended, 0, mode1);
    stage.queueTouch(engine::TouchPhase::Ended, 1, mode2);
    step();

    PropScene* prerun = layerOf<PropScene>();
    ASSERT_NE(prerun, nullptr);
    // The first release wins. Had the second also counted, the mode would be 1 and the base speed
    // 600.
    EXPECT_EQ(g_nCurMode, 0);
    EXPECT_EQ(BASE_SPEED, 450);
    // The scene on screen is the one that counted today's sign-in.
    bool offered = false;
    // Making a second pre-run scene would have asked for the sign-in again on the same day and got
    // no offer, so finding the panel here shows that one scene was made.
    for (engine::Node* child : prerun->getChildren()) {
        offered = offered || dynamic_cast<VXSign*>(child) != nullptr;
    }
    EXPECT_TRUE(offered);
}

TEST_F(StartMenuTest, TheFourthModeOnlyNotesTheMode) {
    // Mode 2's speeds are put in first, so it shows if the fourth button writes any of its own.
    BASE_SPEED = 600;
    SUPER_SPEED = 15000;
    VXStart* menu = open();
    pressMode(menu, 4);
    EXPECT_EQ(g_nCurMode, 3);
    EXPECT_EQ(BASE_SPEED, 600);
    EXPECT_EQ(SUPER_SPEED, 15000);
    EXPECT_EQ(layerOf<VXStart>(), menu);
}

TEST_F(StartMenuTest, HeartsAndCountdownFollowTheBroadcasts) {
    VXStart* menu = open();
    // The heart count follows at once, while the countdown stays empty until its first tick.
    setLife(4);
    EXPECT_EQ(textOf(menu->getHeartLabel()), "4");
    EXPECT_EQ(textOf(menu->getCountdownLabel()), "");

    clock->advanceSeconds(1.0);
    // The clock and the stage are moved separately: the clock gives the time left, and the steps
    // let the one-second tick run. The extra 0.1 s makes sure that it does.
    stepSeconds(1.1);
    // A heart takes 480 s. With 1 s gone, 479 s are left, which is 7 minutes and 59 seconds.
    EXPECT_EQ(textOf(menu->getCountdownLabel()), "00:07:59");

    // The last tick brings the hearts back to 5: the count shows it and the countdown goes.
    clock->advanceSeconds(479.0);
    // Now 1 + 479 = 480 s have passed, and this step runs the tick that notices it.
    stepSeconds(1.0);
    EXPECT_EQ(LIFE, 5);
    EXPECT_EQ(textOf(menu->getHeartLabel()), "5");
    EXPECT_EQ(textOf(menu->getCountdownLabel()), "");
}

TEST_F(StartMenuTest, GoldFollowsTheBroadcast) {
    VXStart* menu = open();
    VXGameSave::updateValue(StoreId::kGold, 4242);
    // Writing the store does not touch the label. It reads the gold again when the broadcast
    // arrives, so code that changes the gold has to post it.
    EXPECT_EQ(textOf(menu->getGoldLabel()), "1000");
    engine::NotificationCenter::instance().post("TAG_BUY_COIN");
    EXPECT_EQ(textOf(menu->getGoldLabel()), "4242");
}

TEST_F(StartMenuTest, DialogButtonsOpenTheirDialogsSlidingIn) {
    const char* buttons[] = {"btn_sign", "btn_set", "btn_achievement"};
    for (const char* name : buttons) {
        // A new menu for each button, so that a dialog left open by the one before cannot block
        // the tap.
        VXStart* menu = open();
        clearSounds();
        tapWidget(menu->getLayoutRoot(), name);
        // At least one press sound, so a dialog may play more while it opens.
        EXPECT_GE(effectCount(10), 1) << name;
        engine::Node* opened = nullptr;
        // The opened dialog is recognised by its z-order, which works the same for all three
        // types. Its type is checked afterwards.
        for (engine::Node* child : menu->getChildren()) {
            if (child->getLocalZOrder() == VXStart::kDialogZOrder) {
                opened = child;
            }
        }
        ASSERT_NE(opened, nullptr) << name;
        const std::string which = name;
        if (which == "btn_sign") {
            auto* sign = dynamic_cast<VXSign*>(opened);
            ASSERT_NE(sign, nullptr);
            // From the menu the panel only shows: no claim.
            EXPECT_EQ(sign->getSelectDay(), -1);
        } else if (which == "btn_set") {
            EXPECT_NE(dynamic_cast<VXSet*>(opened), nullptr);
        } else {
            EXPECT_NE(dynamic_cast<AchievementScene*>(opened), nullptr);
        }
        // Right after the tap the dialog is still above its final place, and within 0.3 s it has
        // slid down to the origin.
        EXPECT_GT(opened->getPositionY(), 0.0f) << name;
        stepSeconds(0.3);
        EXPECT_EQ(opened->getPosition(), engine::Vec2(0, 0)) << name;
    }
}

}  // namespace

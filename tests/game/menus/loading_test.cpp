// The loading scene: what it shows and loads, the tips while the armatures arrive, and the
// first-launch store written once the last one is in.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "GameData.h"
#include "HelloWorld.h"
#include "LifeCD.h"
#include "VXGameSave.h"
#include "engine/Armature.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Services.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrames.h"
#include "menus/PropScene.h"
#include "menus/VXStart.h"
#include "menus_fixture.h"

namespace {

using menustest::MenusTest;

// Two ways into the loading scene are used. launch() shows the scene and lets real armature loads
// report progress, while other tests create the bare layer and call dataLoaded() themselves to
// control each step. Progress 1.0 ends the loading and is the moment the first-launch store is
// written.
class LoadingTest : public MenusTest {
  protected:
    HelloWorld* launch() { return show<HelloWorld>(HelloWorld::createScene()); }

    // The start button of the loading scene.
    engine::MenuItem* startButton(HelloWorld* layer) {
        // Searches two levels, the menus of the layer and then their items, and returns the first
        // item found, or null when there is none.
        for (engine::Node* child : layer->getChildren()) {
            if (auto* menu = dynamic_cast<engine::Menu*>(child)) {
                for (engine::Node* item : menu->getChildren()) {
                    if (auto* found = dynamic_cast<engine::MenuItem*>(item)) {
                        return found;
                    }
                }
            }
        }
        return nullptr;
    }

    // How many tips were drawn from the 48-bit generator since it was seeded with `seed`.
    static int drawsSince(long seed) {
        // Takes one number from the live generator and looks for it in a reference sequence with
        // the same seed. After five tips the live generator gives its sixth number, which the
        // reference reaches at n = 5. The call itself uses up a number, so a second call would
        // count one more. -1 means no match within 100 draws.
        engine::Rand48 reference;
        reference.seed(seed);
        const long next = engine::Services::instance().rand48().next();
        for (int n = 0; n < 100; ++n) {
            if (reference.next() == next) {
                return n;
            }
        }
        return -1;
    }
};

TEST_F(LoadingTest, BuildsTitleStartButtonTipMusicAndSheets) {
    HelloWorld* layer = launch();
    ASSERT_NE(layer, nullptr);

    bool titleCentred = false;
    for (engine::Node* child : layer->getChildren()) {
        auto* sprite = dynamic_cast<engine::Sprite*>(child);
        // Once a match is found it is kept, so the title may stand anywhere among the children.
        // The texture is checked for null before its path is read.
        titleCentred =
            titleCentred ||
            (sprite != nullptr && sprite->getTexture() != nullptr &&
             sprite->getTexture()->path().find("brevola/gameTitleBg.png") != std::string::npos &&
             sprite->getPosition() == engine::Vec2(400, 240));
    }
    EXPECT_TRUE(titleCentred);
    engine::MenuItem* start = startButton(layer);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->getPosition(), engine::Vec2(660, 100));
    ASSERT_NE(layer->getTipLabel(), nullptr);
    EXPECT_EQ(layer->getTipLabel()->getPosition(), engine::Vec2(400, 50));
    EXPECT_EQ(layer->getTipLabel()->getFontName(), "arial");
    EXPECT_FLOAT_EQ(layer->getTipLabel()->getFontSize(), 25.0f);

    EXPECT_TRUE(engine::FrameLibrary::instance().isSheetLoaded("box.plist"));
    EXPECT_TRUE(engine::FrameLibrary::instance().isSheetLoaded("effect/effects.plist"));
    // Counted before any waiting, while all six armatures are still queued.
    EXPECT_EQ(engine::ArmatureLibrary::instance().queuedCount(), 6);
    const std::vector<std::string> preloaded = audio->preloaded();
    ASSERT_FALSE(preloaded.empty());
    EXPECT_EQ(preloaded.front(), "res/sound/background.mp3");
    ASSERT_NE(audio->currentTrack(), "");
    EXPECT_EQ(audio->currentTrack(), "res/sound/main.mp3");
    EXPECT_TRUE(audio->looping());
    EXPECT_FALSE(startMenuShown);

    // The queue only shows that six loads were requested; the names can be checked once they have
    // finished.
    waitForArmatures();
    for (const char* name : {"09_nan", "07_nv", "08_nv", "pet1", "pet2", "pet3"}) {
        EXPECT_TRUE(engine::ArmatureLibrary::instance().isLoaded(name)) << name;
    }
}

TEST_F(LoadingTest, FirstLaunchWritesTheInitialStoreAfterTheLastArmature) {
    // Fixes the avatar draw: 0.5 * 5 is 2.5, cut to 2, plus one gives the 3 expected at the end.
    random->script({0.5f});
    HelloWorld* layer = launch();
    ASSERT_NE(layer, nullptr);
    waitForArmatures();
    ASSERT_TRUE(layer->getIsLoaded());

    // A new process reads the file: every value was flushed as it was written.
    reopenStore();
    EXPECT_EQ(stored(StoreId::kTutorialStage), 1);
    EXPECT_EQ(stored(StoreId::kGold), 1000);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stored(StoreId::kHeroLevelFirst + i), 1) << "hero " << i;
        EXPECT_EQ(stored(StoreId::kPetLevelFirst + i), 1) << "pet " << i;
        EXPECT_TRUE(VXGameSave::isBoughtTheHero(StoreId::kHeroOwnedFirst + i)) << "hero " << i;
        EXPECT_TRUE(VXGameSave::isBoughtThePet(StoreId::kPetOwnedFirst + i)) << "pet " << i;
    }
    // -1 stands for no pet. It has to be written, because an absent value reads as 0, which is a
    // pet's index.
    EXPECT_EQ(VXGameSave::getHeroPet(), -1);
    // Zero means switched on for both switches, so a new player starts with music and sound.
    EXPECT_EQ(stored(StoreId::kMusicSwitch), 0);
    EXPECT_EQ(stored(StoreId::kSoundSwitch), 0);
    EXPECT_EQ(stored(StoreId::kModeUnlockedFirst), 1);
    for (int id = 36; id <= 39; ++id) {
        EXPECT_EQ(stored(id), 0) << id;
        // An absent value also reads as 0, so the comparison above cannot tell the two apart. This
        // looks for the key itself.
        EXPECT_TRUE(engine::Services::instance().settings().has("vxrunner" + std::to_string(id)))
            << id << " is written, not left absent";
    }
    EXPECT_EQ(stored(StoreId::kAvatar), 3);
}

// Worked through, 0.19 * 5 = 0.95 is cut to 0 and gives 1, while 0.2 * 5 = 1 gives 2. A draw of
// exactly 1.0 gives 6, so the result spans 1 to 6 and not 1 to 5.
TEST_F(LoadingTest, AvatarIsTheIntegerPartOfFiveDrawsPlusOne) {
    const struct {
        float draw;
        int avatar;
    } cases[] = {{0.0f, 1}, {0.19f, 1}, {0.2f, 2}, {0.5f, 3}, {0.999f, 5}, {1.0f, 6}};
    for (const auto& c : cases) {
        // Stage 0 makes the next completed loading a first launch again. Without it the avatar of
        // the first round would stay for all later rounds.
        VXGameSave::updateValue(StoreId::kTutorialStage, 0);
        random->script({c.draw});
        HelloWorld* layer = HelloWorld::create();
        ASSERT_NE(layer, nullptr);
        layer->dataLoaded(1.0f);
        EXPECT_EQ(stored(StoreId::kAvatar), c.avatar) << "draw " << c.draw;
        // Clears the library so that one round's armatures do not carry over into the next.
        engine::ArmatureLibrary::instance().reset();
    }
}

TEST_F(LoadingTest, ALaterLaunchRewritesNothing) {
    // Stage 2 marks a player past the tutorial. The values below all differ from the first-launch
    // ones, so any rewrite would show.
    VXGameSave::updateValue(StoreId::kTutorialStage, 2);
    VXGameSave::updateValue(StoreId::kGold, 4321);
    VXGameSave::updateValue(StoreId::kHeroLevelFirst, 7);
    VXGameSave::updateHeroPet(1);
    VXGameSave::setMusicSwitch(false);
    VXGameSave::updateValue(StoreId::kModeUnlockedFirst + 1, 1);
    VXGameSave::updateValue(StoreId::kAvatar, 4);

    HelloWorld* layer = launch();
    waitForArmatures();
    ASSERT_TRUE(layer->getIsLoaded());
    EXPECT_EQ(stored(StoreId::kTutorialStage), 2);
    EXPECT_EQ(stored(StoreId::kGold), 4321);
    EXPECT_EQ(stored(StoreId::kHeroLevelFirst), 7);
    EXPECT_EQ(VXGameSave::getHeroPet(), 1);
    EXPECT_FALSE(VXGameSave::getMusicSwitch());
    EXPECT_EQ(stored(StoreId::kModeUnlockedFirst + 1), 1);
    EXPECT_EQ(stored(StoreId::kAvatar), 4);
    // This flag was left out of the setup on purpose. Finding it still unset shows that a store at
    // stage 2 is not topped up, unlike the stage 1 store of the cut-short launch.
    EXPECT_FALSE(VXGameSave::isBoughtTheHero(StoreId::kHeroOwnedFirst));
}

TEST_F(LoadingTest, AFirstLaunchCutShortIsCompletedWithoutTouchingWhatIsThere) {
    // An older version wrote the first launch one value at a time, in the order below, and was
    // killed after the gold; the player then switched the music off and picked a pet.
    const std::vector<std::pair<int, int>> written = {
        {StoreId::kTutorialStage, 1},
        {StoreId::kHeroLevelFirst, 1},
        {StoreId::kHeroLevelFirst + 1, 1},
        {StoreId::kHeroLevelFirst + 2, 1},
        {StoreId::kPetLevelFirst, 1},
        {StoreId::kPetLevelFirst + 1, 1},
        {StoreId::kPetLevelFirst + 2, 1},
        {StoreId::kHeroOwnedFirst, 1},
        {StoreId::kHeroOwnedFirst + 1, 1},
        {StoreId::kHeroOwnedFirst + 2, 1},
        {StoreId::kPetOwnedFirst, 1},
        {StoreId::kPetOwnedFirst + 1, 1},
        {StoreId::kPetOwnedFirst + 2, 1},
        {StoreId::kPetSelect, -1},
        {StoreId::kGold, 1000},
    };
    for (const auto& [id, value] : written) {
        VXGameSave::updateValue(id, value);
    }
    VXGameSave::updateValue(StoreId::kGold, 1730);  // played since
    VXGameSave::setMusicSwitch(false);
    VXGameSave::updateHeroPet(2);
    // Reopened so that the completion works from the saved file, as a new process would.
    reopenStore();
    logs->lines.clear();
    random->script({0.5f});

    HelloWorld* layer = HelloWorld::create();
    ASSERT_NE(layer, nullptr);
    // Goes straight to the end of the loading; the values are filled in there, so no armature has
    // to arrive first.
    layer->dataLoaded(1.0f);

    reopenStore();
    EXPECT_EQ(stored(StoreId::kGold), 1730);
    EXPECT_FALSE(VXGameSave::getMusicSwitch());
    EXPECT_EQ(VXGameSave::getHeroPet(), 2);
    EXPECT_TRUE(VXGameSave::getSoundSwitch());
    // The getter above could report a default for an absent value, so the presence of the key is
    // checked separately.
    EXPECT_TRUE(VXGameSave::hasValue(StoreId::kSoundSwitch));
    EXPECT_EQ(stored(StoreId::kModeUnlockedFirst), 1);
    for (int id = StoreId::kModeUnlockedFirst + 1; id <= StoreId::kBountyRulesShown; ++id) {
        EXPECT_TRUE(VXGameSave::hasValue(id)) << id;
        EXPECT_EQ(stored(id), 0) << id;
    }
    EXPECT_EQ(stored(StoreId::kAvatar), 3);
    // The seven are the sound switch, the first mode, the four values of the loop above and the
    // avatar. The music switch was missing from the interrupted launch too, but the player's own
    // change has stored it, so it is neither counted nor overwritten.
    EXPECT_EQ(logs->count("the first launch of this profile was cut short; 7 missing starting "
                          "value(s) written"),
              1u);

    // Whole now: the next launch writes nothing.
    logs->lines.clear();
    HelloWorld* again = HelloWorld::create();
    ASSERT_NE(again, nullptr);
    again->dataLoaded(1.0f);
    EXPECT_EQ(logs->count("cut short"), 0u);
}

TEST_F(LoadingTest, TipsChangeWhileArmaturesArriveAndHideAfterTheLast) {
    HelloWorld* layer = launch();
    ASSERT_NE(layer, nullptr);
    engine::SystemFontLabel* tip = layer->getTipLabel();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->getString(), "");

    // Seeded after the launch but before any armature is waited for, so the draws counted below
    // are those of the arriving armatures.
    engine::Services::instance().rand48().seed(77);
    waitForArmatures();
    // One tip for each armature but the last.
    EXPECT_EQ(drawsSince(77), 5);
    const std::string shown = tip->getString();
    // Which of the two texts comes last depends on the generator, so either is accepted here; the
    // exact choice is checked by the test that feeds the progress by hand.
    EXPECT_TRUE(shown == std::string("Tips:") + HelloWorld::kTips[0] ||
                shown == std::string("Tips:") + HelloWorld::kTips[1])
        << shown;
    EXPECT_EQ(tip->getColor(), engine::colors::yellow);
    EXPECT_EQ(tip->getTextColor(), (engine::Color4{255, 255, 0, 255}));

    // The tip outlives the loading for a moment. The two steps bracket its hiding between 1.4 and
    // 1.6 s after the wait.
    stepSeconds(1.4);
    EXPECT_TRUE(tip->isVisible());
    stepSeconds(0.2);
    EXPECT_FALSE(tip->isVisible());
}

TEST_F(LoadingTest, EachArmatureButTheLastDrawsATipFromTheGenerator) {
    HelloWorld* layer = HelloWorld::create();
    ASSERT_NE(layer, nullptr);
    engine::Rand48 reference;
    // Both generators start from the same seed and must be drawn in step, one number for each
    // progress report. A further draw inside dataLoaded() would shift the following tips away from
    // the reference.
    reference.seed(5);
    engine::Services::instance().rand48().seed(5);
    for (int i = 1; i <= 5; ++i) {
        // Progress is the share of the six armatures, so the loop stops at 5/6, just short of the
        // 1.0 that ends the loading.
        layer->dataLoaded(static_cast<float>(i) / 6.0f);
        const long index = reference.next() % 2;
        EXPECT_EQ(layer->getTipLabel()->getString(),
                  std::string("Tips:") + HelloWorld::kTips[index])
            << "after armature " << i;
    }
    EXPECT_FALSE(layer->getIsLoaded());
    // Nothing is written before the last armature.
    EXPECT_EQ(stored(StoreId::kTutorialStage), 0);
    EXPECT_EQ(stored(StoreId::kGold), 0);
    // The sixth report completes the loading, and only now does the stage leave 0.
    layer->dataLoaded(1.0f);
    EXPECT_EQ(stored(StoreId::kTutorialStage), 1);
}

TEST_F(LoadingTest, ARepeatedCompletionChangesNothing) {
    HelloWorld* layer = HelloWorld::create();
    ASSERT_NE(layer, nullptr);
    layer->dataLoaded(1.0f);
    ASSERT_EQ(stored(StoreId::kGold), 1000);

    // Were the loading ended twice, the emptied store would be initialised again; a late
    // progress value would draw a new tip.
    VXGameSave::updateValue(StoreId::kTutorialStage, 0);
    VXGameSave::updateValue(StoreId::kGold, 5);
    const std::string tip = layer->getTipLabel()->getString();
    engine::Services::instance().rand48().seed(9);
    layer->dataLoaded(1.0f);
    layer->dataLoaded(0.5f);
    EXPECT_EQ(stored(StoreId::kGold), 5);
    EXPECT_EQ(stored(StoreId::kTutorialStage), 0);
    EXPECT_EQ(layer->getTipLabel()->getString(), tip);
    // With two tips, a new draw could land on the same text and pass the comparison above. The
    // count shows that no number was taken at all.
    EXPECT_EQ(drawsSince(9), 0);
}

TEST_F(LoadingTest, StartPressedEarlyOpensTheMenuAtOnceAndTheStoreIsStillWritten) {
    engine::Scene* scene = HelloWorld::createScene();
    // The layer is the first child of the scene that createScene() returns. The pointer is used
    // below only until the menu replaces that scene.
    auto* layer = dynamic_cast<HelloWorld*>(scene->getChildren().at(0));
    ASSERT_NE(layer, nullptr);
    engine::Stage::instance().runWithScene(scene);
    // From here only the pending loads keep the layer alive.
    // Before any frame no armature can have arrived: the menu is built from the empty store.
    // (Read before the frame: a fast loader may finish every file before it starts.)
    layer->menu_close(nullptr);
    // The replacement waits for the next frame, so until step() the new menu can be reached only
    // as the pending scene.
    engine::Scene* next = engine::Stage::instance().pendingScene();
    ASSERT_NE(next, nullptr);
    ASSERT_GT(next->getChildrenCount(), 0U);
    auto* menu = dynamic_cast<VXStart*>(next->getChildren().at(0));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(textOf(menu->getGoldLabel()), "0");
    step();
    ASSERT_EQ(layerOf<VXStart>(), menu) << "the menu opens in the next frame";

    waitForArmatures();
    // The loading layer has left the stage by now, yet its pending loads still finish and write
    // the store.
    EXPECT_EQ(stored(StoreId::kGold), 1000);
    EXPECT_EQ(stored(StoreId::kTutorialStage), 1);
    // The open menu follows the store once it is written, and so does the next one.
    ASSERT_EQ(layerOf<VXStart>(), menu);
    EXPECT_EQ(textOf(menu->getGoldLabel()), "1000");
    EXPECT_EQ(textOf(menu->getHeartLabel()), std::to_string(LIFE));
    EXPECT_EQ(textOf(menu->getBestDistanceLabel()), "0");
    ASSERT_NE(menu->getLockImage2(), nullptr);
    EXPECT_TRUE(menu->getLockImage2()->isVisible());
    // Built after the write, this menu reads the gold at construction, whereas the one above had
    // to be refreshed while open.
    menu = show<VXStart>(VXStart::createScene());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(textOf(menu->getGoldLabel()), "1000");
}

TEST_F(LoadingTest, APreRunSceneReachedBeforeTheEndRedrawsFromTheWrittenStore) {
    engine::Scene* scene = HelloWorld::createScene();
    engine::Stage::instance().runWithScene(scene);
    // A quick player is past the start menu before the loading ends: the scene is built from
    // the empty store, where the pet reads as 0 rather than none.
    engine::Scene* early = PropScene::createScene();
    auto* prerun = dynamic_cast<PropScene*>(early->getChildren().at(0));
    ASSERT_NE(prerun, nullptr);
    EXPECT_EQ(textOf(prerun->getGoldLabel()), "0");
    // Replaces the loading scene while its armatures are still pending, so the values arrive while
    // the pre-run scene is already in place.
    engine::Stage::instance().replaceScene(early);

    waitForArmatures();
    ASSERT_EQ(layerOf<PropScene>(), prerun);
    EXPECT_EQ(textOf(prerun->getGoldLabel()), "1000");
    ASSERT_NE(prerun->getHeroArmature(), nullptr);
    EXPECT_EQ(prerun->getHeroArmature()->getArmatureName(), "09_nan");
    // The empty store named pet 0 and the written one says -1. The redraw must therefore take away
    // a pet, not just add the hero: the pointer has to be null and the tagged child gone from the
    // tree.
    EXPECT_EQ(prerun->getPetArmature(), nullptr);
    EXPECT_EQ(prerun->getChildByTag(PropScene::kPetTag), nullptr);
}

}  // namespace

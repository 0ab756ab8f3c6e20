/*
 * Runs the game's own code as child processes that report progress to a parent through a
 * descriptor. One child launches the application and runs frames without end, one plays seeded
 * changes through PlayScript without end, and one makes a first launch without root's rights and
 * exits. They share the engine's global services, so each child points these at its data folder
 * before any game code runs. The play child also installs its services before building a
 * PlayScript, whose steps then act on the global settings store. Exit statuses tell the failures
 * apart: 2 is wrong arguments, 3 a failed report, 4 to 6 a child's own checks.
 */
#include "game_children.h"

#include <grp.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "GameData.h"
#include "HelloWorld.h"
#include "LifeCD.h"
#include "RunaApp.h"
#include "VXGameSave.h"
#include "child_process.h"
#include "engine/Armature.h"
#include "engine/FileSystem.h"
#include "engine/Layout.h"
#include "engine/Ref.h"
#include "engine/Settings.h"
#include "engine/Stage.h"
#include "engine/Widgets.h"
#include "hud/VXGameHud.h"
#include "menus/AchievementScene.h"
#include "menus/Hero.h"
#include "menus/Pet.h"
#include "menus/PropScene.h"
#include "menus/VXSign.h"
#include "menus/VXStart.h"
#include "testkit.h"

namespace reliability {

namespace {

constexpr uint32_t kNobody = 65534;
// The first factor is 64 bits wide so that the whole product, 86,400,000,000, is computed in 64
// bits; it does not fit an int.
constexpr int64_t kDayMicros = int64_t{86400} * 1000000;

// Accepts the text only if strtoull consumed at least one character and stopped at the terminator,
// so "" and "12x" are refused. The seed is overwritten even when the result is false.
bool parseSeed(const char* text, uint64_t& seed) {
    char* end = nullptr;
    seed = std::strtoull(text, &end, 10);
    return end != text && *end == '\0';
}

// What a child says about its settings file reaches the test's output; the rest (pictures and
// armatures the child does without) would only be noise.
class StoreLinesOnly : public engine::LogSink {
  public:
    void write(engine::LogLevel level, const std::string& tag,
               const std::string& message) override {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (message.rfind("settings:", 0) == 0) {
            engine::StderrLogSink().write(level, tag, message);
        }
    }
};

// The sink is replaced first, so whatever is logged while the data folder is being set already
// passes the filter.
void useDataDirectory(const std::string& dir) {
    engine::Services::instance().setLogSink(std::make_unique<StoreLinesOnly>());
    engine::Services::instance().setDataDirectory(dir);
    engine::FileSystem::instance().setRoot(RUNA_SOURCE_DIR);
}

// Takes a counted reference to a node fresh from create(), so that it outlives the next drain of
// the autorelease pool.
template <typename T>
engine::RefPtr<T> made(T* node) {
    return engine::RefPtr<T>(node);
}

// A stand-in for the tapped widget: the handlers read only its tag.
engine::Button* tagged(int tag) {
    engine::Button* button = engine::Button::create();
    button->setTag(tag);
    return button;
}

}  // namespace

// ---- play script ------------------------------------------------------------------------------

struct PlayScript::Screens {
    // These four stay alive from step to step; the other panels are created inside step() and left
    // to the drain at its end.
    engine::RefPtr<PropScene> shop;
    engine::RefPtr<Hero> heroes;
    engine::RefPtr<Pet> pets;
    engine::RefPtr<VXStart> menu;
};

void PlayScript::installServices(uint64_t seed) {
    engine::Services& services = engine::Services::instance();
    services.setClock(std::make_unique<testkit::FakeClock>());
    services.setRandom(std::make_unique<engine::SeededRandom>(seed));
    // Keeping the low 31 bits leaves a value that is never negative, even where long has 32 bits:
    // 0xFFFFFFFF becomes 0x7FFFFFFF.
    services.rand48().seed(static_cast<long>(seed & 0x7FFFFFFFu));
    services.setAudio(nullptr);
    services.setHost(nullptr);
    engine::FileSystem::instance().setRoot(RUNA_SOURCE_DIR);
    engine::FileSystem::instance().addSearchPath("res");
}

// Stage 0 marks a store without a first launch, which gets its starting values before any screen
// is built. A later child on the same folder finds another stage and carries on from the stored
// values.
PlayScript::PlayScript(uint64_t seed) : screens_(std::make_unique<Screens>()), choice_(seed) {
    if (VXGameSave::getDataById(StoreId::kTutorialStage) == 0) {
        writeFirstLaunchStore();
    }
    screens_->shop = made(PropScene::create());
    screens_->heroes = made(Hero::create());
    screens_->pets = made(Pet::create());
    screens_->menu = made(VXStart::create());
    engine::AutoreleasePool::instance().drain();
}

PlayScript::~PlayScript() {
    // The screens go before the drain, so that anything their release leaves in the pool is freed
    // too.
    screens_.reset();
    engine::AutoreleasePool::instance().drain();
}

// Each step draws from choice_ once, whichever change it makes, so the sequence of choices depends
// on the seed alone. The remainder by 10 selects the change and the bits above the lowest eight
// give its detail: a draw of 2304 selects case 4 with pick 9.
std::string PlayScript::step() {
    constexpr engine::TouchEventType kReleased = engine::TouchEventType::Ended;
    const uint64_t bits = choice_.next();
    const int pick = static_cast<int>((bits >> 8) % 1000003);
    std::string what;
    switch (bits % 10) {
        case 0: {
            const int prop = pick % 4;
            engine::Widget* button = engine::findWidget(screens_->shop->getLayoutRoot(),
                                                        "btn_buy_" + std::to_string(prop + 1));
            screens_->shop->menu_buy(button, kReleased);
            what = "purchase";
            break;
        }
        case 1:
        case 2: {
            // The cast gives both arms of the conditional a common type, since Hero and Pet
            // pointers do not convert to each other.
            UpgradePanel* panel = bits % 10 == 1
                                      ? static_cast<UpgradePanel*>(screens_->heroes.get())
                                      : screens_->pets.get();
            panel->menu_upgrade(panel->upgradeButtons[pick % UpgradePanel::kCards], kReleased);
            what = "upgrade";
            break;
        }
        case 3: {
            const int button = 2 + pick % 2;
            // Button 2 goes with the id one after kModeUnlockedFirst, button 3 with the one after
            // that.
            const int unlocked = StoreId::kModeUnlockedFirst + button - 1;
            if (VXGameSave::getDataById(unlocked) == 1) {
                VXGameSave::updateValue(unlocked, 0);
                what = "lock again";
            } else {
                screens_->menu->menu_start(tagged(button), kReleased);
                // No widget is passed here, so the mode to unlock has to come from the menu_start
                // call before it.
                screens_->menu->lockOk(nullptr, kReleased);
                what = "unlock";
            }
            break;
        }
        case 4: {
            // Achievements 0 to 4 are reached by owning every hero and pet.
            const int index = pick % 5;
            // Indexes 0 to 2 become tags 10 to 12, and 3 and 4 become 20 and 21; pick 9 gives
            // index 4 and so tag 21.
            const int tag = index < 3 ? 10 + index : 20 + index - 3;
            AchievementScene* panel = AchievementScene::create();
            if (panel->checkGetGold(tag) == 2) {
                VXGameSave::updateValue(StoreId::kAchievementClaimedFirst + index, 0);
                what = "claim again";
            } else {
                panel->menu_buy(tagged(tag), kReleased);
                what = "claim";
            }
            break;
        }
        case 5:
            VXGameHud::create()->showGameOverMsg(pick % 200000, pick % 12000);
            what = "results";
            break;
        case 6:
            VXGameHud::create()->rebirthOk(nullptr, kReleased);
            what = "revival";
            break;
        case 7:
            VXGameHud::create()->showGoldView(pick % kBountyTaskCount);
            what = "bounty reward";
            break;
        case 8:
            if (auto* clock =
                    dynamic_cast<testkit::FakeClock*>(&engine::Services::instance().clock())) {
                clock->setMicros(clock->nowMicros() + kDayMicros);
            }
            // Created only for the sign-in that building it counts, now that the clock stands a
            // day later.
            PropScene::create();
            what = "sign-in";
            break;
        default: {
            VXSign* sign = VXSign::create();
            sign->setSelectDay(pick % 8);
            sign->menu_complete(nullptr, kReleased);
            what = "sign-in reward";
            break;
        }
    }
    // No main loop runs here to empty the pool, so each step frees its own temporary panels and
    // buttons.
    engine::AutoreleasePool::instance().drain();
    return what;
}

// ---- children ---------------------------------------------------------------------------------

int runFirstLaunchChild(int argc, char** argv, int reportFd) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s %s DATA_DIR\n", argv[0], kFirstLaunchChildFlag);
        return 2;
    }
    useDataDirectory(argv[2]);
    // Reported before the launch begins, so a kill can land anywhere in it.
    if (!report(reportFd, kChildReady)) {
        return 3;
    }
    RunaApp app;
    app.launch();
    engine::Stage& stage = engine::Stage::instance();
    bool written = false;
    for (;;) {
        engine::ArmatureLibrary::instance().waitForLoader();
        // The time step is fixed, so game time advances by frames and not by the real clock.
        stage.mainLoop(1.0f / 60.0f);
        // The flag keeps the report to a single one, although the stage stays nonzero in later
        // frames.
        if (!written && VXGameSave::getDataById(StoreId::kTutorialStage) != 0) {
            written = true;
            if (!report(reportFd, kFirstLaunchDone)) {
                return 3;
            }
        }
        if (written) {
            // Sleeps only once the store is written: the launch runs at full speed, and the wait
            // for the kill does not keep a processor busy.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

int runPlayChild(int argc, char** argv, int reportFd) {
    uint64_t seed = 0;
    if (argc != 4 || !parseSeed(argv[3], seed)) {
        std::fprintf(stderr, "usage: %s %s DATA_DIR SEED\n", argv[0], kPlayChildFlag);
        return 2;
    }
    useDataDirectory(argv[2]);
    PlayScript::installServices(seed);
    PlayScript script(seed);
    // Sent after the script is built, so the writes made by building it are over before the parent
    // starts its delay.
    if (!report(reportFd, kChildReady)) {
        return 3;
    }
    for (uint32_t i = 0;; ++i) {
        const std::string what = script.step();
        // A reported step counts as being on disk, so a step that leaves values only in memory
        // ends the child before its index is sent.
        if (engine::Services::instance().settings().dirty()) {
            std::fprintf(stderr, "%s: step %u (%s) left values unwritten\n", kPlayChildFlag, i,
                         what.c_str());
            return 4;
        }
        if (!report(reportFd, i)) {
            return 3;
        }
    }
}

// The order of the calls matters: supplementary groups and group id are dropped while still root,
// because after setuid the process may no longer change them.
int runLockedOutChild(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s %s DATA_DIR\n", argv[0], kLockedOutChildFlag);
        return 2;
    }
    // Root reads every file; a player does not.
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
        std::perror("cannot become nobody");
        return 5;
    }
    useDataDirectory(argv[2]);
    readGameData();
    writeFirstLaunchStore();
    saveGameData();
    // Read back after the save; anything but 1000 turns into status 6. The buffers are flushed by
    // hand below because _exit does not do it.
    const int gold = VXGameSave::getDataById(StoreId::kGold);
    // Straight out: the saves are done, and the leak check cannot run in a process that
    // changed its user.
    std::fflush(nullptr);
    ::_exit(gold == 1000 ? 0 : 6);
}

}  // namespace reliability

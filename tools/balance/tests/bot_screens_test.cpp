// What the bot costs outside its look ahead: it reads the gold once per screen (a gold value
// of a million digits decodes slowly), looks at a screen for its buttons only when the screen
// changed, and its control layer comes from the run watch, which walks a scene only when a new
// one is running.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Bot.h"
#include "LifeCD.h"
#include "RunWatch.h"
#include "VXGameSave.h"
#include "run/VXControlLayer.h"
#include "session_kit.h"

namespace {

// A frame of play proper: a run going, the hero alive, no dialog over it.
bool playing(const desktop::Session& session) {
    const VXControlLayer* control = session.runWatch().control();
    return control != nullptr && !control->isDead && !control->isPaused;
}

// What the bot and the run watch did over frames of play and over the other frames.
struct Counts {
    uint64_t playingFrames = 0;
    uint64_t goldReadsInPlay = 0;
    uint64_t looksInPlay = 0;
    uint64_t walksInPlay = 0;
};

// Lets `bot` play until it is done (at most `frames` frames); false when it was not done.
bool playOut(desktop::Session& session, desktop::Bot& bot, uint64_t frames, Counts& counts) {
    for (uint64_t i = 0; i < frames && !bot.done(session); ++i) {
        const bool before = playing(session);
        const uint64_t reads = bot.goldReads();
        const uint64_t looks = bot.screenLooks();
        const uint64_t walks = desktop::RunWatch::sceneWalks();
        bot.act(session);
        session.tick();
        if (before && playing(session)) {
            ++counts.playingFrames;
            counts.goldReadsInPlay += bot.goldReads() - reads;
            counts.looksInPlay += bot.screenLooks() - looks;
            counts.walksInPlay += desktop::RunWatch::sceneWalks() - walks;
        }
    }
    return bot.done(session);
}

TEST(BotScreens, ReadsAGoldOfAMillionDigitsOncePerScreen) {
    EXPECT_TRUE(balancetest::inChild([] {
        // A player past the first launch whose gold reads a million nines.
        balancetest::TestSession test(3);
        for (int i = 0; i < 300; ++i) {
            test.session().tick();
        }
        saveDataByKeyValue(StoreId::kGold, std::string(1000000, '9'), true);
        desktop::BotConfig config;
        config.runs = 1;
        desktop::Bot bot(config);
        Counts counts;
        const bool done = playOut(test.session(), bot, 60 * 60 * 20, counts);
        std::printf(
            "done %d, %llu frames of play, gold read %llu times (%llu in play), %llu "
            "looks\n",
            done, static_cast<unsigned long long>(counts.playingFrames),
            static_cast<unsigned long long>(bot.goldReads()),
            static_cast<unsigned long long>(counts.goldReadsInPlay),
            static_cast<unsigned long long>(bot.screenLooks()));
        // Never in play, and at most once for each look at a screen.
        return done && counts.playingFrames > 600 && counts.goldReadsInPlay == 0 &&
               bot.goldReads() <= bot.screenLooks();
    }));
}

TEST(BotScreens, LooksAgainOnlyWhenTheScreenChanged) {
    EXPECT_TRUE(balancetest::inChild([] {
        balancetest::TestSession test(4);
        desktop::Session& session = test.session();
        desktop::BotConfig config;
        config.runs = 1;
        // The reflex player, whose run ends within minutes whatever the look ahead's play: the
        // look ahead's run of this seed went on past twenty minutes once it played better.
        config.reflex = true;
        desktop::Bot bot(config);
        Counts counts;
        if (!playOut(session, bot, 60 * 60 * 20, counts)) {
            std::printf("the run did not end\n");
            return false;
        }
        // Back on the pre-run scene with no heart left: nothing changes there for a minute.
        setLife(0);
        desktop::BotConfig waiting;
        desktop::Bot idle(waiting);
        Counts none;
        playOut(session, idle, 3600, none);
        std::printf(
            "%llu frames of play: %llu looks, %llu scene walks; a minute waiting: %llu "
            "looks\n",
            static_cast<unsigned long long>(counts.playingFrames),
            static_cast<unsigned long long>(counts.looksInPlay),
            static_cast<unsigned long long>(counts.walksInPlay),
            static_cast<unsigned long long>(idle.screenLooks()));
        // One look when the screen came, then one every ten seconds in case a timer changed it.
        return counts.playingFrames > 600 && counts.looksInPlay == 0 && counts.walksInPlay == 0 &&
               idle.screenLooks() >= 1 && idle.screenLooks() <= 3600 / 600 + 2;
    }));
}

}  // namespace

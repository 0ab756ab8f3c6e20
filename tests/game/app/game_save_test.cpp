// The persistent store: the text it writes, what it reads back from damaged or hand-edited
// entries, the typed accessors and the daily sign-in counter.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "VXGameSave.h"
#include "engine/Services.h"
#include "engine/Settings.h"
#include "testkit.h"

namespace {

// The tests check both sides: what VXGameSave returns and the raw text under the key, read through
// store(). The service is asked at each use, so no reference is held across reopenStore().
class StoreTest : public testkit::EngineTest {
  protected:
    engine::SettingsStore& store() { return engine::Services::instance().settings(); }
    // What a player editing the settings file by hand would leave under a stored value's key.
    void writeRaw(int id, const std::string& text) {
        // The text goes in as it is, without the Base64 step of updateValue(), so a test can place
        // damaged text under a real key.
        store().setString("vxrunner" + std::to_string(id), text);
        store().flush();
    }
};

struct EncodingCase {
    int id;
    int value;
    const char* key;
    const char* text;
};

TEST_F(StoreTest, NumberedValuesAreBase64OfTheirDecimalTextAndSurviveARestart) {
    // Worked for 1000: its text is the four bytes "1000". Three bytes make four characters, so
    // "100" gives MTAw and the last "0" gives MA==. The minus sign is a byte like the digits, and
    // both ends of the int range are covered.
    const std::vector<EncodingCase> cases = {
        {7, 1000, "vxrunner7", "MTAwMA=="},
        {0, 0, "vxrunner0", "MA=="},
        {15, -1, "vxrunner15", "LTE="},
        {40, 12, "vxrunner40", "MTI="},
        {4, 123, "vxrunner4", "MTIz"},
        {51, INT_MAX, "vxrunner51", "MjE0NzQ4MzY0Nw=="},
        {30, INT_MIN, "vxrunner30", "LTIxNDc0ODM2NDg="},
    };
    for (const auto& c : cases) {
        VXGameSave::updateValue(c.id, c.value);
    }
    // Nothing may depend on memory that a killed process loses.
    reopenStore();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store().getString(c.key, "<absent>"), c.text);
        EXPECT_EQ(VXGameSave::getDataById(c.id), c.value);
        EXPECT_EQ(VXGameSave::sharedGameSave()->getDataById(c.id), c.value);
    }
}

TEST_F(StoreTest, UnflushedWriteIsLostButFlushedOneIsKept) {
    // The last argument asks for a flush. Id 33 is written after the one flush, so reopenStore()
    // drops it and the default of -9 comes back. Id 32 goes through the string overload, whose "4"
    // reads back as the number 4.
    saveDataByKeyValue(31, 3, false);
    saveDataByKeyValue(32, std::string("4"), true);
    saveDataByKeyValue(33, 5, false);
    reopenStore();
    // The flush of id 32 also carried the earlier write of id 31.
    EXPECT_EQ(loadDataByKey(31, -9), 3);
    EXPECT_EQ(loadDataByKey(32, -9), 4);
    EXPECT_EQ(loadDataByKey(33, -9), -9);
}

struct CodecCase {
    std::string bytes;
    const char* text;
};

// The length modulo 3 decides the ending: one byte left over gives "==", two give "=", none gives
// no padding.
TEST(Base64Test, EncodesAndDecodesEveryTailLength) {
    const std::vector<CodecCase> cases = {
        {"", ""},        {"1", "MQ=="},        {"10", "MTA="},
        {"100", "MTAw"}, {"1000", "MTAwMA=="}, {std::string("\xff\xfe\x00\x80", 4), "//4AgA=="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string encoded = saveData(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                             static_cast<unsigned>(c.bytes.size()));
        EXPECT_EQ(encoded, c.text);
        EXPECT_EQ(parseData(encoded), c.bytes);
    }
    EXPECT_EQ(saveData(nullptr, 4), "");
}

struct DecodeCase {
    const char* text;
    std::string decoded;
};

// Decoding reports no error; it returns the bytes finished so far. A character carries 6 bits, so
// MTA holds 18: two whole bytes, "10", and 2 bits that are dropped. One more character after a
// full group of four has just 6 bits and yields nothing.
TEST(Base64Test, DecodingStopsAtPaddingOrAForeignCharacter) {
    const std::vector<DecodeCase> cases = {
        {"MTAwMA", "1000"},    // padding left off
        {"MTAw=MTAw", "100"},  // stops at the first "="
        {"MTAw!MA==", "100"},  // stops at a character outside the alphabet
        {"MTA w", "10"},       // a blank is outside the alphabet too
        {"MTAwM", "100"},      // a single trailing character gives no byte
        {"=MTAw", ""},        {"\xc3\xa9MTAw", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseData(c.text), c.decoded);
    }
}

struct DamagedCase {
    const char* stored;
    int defaultValue;
    int expected;
};

// The stored text goes through two steps that can both stop early: Base64 up to the first foreign
// character, then the leading integer of the result, held within the int range. "MTIzYWJj" becomes
// "123abc" and then 123. The default applies to an empty entry; once there is text, finding no
// digits means 0.
TEST_F(StoreTest, DamagedValueDecodesAsFarAsItCan) {
    const std::vector<DamagedCase> cases = {
        {"", 42, 42},                      // empty reads as the default
        {"!!!!", 42, 0},                   // nothing decodes: no digits, 0, not the default
        {"MTAwMA", 42, 1000},              // unpadded
        {"MTAw!MA==", 42, 100},            // cut short by a foreign character
        {"MTIzYWJj", 42, 123},             // "123abc": the leading digits
        {"YWJj", 42, 0},                   // "abc"
        {"IDQy", 42, 42},                  // " 42": leading blanks are skipped
        {"Kzc=", 0, 7},                    // "+7"
        {"MSAy", 0, 1},                    // "1 2"
        {"OTk5OTk5OTk5OTk=", 0, INT_MAX},  // "99999999999" saturates
        {"LTk5OTk5OTk5OTk5", 0, INT_MIN},  // "-99999999999" saturates
        {"AAAx", 0, 0},                    // a NUL byte ends the text before the digit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        writeRaw(7, c.stored);
        EXPECT_EQ(loadDataByKey(7, c.defaultValue), c.expected);
    }
}

TEST_F(StoreTest, FreshInstallReadsDefaultsAndWritesNothing) {
    for (int id = 0; id <= 54; ++id) {
        EXPECT_EQ(VXGameSave::getDataById(id), 0) << "id " << id;
    }
    EXPECT_EQ(loadDataByKey(7, 77), 77);
    // The switches store 1 for off, so an absent entry, read as 0, means on.
    EXPECT_TRUE(VXGameSave::getMusicSwitch());
    EXPECT_TRUE(VXGameSave::getSoundSwitch());
    EXPECT_FALSE(VXGameSave::IsGameOpen());
    EXPECT_EQ(VXGameSave::getHeroSelect(), 0);
    EXPECT_EQ(VXGameSave::getHeroPet(), 0);
    for (int id = 8; id <= 10; ++id) {
        // Hero ids run from 8 to 10 and pet ids from 11 to 13, hence the + 3.
        EXPECT_FALSE(VXGameSave::isBoughtTheHero(id)) << id;
        EXPECT_FALSE(VXGameSave::isBoughtThePet(id + 3)) << id + 3;
    }
    EXPECT_EQ(store().size(), 0u);
}

struct SwitchCase {
    const char* name;
    int id;
    bool (*get)();
};

TEST_F(StoreTest, SwitchesAreOffOnlyForExactlyOne) {
    const std::vector<SwitchCase> switches = {
        {"music", 0, &VXGameSave::getMusicSwitch},
        {"sound", 1, &VXGameSave::getSoundSwitch},
    };
    struct Stored {
        int value;
        bool on;
    };
    // Just 1 means off, so a damaged entry that reads as 2 or -1 leaves the switch on.
    const std::vector<Stored> values = {{0, true}, {1, false}, {2, true}, {-1, true}};
    for (const auto& s : switches) {
        for (const auto& v : values) {
            SCOPED_TRACE(std::string(s.name) + " stored " + std::to_string(v.value));
            saveDataByKeyValue(s.id, v.value, true);
            EXPECT_EQ(s.get(), v.on);
        }
    }
}

TEST_F(StoreTest, SwitchSettersStoreZeroForOnAndOneForOff) {
    // The two switches get opposite values, and the second half turns both round, so swapped ids
    // or an uninverted flag would show.
    VXGameSave::setMusicSwitch(false);
    VXGameSave::setSoundSwitch(true);
    reopenStore();
    EXPECT_EQ(VXGameSave::getDataById(0), 1);
    EXPECT_EQ(VXGameSave::getDataById(1), 0);
    EXPECT_FALSE(VXGameSave::getMusicSwitch());
    EXPECT_TRUE(VXGameSave::getSoundSwitch());

    VXGameSave::setMusicSwitch(true);
    VXGameSave::setSoundSwitch(false);
    reopenStore();
    EXPECT_EQ(VXGameSave::getDataById(0), 0);
    EXPECT_EQ(VXGameSave::getDataById(1), 1);
}

TEST_F(StoreTest, SelectionAndGameOpenFlagRoundTrip) {
    VXGameSave::updateHeroPet(-1);
    VXGameSave::updateHeroSelect(2);
    VXGameSave::setIsGameOpen(true);
    reopenStore();
    EXPECT_EQ(VXGameSave::getHeroPet(), -1);
    EXPECT_EQ(VXGameSave::getDataById(15), -1);
    EXPECT_EQ(VXGameSave::getHeroSelect(), 2);
    EXPECT_EQ(VXGameSave::getDataById(14), 2);
    EXPECT_TRUE(VXGameSave::IsGameOpen());
    EXPECT_EQ(VXGameSave::getDataById(5), 1);
    VXGameSave::setIsGameOpen(false);
    EXPECT_EQ(VXGameSave::getDataById(5), 0);
    EXPECT_FALSE(VXGameSave::IsGameOpen());
}

struct OwnershipCase {
    const char* name;
    void (*update)(int, bool);
    bool (*isOwned)(int);
    int id;
    bool accepted;
};

TEST_F(StoreTest, OwnershipFlagsOnlyForTheirOwnIds) {
    const std::vector<OwnershipCase> cases = {
        {"hero", &VXGameSave::updateBuyHero, &VXGameSave::isBoughtTheHero, 7, false},
        {"hero", &VXGameSave::updateBuyHero, &VXGameSave::isBoughtTheHero, 8, true},
        {"hero", &VXGameSave::updateBuyHero, &VXGameSave::isBoughtTheHero, 10, true},
        {"hero", &VXGameSave::updateBuyHero, &VXGameSave::isBoughtTheHero, 11, false},
        {"pet", &VXGameSave::updateBuyPet, &VXGameSave::isBoughtThePet, 10, false},
        {"pet", &VXGameSave::updateBuyPet, &VXGameSave::isBoughtThePet, 11, true},
        {"pet", &VXGameSave::updateBuyPet, &VXGameSave::isBoughtThePet, 13, true},
        {"pet", &VXGameSave::updateBuyPet, &VXGameSave::isBoughtThePet, 14, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " id " + std::to_string(c.id));
        const std::string key = "vxrunner" + std::to_string(c.id);
        // Ids 10 and 11 occur for both kinds, and each round leaves a value under its key, so the
        // entry is removed before the update is judged.
        store().remove(key);
        const std::size_t logged = logs->lines.size();

        c.update(c.id, true);
        EXPECT_EQ(store().has(key), c.accepted);
        EXPECT_EQ(logs->lines.size(), logged + (c.accepted ? 0u : 1u));
        EXPECT_EQ(c.isOwned(c.id), c.accepted);

        // Whatever is stored, an id outside the range is never owned.
        VXGameSave::updateValue(c.id, 1);
        // updateValue() does not apply these ranges, so the 1 is stored even for a refused id.
        // That isOwned still says no shows that it tests the id and not just the entry.
        EXPECT_EQ(c.isOwned(c.id), c.accepted);

        if (c.accepted) {
            c.update(c.id, false);
            EXPECT_EQ(VXGameSave::getDataById(c.id), 0);
            EXPECT_FALSE(c.isOwned(c.id));
            // Owned means exactly 1.
            VXGameSave::updateValue(c.id, 2);
            EXPECT_FALSE(c.isOwned(c.id));
        }
    }
}

TEST_F(StoreTest, CurrentDayIsTheLocalDayOfTheYear) {
    struct DateCase {
        int year, month, day, expected;
    };
    // Counted from 0: 10 March 2026 is 31 + 28 + 9 = 68. 31 December is 364, or 365 in a leap
    // year.
    const std::vector<DateCase> cases = {
        {2026, 1, 1, 0}, {2026, 3, 10, 68}, {2025, 12, 31, 364}, {2024, 12, 31, 365}};
    for (const auto& c : cases) {
        clock->setDate(c.year, c.month, c.day);
        EXPECT_EQ(VXGameSave::getCurSysDay(), c.expected) << c.year << "-" << c.month;
    }
}

struct SignCase {
    const char* name;
    bool preset;  // false: nothing stored before the first evaluation
    int storedLastDay;
    int storedStreak;
    std::vector<int> days;     // one evaluation on each
    std::vector<int> results;  // what each evaluation returns
    int finalStreak;           // stored value 25 afterwards
};

TEST_F(StoreTest, SignInSequences) {
    // Value 24 is the last day evaluated and 25 the streak. The next day in a row adds one, a
    // repeated day returns -1, and a gap or a streak past 7 starts over at 0. An absent last day
    // reads as 0, so a first start on day 1 already counts as a following day and returns 1. Day 0
    // does not follow 364 or 365, so the new year breaks the streak. The INT_MAX and INT_MIN rows
    // need the sum and the day comparison to work without int overflow.
    const std::vector<SignCase> cases = {
        {"first day ever", false, 0, 0, {100}, {0}, 0},
        {"first day ever on 2 January", false, 0, 0, {1}, {1}, 1},
        {"a week in a row, then it starts over",
         false,
         0,
         0,
         {10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
         {0, 1, 2, 3, 4, 5, 6, 7, 0, 1},
         1},
        {"streak 7, then the next day", true, 50, 7, {51}, {0}, 0},
        {"same day twice, then the next day", false, 0, 0, {20, 20, 21}, {0, -1, 1}, 1},
        {"a missed day", true, 10, 3, {12}, {0}, 0},
        {"the turn of the year", true, 363, 3, {364, 0}, {4, 0}, 0},
        {"the turn of a leap year", true, 364, 2, {365, 0}, {3, 0}, 0},
        {"hand-edited huge streak", true, 9, INT_MAX, {10}, {0}, 0},
        {"hand-edited day far in the past", true, INT_MIN, 5, {5}, {0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store().remove("vxrunner24");
        store().remove("vxrunner25");
        if (c.preset) {
            VXGameSave::updateValue(24, c.storedLastDay);
            VXGameSave::updateValue(25, c.storedStreak);
        }
        std::vector<int> results;
        for (int day : c.days) {
            clock->setDayOfYear(day);
            // The call changes what it reads: it stores the day and the streak, so asking twice on
            // one day gives a different answer.
            results.push_back(VXGameSave::getSignDay());
        }
        EXPECT_EQ(results, c.results);
        reopenStore();
        EXPECT_EQ(VXGameSave::getDataById(25), c.finalStreak);
        EXPECT_EQ(VXGameSave::getDataById(24), c.days.back());
    }
}

TEST_F(StoreTest, SingletonIsCreatedOnceUntilPurged) {
    VXGameSave* first = VXGameSave::sharedGameSave();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(VXGameSave::sharedGameSave(), first);
    // The instance must outlive the frame's autorelease pool.
    step();
    EXPECT_EQ(VXGameSave::sharedGameSave(), first);
    EXPECT_EQ(first->referenceCount(), 1u);
    VXGameSave::purgeGameSave();
    // The second purge finds nothing to release and has to be harmless.
    VXGameSave::purgeGameSave();
    // Not compared with `first`, as the allocator may hand out the same address again.
    EXPECT_NE(VXGameSave::sharedGameSave(), nullptr);
}

}  // namespace

/*
 * Keeps the game's numbers as text entries in the settings store, one entry per numeric id. A
 * write turns the number into decimal digits, encodes them as Base64 and stores them under a key
 * built from the id; a read runs the same steps backwards. The class adds switches, selections,
 * ownership flags and the daily sign-in streak on top of these free functions. Its own state is
 * just the shared instance, since the values live in the store and are read afresh on each call.
 */
#include "VXGameSave.h"

#include <climits>
#include <cstdint>
#include <cstdio>

#include "engine/Services.h"
#include "engine/Settings.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

VXGameSave* s_instance = nullptr;

// The key is part of the saved format: with another prefix, existing profiles would read as empty.
// The longest int takes 11 characters, so prefix and terminator fit the buffer.
std::string keyFor(int id) {
    char key[32];
    std::snprintf(key, sizeof key, "vxrunner%d", id);
    return key;
}

// The 6-bit value of a Base64 character, or -1 for anything outside the alphabet.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// atoi's reading of a number (it also stops at an embedded NUL), saturating instead of
// overflowing so that a hand-edited value can never cause undefined behaviour.
int toInt(const std::string& text) {
    // Leading blanks, one sign, then digits up to the first other character: " -12x" gives -12,
    // and text without digits gives 0.
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate the magnitude; INT_MAX + 1 is the largest magnitude that still fits.
    constexpr int64_t kLimit = static_cast<int64_t>(INT_MAX) + 1;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Clamping after each digit keeps the next multiplication by ten far inside 64 bits,
        // however long the digit run is.
        if (magnitude > kLimit) {
            magnitude = kLimit;
        }
    }
    const int64_t value = negative ? -magnitude : magnitude;
    // Only the positive side can be one too large here: a magnitude of 2147483648 fits when
    // negative.
    if (value > INT_MAX) {
        return INT_MAX;
    }
    return static_cast<int>(value);
}

// Ownership flags are addressed by their store id, not by a 0-based hero number.
bool isHeroFlag(int id) {
    return id >= StoreId::kHeroOwnedFirst && id < StoreId::kHeroOwnedFirst + 3;
}

bool isPetFlag(int id) {
    return id >= StoreId::kPetOwnedFirst && id < StoreId::kPetOwnedFirst + 3;
}

}  // namespace

std::string saveData(const unsigned char* bytes, unsigned length) {
    std::string out;
    if (bytes == nullptr) {
        return out;
    }
    // Each started group of three bytes becomes four characters, so 4 bytes reserve 8.
    out.reserve((static_cast<std::size_t>(length) + 2) / 3 * 4);
    unsigned i = 0;
    for (; i + 3 <= length; i += 3) {
        const uint32_t group =
            (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | uint32_t{bytes[i + 2]};
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += kAlphabet[(group >> 6) & 63];
        out += kAlphabet[group & 63];
    }
    // One or two leftover bytes are padded with zero bits and "=" up to four characters: the text
    // "40" (0x34 0x30) becomes "NDA=".
    const unsigned rest = length - i;
    if (rest > 0) {
        uint32_t group = uint32_t{bytes[i]} << 16;
        if (rest == 2) {
            group |= uint32_t{bytes[i + 1]} << 8;
        }
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string parseData(const std::string& text) {
    std::string out;
    uint32_t group = 0;
    int count = 0;
    for (char c : text) {
        const int v = sextet(c);
        if (v < 0) {
            break;  // "=" or a character outside the alphabet ends the text
        }
        group = (group << 6) | static_cast<uint32_t>(v);
        if (++count == 4) {
            out += static_cast<char>((group >> 16) & 0xFF);
            out += static_cast<char>((group >> 8) & 0xFF);
            out += static_cast<char>(group & 0xFF);
            group = 0;
            count = 0;
        }
    }
    // Two leftover characters carry 12 bits, hence one byte; three carry 18, hence two. The low
    // padding bits are shifted out, so "NDA=" gives "40" again. A single leftover character holds
    // too few bits for a byte and is dropped.
    if (count == 2) {
        out += static_cast<char>((group >> 4) & 0xFF);
    } else if (count == 3) {
        out += static_cast<char>((group >> 10) & 0xFF);
        out += static_cast<char>((group >> 2) & 0xFF);
    }
    return out;
}

void saveDataByKeyValue(int id, std::string text, bool flush) {
    engine::SettingsStore& store = engine::Services::instance().settings();
    store.setString(keyFor(id), saveData(reinterpret_cast<const unsigned char*>(text.data()),
                                         static_cast<unsigned>(text.size())));
    if (flush) {
        store.flush();
    }
}

void saveDataByKeyValue(int id, int value, bool flush) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    saveDataByKeyValue(id, std::string(text), flush);
}

// The default stands in only for a missing or empty entry. One that is present but decodes to no
// digits reads as 0, whatever default was passed.
int loadDataByKey(int id, int defaultValue) {
    const std::string stored = engine::Services::instance().settings().getString(keyFor(id), "");
    if (stored.empty()) {
        return defaultValue;
    }
    return toInt(parseData(stored));
}

// ---- VXGameSave -------------------------------------------------------------------------

VXGameSave* VXGameSave::sharedGameSave() {
    if (s_instance == nullptr) {
        s_instance = engine::createAutoreleased<VXGameSave>();
        // The created object is autoreleased; this reference keeps it alive until purgeGameSave
        // gives it back.
        s_instance->retain();
    }
    return s_instance;
}

void VXGameSave::purgeGameSave() {
    if (s_instance != nullptr) {
        VXGameSave* old = s_instance;
        // Cleared before the release, so the shared pointer never refers to a destroyed object;
        // the next sharedGameSave call creates a new one.
        s_instance = nullptr;
        old->release();
    }
}

VXGameSave::Transaction::Transaction() : transaction_(engine::Services::instance().settings()) {}

// Tells an entry never written from a stored 0, which getDataById cannot.
bool VXGameSave::hasValue(int id) {
    return engine::Services::instance().settings().has(keyFor(id));
}

void VXGameSave::updateValue(int id, int value) {
    saveDataByKeyValue(id, value, true);
}

int VXGameSave::getDataById(int id) {
    return loadDataByKey(id, 0);
}

// Stored inverted, 0 for on and 1 for off, so a profile without the entry starts with music on.
void VXGameSave::setMusicSwitch(bool on) {
    updateValue(StoreId::kMusicSwitch, on ? 0 : 1);
}

bool VXGameSave::getMusicSwitch() {
    return loadDataByKey(StoreId::kMusicSwitch, 0) != 1;
}

// Uses the same inverted form as the music switch.
void VXGameSave::setSoundSwitch(bool on) {
    updateValue(StoreId::kSoundSwitch, on ? 0 : 1);
}

bool VXGameSave::getSoundSwitch() {
    return loadDataByKey(StoreId::kSoundSwitch, 0) != 1;
}

void VXGameSave::setIsGameOpen(bool open) {
    updateValue(StoreId::kGameOpen, open ? 1 : 0);
}

// Not inverted, unlike the switches: a missing entry means not open.
bool VXGameSave::IsGameOpen() {
    return loadDataByKey(StoreId::kGameOpen, 0) != 0;
}

void VXGameSave::updateHeroSelect(int type) {
    updateValue(StoreId::kHeroSelect, type);
}

int VXGameSave::getHeroSelect() {
    return loadDataByKey(StoreId::kHeroSelect, 0);
}

void VXGameSave::updateHeroPet(int type) {
    updateValue(StoreId::kPetSelect, type);
}

int VXGameSave::getHeroPet() {
    return loadDataByKey(StoreId::kPetSelect, 0);
}

void VXGameSave::updateBuyHero(int id, bool owned) {
    if (!isHeroFlag(id)) {
        engine::log("VXGameSave: %d is not a hero ownership id (8 to 10); nothing written", id);
        return;
    }
    updateValue(id, owned ? 1 : 0);
}

// An id outside the hero range is never owned, even if its entry holds 1.
bool VXGameSave::isBoughtTheHero(int id) {
    return isHeroFlag(id) && getDataById(id) == 1;
}

void VXGameSave::updateBuyPet(int id, bool owned) {
    if (!isPetFlag(id)) {
        engine::log("VXGameSave: %d is not a pet ownership id (11 to 13); nothing written", id);
        return;
    }
    updateValue(id, owned ? 1 : 0);
}

bool VXGameSave::isBoughtThePet(int id) {
    return isPetFlag(id) && getDataById(id) == 1;
}

int VXGameSave::getCurSysDay() {
    return engine::Services::instance().clock().localDayOfYear();
}

// Not a plain getter: it also records today as the last day, so a second call on the same day
// returns -1.
int VXGameSave::getSignDay() {
    const int today = getCurSysDay();
    // Wide arithmetic: a hand-edited streak or day must not overflow.
    int64_t streak = getDataById(StoreId::kSignStreak);
    const int64_t last = getDataById(StoreId::kSignLastDay);
    // With last day 41, today 42 and a stored streak of 2, the streak becomes 3.
    if (int64_t{today} - last == 1) {
        streak = streak + 1;
    } else if (last == today) {
        streak = -1;
    } else {
        streak = 0;
    }
    int64_t result = streak;
    int64_t toStore = streak;
    if (toStore < 0) {
        toStore = 0;
    }
    // The day after a streak of 7 would make 8, so the count starts over at 0, both stored and
    // returned.
    if (streak > 7) {
        toStore = 0;
        result = 0;
    }
    // Lives until the return, so streak and day are both written within it. The stored streak is 0
    // to 7 by now, which makes the narrowing cast lossless.
    Transaction evaluation;
    updateValue(StoreId::kSignStreak, static_cast<int>(toStore));
    updateValue(StoreId::kSignLastDay, today);
    return static_cast<int>(result);
}

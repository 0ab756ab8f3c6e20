// The stored-value codec and loadDataByKey on any text a hand-edited or damaged settings file
// can put under a stored value's key.

#include <cstdint>
#include <cstring>
#include <string>

#include "VXGameSave.h"
#include "engine/Services.h"
#include "engine/Settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::SettingsStore& store = engine::Services::instance().settings();

    // Four characters give at most three bytes.
    FUZZ_CHECK(parseData(text).size() <= text.size() / 4 * 3 + 2);
    // Every byte string comes back from its encoding.
    const std::string encoded = saveData(data, static_cast<unsigned>(size));
    FUZZ_CHECK(encoded.size() == (size + 2) / 3 * 4);
    FUZZ_CHECK(parseData(encoded) == text);

    // The raw text as the stored value, and as the decimal text the game would have written.
    store.setString("vxrunner7", text);
    const int loaded = loadDataByKey(7, 42);
    if (text.empty()) {
        FUZZ_CHECK(loaded == 42);
    }
    saveDataByKeyValue(8, text, false);
    loadDataByKey(8, 0);
    if (size >= sizeof(int)) {
        int value = 0;
        std::memcpy(&value, data, sizeof value);
        saveDataByKeyValue(9, value, false);
        FUZZ_CHECK(loadDataByKey(9, 0) == value);
    }
    // Nothing of this may reach the scratch file when the process ends.
    store.discardUnwritten();
    return 0;
}

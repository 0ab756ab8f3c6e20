// The settings file loader on any file: it keeps what parses, and what it writes back is its own
// format, which reads back whole and unchanged.

#include <cstdint>
#include <string>

#include "engine/Settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    engine::SettingsStore parsed("");
    parsed.parse(text);
    const std::string written = parsed.serialize();

    engine::SettingsStore reread("");
    FUZZ_CHECK(reread.parse(written) == 0);
    FUZZ_CHECK(reread.size() == parsed.size());
    FUZZ_CHECK(reread.serialize() == written);

    // Loading from a file is the same as parsing its text.
    const std::string path = fuzz::scratchDir() + "/settings.txt";
    fuzz::writeFileOrDie(path, text);
    engine::SettingsStore loaded(path);
    FUZZ_CHECK(!loaded.dirty());
    FUZZ_CHECK(loaded.serialize() == written);
    return 0;
}

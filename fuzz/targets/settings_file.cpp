// The settings file loader on any file: it keeps what parses (texts within their bound), and what
// it writes back is its own format, which reads back whole and unchanged.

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
    const std::size_t skipped = parsed.parse(text);
    const std::string written = parsed.serialize();

    engine::SettingsStore reread("");
    FUZZ_CHECK(reread.parse(written) == 0);
    FUZZ_CHECK(reread.size() == parsed.size());
    FUZZ_CHECK(reread.serialize() == written);

    // Loading from a file is the same as parsing its text, up to the size bound; a damaged
    // file is known as such (to be copied aside before it is replaced).
    const std::string path = fuzz::scratchDir() + "/settings.txt";
    fuzz::writeFileOrDie(path, text);
    engine::SettingsStore loaded(path);
    FUZZ_CHECK(!loaded.dirty());
    if (size > engine::SettingsStore::kMaxFileBytes) {
        FUZZ_CHECK(loaded.fileState() == engine::SettingsFile::Refused);
        FUZZ_CHECK(loaded.size() == 0);
        return 0;
    }
    FUZZ_CHECK(loaded.serialize() == written);
    FUZZ_CHECK(loaded.skippedLines() == skipped);
    FUZZ_CHECK(loaded.fileState() ==
               (skipped > 0 ? engine::SettingsFile::Damaged : engine::SettingsFile::Loaded));
    return 0;
}

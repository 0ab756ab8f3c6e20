/*
 * Gives a fuzz run its private folder, a silent engine and a way to stop. The folder is made on
 * the first call for its path, which engine set-up triggers, and later calls return the same path.
 * Failures here print one line and abort.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/FileSystem.h"
#include "engine/Services.h"

namespace fuzz {

namespace {

class DiscardingLog : public engine::LogSink {
  public:
    void write(engine::LogLevel, const std::string&, const std::string&) override {}
};

}  // namespace

const std::string& scratchDir() {
    // Never destroyed: the clean-up at exit still needs it.
    static const std::string* dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/runa-fuzz-XXXXXX";
        // mkdtemp replaces the six X characters inside the buffer it is given, so afterwards
        // `pattern` holds the real folder name.
        if (mkdtemp(pattern.data()) == nullptr) {
            fail("cannot create a scratch folder");
        }
        return new std::string(pattern);
    }();
    // A static initializer runs once, so repeated calls register a single clean-up.
    static const bool removedAtExit = [] {
        // Runs end through exit(), so the folder goes with them (a crash keeps it to look at).
        return std::atexit([] {
                   std::error_code ignored;
                   std::filesystem::remove_all(*dir, ignored);
               }) == 0;
    }();
    (void)removedAtExit;
    return *dir;
}

void setUpEngine() {
    engine::Services& services = engine::Services::instance();
    services.setLogSink(std::make_unique<DiscardingLog>());
    services.setDataDirectory(scratchDir());
    engine::FileSystem::instance().setRoot(scratchDir());
}

void writeFileOrDie(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        fail("cannot write a scratch file");
    }
    // The result is kept rather than acted on so the file is closed first. Buffered bytes may fail
    // only on closing, hence both checks.
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !ok) {
        fail("cannot write a scratch file");
    }
}

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace fuzz

#pragma once
// What every fuzz target shares: a quiet engine (the readers log every fault, which would drown
// the fuzzer's own output), a scratch folder, and a check that stops the run on a broken
// promise of the code under test.

#include <string>

namespace fuzz {

// Quiets the log and points the data folder and the file system's root at the scratch folder.
// Call once, from LLVMFuzzerInitialize.
void setUpEngine();
// A private folder for this process, created on first use.
const std::string& scratchDir();
// Writes `bytes` to `path` (whole, replacing it); aborts when it cannot.
void writeFileOrDie(const std::string& path, const std::string& bytes);
// Reports `what` and aborts, so the fuzzer saves the input as a crash.
[[noreturn]] void fail(const char* what);

}  // namespace fuzz

#define FUZZ_CHECK(condition)                                       \
    do {                                                            \
        if (!(condition)) {                                         \
            ::fuzz::fail(__FILE__ ": broken promise: " #condition); \
        }                                                           \
    } while (false)

#include "kill_writer.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "VXGameSave.h"
#include "child_process.h"
#include "engine/Settings.h"

namespace reliability {

namespace {

// Every stored id the game uses, and a few past them.
constexpr uint64_t kIdCount = 56;

}  // namespace

StoredWrite WriteSequence::next() {
    const uint64_t bits = random_.next();
    StoredWrite w;
    w.id = static_cast<int>(bits % kIdCount);
    // Texts of every length, so that a torn write could not hide behind a same-sized one.
    const uint64_t shape = (bits >> 8) % 8;
    const uint32_t payload = static_cast<uint32_t>(bits >> 32);
    switch (shape) {
        case 0:
            w.value = static_cast<int>(payload % 10);
            break;
        case 1:
            w.value = -static_cast<int>(payload % 1000);
            break;
        case 2:
            w.value = INT_MAX;
            break;
        case 3:
            w.value = INT_MIN;
            break;
        default:
            w.value = static_cast<int>(payload);
            break;
    }
    return w;
}

int runKillWriter(int argc, char** argv, int reportFd) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s %s DATA_DIR SEED\n", argv[0], kKillChildFlag);
        return 2;
    }
    const std::string dataDir = argv[2];
    char* end = nullptr;
    const unsigned long long seed = std::strtoull(argv[3], &end, 10);
    if (dataDir.empty() || end == argv[3] || *end != '\0') {
        std::fprintf(stderr, "%s: bad data folder or seed\n", kKillChildFlag);
        return 2;
    }
    engine::Services::instance().setDataDirectory(dataDir);
    engine::Services::instance().settings();  // reads what the last writer left
    if (!report(reportFd, kChildReady)) {
        return 3;
    }
    WriteSequence writes(seed);
    for (uint32_t i = 0;; ++i) {
        const StoredWrite w = writes.next();
        VXGameSave::updateValue(w.id, w.value);
        if (engine::Services::instance().settings().dirty()) {
            return 4;  // the flush failed (and said why): this write is not safe yet
        }
        if (!report(reportFd, i)) {
            return 3;  // the test has gone away
        }
    }
}

}  // namespace reliability

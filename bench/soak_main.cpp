// runa_soak: the bot in one mode for a number of simulated minutes, with the bounded sizes
// checked and memory written at checkpoints. Exit status 0 when the soak passed.
//
//   runa_soak [--mode 0|1|2] [--minutes M] [--seed N] [--checkpoint M]... [--report FILE]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "Soak.h"

namespace {

// Accepts only text that strtod consumes whole, so "" and "5x" fail; NaN fails the range
// comparisons. The upper bound keeps the later casts to int and uint64_t in range. `out` is
// overwritten even when the result is false.
bool number(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && out >= 0.0 && out < 1.0e7;
}

int usage() {
    std::fprintf(stderr,
                 "usage: runa_soak [--mode 0|1|2] [--minutes M] [--seed N] [--checkpoint M]... "
                 "[--report FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bench::SoakOptions options;
    std::string reportFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option takes a value, so a trailing option name ends here, before argv[++i] could
        // step past the last argument.
        if (i + 1 >= argc) {
            return usage();
        }
        const char* value = argv[++i];
        double v = 0.0;
        if (arg == "--report") {
            reportFile = value;
        } else if (!number(value, v)) {
            std::fprintf(stderr, "runa_soak: %s needs a number, not \"%s\"\n", arg.c_str(), value);
            return 2;
        } else if (arg == "--minutes") {
            options.minutes = v;
        } else if (arg == "--mode" && (v == 0.0 || v == 1.0 || v == 2.0)) {
            // Only exactly 0, 1 or 2 gets here; 1.5 falls through to the usage text.
            options.mode = static_cast<int>(v);
        } else if (arg == "--seed") {
            // The cast drops a fraction: 2.7 seeds with 2.
            options.seed = static_cast<uint64_t>(v);
        } else if (arg == "--checkpoint") {
            // Fractions count: 0.5 samples after frame 1800. A checkpoint beyond the soak's length
            // yields no sample.
            options.checkpoints.push_back(v);
        } else {
            return usage();
        }
    }
    const bench::SoakResult result = bench::runSoak(options);
    const std::string report = bench::soakReport(options, result);
    if (reportFile.empty()) {
        std::printf("%s\n", report.c_str());
    } else {
        std::ofstream out(reportFile, std::ios::trunc);
        out << report << '\n';
        // A failed open also shows here, since writing to a failed stream does nothing.
        if (!out) {
            std::fprintf(stderr, "runa_soak: cannot write %s\n", reportFile.c_str());
            return 1;
        }
    }
    for (const std::string& fault : result.faults) {
        std::fprintf(stderr, "runa_soak: %s\n", fault.c_str());
    }
    // Status 1 also covers an unwritable report; 2 means a bad command line.
    return result.faults.empty() ? 0 : 1;
}

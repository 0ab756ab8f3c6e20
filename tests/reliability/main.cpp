// The reliability tests' entry point. Started with the kill-child flag, the executable is the
// writer that the kill test starts and kills; otherwise it runs the tests.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "kill_writer.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], reliability::kKillChildFlag) == 0) {
        return reliability::runKillWriter(argc, argv, STDOUT_FILENO);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

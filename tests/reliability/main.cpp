// The reliability tests' entry point. Started with a child flag, the executable is one of the
// children that the tests start (and kill); otherwise it runs the tests.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "game_children.h"
#include "kill_writer.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        const char* flag = argv[1];
        if (std::strcmp(flag, reliability::kKillChildFlag) == 0) {
            return reliability::runKillWriter(argc, argv, STDOUT_FILENO);
        }
        if (std::strcmp(flag, reliability::kFirstLaunchChildFlag) == 0) {
            return reliability::runFirstLaunchChild(argc, argv, STDOUT_FILENO);
        }
        if (std::strcmp(flag, reliability::kPlayChildFlag) == 0) {
            return reliability::runPlayChild(argc, argv, STDOUT_FILENO);
        }
        if (std::strcmp(flag, reliability::kLockedOutChildFlag) == 0) {
            return reliability::runLockedOutChild(argc, argv);
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#pragma once
// What the end-to-end tests share: starting programs through the shell and reading what they
// wrote.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// `arg` as one word for /bin/sh, whatever it holds.
inline std::string shellQuoted(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// The whole file, or "" when it cannot be read.
inline std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Runs `program` with `args` (after `prefix`, such as a virtual display) through the shell, with
// no input and its output in the file `log`. Returns the exit status, 128 when it did not exit.
inline int runLogged(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& log,
                     const std::vector<std::string>& prefix = {}) {
    std::string command;
    for (const auto& p : prefix) {
        command += shellQuoted(p) + " ";
    }
    command += shellQuoted(program);
    for (const auto& a : args) {
        command += " " + shellQuoted(a);
    }
    command += " >" + shellQuoted(log.string()) + " 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// A report as JSON (discarded when it cannot be read), and without its wall time, the one
// figure a replay cannot reproduce.
inline nlohmann::json reportOf(const std::filesystem::path& path) {
    return nlohmann::json::parse(fileText(path), nullptr, false);
}
inline nlohmann::json withoutWallTime(nlohmann::json report) {
    report.erase("wallSeconds");
    return report;
}

// A fixture for tests that start the executable: a fresh folder of its own for each test,
// kept when the test fails so that its files can be looked at, and the run of the executable
// with its output kept in `lastLog`.
class ProgramTest : public ::testing::Test {
  protected:
    explicit ProgramTest(std::string folderPrefix) : folderPrefix_(std::move(folderPrefix)) {}

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() /
              (folderPrefix_ + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        if (!HasFailure()) {
            std::filesystem::remove_all(dir);
        }
    }

    // Runs the executable (after `prefix`, such as a virtual display) with `args`; returns the
    // exit status.
    int run(const std::vector<std::string>& args, const std::vector<std::string>& prefix = {}) {
        const std::filesystem::path log = dir / "runa.log";
        const int status = runLogged(RUNA_EXE, args, log, prefix);
        lastLog = fileText(log);
        return status;
    }

    std::filesystem::path dir;
    std::string lastLog;

  private:
    std::string folderPrefix_;
};

}  // namespace e2e

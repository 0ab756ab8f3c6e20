#pragma once
// What the end-to-end tests share: starting programs through the shell and reading what they
// wrote.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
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

// Whether `tool` is a program on the PATH.
inline bool onPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && ::access((std::filesystem::path(dir) / tool).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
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

// ---- saves ---------------------------------------------------------------------------------

inline std::string base64(const std::string& text) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    int value = 0;
    int bits = 0;
    for (unsigned char c : text) {
        value = (value << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kAlphabet[(value >> bits) & 0x3f];
        }
    }
    if (bits > 0) {
        out += kAlphabet[(value << (6 - bits)) & 0x3f];
    }
    while (out.size() % 4 != 0) {
        out += '=';
    }
    return out;
}

inline std::optional<int> fromBase64Decimal(const std::string& text) {
    static const std::string kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string decoded;
    int bits = 0;
    int value = 0;
    for (char c : text) {
        if (c == '=') {
            break;
        }
        const std::size_t digit = kAlphabet.find(c);
        if (digit == std::string::npos) {
            return std::nullopt;
        }
        value = (value << 6) | static_cast<int>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            decoded += static_cast<char>((value >> bits) & 0xff);
        }
    }
    if (decoded.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const long v = std::strtol(decoded.c_str(), &end, 10);
    if (*end != '\0') {
        return std::nullopt;
    }
    return static_cast<int>(v);
}

// A stored value of the game as the report lists it (Base64 of its decimal text).
inline std::optional<int> storedValue(const nlohmann::json& report, int id) {
    const auto& store = report["store"];
    const std::string key = "vxrunner" + std::to_string(id);
    if (!store.contains(key) || !store[key].is_string()) {
        return std::nullopt;
    }
    return fromBase64Decimal(store[key].get<std::string>());
}

// A stored value and its decimal text.
using SaveEntry = std::pair<const char*, const char*>;

// A player who has played before: tutorial done, 20000 gold, both modes unlocked, every hero
// and pet owned, today's sign-in (10 March) already counted, so the menus lead straight to a
// plain run.
inline constexpr SaveEntry kReturningPlayer[] = {
    {"2", "2"},  {"7", "20000"}, {"8", "1"},   {"9", "1"},  {"10", "1"},  {"11", "1"}, {"12", "1"},
    {"13", "1"}, {"14", "0"},    {"15", "-1"}, {"16", "1"}, {"17", "1"},  {"18", "1"}, {"19", "1"},
    {"20", "1"}, {"21", "1"},    {"24", "68"}, {"25", "0"}, {"30", "60"}, {"35", "1"}, {"40", "3"},
};

// Writes the settings file of the data folder `dir`: five hearts and the stored values of
// `entries`, later ones winning.
template <typename Entries>
void writeSave(const std::filesystem::path& dir, const Entries& entries,
               std::initializer_list<SaveEntry> more = {}) {
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / "settings.txt", std::ios::binary | std::ios::trunc);
    out << "# runa settings 1\n";
    for (const auto& [id, value] : entries) {
        out << "s vxrunner" << id << ' ' << base64(value) << '\n';
    }
    for (const auto& [id, value] : more) {
        out << "s vxrunner" << id << ' ' << base64(value) << '\n';
    }
    out << "i UD_LIFE 5\n";
}

}  // namespace e2e

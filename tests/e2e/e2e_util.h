#pragma once
// What the end-to-end tests share: starting programs through the shell and reading what they
// wrote.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

}  // namespace e2e

#pragma once
// Whole files as text, for comparing what the game left on disk.

#include <fstream>
#include <iterator>
#include <string>

namespace reliability {

// The bytes of `path`, or "" when it cannot be read.
inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace reliability

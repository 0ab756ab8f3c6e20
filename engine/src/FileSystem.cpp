#include "engine/FileSystem.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include <sys/stat.h>

#include "engine/Services.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogTag = "runa";

// A name the lookup refuses outright: the OS would cut it at the NUL and find another file.
bool isUsableName(const std::string& name) {
    return !name.empty() && name.find('\0') == std::string::npos;
}

// Full paths are absolute, so that a path handed back in is never searched for again.
std::string fullPath(const fs::path& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal().generic_string();
}

bool isRegularFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// A stat on the text itself: checking a remembered path must not build a path object.
bool isRegularFileAt(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

}  // namespace

FileSystem& FileSystem::instance() {
    static FileSystem fileSystem;
    return fileSystem;
}

void FileSystem::setRoot(const std::string& root) {
    root_ = root.empty() ? std::string(".") : withoutTrailingSlashes(root);
    forgetResolvedPaths();
}

void FileSystem::addSearchPath(const std::string& path) {
    std::string cleaned = withoutTrailingSlashes(path);
    if (cleaned.empty() || cleaned == ".") {
        return;  // the root is searched anyway, and always last
    }
    if (std::find(searchPaths_.begin(), searchPaths_.end(), cleaned) == searchPaths_.end()) {
        searchPaths_.push_back(std::move(cleaned));
        forgetResolvedPaths();
    }
}

void FileSystem::clearSearchPaths() {
    searchPaths_.clear();
    forgetResolvedPaths();
}

void FileSystem::reset() {
    root_ = ".";
    searchPaths_.clear();
    fixed_ = false;
    forgetResolvedPaths();
}

void FileSystem::forgetResolvedPaths() {
    const std::lock_guard<std::mutex> lock(resolvedMutex_);
    resolved_.clear();
    ++generation_;
}

void FileSystem::setFilesFixed(bool fixed) {
    if (fixed_ != fixed) {
        fixed_ = fixed;
        forgetResolvedPaths();  // misses kept while fixed must not outlive it
    }
}

uint64_t FileSystem::generation() const {
    const std::lock_guard<std::mutex> lock(resolvedMutex_);
    return generation_;
}

std::string FileSystem::fullPathFor(const std::string& name) const {
    if (!isUsableName(name)) {
        return {};
    }
    {
        const std::lock_guard<std::mutex> lock(resolvedMutex_);
        if (auto found = resolved_.find(name); found != resolved_.end()) {
            if (fixed_ || isRegularFileAt(found->second)) {
                return found->second;
            }
            resolved_.erase(found);  // gone since: searched afresh below
        }
    }
    std::string path = searchFor(name);
    if (!path.empty() || fixed_) {
        const std::lock_guard<std::mutex> lock(resolvedMutex_);
        resolved_.insert_or_assign(name, path);
    }
    return path;
}

std::string FileSystem::searchFor(const std::string& name) const {
    const fs::path asGiven(name);
    if (asGiven.is_absolute()) {
        return isRegularFile(asGiven) ? fullPath(asGiven) : std::string();
    }
    const fs::path root(root_);
    for (const std::string& searchPath : searchPaths_) {
        // operator/ keeps an absolute search path as it is and ignores the root for it.
        const fs::path candidate = root / fs::path(searchPath) / asGiven;
        if (isRegularFile(candidate)) {
            return fullPath(candidate);
        }
    }
    const fs::path candidate = root / asGiven;
    if (isRegularFile(candidate)) {
        return fullPath(candidate);
    }
    return {};
}

bool FileSystem::exists(const std::string& name) const {
    return !fullPathFor(name).empty();
}

std::optional<std::string> FileSystem::readFile(const std::string& name) const {
    return read(name, std::numeric_limits<std::size_t>::max());
}

std::optional<std::string> FileSystem::readFileHead(const std::string& name,
                                                    std::size_t maxBytes) const {
    return read(name, maxBytes);
}

std::optional<std::string> FileSystem::read(const std::string& name, std::size_t maxBytes) const {
    if (!isUsableName(name)) {
        logWith(LogLevel::Warning, kLogTag, "file not found: invalid file name \"%s\"",
                name.c_str());
        return std::nullopt;
    }
    const std::string path = fullPathFor(name);
    if (path.empty()) {
        logWith(LogLevel::Warning, kLogTag, "file not found: %s", name.c_str());
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        logWith(LogLevel::Warning, kLogTag, "could not open %s", path.c_str());
        return std::nullopt;
    }
    // Read in chunks rather than trusting the size the file reports: files can change between
    // the lookup and the read, and some special files report no size at all.
    std::string bytes;
    char chunk[16384];
    while (bytes.size() < maxBytes) {
        const std::size_t want = std::min(sizeof(chunk), maxBytes - bytes.size());
        in.read(chunk, static_cast<std::streamsize>(want));
        const std::streamsize got = in.gcount();
        if (got > 0) {
            bytes.append(chunk, static_cast<std::size_t>(got));
        }
        if (!in) {
            break;
        }
    }
    if (in.bad()) {
        logWith(LogLevel::Warning, kLogTag, "could not read %s", path.c_str());
        return std::nullopt;
    }
    return bytes;
}

std::string FileSystem::directoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return {};
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

std::string FileSystem::join(const std::string& directory, const std::string& name) {
    if (directory.empty() || (!name.empty() && name.front() == '/')) {
        return name;
    }
    if (directory.back() == '/') {
        return directory + name;
    }
    return directory + "/" + name;
}

std::string FileSystem::replaceExtension(const std::string& path, const std::string& extension) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A leading dot starts a hidden name, not an extension.
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    return (hasExtension ? path.substr(0, dot) : path) + extension;
}

}  // namespace engine

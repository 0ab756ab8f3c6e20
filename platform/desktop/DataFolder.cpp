/*
 * Owns the path of a session's save folder and, for a folder made by mkdtemp, the duty to delete
 * it. A single flag carries that duty: moves hand it over, and both the destructor and move
 * assignment act on it through removeIfTemporary. holdSave and copySaveFrom fill the folder
 * through the same settings file name and report failure by return value and error text, not by
 * exception.
 */
#include "DataFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace desktop {

namespace fs = std::filesystem;

std::string settingsFileIn(const std::string& dir) {
    return dir + "/settings.txt";
}

DataFolder DataFolder::given(std::string path) {
    return DataFolder(std::move(path), false);
}

std::optional<DataFolder> DataFolder::temporary(std::string& error) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/runa-data-XXXXXX";
    // mkdtemp replaces the X's inside this buffer, so after success `pattern` is the real path of
    // the folder.
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a temporary data folder " + pattern + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return DataFolder(pattern, true);
}

DataFolder::DataFolder(DataFolder&& other) noexcept
    : path_(std::move(other.path_)), temporary_(other.temporary_) {
    // Without this the moved-from object's destructor would delete the folder that now belongs to
    // this one.
    other.temporary_ = false;
}

DataFolder& DataFolder::operator=(DataFolder&& other) noexcept {
    // On self-assignment the removal below would delete the very folder being kept.
    if (this != &other) {
        removeIfTemporary();
        path_ = std::move(other.path_);
        temporary_ = other.temporary_;
        other.temporary_ = false;
    }
    return *this;
}

DataFolder::~DataFolder() {
    removeIfTemporary();
}

void DataFolder::removeIfTemporary() {
    if (temporary_) {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
        temporary_ = false;
    }
}

bool DataFolder::holdSave(const RecordedSave& save, std::string& error) const {
    const std::string file = settingsFileIn(path_);
    std::error_code failure;
    fs::create_directories(path_, failure);
    // remove_all, because an earlier refused save leaves a directory under this name; a file that
    // does not exist is no error.
    fs::remove_all(file, failure);
    if (failure) {
        error = "cannot replace " + file + ": " + failure.message();
        return false;
    }
    if (save.file == "absent") {
        return true;
    }
    if (save.file == "refused") {
        // Not a regular file: the store refuses it, as it refused the recorded one.
        fs::create_directory(file, failure);
        if (failure) {
            error = "cannot make " + file + ": " + failure.message();
            return false;
        }
        return true;
    }
    // Written beside the file and renamed over it, so that a kill leaves the old save or this.
    const std::string partial = file + ".replay";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << save.text;
        // Closing first flushes the buffer, so a write that fails only then still shows in the
        // stream's state.
        out.close();
        if (!out) {
            error = "cannot write " + partial;
            return false;
        }
    }
    fs::rename(partial, file, failure);
    if (failure) {
        error = "cannot write " + file + ": " + failure.message();
        return false;
    }
    return true;
}

bool DataFolder::copySaveFrom(const std::string& from, std::string& error) const {
    const std::string source = settingsFileIn(from);
    std::error_code failure;
    // With no settings file to copy, this counts as success and the folder's own file stays as it
    // was.
    if (!fs::exists(source, failure)) {
        return true;
    }
    fs::copy_file(source, settingsFileIn(path_), fs::copy_options::overwrite_existing, failure);
    if (failure) {
        error = "cannot copy " + source + ": " + failure.message();
        return false;
    }
    return true;
}

std::string unwritableFolderReason(const std::string& dir) {
    if (dir.empty() || ::access(dir.c_str(), F_OK) != 0) {
        return "";
    }
    // Creating a file in a folder takes both write and search permission.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        return std::strerror(errno);
    }
    return "";
}

}  // namespace desktop

#pragma once
// What resource files define, read once per file and shared: particle settings, property lists,
// layouts. Reading such a file is most of what making an effect or opening a dialog costs, and
// the game makes the same ones again at every run and every dialog.
//
// A definition is kept by the file's full path together with the file's stamp (device, inode,
// size and modification time); a file whose stamp changed is read again, so an edited or
// replaced file is picked up. Definitions are handed out const: a user that wants to change one
// copies it, and the others keep seeing the file's own. Failed reads are not kept, so a file that
// appears or is mended later is read then. Safe to use from several threads.
//
// While the file system says its files are fixed, a kept definition is handed out without a look
// at the file, until the file system forgets what it found (its generation moves on); the first
// use after that compares the stamp again.

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/FileSystem.h"

namespace engine::detail {

// What tells one version of a file from another without reading it.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

// nullopt when there is no regular file at `path`.
inline std::optional<FileStamp> stampOf(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    return FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                     static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
                     static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

template <typename T>
class FileDefinitions {
  public:
    // The definition of the file at `fullPath`: the kept one while the file is unchanged, else
    // what `read()` makes of it now (kept unless it is null). `read` runs without the lock, so it
    // may log and look up other resources.
    template <typename Read>
    std::shared_ptr<const T> get(const std::string& fullPath, Read&& read) {
        const FileSystem& files = FileSystem::instance();
        const uint64_t generation = files.generation();
        if (files.filesFixed() && !fullPath.empty()) {
            std::lock_guard<std::mutex> lock(mutex_);
            const auto found = entries_.find(fullPath);
            if (found != entries_.end() && found->second.generation == generation) {
                return found->second.definition;
            }
        }
        const std::optional<FileStamp> stamp = stampOf(fullPath);
        if (stamp) {
            std::lock_guard<std::mutex> lock(mutex_);
            const auto found = entries_.find(fullPath);
            if (found != entries_.end() && found->second.stamp == *stamp) {
                found->second.generation = generation;
                return found->second.definition;
            }
        }
        std::shared_ptr<const T> made = read();
        if (made && stamp) {
            // Should the file have changed during the read, the next stamp differs from this one
            // and the file is read again then.
            std::lock_guard<std::mutex> lock(mutex_);
            entries_[fullPath] = Entry{*stamp, generation, made};
        }
        return made;
    }

    // Forgets every kept definition; users keep theirs.
    void clear() {
        std::unordered_map<std::string, Entry> old;
        std::lock_guard<std::mutex> lock(mutex_);
        old.swap(entries_);
    }

  private:
    struct Entry {
        FileStamp stamp;
        uint64_t generation = 0;  // the file system's, when the stamp was last compared
        std::shared_ptr<const T> definition;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace engine::detail

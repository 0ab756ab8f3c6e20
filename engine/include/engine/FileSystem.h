#pragma once
// Finding and reading resource files through search paths.
//
// A resource is named relative to the search paths ("box.plist", "effect/effects.plist"). Each
// search path is tried in the order it was added, then the root itself, and the first regular
// file found wins. Absolute names are used as they are. Configure the root and the search paths
// on the main thread before anything loads; lookups and reads only read that configuration, so a
// loader thread may use them while nobody changes it.
//
// Names once found are remembered with their full paths (effects and sounds are looked up on
// every play), until the root or the search paths change or forgetResolvedPaths() is called. A
// remembered path is checked to still be a file on every lookup, so a file that was removed is
// searched for afresh; misses are not remembered, so a file that appears later is found. What a
// remembered name does not notice is a file of that name appearing in an earlier search path:
// call forgetResolvedPaths() after changing the files under the search paths.
//
// An installed game's asset pack does not change while the game runs: setFilesFixed(true) says
// so, and then every answer, a miss too, is kept as it was found without asking the disk again
// (one lookup of each name, not one per effect made), until the next forgetResolvedPaths() or
// change of the root or the search paths. Reading a kept name still opens the file, and a file
// gone since fails that read with its own log line.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class FileSystem {
  public:
    static FileSystem& instance();

    // The folder relative search paths start from (the asset pack's parent, usually).
    void setRoot(const std::string& root);
    const std::string& root() const { return root_; }
    // Adds a search path (relative to the root, or absolute); "" (the root itself) is always
    // searched last. Adding a path that is already there changes nothing.
    void addSearchPath(const std::string& path);
    const std::vector<std::string>& searchPaths() const { return searchPaths_; }
    void clearSearchPaths();
    // Back to a root of "." and no search paths.
    void reset();
    // Drops every remembered lookup; the next lookup of each name searches again.
    void forgetResolvedPaths();
    // Whether the files under the root stay as they are while this runs (see above). reset()
    // sets it back to false.
    void setFilesFixed(bool fixed);
    bool filesFixed() const { return fixed_; }
    // Counts the times the remembered lookups were dropped: what was learnt of a file under an
    // earlier count may be stale.
    uint64_t generation() const;

    // The absolute, normalised path of the first match, or "" when the file is nowhere. Only
    // regular files match (a folder of that name does not). An empty name, or one with a NUL
    // byte, matches nothing.
    std::string fullPathFor(const std::string& name) const;
    bool exists(const std::string& name) const;
    // The bytes of a file, exactly as stored; logs "file not found: NAME" and gives nullopt when
    // it is missing (or one line naming the file when it cannot be read).
    std::optional<std::string> readFile(const std::string& name) const;
    // At most the first `maxBytes` bytes of a file (fewer when the file is shorter), for readers
    // that need only a header. Missing files are logged as by readFile.
    std::optional<std::string> readFileHead(const std::string& name, std::size_t maxBytes) const;

    // Path helpers, purely textual: "a/b/c.plist" -> "a/b", "c.plist" -> "".
    static std::string directoryOf(const std::string& path);
    // "a/b" + "c.png" -> "a/b/c.png"; an absolute `name` or an empty `directory` gives `name`.
    static std::string join(const std::string& directory, const std::string& name);
    // "box.plist" -> "box.png"; a name without an extension gets one.
    static std::string replaceExtension(const std::string& path, const std::string& extension);

  private:
    std::optional<std::string> read(const std::string& name, std::size_t maxBytes) const;
    // The lookup itself, through the search paths and the root.
    std::string searchFor(const std::string& name) const;

    std::string root_ = ".";
    std::vector<std::string> searchPaths_;  // in search order; never holds ""
    bool fixed_ = false;
    // Name -> full path of lookups that found a file ("" for a miss, kept only while the files
    // are fixed). Guarded: a loader thread looks up too.
    mutable std::mutex resolvedMutex_;
    mutable std::unordered_map<std::string, std::string> resolved_;
    uint64_t generation_ = 0;  // guarded by resolvedMutex_
};

}  // namespace engine

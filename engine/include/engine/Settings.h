#pragma once
// The settings store: typed string, integer, float and boolean entries by key, kept in one
// human-readable file (format in docs/settings-format.md).
//
// Writes change memory; flush() writes the whole file atomically (temporary file, fsync,
// rename over the old one, fsync of the folder), so a crash or a kill leaves either the old
// file or the new one. Loading a damaged or hand-edited file keeps every line that parses
// and logs one line for what it skipped.

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace engine {

class SettingsStore {
public:
    // Reads `path` if it exists; a missing file is an empty store.
    explicit SettingsStore(std::string path);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    std::string getString(const std::string& key, const std::string& fallback = "") const;
    int getInt(const std::string& key, int fallback = 0) const;
    float getFloat(const std::string& key, float fallback = 0.0f) const;
    bool getBool(const std::string& key, bool fallback = false) const;

    void setString(const std::string& key, const std::string& value);
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setBool(const std::string& key, bool value);

    bool has(const std::string& key) const;
    void remove(const std::string& key);
    // Writes the file if anything changed since the last flush. Returns false (and logs) when
    // the file could not be written; the entries stay in memory.
    bool flush();

    const std::string& path() const { return path_; }
    std::size_t size() const { return entries_.size(); }
    // How many lines of the file were skipped when it was loaded.
    std::size_t skippedLines() const { return skipped_; }

    // The file's text for the current entries.
    std::string serialize() const;
    // Parses a file's text into entries (what load does); returns the number of skipped lines.
    std::size_t parse(const std::string& text);

private:
    using Value = std::variant<std::string, int, float, bool>;
    std::string path_;
    std::map<std::string, Value> entries_;
    bool dirty_ = false;
    std::size_t skipped_ = 0;
};

}  // namespace engine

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
    // Reads `path` if it exists; a missing file is an empty store. An empty `path` keeps the
    // store in memory only: nothing is read, and flush() writes nothing and returns false.
    explicit SettingsStore(std::string path);
    // Flushes what is still unwritten.
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Getters return `fallback` when the key is absent or holds another type (getInt of a
    // string entry); they never convert between types.
    std::string getString(const std::string& key, const std::string& fallback = "") const;
    int getInt(const std::string& key, int fallback = 0) const;
    float getFloat(const std::string& key, float fallback = 0.0f) const;
    bool getBool(const std::string& key, bool fallback = false) const;

    // Setters replace the entry whatever its old type. An empty key is refused (logged).
    void setString(const std::string& key, const std::string& value);
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setBool(const std::string& key, bool value);

    bool has(const std::string& key) const;
    void remove(const std::string& key);
    // Writes the file if anything changed since the last flush (true when nothing had to be
    // written). Returns false (and logs) when the file could not be written; the entries stay
    // in memory, still unwritten, and the old file stays as it was.
    bool flush();

    const std::string& path() const { return path_; }
    bool inMemoryOnly() const { return path_.empty(); }
    std::size_t size() const { return entries_.size(); }
    // Whether something changed since the last load or successful flush.
    bool dirty() const { return dirty_; }
    // Forgets that anything is unwritten, so that neither flush() nor the destructor writes
    // until the next change (what a killed process leaves behind).
    void discardUnwritten() { dirty_ = false; }
    // How many lines of the file were skipped when it was loaded.
    std::size_t skippedLines() const { return skipped_; }

    // The file's text for the current entries.
    std::string serialize() const;
    // Parses a file's text into entries (what load does): every line that parses sets its
    // entry, later lines winning over earlier ones; returns the number of skipped lines.
    // Entries it changes count as unwritten.
    std::size_t parse(const std::string& text);

  private:
    using Value = std::variant<std::string, int, float, bool>;
    void put(const std::string& key, Value value);
    void load();

    std::string path_;                      // empty: memory only
    std::map<std::string, Value> entries_;  // empty
    bool dirty_ = false;
    std::size_t skipped_ = 0;
};

}  // namespace engine

#pragma once
// The settings store: typed string, integer, float and boolean entries by key, kept in one
// human-readable file (format in docs/settings-format.md).
//
// Writes change memory; flush() writes the whole file atomically (a temporary file created new
// beside it, fsync, rename over the old one, fsync of the folder), so a crash or a kill leaves
// either the old file or the new one. Values that change together are written inside a
// transaction, as one file. Loading a damaged or hand-edited file keeps every line that parses
// and logs one line for what it skipped; the damaged file is copied aside before the first save
// replaces it. A file that is there but cannot be used (unreadable, not a regular file, too
// large) is never written over: the store keeps its entries in memory only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace engine {

// What the store found at its path when it opened.
enum class SettingsFile {
    Absent,   // nothing there (or no path): a new store
    Loaded,   // read whole
    Damaged,  // read in part: some lines were skipped; copied aside before the first save
    Refused,  // there but not usable: never written over, the entries live in memory only
};

class SettingsStore {
  public:
    // A file larger than this is not read (and not written over).
    static constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;
    // A key or a text longer than this (escapes undone) is refused: a line holding one is
    // skipped on load, a setter given one changes nothing.
    static constexpr std::size_t kMaxTextBytes = std::size_t{64} << 10;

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

    // Setters replace the entry whatever its old type. An empty key, or a key or text longer
    // than kMaxTextBytes, is refused (logged).
    void setString(const std::string& key, const std::string& value);
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setBool(const std::string& key, bool value);

    bool has(const std::string& key) const;
    void remove(const std::string& key);
    // Calls `visit(key, value)` for every entry, in key order, with the value as it is held.
    using Value = std::variant<std::string, int, float, bool>;
    template <typename Visit>
    void forEachEntry(Visit&& visit) const {
        for (const auto& [key, value] : entries_) {
            visit(key, value);
        }
    }
    // Writes the file if anything changed since the last flush (true when nothing had to be
    // written). Returns false (and logs) when the file could not be written; the entries stay
    // in memory, still unwritten, and the old file stays as it was. Inside a transaction it
    // writes nothing and returns true: the transaction's end writes. With a refused file it
    // writes nothing and returns false, until that file is gone.
    bool flush();

    // Transactions nest; the end of the outermost one writes what changed inside it (and
    // anything else still unwritten) in one flush. Prefer SettingsTransaction.
    void beginTransaction() { ++transactionDepth_; }
    // Ends one level; at the outermost, returns what the flush returned (true inside).
    bool endTransaction();
    bool inTransaction() const { return transactionDepth_ > 0; }

    // What was found at the path on opening (Refused and Damaged change once they are dealt
    // with: a refused file that disappeared, a damaged one copied aside).
    SettingsFile fileState() const { return fileState_; }
    // For a refused file: why, in a few words ("it is not a regular file"); else "".
    const std::string& refusedReason() const { return refusedReason_; }
    // Where the damaged file was copied, once it was; else "".
    const std::string& damagedCopy() const { return damagedCopy_; }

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
    // How many times the file has been written since the store opened.
    std::size_t filesWritten() const { return filesWritten_; }

    // The file's text for the current entries.
    std::string serialize() const;
    // Parses a file's text into entries (what load does): every line that parses sets its
    // entry, later lines winning over earlier ones; returns the number of skipped lines.
    // Entries it changes count as unwritten.
    std::size_t parse(const std::string& text);

  private:
    void put(const std::string& key, Value value);
    void load();
    void refuse(const std::string& reason, const std::string& detail);
    // Whether the file at the path may be replaced now, copying a damaged one aside first.
    bool mayReplaceFile();
    bool writeFile(const std::string& text);

    std::string path_;                      // empty: memory only
    std::map<std::string, Value> entries_;  // empty
    bool dirty_ = false;
    std::size_t skipped_ = 0;
    std::size_t refusedTexts_ = 0;  // of the skipped lines, those with a text too long
    std::size_t filesWritten_ = 0;
    int transactionDepth_ = 0;
    SettingsFile fileState_ = SettingsFile::Absent;
    std::string refusedReason_;
    std::string damagedText_;  // a damaged file's bytes, until they are copied aside
    std::string damagedCopy_;
};

// Holds a store's flushes back while it lives; its end (or commit()) writes once.
//
//     SettingsTransaction saving(store);
//     store.setInt("gold", gold - price);
//     store.setInt("level", level + 1);
//     // both reach the file together, or neither does
//
// The store must outlive it.
class SettingsTransaction {
  public:
    explicit SettingsTransaction(SettingsStore& store) : store_(&store) {
        store_->beginTransaction();
    }
    ~SettingsTransaction() { commit(); }
    SettingsTransaction(const SettingsTransaction&) = delete;
    SettingsTransaction& operator=(const SettingsTransaction&) = delete;

    // Ends the transaction now; later calls do nothing and return true.
    bool commit() {
        if (store_ == nullptr) {
            return true;
        }
        SettingsStore* store = store_;
        store_ = nullptr;
        return store->endTransaction();
    }

  private:
    SettingsStore* store_;
};

}  // namespace engine

/*
 * Keeps typed entries in memory and stores them as text, one entry to a line. Construction runs
 * load and parse. The setters go through put, which only changes memory and sets dirty_. The disk
 * is reached by flush, called directly, at the end of the outermost transaction or from the
 * destructor; it serializes every entry and swaps in a complete new file by rename. fileState_
 * ties writing to what reading found: a refused file is not replaced while it still stands, and
 * one with skipped lines is first copied aside. Logging and the time used in names come from
 * Services.
 */
#include "engine/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/Services.h"

namespace engine {

namespace {

// The leading '#' makes parse skip this line as a comment, so its text is not checked when a file
// is read.
constexpr std::string_view kHeader = "# runa settings 1";

// ---- escaping -----------------------------------------------------------------------------
// Fields are separated by blanks and entries by line breaks, so those (and the escape
// character itself) are written as %XX. Everything else, UTF-8 included, stays readable.
bool needsEscape(unsigned char c) {
    // The parameter is unsigned so that UTF-8 bytes from 0x80 up stay above 0x20; as negative
    // chars they would all be escaped. The range below 0x20 takes in tab, CR and LF.
    return c == '%' || c == ' ' || c < 0x20 || c == 0x7F;
}

// Writes the high half of the byte first, then the low half: a line feed, 0x0A, becomes %0A and a
// blank, 0x20, becomes %20.
void appendEscaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (needsEscape(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += ch;
        }
    }
}

// Lower case is accepted too, although appendEscaped writes upper case, so hand-edited files still
// read. The -1 lets unescape tell a bad digit from the digit 0.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Undoes appendEscaped. On false, `out` holds only the part decoded so far and must not be used;
// the next call clears it.
bool unescape(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: in "a%4" the sign is at 1 and 1 + 2 reaches the
        // size 3, so the text is rejected.
        if (i + 2 >= text.size()) {
            return false;
        }
        const int high = hexDigit(text[i + 1]);
        const int low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) {
            return false;
        }
        out += static_cast<char>((high << 4) | low);
        // Skips the two digits, and the loop's own step skips the sign. In "a%20b" i goes from 1
        // to 3 and then to 4, the 'b'.
        i += 2;
    }
    return true;
}

// ---- values -------------------------------------------------------------------------------
bool parseInt(std::string_view text, int& value) {
    // from_chars takes a minus but no plus, so a plus is removed by hand. Without the second test
    // "+-5" would then read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return false;
        }
    }
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // The whole text must be used up, so "12x" fails although 12 was read. A number outside the
    // range of int comes back with an error code and fails as well.
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// Follows the same rules as parseInt. from_chars ignores the C locale, which matches appendFloat;
// a value too large for a float, such as 1e40, is rejected.
bool parseFloat(std::string_view text, float& value) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return false;
        }
    }
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

bool parseBool(std::string_view text, bool& value) {
    if (text == "1" || text == "true") {
        value = true;
        return true;
    }
    if (text == "0" || text == "false") {
        value = false;
        return true;
    }
    return false;
}

void appendFloat(std::string& out, float value) {
    // The shortest text that reads back as the same float, whatever the C locale says.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars adds no terminating zero, so the end of the text is taken from result.ptr.
    out.append(buffer, result.ptr);
}

// Splits a line at runs of blanks. Blanks inside keys and strings are always escaped, so a raw
// blank only ever separates fields.
std::vector<std::string_view> splitFields(std::string_view line) {
    // The views point into the caller's text and are valid only as long as it is. Leading,
    // trailing and repeated blanks give no empty fields: "i  coins 250" yields "i", "coins" and
    // "250".
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            ++i;
        }
        if (i > start) {
            fields.push_back(line.substr(start, i - start));
        }
    }
    return fields;
}

bool isBlank(std::string_view line) {
    for (const char c : line) {
        if (c != ' ' && c != '\t') {
            return false;
        }
    }
    return true;
}

std::string errorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// ---- atomic write -------------------------------------------------------------------------
// errno of the call that just failed, never 0 (a zero would read as success).
int lastError() {
    return errno != 0 ? errno : EIO;
}

// write may take only part of the text, so the loop goes on from `done`: if 4096 of 10000 bytes
// went out, the next call offers the other 5904. On false, errno is still that of the failed
// write, for lastError to pick up.
bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Makes the rename itself durable. Some file systems cannot sync a folder; that is no failure.
bool syncDirectory(const std::string& dir, int& error) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = lastError();
        return false;
    }
    bool ok = true;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) {
        error = lastError();
        ok = false;
    }
    ::close(fd);
    return ok;
}

// A new file for the player alone, created where nothing stands (not even a link, which is
// never followed), holding `text` on disk when it returns true. On failure `step` and `error`
// say what failed, and nothing is left behind.
bool writeNewFile(const std::string& path, const std::string& text, const char*& step, int& error) {
    // `error` must be 0 on entry, because success is judged by it at the end; both callers see to
    // that. `step` is a verb that they put straight into their log message.
    step = "create";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        error = lastError();
        return false;
    }
    if (!writeAll(fd, text)) {
        step = "write";
        error = lastError();
    } else if (::fsync(fd) != 0) {
        // The data is synced before the caller renames the file; otherwise a power cut could leave
        // the final name on a file whose contents never reached the disk.
        step = "sync";
        error = lastError();
    }
    // The descriptor is closed on every path. A failing close counts as a failure too, but it does
    // not hide an earlier error.
    if (::close(fd) != 0 && error == 0) {
        step = "close";
        error = lastError();
    }
    if (error != 0) {
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

// The engine clock's time in UTC as 20260310T120000Z, for names that sort by age.
std::string timeStamp() {
    // The engine clock is used, so a clock set through Services also decides these names. If the
    // time cannot be converted, the text stays "unknown-time".
    const int64_t micros = Services::instance().clock().nowMicros();
    const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    std::tm utc{};
    char text[32] = "unknown-time";
    if (gmtime_r(&seconds, &utc) != nullptr) {
        std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    }
    return text;
}

std::string sizeText(std::size_t bytes) {
    // Shifting by 20 divides by 1048576 and drops the rest: 3145728 bytes read as "3 MiB", and
    // anything under one MiB as "0 MiB".
    return std::to_string(bytes >> 20) + " MiB";
}

}  // namespace

SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) {
    load();
}

// The result of flush is not looked at: changes that cannot be written now are lost with the
// store.
SettingsStore::~SettingsStore() {
    // A transaction still open now has no end to wait for.
    transactionDepth_ = 0;
    if (dirty_) {
        flush();
    }
}

// Leaves the store usable but empty. The Refused state is what later makes mayReplaceFile hold
// back the write.
void SettingsStore::refuse(const std::string& reason, const std::string& detail) {
    fileState_ = SettingsFile::Refused;
    refusedReason_ = reason;
    logWith(LogLevel::Error, "runa",
            "settings: cannot read %s (%s%s%s); progress is kept in memory only and the file is "
            "left as it is",
            path_.c_str(), reason.c_str(), detail.empty() ? "" : ": ", detail.c_str());
}

void SettingsStore::load() {
    if (path_.empty()) {
        return;
    }
    // Not following a link, and not waiting on a FIFO or a device: only a regular file of a
    // sane size is read.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // errno is copied at once, before another call can change it. A missing file is the normal
        // first start: no entries, no message and no change of state.
        const int error = errno;
        if (error == ENOENT) {
            return;
        }
        if (error == ELOOP) {
            refuse("it is a symbolic link", "");
        } else {
            refuse("it cannot be opened", errorText(error));
        }
        return;
    }
    struct stat st {};
    std::string text;
    std::string reason;
    std::string detail;
    // The kind and size are asked of the open descriptor, not of the path, so they belong to the
    // very file that is read below.
    if (::fstat(fd, &st) != 0) {
        reason = "its kind cannot be told";
        detail = errorText(lastError());
    } else if (!S_ISREG(st.st_mode)) {
        reason = "it is not a regular file";
    } else if (static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
        reason = "it is larger than " + sizeText(kMaxFileBytes);
    } else {
        text.reserve(static_cast<std::size_t>(st.st_size));
        char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                reason = "it cannot be read";
                detail = errorText(lastError());
                break;
            }
            if (n == 0) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(n));
            // The size is checked again while reading, because the file can grow after fstat. Text
            // read so far is dropped: any reason set here leads to refuse before parse is reached.
            if (text.size() > kMaxFileBytes) {
                reason = "it is larger than " + sizeText(kMaxFileBytes);  // it grew
                break;
            }
        }
    }
    ::close(fd);
    if (!reason.empty()) {
        refuse(reason, detail);
        return;
    }
    skipped_ = parse(text);
    // parse fills the entries through put, which marks them as changed. They only repeat what the
    // file says, so the mark is taken back; otherwise every start would cause a write.
    dirty_ = false;
    fileState_ = skipped_ > 0 ? SettingsFile::Damaged : SettingsFile::Loaded;
    if (skipped_ > 0) {
        // The whole original text is kept, good lines included, until mayReplaceFile has written
        // it to a copy.
        damagedText_ = std::move(text);
        if (refusedTexts_ > 0) {
            logWith(LogLevel::Warning, "runa",
                    "settings: skipped %zu damaged line(s) in %s, %zu of them with a text over "
                    "%zu KiB",
                    skipped_, path_.c_str(), refusedTexts_, kMaxTextBytes >> 10);
        } else {
            logWith(LogLevel::Warning, "runa", "settings: skipped %zu damaged line(s) in %s",
                    skipped_, path_.c_str());
        }
    }
}

// Returns the number of damaged lines; good lines around them are still stored. When a key occurs
// twice, the later good line wins, since put overwrites. refusedTexts_ counts those damaged only
// by an over-long key or text, and is part of the returned total.
std::size_t SettingsStore::parse(const std::string& text) {
    std::size_t skipped = 0;
    refusedTexts_ = 0;
    std::string key;
    std::string stringValue;
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) {
            // A last line without a line break is still read; lineStart then moves past the end
            // and the loop stops.
            lineEnd = text.size();
        }
        std::string_view line(text.data() + lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        // Files edited on Windows end their lines in CR LF; a raw CR is never part of a value.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // The order matters: isBlank is true for an empty line, so front() is not called on one.
        if (isBlank(line) || line.front() == '#') {
            continue;
        }
        const std::vector<std::string_view> fields = splitFields(line);
        // Two fields are allowed only for "s", where they mean an empty text, as serialize writes
        // it. "i coins" is damaged.
        const bool shapeOk = fields.size() == 3 || (fields.size() == 2 && fields[0] == "s");
        if (!shapeOk || fields[0].size() != 1 || !unescape(fields[1], key) || key.empty()) {
            ++skipped;
            continue;
        }
        // The limits are tested here although put tests them too: put returns nothing, so a line
        // it refused would not be counted as skipped. Sizes are those after unescaping.
        if (key.size() > kMaxTextBytes) {
            ++skipped;
            ++refusedTexts_;
            continue;
        }
        const std::string_view valueText = fields.size() == 3 ? fields[2] : std::string_view();
        bool ok = false;
        switch (fields[0][0]) {
            case 's':
                ok = unescape(valueText, stringValue);
                if (ok && stringValue.size() > kMaxTextBytes) {
                    ok = false;
                    ++refusedTexts_;
                }
                if (ok) {
                    put(key, stringValue);
                }
                break;
            case 'i': {
                int value = 0;
                ok = parseInt(valueText, value);
                if (ok) {
                    put(key, value);
                }
                break;
            }
            case 'f': {
                float value = 0.0f;
                ok = parseFloat(valueText, value);
                if (ok) {
                    put(key, value);
                }
                break;
            }
            case 'b': {
                bool value = false;
                ok = parseBool(valueText, value);
                if (ok) {
                    put(key, value);
                }
                break;
            }
            default:
                break;
        }
        if (!ok) {
            ++skipped;
        }
    }
    return skipped;
}

std::string SettingsStore::serialize() const {
    std::string out(kHeader);
    out += '\n';
    for (const auto& [key, value] : entries_) {
        if (const auto* s = std::get_if<std::string>(&value)) {
            out += "s ";
            appendEscaped(out, key);
            // An empty text ends the line after the key, with no blank an editor might strip.
            if (!s->empty()) {
                out += ' ';
                appendEscaped(out, *s);
            }
        } else if (const auto* i = std::get_if<int>(&value)) {
            out += "i ";
            appendEscaped(out, key);
            out += ' ';
            out += std::to_string(*i);
        } else if (const auto* f = std::get_if<float>(&value)) {
            out += "f ";
            appendEscaped(out, key);
            out += ' ';
            appendFloat(out, *f);
        } else {
            // The last branch takes Value to be a bool. A further type added to it needs its own
            // branch above, or std::get throws here, and its own letter in parse.
            out += "b ";
            appendEscaped(out, key);
            out += std::get<bool>(value) ? " 1" : " 0";
        }
        out += '\n';
    }
    return out;
}

// True means nothing failed, not that the disk is current: inside a transaction it returns true
// with the changes still waiting. On false dirty_ stays set, so a later flush tries again.
bool SettingsStore::flush() {
    if (!dirty_ || transactionDepth_ > 0) {
        return true;
    }
    if (path_.empty() || !mayReplaceFile()) {
        return false;
    }
    if (!writeFile(serialize())) {
        return false;
    }
    ++filesWritten_;
    dirty_ = false;
    return true;
}

// Transactions nest. At depth 2 the inner end only lowers the depth to 1 and returns true; the
// outer end brings it to 0 and flushes. An end without a beginning is logged and flushes too, but
// leaves the depth at 0.
bool SettingsStore::endTransaction() {
    if (transactionDepth_ == 0) {
        logWith(LogLevel::Warning, "runa", "settings: a transaction ended that never began");
    } else if (--transactionDepth_ > 0) {
        return true;
    }
    return flush();
}

bool SettingsStore::mayReplaceFile() {
    if (fileState_ == SettingsFile::Refused) {
        // What could not be read is kept; once it is gone there is nothing left to keep.
        struct stat st {};
        // lstat looks at the link itself, so a link to nowhere still counts as present. Any error
        // other than ENOENT also keeps the file protected, since it does not show that the file is
        // gone.
        if (::lstat(path_.c_str(), &st) == 0 || errno != ENOENT) {
            return false;
        }
        logWith(LogLevel::Info, "runa", "settings: %s is gone; saving there again", path_.c_str());
        fileState_ = SettingsFile::Absent;
        refusedReason_.clear();
        return true;
    }
    // The copy is made once: after that damagedCopy_ is set and later saves pass straight through.
    if (fileState_ != SettingsFile::Damaged || !damagedCopy_.empty()) {
        return true;
    }
    // The lines that were skipped live on only in the old file: it is kept beside the new one.
    const std::string base = path_ + ".damaged-" + timeStamp();
    const char* step = "create";
    int error = 0;
    std::string copy = base;
    // Copies made within the same second share a stamp, so a taken name gets a number: first the
    // plain name, then "-2", "-3" and so on, 99 tries up to "-99". Only EEXIST leads to another
    // try.
    for (int n = 2; n <= 100; ++n) {
        error = 0;
        if (writeNewFile(copy, damagedText_, step, error)) {
            break;
        }
        if (error != EEXIST) {
            break;
        }
        copy = base + "-" + std::to_string(n);
    }
    if (error != 0) {
        logWith(LogLevel::Error, "runa",
                "settings: cannot %s %s to keep the damaged %s, so it is not replaced: %s", step,
                copy.c_str(), path_.c_str(), errorText(error).c_str());
        return false;
    }
    damagedCopy_ = copy;
    damagedText_.clear();
    damagedText_.shrink_to_fit();
    logWith(LogLevel::Warning, "runa", "settings: the damaged %s is kept as %s", path_.c_str(),
            copy.c_str());
    return true;
}

// The text goes to a temporary file in the same folder, and rename then swaps it in as one step,
// so a reader finds either the old file or the whole new one.
bool SettingsStore::writeFile(const std::string& text) {
    const std::string temp = path_ + ".tmp";
    const std::string* target = &temp;
    // What a save cut short left is removed, never opened: a link standing there is unlinked,
    // not written through. Whatever cannot be removed (a folder) makes the create below fail.
    ::unlink(temp.c_str());
    const char* step = "create";
    int error = 0;
    // rename runs only when the temporary file is complete and synced. If that failed, `step` and
    // `error` already describe it and the old file is untouched.
    if (writeNewFile(temp, text, step, error) && std::rename(temp.c_str(), path_.c_str()) != 0) {
        step = "replace";
        target = &path_;
        error = lastError();
        ::unlink(temp.c_str());
    }
    if (error == 0) {
        std::string dir = std::filesystem::path(path_).parent_path().string();
        // A bare file name has no parent path, and an empty name cannot be opened, so the current
        // folder is named as ".".
        if (dir.empty()) {
            dir = ".";
        }
        // By now the new file is already in place. A failure here still returns false, so dirty_
        // stays set and the next flush writes everything again.
        if (!syncDirectory(dir, error)) {
            step = "sync the folder of";
            target = &path_;
        }
    }
    if (error != 0) {
        logWith(LogLevel::Error, "runa", "settings: cannot %s %s: %s", step, target->c_str(),
                errorText(error).c_str());
        return false;
    }
    return true;
}

// Every change of a value passes through here, from the setters and from parse alike. A refused
// entry leaves the old value under that key as it was.
void SettingsStore::put(const std::string& key, Value value) {
    if (key.empty()) {
        logWith(LogLevel::Warning, "runa", "settings: an entry needs a key; ignored");
        return;
    }
    const auto* text = std::get_if<std::string>(&value);
    if (key.size() > kMaxTextBytes || (text != nullptr && text->size() > kMaxTextBytes)) {
        logWith(LogLevel::Warning, "runa",
                "settings: a key or text over %zu KiB is refused (key starting \"%.32s\")",
                kMaxTextBytes >> 10, key.c_str());
        return;
    }
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        entries_.emplace(key, std::move(value));
        dirty_ = true;
    } else if (!(it->second == value)) {
        it->second = std::move(value);
        dirty_ = true;
    }
}

// The value under `key` when it is stored with type T, else `fallback`.
template <typename T, typename Entries>
T storedAs(const Entries& entries, const std::string& key, const T& fallback) {
    const auto it = entries.find(key);
    if (it == entries.end()) {
        return fallback;
    }
    // Only the exact type matches and nothing is converted: a 3 stored by setInt gives getFloat
    // its fallback.
    const auto* value = std::get_if<T>(&it->second);
    return value != nullptr ? *value : fallback;
}

std::string SettingsStore::getString(const std::string& key, const std::string& fallback) const {
    return storedAs<std::string>(entries_, key, fallback);
}

int SettingsStore::getInt(const std::string& key, int fallback) const {
    return storedAs<int>(entries_, key, fallback);
}

float SettingsStore::getFloat(const std::string& key, float fallback) const {
    return storedAs<float>(entries_, key, fallback);
}

bool SettingsStore::getBool(const std::string& key, bool fallback) const {
    return storedAs<bool>(entries_, key, fallback);
}

void SettingsStore::setString(const std::string& key, const std::string& value) {
    put(key, value);
}
void SettingsStore::setInt(const std::string& key, int value) {
    put(key, value);
}
void SettingsStore::setFloat(const std::string& key, float value) {
    put(key, value);
}
void SettingsStore::setBool(const std::string& key, bool value) {
    put(key, value);
}

bool SettingsStore::has(const std::string& key) const {
    return entries_.count(key) > 0;
}

void SettingsStore::remove(const std::string& key) {
    // Removing a key that is not there changes nothing and so asks for no write.
    if (entries_.erase(key) > 0) {
        dirty_ = true;
    }
}

}  // namespace engine

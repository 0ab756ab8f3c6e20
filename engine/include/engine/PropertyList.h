#pragma once
// XML property lists: the format of sprite sheets and particle files.
//
// A property list is a tree of dictionaries, arrays, strings, integers, reals, booleans and data.
// Data stays as its base64 text (whitespace removed); nothing here decodes it. Dictionaries keep
// their keys in document order; a key given twice keeps its last value, at its first place.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class PlistValue;
using PlistArray = std::vector<PlistValue>;
// Key-value pairs in document order, keys unique.
using PlistDict = std::vector<std::pair<std::string, PlistValue>>;

class PlistValue {
  public:
    enum class Kind { None, String, Integer, Real, Boolean, Data, Array, Dict };

    // None: what a missing value reads as.
    PlistValue() = default;
    static PlistValue makeString(std::string text);
    static PlistValue makeInteger(int64_t value);
    static PlistValue makeReal(double value);
    static PlistValue makeBoolean(bool value);
    // `base64` is kept as it is given.
    static PlistValue makeData(std::string base64);
    static PlistValue makeArray(PlistArray items = {});
    // Of repeated keys the last value wins, at the first key's place.
    static PlistValue makeDict(PlistDict entries = {});

    Kind kind() const { return kind_; }
    bool isNone() const { return kind_ == Kind::None; }

    // Each accessor gives nothing (nullptr or nullopt) when the value is of another kind.
    const std::string* asString() const;
    std::optional<int64_t> asInteger() const;
    // Integers and reals both read as a number.
    std::optional<double> asNumber() const;
    std::optional<bool> asBoolean() const;
    // The base64 text of a data value.
    const std::string* asData() const;
    const PlistArray* asArray() const;
    const PlistDict* asDict() const;

    // The value under `key` of a dictionary (a linear search); nullptr when this is no
    // dictionary or lacks it.
    const PlistValue* find(std::string_view key) const;
    // Sets `key` of a dictionary (replacing an old value in place); no effect on other kinds.
    void set(std::string key, PlistValue value);
    // Appends to an array; no effect on other kinds.
    void push(PlistValue value);

    // Lookups for flat dictionaries: `fallback` when the key is missing or of another kind.
    std::string stringFor(std::string_view key, const std::string& fallback = {}) const;
    double numberFor(std::string_view key, double fallback = 0.0) const;
    bool booleanFor(std::string_view key, bool fallback = false) const;

  private:
    using Storage =
        std::variant<std::monostate, std::string, int64_t, double, bool, PlistArray, PlistDict>;

    PlistValue(Kind kind, Storage storage) : kind_(kind), storage_(std::move(storage)) {}

    Kind kind_ = Kind::None;
    Storage storage_;  // strings and data share the std::string alternative
};

// Reads an XML property list. The document's root is a <plist> element holding one value (a bare
// value element is accepted too). Malformed XML, or a root that is no value, logs one line naming
// `sourceName` and gives nullopt. Inside containers, an entry that cannot be read (an unknown
// element, a number that does not parse or does not fit, a key without a value) logs one line and
// is left out; the rest of the document is kept.
std::optional<PlistValue> parsePropertyList(std::string_view xml,
                                            const std::string& sourceName = "property list");

// Finds `name` through the file system and parses it; a missing file logs and gives nullopt.
std::optional<PlistValue> readPropertyList(const std::string& name);

// The same, read once per file and shared: later calls hand out the tree of the first until the
// file changes on disk. nullptr (logged as by readPropertyList) when it cannot be read.
std::shared_ptr<const PlistValue> sharedPropertyList(const std::string& name);

}  // namespace engine

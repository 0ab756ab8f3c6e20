/*
 * Turns property-list XML into a tree of typed values and gives read and edit access to that tree.
 * A file name goes through readPropertyList to parsePropertyList, which checks the document and
 * hands its root value to a Reader; the Reader recurses through dicts and arrays and builds the
 * tree with the make functions. sharedPropertyList puts a lookup by full path in front of this. A
 * document that does not parse gives nullopt, while a bad entry inside a good one is logged and
 * dropped and its neighbours stay.
 */
#include "engine/PropertyList.h"

#include <tinyxml2.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "FileDefinitions.h"
#include "engine/FileSystem.h"
#include "engine/Services.h"

namespace engine {

// ---- the value type -----------------------------------------------------------------------

PlistValue PlistValue::makeString(std::string text) {
    // Strings and data share the std::string alternative, so kind_ is what tells them apart.
    // Naming the alternative outright leaves no room for a conversion to pick another one.
    return PlistValue(Kind::String, Storage(std::in_place_type<std::string>, std::move(text)));
}
PlistValue PlistValue::makeInteger(int64_t value) {
    return PlistValue(Kind::Integer, Storage(std::in_place_type<int64_t>, value));
}
PlistValue PlistValue::makeReal(double value) {
    return PlistValue(Kind::Real, Storage(std::in_place_type<double>, value));
}
PlistValue PlistValue::makeBoolean(bool value) {
    return PlistValue(Kind::Boolean, Storage(std::in_place_type<bool>, value));
}
PlistValue PlistValue::makeData(std::string base64) {
    return PlistValue(Kind::Data, Storage(std::in_place_type<std::string>, std::move(base64)));
}
PlistValue PlistValue::makeArray(PlistArray items) {
    return PlistValue(Kind::Array, Storage(std::in_place_type<PlistArray>, std::move(items)));
}
// For a repeated key the last value wins but the first position stays: a=1, b=2, a=3 becomes a=3,
// b=2.
PlistValue PlistValue::makeDict(PlistDict entries) {
    // Keys made unique through an index rather than by set(), which would be quadratic in the
    // size of a large (or hostile) dictionary.
    PlistDict unique;
    unique.reserve(entries.size());
    std::unordered_map<std::string, std::size_t> index;
    for (auto& [key, value] : entries) {
        // try_emplace copies the key into the index, so the original is still whole when it is
        // moved into unique below. The size before the append is the position the new entry will
        // take.
        auto [slot, inserted] = index.try_emplace(key, unique.size());
        if (inserted) {
            unique.emplace_back(std::move(key), std::move(value));
        } else {
            unique[slot->second].second = std::move(value);
        }
    }
    return PlistValue(Kind::Dict, Storage(std::in_place_type<PlistDict>, std::move(unique)));
}

const std::string* PlistValue::asString() const {
    return kind_ == Kind::String ? std::get_if<std::string>(&storage_) : nullptr;
}
// Reals are not converted: a value stored as real 3.0 gives nullopt here, though asNumber would
// return it.
std::optional<int64_t> PlistValue::asInteger() const {
    if (const int64_t* value = std::get_if<int64_t>(&storage_)) {
        return *value;
    }
    return std::nullopt;
}
// Takes both number kinds. An integer beyond 2^53 in magnitude may be rounded by the conversion to
// double.
std::optional<double> PlistValue::asNumber() const {
    if (const int64_t* value = std::get_if<int64_t>(&storage_)) {
        return static_cast<double>(*value);
    }
    if (const double* value = std::get_if<double>(&storage_)) {
        return *value;
    }
    return std::nullopt;
}
std::optional<bool> PlistValue::asBoolean() const {
    if (const bool* value = std::get_if<bool>(&storage_)) {
        return *value;
    }
    return std::nullopt;
}
// The base64 text as stored; nothing here decodes it.
const std::string* PlistValue::asData() const {
    return kind_ == Kind::Data ? std::get_if<std::string>(&storage_) : nullptr;
}
const PlistArray* PlistValue::asArray() const {
    return std::get_if<PlistArray>(&storage_);
}
const PlistDict* PlistValue::asDict() const {
    return std::get_if<PlistDict>(&storage_);
}

// A linear search that answers null both for a missing key and for a value that is no dict. The
// pointer leads into the dict itself, so do not hold it across a set() that may add an entry.
const PlistValue* PlistValue::find(std::string_view key) const {
    if (const PlistDict* dict = asDict()) {
        for (const auto& [entryKey, value] : *dict) {
            if (entryKey == key) {
                return &value;
            }
        }
    }
    return nullptr;
}

// Does nothing on a value that is not a dict. An existing key keeps its place and only its value
// changes.
void PlistValue::set(std::string key, PlistValue value) {
    PlistDict* dict = std::get_if<PlistDict>(&storage_);
    if (dict == nullptr) {
        return;
    }
    for (auto& entry : *dict) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    dict->emplace_back(std::move(key), std::move(value));
}

void PlistValue::push(PlistValue value) {
    if (PlistArray* array = std::get_if<PlistArray>(&storage_)) {
        array->push_back(std::move(value));
    }
}

// The fallback covers a missing key, a value of another kind and a receiver that is no dict. A
// string that is present but empty is returned as it is.
std::string PlistValue::stringFor(std::string_view key, const std::string& fallback) const {
    const PlistValue* value = find(key);
    const std::string* text = value != nullptr ? value->asString() : nullptr;
    return text != nullptr ? *text : fallback;
}
double PlistValue::numberFor(std::string_view key, double fallback) const {
    const PlistValue* value = find(key);
    return value != nullptr ? value->asNumber().value_or(fallback) : fallback;
}
// Numbers do not count as booleans: an integer 1 under the key still gives the fallback.
bool PlistValue::booleanFor(std::string_view key, bool fallback) const {
    const PlistValue* value = find(key);
    return value != nullptr ? value->asBoolean().value_or(fallback) : fallback;
}

// ---- the reader ---------------------------------------------------------------------------

namespace {

constexpr const char* kLogTag = "runa";

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isXmlSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isXmlSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// GetText gives null for an element with no text, which becomes an empty view here. The view
// points into the document and must not outlive it.
std::string_view textOf(const tinyxml2::XMLElement& element) {
    const char* text = element.GetText();
    return text != nullptr ? std::string_view(text) : std::string_view();
}

// The whole trimmed text has to be one decimal int64_t: " 42 " gives 42, while "12px", empty text
// and a value out of range give nullopt.
std::optional<int64_t> parseInteger(std::string_view text) {
    text = trimmed(text);
    // from_chars does not accept a leading plus, so it is taken off first. The minus check keeps
    // the remainder from then being read as a negative number.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;  // "+-1"
        }
    }
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// from_chars ignores the locale, so the decimal sign is a point: "1.5" and "1e3" are read, while
// "1,5" stops at the comma and is refused.
std::optional<double> parseReal(std::string_view text) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Infinities and NaN would poison every size and position computed from them.
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Decides which elements may stand as the root without a plist wrapper. Keep the list in step with
// the names Reader::value handles.
bool isValueElement(const char* name) {
    for (const char* known :
         {"dict", "array", "string", "integer", "real", "true", "false", "data"}) {
        if (std::strcmp(name, known) == 0) {
            return true;
        }
    }
    return false;
}

// Walks the elements recursively, carrying in "at" the path used in log messages: the value of x
// in the third item of frames is reported as root/frames[2]/x.
class Reader {
  public:
    explicit Reader(const std::string& source) : source_(source) {}

    // The value of one element, or nullopt (logged) when it cannot be read.
    std::optional<PlistValue> value(const tinyxml2::XMLElement& element, const std::string& at) {
        const char* name = element.Name();
        if (std::strcmp(name, "dict") == 0) {
            return dict(element, at);
        }
        if (std::strcmp(name, "array") == 0) {
            return array(element, at);
        }
        if (std::strcmp(name, "string") == 0) {
            // Text is kept with its surrounding spaces; only numbers are trimmed.
            return PlistValue::makeString(std::string(textOf(element)));
        }
        if (std::strcmp(name, "integer") == 0) {
            if (auto number = parseInteger(textOf(element))) {
                return PlistValue::makeInteger(*number);
            }
            return fail(at, "integer", element);
        }
        if (std::strcmp(name, "real") == 0) {
            if (auto number = parseReal(textOf(element))) {
                return PlistValue::makeReal(*number);
            }
            return fail(at, "real", element);
        }
        if (std::strcmp(name, "true") == 0) {
            return PlistValue::makeBoolean(true);
        }
        if (std::strcmp(name, "false") == 0) {
            return PlistValue::makeBoolean(false);
        }
        if (std::strcmp(name, "data") == 0) {
            // Base64 is often wrapped and indented in files, so the whitespace goes: "AB", a line
            // break and "CD" are stored as "ABCD".
            std::string base64;
            for (char c : textOf(element)) {
                if (!isXmlSpace(c)) {
                    base64.push_back(c);
                }
            }
            return PlistValue::makeData(std::move(base64));
        }
        logWith(LogLevel::Warning, kLogTag, "%s: %s: unknown element <%s> left out",
                source_.c_str(), at.c_str(), name);
        return std::nullopt;
    }

  private:
    std::optional<PlistValue> dict(const tinyxml2::XMLElement& element, const std::string& at) {
        PlistDict entries;
        // The key still waiting for its value. When two keys follow each other, the first is
        // reported and dropped and the second takes over.
        std::optional<std::string> pendingKey;
        for (const tinyxml2::XMLElement* child = element.FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            if (std::strcmp(child->Name(), "key") == 0) {
                if (pendingKey) {
                    missingValue(at, *pendingKey);
                }
                pendingKey = std::string(textOf(*child));
                continue;
            }
            if (!pendingKey) {
                logWith(LogLevel::Warning, kLogTag, "%s: %s: <%s> without a key left out",
                        source_.c_str(), at.c_str(), child->Name());
                continue;
            }
            // The key is used up before its value is read, so a value that fails cannot leave its
            // key to be paired with the next element. The reset is needed because a moved-from
            // optional still holds a value.
            const std::string key = std::move(*pendingKey);
            pendingKey.reset();
            if (auto entry = value(*child, at + "/" + key)) {
                entries.emplace_back(key, std::move(*entry));
            }
        }
        if (pendingKey) {
            missingValue(at, *pendingKey);
        }
        return PlistValue::makeDict(std::move(entries));
    }

    std::optional<PlistValue> array(const tinyxml2::XMLElement& element, const std::string& at) {
        PlistValue result = PlistValue::makeArray();
        std::size_t index = 0;
        for (const tinyxml2::XMLElement* child = element.FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement(), ++index) {
            // The index counts source elements, not stored items. If the second of three items is
            // bad, the result has two items, yet a message about the third still says [2].
            if (auto item = value(*child, at + "[" + std::to_string(index) + "]")) {
                result.push(std::move(*item));
            }
        }
        return result;
    }

    // Returns the empty result itself, so that value() can log and give up in one statement.
    std::optional<PlistValue> fail(const std::string& at, const char* kind,
                                   const tinyxml2::XMLElement& element) {
        logWith(LogLevel::Warning, kLogTag, "%s: %s: %s \"%s\" is not a valid number; left out",
                source_.c_str(), at.c_str(), kind, std::string(textOf(element)).c_str());
        return std::nullopt;
    }

    void missingValue(const std::string& at, const std::string& key) {
        logWith(LogLevel::Warning, kLogTag, "%s: %s: key \"%s\" has no value; left out",
                source_.c_str(), at.c_str(), key.c_str());
    }

    // Only a reference, so the name passed to the constructor must outlive the reader.
    const std::string& source_;
};

}  // namespace

std::optional<PlistValue> parsePropertyList(std::string_view xml, const std::string& sourceName) {
    // tinyxml2 limits nesting itself (reported as an error below), so the recursive reader
    // cannot run out of stack on hostile input.
    tinyxml2::XMLDocument document;
    // The size is passed along because a string_view need not end in a null character.
    document.Parse(xml.data(), xml.size());
    if (document.Error()) {
        logWith(LogLevel::Warning, kLogTag, "%s: not a readable property list (%s at line %d)",
                sourceName.c_str(), document.ErrorName(), document.ErrorLineNum());
        return std::nullopt;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    if (root == nullptr) {
        logWith(LogLevel::Warning, kLogTag, "%s: not a property list (no root element)",
                sourceName.c_str());
        return std::nullopt;
    }
    // The plist wrapper is optional. Inside it only the first child element is read; later
    // siblings are ignored.
    if (std::strcmp(root->Name(), "plist") == 0) {
        root = root->FirstChildElement();
        if (root == nullptr) {
            logWith(LogLevel::Warning, kLogTag, "%s: the property list holds no value",
                    sourceName.c_str());
            return std::nullopt;
        }
    } else if (!isValueElement(root->Name())) {
        logWith(LogLevel::Warning, kLogTag, "%s: not a property list (root element <%s>)",
                sourceName.c_str(), root->Name());
        return std::nullopt;
    }
    Reader reader(sourceName);
    // The tree holds its own copies of the text, so it stays valid when the document is destroyed
    // on return.
    return reader.value(*root, "root");
}

// Gives nullopt for a file that cannot be read as well as for one that does not parse.
std::optional<PlistValue> readPropertyList(const std::string& name) {
    std::optional<std::string> bytes = FileSystem::instance().readFile(name);
    if (!bytes) {
        return std::nullopt;
    }
    return parsePropertyList(*bytes, name);
}

std::shared_ptr<const PlistValue> sharedPropertyList(const std::string& name) {
    static detail::FileDefinitions<PlistValue> library;
    // Looked up by full path, so different names that resolve to the same file ask for the same
    // entry.
    const std::string fullPath = FileSystem::instance().fullPathFor(name);
    return library.get(fullPath, [&]() -> std::shared_ptr<const PlistValue> {
        // An unresolved name is tried as given. A failed read or parse comes out as a null
        // pointer.
        std::optional<PlistValue> tree = readPropertyList(fullPath.empty() ? name : fullPath);
        return tree ? std::make_shared<const PlistValue>(std::move(*tree)) : nullptr;
    });
}

}  // namespace engine

// The property-list reader on any document.

#include <cstdint>
#include <string_view>

#include "engine/PropertyList.h"
#include "fuzz_support.h"

namespace {

// Touches every value the reader kept, through the accessors the sheet and particle loaders use.
std::size_t walk(const engine::PlistValue& value) {
    // The value counts itself, so an array of two strings gives 3 and an empty array gives 1.
    std::size_t seen = 1;
    switch (value.kind()) {
        case engine::PlistValue::Kind::Array:
            // Checked before the loop, which dereferences the pointer.
            FUZZ_CHECK(value.asArray() != nullptr && value.asDict() == nullptr);
            for (const engine::PlistValue& item : *value.asArray()) {
                seen += walk(item);
            }
            break;
        case engine::PlistValue::Kind::Dict:
            FUZZ_CHECK(value.asDict() != nullptr && value.asArray() == nullptr);
            for (const auto& [key, item] : *value.asDict()) {
                // Keys are unique, so the lookup finds this very entry.
                FUZZ_CHECK(value.find(key) == &item);
                // Nested containers are walked to the bottom, so the checks reach values at every
                // level.
                seen += walk(item);
            }
            break;
        case engine::PlistValue::Kind::String:
            FUZZ_CHECK(value.asString() != nullptr && value.asData() == nullptr);
            break;
        case engine::PlistValue::Kind::Data:
            FUZZ_CHECK(value.asData() != nullptr && value.asString() == nullptr);
            break;
        case engine::PlistValue::Kind::Integer:
            // An integer must also be readable as a number. The reverse does not hold: a Real has
            // to refuse asInteger, as its own case checks.
            FUZZ_CHECK(value.asInteger().has_value() && value.asNumber().has_value());
            break;
        case engine::PlistValue::Kind::Real:
            FUZZ_CHECK(!value.asInteger().has_value() && value.asNumber().has_value());
            break;
        case engine::PlistValue::Kind::Boolean:
            FUZZ_CHECK(value.asBoolean().has_value());
            break;
        // Nothing to check, though it still counts as one. With no default label, a kind added to
        // the enum passes unchecked until it gets a case.
        case engine::PlistValue::Kind::None:
            break;
    }
    return seen;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The view borrows the fuzzer's buffer, which has no terminating NUL, so the length must
    // travel with the pointer.
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    const auto root = engine::parsePropertyList(xml, "fuzz input");
    // A refused document is an ordinary outcome; the walk runs for its checks alone.
    if (root) {
        walk(*root);
    }
    return 0;
}

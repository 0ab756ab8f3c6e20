/*
 * Decides whether a class name, method name and signature describe a call that may be made, and
 * converts class names between slashed and dotted form. Names are checked against ASCII identifier
 * rules, a class name part by part. The conversions do no checking themselves.
 */
#include "HostCall.h"

#include <algorithm>

namespace runa::android {

namespace {

bool isIdentifierStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

bool isIdentifierPart(char c) {
    return isIdentifierStart(c) || (c >= '0' && c <= '9');
}

// Tests the half-open range [begin, end). The empty range is refused first, so text[begin] is not
// read past the part.
bool isIdentifier(const std::string& text, std::size_t begin, std::size_t end) {
    if (begin >= end || !isIdentifierStart(text[begin])) {
        return false;
    }
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(begin) + 1,
                       text.begin() + static_cast<std::ptrdiff_t>(end), isIdentifierPart);
}

// Either separator ends a part, even mixed: "a/b.C" is checked as "a", "b" and "C". A leading,
// doubled or trailing separator leaves an empty part, which isIdentifier refuses.
bool isClassName(const std::string& name) {
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = name.find_first_of("/.", begin);
        const std::size_t partEnd = end == std::string::npos ? name.size() : end;
        if (!isIdentifier(name, begin, partEnd)) {
            return false;
        }
        if (end == std::string::npos) {
            return true;
        }
        begin = end + 1;
    }
}

std::string replaced(std::string text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

}  // namespace

// Returns the first problem found, or an empty string when the call is acceptable. Each length
// test precedes the message that would quote the name.
std::string hostCallProblem(const std::string& className, const std::string& method,
                            const std::string& signature) {
    if (className.size() > kMaxHostClassName) {
        return "the class name is longer than " + std::to_string(kMaxHostClassName) + " bytes";
    }
    if (!isClassName(className)) {
        return "\"" + className + "\" is not a class name";
    }
    if (method.size() > kMaxHostClassName) {
        return "the method name is longer than " + std::to_string(kMaxHostClassName) + " bytes";
    }
    if (!isIdentifier(method, 0, method.size())) {
        return "\"" + method + "\" is not a method name";
    }
    if (signature != "()V") {
        return "only methods that take nothing and return nothing (()V) can be called, not \"" +
               signature + "\"";
    }
    return "";
}

std::string dottedClassName(const std::string& className) {
    return replaced(className, '/', '.');
}

std::string slashedClassName(const std::string& className) {
    return replaced(className, '.', '/');
}

}  // namespace runa::android

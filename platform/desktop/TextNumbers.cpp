/*
 * Converts with the C library's strto functions, then refuses what they let through: leftover
 * characters and values out of range. `out` is written only on success, so a caller's default
 * survives a refusal.
 */
#include "TextNumbers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace desktop {

bool parseUnsigned(const std::string& text, uint64_t max, uint64_t& out) {
    // strtoull would skip spaces and take a sign, wrapping "-1" round to the largest value.
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return false;
    }
    // strtoull sets errno on overflow but never clears it, so an earlier error would refuse a good
    // number.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v > max) {
        return false;
    }
    out = v;
    return true;
}

bool parseSigned(const std::string& text, long long min, long long max, long long& out) {
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) {
        return false;
    }
    out = v;
    return true;
}

bool parseFinite(const std::string& text, float limit, float& out) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    // Overflow arrives here as infinity. "nan" needs isfinite() too, since NaN > limit is false.
    if (*end != '\0' || !std::isfinite(v) || std::fabs(v) > limit) {
        return false;
    }
    out = v;
    return true;
}

}  // namespace desktop

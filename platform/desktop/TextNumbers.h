#pragma once
// Numbers read from the command line and from recording files. A number must be the whole text:
// no sign where none is allowed, no spaces, nothing after it, and within the given bounds.

#include <cstdint>
#include <string>

namespace desktop {

// Digits only, at most `max`.
bool parseUnsigned(const std::string& text, uint64_t max, uint64_t& out);
// An optional sign, then digits, within [min, max].
bool parseSigned(const std::string& text, long long min, long long max, long long& out);
// A finite decimal number no further from 0 than `limit`.
bool parseFinite(const std::string& text, float limit, float& out);

}  // namespace desktop

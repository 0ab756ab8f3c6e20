/*
 * Scans a text once, byte by byte, tracking bracket depth and whether it stands inside a string,
 * and gives up as soon as the depth passes the limit.
 */
#include "JsonDepth.h"

#include <algorithm>

namespace engine::detail {

int jsonDepth(std::string_view bytes, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char ch : bytes) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (ch == '\\') {
                escaped = true;
            } else if (ch == '"') {
                inString = false;
            }
            continue;
        }
        if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) {
                return deepest;
            }
        } else if ((ch == ']' || ch == '}') && depth > 0) {
            // A stray closing bracket at depth 0 is ignored, so it cannot offset brackets opened
            // later.
            --depth;
        }
    }
    return deepest;
}

}  // namespace engine::detail

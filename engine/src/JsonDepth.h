#pragma once
// A guard for the JSON readers of outside files: how deeply a text nests its brackets, found
// before any parser recurses into it, so a hostile file cannot exhaust the stack.

#include <string_view>

namespace engine::detail {

// The deepest bracket nesting outside strings; stops counting once past `limit`.
int jsonDepth(std::string_view bytes, int limit);

}  // namespace engine::detail

#pragma once

#include <string_view>

// Counts brackets outside strings, so a document nested absurdly deep is refused before a parser
// (or anything that walks the result recursively) ever sees it. Header-only: the dev server uses
// it without the game's library.
inline bool JsonNestedDeeperThan(std::string_view s, int max) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : s) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

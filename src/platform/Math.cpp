/*
 * Turns hex colour text into float channels, writing the result only once every digit has proved
 * valid.
 */
#include "platform/Math.h"

#include <cstring>

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool Color::TryParseHex(const char* text, Color& out) {
    if (!text || text[0] != '#') return false;
    size_t n = std::strlen(text + 1);
    if (n != 6 && n != 8) return false;
    // Alpha keeps this 1 when only six digits are given.
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < n / 2; ++i) {
        int hi = HexDigit(text[1 + 2 * i]), lo = HexDigit(text[2 + 2 * i]);
        if (hi < 0 || lo < 0) return false;
        // For example, "80" gives 8 * 16 + 0 = 128, about 0.502.
        v[i] = (hi * 16 + lo) / 255.f;
    }
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

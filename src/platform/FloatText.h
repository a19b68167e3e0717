#pragma once
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The same text as to_chars(float) without it, for a C++ library that lacks it (the browser
// build): the fewest significant digits that read back as the same float, written plain or with an
// exponent, whichever is shorter (plain on a tie).
inline std::string ShortestFloatTextByDigits(float v) {
    char sci[32], plain[64];
    int digits = 1;
    for (; digits <= 9; ++digits) {
        std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(v));
        if (std::strtof(sci, nullptr) == v) break;
    }
    const char* e = std::strchr(sci, 'e');
    int exponent = e ? std::atoi(e + 1) : 0;
    int decimals = digits - 1 - exponent;
    std::snprintf(plain, sizeof plain, "%.*f", decimals > 0 ? decimals : 0, static_cast<double>(v));
    return std::strlen(plain) <= std::strlen(sci) ? plain : sci;
}

// The shortest text that reads back as the same float ("1.5", "0.1").
inline std::string ShortestFloatText(float v) {
#ifdef __EMSCRIPTEN__
    return ShortestFloatTextByDigits(v);
#else
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
#endif
}

#include "platform/FloatText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

// The browser build writes floats through %g; players must see the same text as on the desktop.
TEST(FloatText, DigitSearchMatchesToChars) {
    const float table[] = {0.f, 1.f, 2.f, 0.1f, 1.5f, 2.25f, 0.3f, 1.1f, 12.5f, 99.99f, 1234.5f,
                           0.001f, 0.0001f, 1e-7f, 1e6f, 1e20f, 123456789.f, 1.2345678f, 3.14159265f, -0.5f, -7.f, 0.7f, 100000.f};
    for (float v : table) EXPECT_EQ(ShortestFloatTextByDigits(v), ShortestFloatText(v)) << v;
    // Money multipliers and positions live in a few thousands at most; and small fractions.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> any(-5000.f, 5000.f);
    std::uniform_real_distribution<float> tiny(0.f, 0.01f);
    for (int i = 0; i < 20000; ++i) {
        float v = any(rng);
        ASSERT_EQ(ShortestFloatTextByDigits(v), ShortestFloatText(v)) << v;
        ASSERT_EQ(std::strtof(ShortestFloatTextByDigits(v).c_str(), nullptr), v);
        float t = tiny(rng);
        ASSERT_EQ(ShortestFloatTextByDigits(t), ShortestFloatText(t)) << t;
    }
}
